"""What a record's repr reads and shows (bindings/shared/qx_repr.i; the
cases of one record each are in test_proxy_help.py):
  - a pointer member is followed only into storage the modules made and
    know to be live, and so is the view its getter gives (what the prompt
    shows of `record.InterfaceData`), which prints what the record prints
    of the member, in repr, str and format alike: an address nobody made,
    a misaligned one, one at storage freed whose mark is gone, one of a
    record freed that no member was set to, bytes over every pointer
    member, each printed in a child process, which exits cleanly (under
    the sanitizer build: with no report); such an address prints as
    `<type at 0x...>`, unread;
  - every record class of the built modules, zeroed and filled with a byte
    pattern, prints each member where its getter finds it: a value, also
    where the getter gives a pointer object (read through qx_storage), no
    pointer object's repr;
  - a union prints its largest member (the first of the largest): the
    member printed covers the union's size.
"""
import re
import struct
import subprocess
import sys

import pytest

import layouts
import qxtest
from test_stubs import import_proxies

PROXIES = [name[1:] for name in qxtest.built_modules()]
POINTER = struct.calcsize("P")
HOST_UNITS = {"sizeof(void*)": POINTER, "sizeof(size_t)": struct.calcsize("N")}
CLASS_DOC = re.compile(r"The native (struct|union) \w+, (.+) bytes?\.")
MEMBER_DOC = re.compile(r"[^;]+?: (.+); offset (.+), (.+) bytes?\.")  # "int: u32_t Id; offset 8, 4 bytes."

# ---- a pointer member holding an address: printed in a child process --------------
CHILD = """
import struct
import qx_api, qx_storage as st
record = qx_api.Qx_Interface_UpdateAllInterfaces_Cmd_t()
{make}
print(repr(record))
view = record.InterfaceData
print(repr(view))
print(str(view))
print(f"{{view}}")
"""
HOLDING = "st.memmove(record, struct.pack('<IBBBBI', 0, 0, 0, 0, 0, 1) + struct.pack('P', {address}))"
# storage a pointer member was set to, freed since; the bound of the freed
# marks then set to none, as a long run forgets the oldest: its address is
# unknown again, and its bytes may be another allocation's or none
FREED_MARK_GONE = """
import _qx_testhelpers
data = st.new_Qx_InterfaceData_t_array(2)
record.InterfaceData = data
copy = qx_api.Qx_Interface_UpdateAllInterfaces_Cmd_t()
st.memmove(copy, st.cdata(record, {size}))
record.InterfaceData = None
data.acquire()
address = int(data)
st.delete_Qx_InterfaceData_t_array(data)
_qx_testhelpers.qxt_freed_marks(0)
record = copy
print(hex(address))
"""
# a record freed that no pointer member was set to: no freed mark is left
# (the sanitizer build keeps its bytes poisoned)
FREED_UNMARKED = """
data = qx_api.Qx_InterfaceData_t()
address = int(data.this)
del data
print(hex(address))
""" + HOLDING.format(address="address")
# an address inside live storage the modules made, one byte past its start
MISALIGNED_LIVE = """
raw = st.u8_array(100)
raw[:] = list(range(1, 101))
""" + HOLDING.format(address="int(raw.this) + 1")

ADDRESSES = {
    "an address no module made": (
        HOLDING.format(address=0xDEADBEEF0), r".*NumberOfInterfaces=1, InterfaceData=<Qx_InterfaceData_t \* at 0xdeadbeef0>\)"),
    "a misaligned address no module made": (
        HOLDING.format(address=0xDEADBEEF3), r".*InterfaceData=<Qx_InterfaceData_t \* at 0xdeadbeef3>\)"),
    "a misaligned address inside live storage: followed, read byte for byte": (
        MISALIGNED_LIVE, r".*InterfaceData=Qx_InterfaceData_t\(InterfaceType=2, ControllerNumber=3, "
                         r"InterfaceNumber=4, HostCommunicationType=5, .*\)\)"),
    "storage freed whose mark is gone": (
        FREED_MARK_GONE.format(size=layouts.size("Qx_Interface_UpdateAllInterfaces_Cmd_t")),
        r"(0x[0-9a-f]+)\n.*InterfaceData=<Qx_InterfaceData_t \* at \1>\)"),
    "a record freed that no member was set to": (
        FREED_UNMARKED, r"(0x[0-9a-f]+)\n.*InterfaceData=<Qx_InterfaceData_t \* at \1>\)"),
}


def printed_in_a_child(script):
    """What a child interpreter prints running `script`; it must exit 0 with
    no report of the sanitizers."""
    env = qxtest.child_env(qxtest.proxy_folder())
    done = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True, timeout=120)
    assert done.returncode == 0 and "Sanitizer" not in done.stderr, done.stdout + done.stderr[-3000:]
    return done.stdout


@pytest.mark.skipif("_qx_api" not in qxtest.built_modules(), reason="_qx_api is left out of this build")
@pytest.mark.parametrize("make, shown", ADDRESSES.values(), ids=ADDRESSES.keys())
def test_a_pointer_member_and_its_view_are_read_only_in_live_storage_the_modules_made(make, shown):
    text = printed_in_a_child(CHILD.format(make=make))
    *before, record, view, as_str, formatted = text.strip().splitlines()
    assert re.fullmatch(shown, "\n".join(before + [record]), flags=re.S), text
    assert record.endswith(f", InterfaceData={view})") and view == as_str == formatted, text


def records_with_pointer_members():
    """(proxy module, record) of every record of a built library with a
    pointer member, and the members' offsets."""
    found = []
    for key, flat in qxtest.registry().items():
        if flat in qxtest.built_modules():
            for name in layouts.library_records(key):
                pointers = [path for path, field in layouts.record(name).fields.items() if field.type == "ptr"]
                if pointers:
                    found.append(pytest.param(flat[1:], name, pointers, id=name))
    return found


@pytest.mark.parametrize("module, name, pointers", records_with_pointer_members())
def test_bytes_over_every_pointer_member_print_as_addresses_unread(module, name, pointers):
    data = qxtest.pattern(layouts.size(name))
    script = (f"import {module}, qx_storage\nrecord = {module}.{name}()\n"
              f"qx_storage.memmove(record, {data!r})\nprint(repr(record))")
    text = printed_in_a_child(script)
    for path in pointers:
        at = layouts.offset(name, path)
        address = int.from_bytes(data[at:at + POINTER], "little")
        assert re.search(rf"\b{path}=<[\w ]+\*? at {address:#x}>", text), (path, text)


# ---- every record class: each value where its getter finds it ----------------------
def byte_count(text):
    """A byte count of the docstrings: `16 + sizeof(void*)`, `2 * sizeof(size_t)`."""
    total = 0
    for term in text.split(" + "):
        product = 1
        for factor in term.split(" * "):
            product *= HOST_UNITS.get(factor) or int(factor)
        total += product
    return total


def class_layout(cls):
    """(struct or union, size) from the class's docstring."""
    kind, size = CLASS_DOC.fullmatch(cls.__doc__).groups()
    return kind, byte_count(size)


def member_layouts(cls):
    """name -> (declaration, offset, size) of each member property, in
    order, from their docstrings."""
    found = {}
    for name, member in vars(cls).items():
        if isinstance(member, property) and name != "thisown":
            declaration, offset, size = MEMBER_DOC.fullmatch(member.__doc__.split("\n\n")[0]).groups()
            found[name] = (declaration, byte_count(offset), byte_count(size))
    return found


def items_shown(count, width, limit):
    """How many items of an array of `width` bytes a record prints: all
    up to 64 bytes (a CAN FD frame's data), else `limit`."""
    return count if width <= 64 else min(count, limit)


def listed(texts, count, limit):
    """An array's items as a record prints them: the first `limit`, then its
    length where that cuts it."""
    head = ", ".join(texts[:limit])
    return f"[{head}]" if count <= limit else f"[{head}, ..., ({count} items)]"


def is_record(value):
    return hasattr(type(value), "__swig_destroy__") and CLASS_DOC.fullmatch(type(value).__doc__ or "")


def pointer_object_value(value, declaration, width, storage):
    """The value behind a pointer object a getter gave (`u16_t *`), read
    through the storage module; an array's items as a list."""
    ctype = re.fullmatch(r"<Swig Object of type '(\w+)_t \*' at 0x[0-9a-f]+>", repr(value)).group(1)
    dims = re.search(r"\[(\d+)\]$", declaration)
    if not dims:
        return repr(getattr(storage, f"{ctype}_p_value")(value))
    count = int(dims.group(1))
    item = getattr(storage, f"{ctype}_array_getitem")
    limit = items_shown(count, width, 16)
    return listed([repr(item(value, i)) for i in range(limit)], count, limit)


def expected(obj, storage, pointers=()):
    """What `obj` prints, from its getters (`pointers`: its pointer
    members, which print their address, never read)."""
    cls = type(obj)
    kind, size = class_layout(cls)
    data = storage.cdata(obj, size)
    members = member_layouts(cls)
    if kind == "union":
        largest = max(size for _, _, size in members.values())
        members = dict([next((n, m) for n, m in members.items() if m[2] == largest)])
    shown = []
    for name, (declaration, offset, width) in members.items():
        if name in pointers:
            address = int.from_bytes(data[offset:offset + POINTER], "little")
            native = declaration.rpartition(name)[0].strip()
            shown.append(f"{name}={f'<{native} at {address:#x}>' if address else 'None'}")
            continue
        value = getattr(obj, name)
        if isinstance(value, (int, float, str)):
            text = repr(value)
        elif isinstance(value, list):
            records = bool(value) and is_record(value[0])
            limit = items_shown(len(value), width, 4 if records else 16)
            text = listed([expected(v, storage) if records else repr(v) for v in value[:limit]], len(value), limit)
        elif is_record(value) and width > class_layout(type(value))[1]:
            # an array of records that the getter gives as its first: each
            # item a copy of its bytes
            step = class_layout(type(value))[1]
            count = width // step
            items, limit = [], items_shown(count, width, 4)
            for i in range(limit):
                item = type(value)()
                storage.memmove(item, data[offset + i * step:offset + (i + 1) * step])
                items.append(expected(item, storage))
            text = listed(items, count, limit)
        elif is_record(value):
            text = expected(value, storage)
        else:
            text = pointer_object_value(value, declaration, width, storage)
        shown.append(f"{name}={text}")
    return f"{cls.__name__}({', '.join(shown)})"


def record_classes(module):
    return [cls for cls in vars(module).values()
            if isinstance(cls, type) and cls.__repr__ in (module._qx_record_repr, module._qx_union_repr)]


def pointer_members(name):
    return [path for path, field in layouts.record(name).fields.items()
            if field.type == "ptr"] if layouts.is_record(name) else []


@pytest.mark.parametrize("proxy", PROXIES)
@pytest.mark.parametrize("fill", ["zeroed", "pattern"])
@qxtest.isolated  # it imports the proxy modules, which register their classes
def test_every_record_prints_each_value_where_its_getter_finds_it(proxy, fill):
    import importlib
    import_proxies()  # a record of another module's table comes as its class
    module = importlib.import_module(proxy)
    storage = importlib.import_module("qx_storage")
    classes = record_classes(module)
    for cls in classes:
        obj = cls()
        if fill == "pattern":
            storage.memmove(obj, qxtest.pattern(class_layout(cls)[1]))
        text = repr(obj)
        assert "<Swig Object" not in text, text
        assert text == expected(obj, storage, pointer_members(cls.__name__)), cls.__name__
    assert classes or proxy == "qx_storage"


@pytest.mark.parametrize("proxy", PROXIES)
@qxtest.isolated
def test_a_union_prints_a_member_covering_its_size(proxy):
    import importlib
    module = importlib.import_module(proxy)
    unions = [cls for cls in record_classes(module) if class_layout(cls)[0] == "union"]
    for cls in unions:
        shown = re.match(rf"{cls.__name__}\((\w+)=", repr(cls())).group(1)
        assert member_layouts(cls)[shown][2] == class_layout(cls)[1], (cls.__name__, shown)
    # the modules whose headers declare unions find them (a library added
    # later, with none, checks nothing here)
    assert unions or proxy not in ("qx_api", "qx_api_common", "qx_api_can")
