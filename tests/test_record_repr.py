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
    member printed covers the union's size;
  - a storage array of any length prints its class, length and items (the
    cut of a member's list), and reads no item past its end;
  - a record class changed prints its members whatever the order of its
    names (a member property taken out and put back), a mix-in's property
    after the record class as before it, a member property replaced on the
    record class as its getter gives it;
  - a class changed between reprs (a class attribute counting instances)
    keeps its plan while its properties are the same;
  - the private printer (_qx_storage._qx_repr) in a hostile script's hands:
    a shape changed or dropped while it is printed, a shape text whose
    numbers overflow, shapes nested without end: an exception or a sane
    print, in a child process that exits cleanly (under the sanitizer
    build: with no report).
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


# ---- a storage array of any length: the project's form, no item past its end --------
# (the bytes of an item of each scalar array kind of the storage module)
SCALAR_ARRAYS = {"u8_array": 1, "u16_array": 2, "u32_array": 4, "u64_array": 8, "s32_array": 4, "s64_array": 8,
                 "float_array": 4, "float64_array": 8}


def array_lengths(item_bytes, cut):
    """The lengths about both cuts: every item up to 64 bytes, else the
    first `cut` items."""
    return sorted({1, 2, 3, 64 // item_bytes or 1, 64 // item_bytes + 1, cut - 1, cut, cut + 1})


def watched(cls, read):
    """A subclass of storage array class `cls` that notes in `read` the index
    of every item read."""
    getitem = cls._getitem

    def noted(array, index):
        read.append(index)
        return getitem(array, index)
    return type(cls.__name__, (cls,), {"__slots__": (), "_getitem": staticmethod(noted)})


def array_shown(name, count, items, item_bytes, cut):
    """What an array of `count` items (their texts) prints."""
    if count * item_bytes > 64 and count > cut:
        return f"{name}({count}, [{', '.join(items[:cut])}, ..., ({count} items)])"
    return f"{name}({count}, [{', '.join(items)}])"


def assert_arrays_print_whole(cls, item_bytes, cut, fill):
    for count in array_lengths(item_bytes, cut):
        read = []
        array = watched(cls, read)(count)
        fill(array, count)
        items = [repr(array[i]) for i in range(count)]
        del read[:]
        assert repr(array) == array_shown(cls.__name__, count, items, item_bytes, cut), (cls.__name__, count)
        assert read and max(read) < count, (cls.__name__, count, read)


@pytest.mark.parametrize("name", SCALAR_ARRAYS)
def test_a_scalar_array_of_any_length_prints_in_the_projects_form_reading_no_item_past_its_end(name):
    """9 to 15 items of 8 bytes (72 to 120 bytes) print their items all, as
    16 do; 17 the first 16 and the length."""
    import qx_storage
    floats = name.startswith("float")

    def fill(array, count):
        array[:] = [i + 0.5 if floats else i + 1 for i in range(count)]
    assert_arrays_print_whole(getattr(qx_storage, name), SCALAR_ARRAYS[name], 16, fill)
    if name == "u64_array":
        assert repr(qx_storage.u64_array(9)) == "u64_array(9, [0, 0, 0, 0, 0, 0, 0, 0, 0])"


@qxtest.isolated  # the record arrays import the proxy modules of their records
def test_a_record_array_of_any_length_prints_in_the_projects_form_reading_no_item_past_its_end():
    """2 and 3 records of more than 32 bytes (over 64 bytes in all) print
    their records all, as 4 do; 5 the first 4 and the length: every record
    array class of the build."""
    import qx_storage
    base = qx_storage._RecordArray
    classes = [cls for cls in vars(qx_storage).values() if isinstance(cls, type) and base in cls.__mro__[1:]]
    for cls in classes:
        size = layouts.size(cls.__name__[:-len("_array")])

        def fill(array, count, size=size):
            qx_storage.memmove(array.cast(), qxtest.pattern(count * size))
        assert_arrays_print_whole(cls, size, 4, fill)
    assert classes
    if "_qx_api" in qxtest.built_modules():
        assert layouts.size("Qx_InterfaceData_t") > 32
        shown = repr(qx_storage.Qx_InterfaceData_t_array(2))
        assert shown.startswith("Qx_InterfaceData_t_array(2, [Qx_InterfaceData_t("), shown


# ---- a record class changed: its members recognised whatever the order of its names -
FRAME = "Qx_Can_Monitor_BufferItem_t"
FRAME_MEMBERS = "Timestamp=4294967301, Id=291, Flags=0, Dlc=3, DataLength=3, Data=[1, 2, 3, 0, 0, 0, 0, 0]"


class Tagged:
    """A script's mix-in with a property of its own."""

    @property
    def Tag(self):
        return "t"


def put_back(frame):
    """A member property taken out of the record class and put back: its
    names in another order."""
    member = frame.Id
    del frame.Id
    frame.Id = member
    return [frame, type("Later", (frame,), {})]


def put_back_on_a_subclass(frame):
    class Mine(frame):
        pass
    member = frame.Flags
    del frame.Flags
    frame.Flags = member
    return [Mine]


def mixin_after(frame):
    return [type("After", (frame, Tagged), {})]


def mixin_before(frame):
    return [type("Before", (Tagged, frame), {})]


def replaced(frame):
    """A member property replaced on the record class itself."""
    frame.Id = property(lambda self: 42)
    return [frame, type("Later", (frame,), {})]


def replaced_by_a_wrapper(frame):
    """A member property whose getter wraps SWIG's and says so
    (functools.wraps): the member's bytes, as before."""
    import functools
    getter = frame.Id.fget
    frame.Id = property(functools.wraps(getter)(lambda self: getter(self)), frame.Id.fset)
    return [frame]


def taken_out(frame):
    """A member property taken out: SWIG's form."""
    del frame.Id
    return [frame, type("Later", (frame,), {})]


SWIG_FORM = r"<[\w.]+\.{}; proxy of <Swig Object of type '\w+ \*' at 0x[0-9a-f]+> >"

# (change the record class, the classes to print then; what each prints:
# `{members}` the frame's members as its class prints them, or a regular
# expression it matches whole)
CLASS_CHANGES = {
    "a member property taken out and put back": (
        put_back, ["Qx_Can_Monitor_BufferItem_t({members})", "Later({members})"]),
    "a member property taken out and put back, a subclass made before": (put_back_on_a_subclass, ["Mine({members})"]),
    "a mix-in's property, the mix-in after the record class": (mixin_after, ["After({members}, Tag='t')"]),
    "a mix-in's property, the mix-in before the record class": (mixin_before, ["Before({members}, Tag='t')"]),
    "a member property replaced on the record class: what its getter gives": (
        replaced, ["Qx_Can_Monitor_BufferItem_t({replaced})", "Later({replaced})"]),
    "a member property replaced by a wrapper of its getter": (
        replaced_by_a_wrapper, ["Qx_Can_Monitor_BufferItem_t({members})"]),
    "a member property taken out: SWIG's form": (
        taken_out, [re.compile(SWIG_FORM.format(FRAME)), re.compile(SWIG_FORM.format("Later"))]),
}


@pytest.mark.skipif("_qx_api_can" not in qxtest.built_modules(), reason="_qx_api_can is left out of this build")
@pytest.mark.parametrize("change, shown", CLASS_CHANGES.values(), ids=CLASS_CHANGES.keys())
@qxtest.isolated  # it changes a record class of the proxy module
def test_a_record_class_changed_prints_its_members_whatever_the_order_of_its_names(change, shown):
    import qx_api_can
    import qx_storage
    frame = getattr(qx_api_can, FRAME)
    data = struct.pack("<QIHBB8B", 2**32 + 5, 0x123, 0, 3, 3, 1, 2, 3, 0, 0, 0, 0, 0)
    before = frame()
    qx_storage.memmove(before, data)
    assert repr(before) == f"{FRAME}({FRAME_MEMBERS})"  # printed once before the change
    for cls, text in zip(change(frame), shown):
        record = cls()
        qx_storage.memmove(record, data)
        for _ in range(2):  # (the second from the plan kept)
            if isinstance(text, re.Pattern):
                assert text.fullmatch(repr(record)), (cls.__name__, repr(record))
            else:
                assert repr(record) == text.format(members=FRAME_MEMBERS,
                                                   replaced=FRAME_MEMBERS.replace("Id=291", "Id=42")), cls.__name__


# ---- a class changed between reprs: its plan kept while its properties are the same -
def counting(cls, at):
    cls.count += 1


def method_added(cls, at):
    cls.method = lambda self: at


def property_added(cls, at):
    cls.Extra = property(lambda self: 1)


def member_overridden(cls, at):
    cls.Id = property(lambda self: "mine")


# (the change made before each repr, the plans then made for the class, what
# it prints after the change: `{members}` the frame's members)
CHANGES_BETWEEN_REPRS = {
    "a class attribute it counts its instances in": (counting, 0, "Counted({members})"),
    "a method added": (method_added, 0, "Counted({members})"),
    "a property of its own added": (property_added, 1, "Counted({members}, Extra=1)"),
    "a member property overridden": (member_overridden, 1, "Counted({overridden})"),
}


@pytest.mark.skipif("_qx_api_can" not in qxtest.built_modules(), reason="_qx_api_can is left out of this build")
@pytest.mark.parametrize("change, plans, shown", CHANGES_BETWEEN_REPRS.values(), ids=CHANGES_BETWEEN_REPRS.keys())
@qxtest.isolated
def test_a_class_changed_between_reprs_keeps_its_plan_while_its_properties_are_the_same(change, plans, shown):
    """A plan (what a repr works out of a class's properties,
    bindings/shared/qx_proxy.i) is made again only where the properties it
    reads changed: a subclass counting its instances in a class attribute
    costs its class's repr, not 12 times it (bench/bench.py's repr table).
    1,100 changes: past the 1,000 version tags CPython 3.13 gives a class,
    after which it has none (each repr then looks at it again)."""
    import qx_api_can
    import qx_storage
    frame = getattr(qx_api_can, FRAME)

    class Counted(frame):
        count = 0
    record = Counted()
    qx_storage.memmove(record, struct.pack("<QIHBB8B", 2**32 + 5, 0x123, 0, 3, 3, 1, 2, 3, 0, 0, 0, 0, 0))
    assert repr(record) == f"Counted({FRAME_MEMBERS})"
    made = []

    def profile(at, event, arg):
        if event == "call" and at.f_code.co_name == "plan_of" and at.f_code.co_filename == qx_api_can.__file__:
            made.append(at)
    expected = shown.format(members=FRAME_MEMBERS, overridden=FRAME_MEMBERS.replace("Id=291", "Id='mine'"))
    texts = set()
    sys.setprofile(profile)
    try:
        for at in range(1100):
            change(Counted, at)
            texts.add(repr(record))
    finally:
        sys.setprofile(None)
    assert texts == {expected} and len(made) == plans


# ---- the private printer in a hostile script's hands: an exception or a sane print --
HOSTILE = """
import _qx_storage, qx_storage
printer = _qx_storage._qx_repr
storage = qx_storage.u8_array(64)
this = storage.this
{make}
try:
    print(result())
except Exception as e:
    print(type(e).__name__)
"""
# a record of 31 members over the 64 bytes (more than the interpreter keeps
# of tuples for reuse: freed, its memory goes back to the allocator)
WALKED = """
members = tuple([("A=", {code}, 0, 0, "a")] + [(f"M{{i}}=", 1, i, 0, "") for i in range(30)])
shape = ["X", 64, members]
del members
"""
DROPS_WHILE_ASKED = WALKED.format(code=12) + """
def ask(obj, name):
    shape[2] = ()  # the members being walked, freed
    return "1"
result = lambda: printer.record(this, shape, "X", None, ask)
"""
DROPS_IN_INDEX = """
class Code:
    def __index__(self):
        shape[2] = ()  # the members being walked, freed
        return 1
""" + WALKED.format(code="Code()") + """
result = lambda: printer.record(this, shape, "X")
"""
WALKED_TEXT = "X(A={first}, " + ", ".join(f"M{i}=0" for i in range(30)) + ")"
# a record holding three records of 2 bytes, the first of which asks a
# member that changes their shape: the next is looked at afresh
NESTED = """
inner = ["I", 2, None]
inner[2] = (("Q=", 12, 0, 0, "q"), ("V=", 1, 1, 0, ""))
shape = ["X", 64, (("R=", 10, 0, 3, inner),)]
def ask(obj, name):
    {change}
    return "1"
result = lambda: printer.record(this, shape, "X", None, ask)
"""
SHAPE = """
texts = {texts!r}
result = lambda: printer.shape(texts, {{}}, "X")
"""
EDITED_MODULE = """
import qx_api_can
name = "Qx_Can_Monitor_BufferItem_t"
qx_api_can._qx_shapes[name] = "s|{size}|" + qx_api_can._qx_shapes[name].split("|", 2)[2]
result = lambda: repr(qx_api_can.Qx_Can_Monitor_BufferItem_t())
"""
# a planner whose kept findings of a record class (under the class's tag)
# are of another form: the class prints as no record class
PLANNER = """
import _qx_api_can, qx_api_can
frame = qx_api_can.Qx_Can_Monitor_BufferItem_t
repr(frame())  # (the class has a tag once it was looked up)
checked = {printer.tag(frame): (1, 2, 3)}
context = (frame.__repr__, "qx_api_can", _qx_api_can, qx_api_can._qx_shapes, {}, checked, {}, {}, lambda found: found)
planned = printer.planner(context)
result = lambda: (printer.tag(frame) != 0, planned(frame))
"""
DEEP = """
texts = {f"X{i}": f"s|1|x,r,0,,X{i + 1}" for i in range(100000)}
texts["X100000"] = "s|1|"
result = lambda: printer.shape(texts, {}, "X0")
"""

# (the script's making of `result`, what the child prints: a text or a
# regular expression it matches whole)
HOSTILE_CASES = {
    "a member asked for drops the members being walked": (DROPS_WHILE_ASKED, WALKED_TEXT.format(first=1)),
    "a member's code's __index__ drops the members being walked": (DROPS_IN_INDEX, WALKED_TEXT.format(first=0)),
    "a nested record's members replaced by a str between its items": (
        NESTED.format(change='inner[2] = "members"'), "ValueError"),
    "a nested record grown past the bytes checked between its items": (
        NESTED.format(change='inner[1] = 1 << 40; inner[2] = (("V=", 1, 1 << 30, 0, ""),)'), "ValueError"),
    "a nested record's size made negative between its items": (NESTED.format(change="inner[1] = -1"),
                                                               "OverflowError"),
    "a size beyond PY_SSIZE_T_MAX": (SHAPE.format(texts={"X": "s|99999999999999999999|"}), "ValueError"),
    "a count of pointers whose bytes overflow": (SHAPE.format(texts={"X": "s|0.2000000000000000000.0|"}),
                                                 "ValueError"),
    "terms whose sum overflows": (SHAPE.format(texts={"X": "s|9000000000000000000.100000000000000000.0|"}),
                                  "ValueError"),
    "an offset beyond PY_SSIZE_T_MAX": (SHAPE.format(texts={"X": "s|8|A,u1,99999999999999999999,,"}), "ValueError"),
    "an array whose bytes overflow": (SHAPE.format(texts={"X": "s|8|A,u8,0,2000000000000000000,"}), "ValueError"),
    "an array of records whose bytes overflow": (
        SHAPE.format(texts={"X": "s|8|A,r,0,4000000000000000000,I", "I": "s|4|"}), "ValueError"),
    "records nested deeper than the recursion limit": (DEEP, "RecursionError"),
    "a planner's kept findings of another form": (PLANNER, "(True, None)"),
    "a module's shape text edited before its class's first print: SWIG's form": (
        EDITED_MODULE.format(size="99999999999999999999"), re.compile(SWIG_FORM.format(FRAME))),
}


@pytest.mark.parametrize("make, shown", HOSTILE_CASES.values(), ids=HOSTILE_CASES.keys())
def test_the_private_printer_gives_a_hostile_script_an_exception_or_a_sane_print(make, shown):
    """_qx_storage._qx_repr is a name a script can reach, and a shape a list
    it can change while it is printed: each case in a child process, which
    exits cleanly (under the sanitizer build: with no report)."""
    if "qx_api_can" in make and "_qx_api_can" not in qxtest.built_modules():
        pytest.skip("_qx_api_can is left out of this build")
    text = printed_in_a_child(HOSTILE.format(make=make)).strip()
    if isinstance(shown, re.Pattern):
        assert shown.fullmatch(text), text
    else:
        assert text == shown
