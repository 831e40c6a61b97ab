"""Objects known to reach fewer bytes than a call reads or writes through
them, at the arguments whose size their type tells, in every module:

- the pointer arguments of the libraries' functions through which the
  native side reads or writes one element (a record in or out, a number
  cell, the cell of an address), found by the header walk and the
  parameter tables (generators/gen_params.py, one_element_pointers);
- the values copied out of a pointer object: by-value records and values of
  types a module has no number conversion for, at the functions' arguments
  and at the setters of such members (the layout tables), and the record
  that a record array of the storage module copies in;
- the cells of the pointer classes (int_p, char_p), whose value, assign and
  (for char_p) cast read or write one element;
- the items of the lists whose pointees the binding copies (record and node
  lists).

Each is refused with ValueError before the native call (the journal shows
none) and before anything is written (the target keeps its bytes); an
object that reaches exactly what is read passes, and the native side, or the
setter, gets its bytes. The objects are made by the test helpers
(qxt_view_reaching): in the sanitizer run, a byte read or written past one
is reported at once.

The other arguments of each call are found from the binding's own
refusals (heap_driver.Finder): no table names them."""
import ast
import ctypes
import functools
import glob
import os
import struct
import sys

import pytest

import _qx_api
import heap_driver
import layouts
import qxtest
from qxtest import pattern, raises_exactly

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
API = os.path.join(ROOT, "api")
sys.path.insert(0, os.path.join(ROOT, "generators"))
import gen_params  # noqa: E402
import header_walk  # noqa: E402
from pycparser import c_ast  # noqa: E402

st = qxtest.module("_qx_storage")

SCRIPTED = "the device's scripted answer"


def too_few(binding, number, declared):
    return f"too few bytes given for the call in method '{binding}', argument {number} of type '{declared}'"


# ---- the libraries as the header walk and the parameter tables give them -------------------------

@functools.lru_cache(maxsize=None)
def libraries():
    """{key: (module, library, table lines)} of the built libraries."""
    includes = [API] + sorted(d for d in glob.glob(os.path.join(API, "*")) if os.path.isdir(d))
    found = {}
    for key, module in qxtest.registry().items():
        if module not in qxtest.built_modules():
            continue
        own = os.path.join(ROOT, "bindings", key, "kinds.txt")
        lines = gen_params.read_table(os.path.join(API, key, "params.txt"),
                                      gen_params.load_kinds([own] if os.path.exists(own) else []))
        found[key] = (module, header_walk.read(sorted(glob.glob(os.path.join(API, key, "*.h"))), includes), lines)
    return found


C_SIZES = {"char": 1, "unsigned char": 1, "signed char": 1, "short": 2, "unsigned short": 2, "int": 4,
           "unsigned int": 4, "long long": 8, "unsigned long long": 8, "long": ctypes.sizeof(ctypes.c_long),
           "unsigned long": ctypes.sizeof(ctypes.c_ulong), "float": 4, "double": 8}


def size_of(types, node):
    """The bytes of a value of the type `node` names (a typedef of a record
    of the layout tables, a number, an enumeration, a pointer)."""
    while isinstance(node, c_ast.TypeDecl) and isinstance(node.type, c_ast.IdentifierType):
        name = node.type.names[-1]
        if layouts.is_record(name):
            return layouts.size(name)
        if name not in types.typedefs:
            return C_SIZES[" ".join(node.type.names)]
        node = types.typedefs[name]
    if isinstance(node, c_ast.PtrDecl):
        return layouts.POINTER_SIZE
    if isinstance(node, c_ast.TypeDecl) and isinstance(node.type, c_ast.Enum):
        return 4
    raise AssertionError(f"no size known for {node}")


def spelled(decl):
    """A parameter's declared type as the bindings' messages spell it."""
    key = gen_params.node_key(decl)
    return gen_params.pair_text(key)[:-len(key[3])].rstrip()


def pointee_names(types, node):
    """The type names of the objects a pointer parameter may take ('R *'):
    the pointee as declared, then each typedef it stands for (the type
    table knows a typedef of a number by the number's name)."""
    stars = ""
    while isinstance(node, c_ast.PtrDecl):
        stars += "*"
        node = node.type
    names = []
    while isinstance(node, c_ast.TypeDecl) and isinstance(node.type, c_ast.IdentifierType):
        names.append(f"{node.type.names[-1]} {stars}")
        node = types.typedefs.get(node.type.names[-1])
    return tuple(names)


class Place:
    """Argument `number` (counted from 1 as the messages count, `name` in
    Python) of the binding `function` of `module`, of declared type
    `declared`, through which the native side reads or writes one
    `size`-byte element, given as an object of one of the types `elements`
    ('R *'); `output` where the pointee is not const (the native side may
    write it)."""

    def __init__(self, module, function, number, name, declared, elements, size, output):
        self.module, self.function, self.number, self.name = module, function, number, name
        self.declared, self.elements, self.size, self.output = declared, elements, size, output

    def __repr__(self):
        return f"{self.function}-{self.name}"


def one_element_places():
    found = []
    for module, library, lines in libraries().values():
        names = set(gen_params.one_element_pointers(library, lines))
        for function in library.functions:
            for index, param in enumerate(function.params):
                if (function.name, param.name) not in names:
                    continue
                ptr = library.types.resolve(param.type)
                target = ptr.type
                const = isinstance(target, c_ast.TypeDecl) and "const" in target.quals
                found.append(Place(module, function.name, index + 1, param.name, spelled(param.decl),
                                   pointee_names(library.types, ptr), size_of(library.types, target), not const))
    return found


ONE_ELEMENT = one_element_places()


def by_pointer_types(key):
    """The native types (u16_t, float64_t, ...) that library `key`'s module
    has no number conversion for: their values travel in pointer objects."""
    return {layouts.C_TYPES[t] for t, rule in qxtest.member_rules(key).items()
            if rule == "by_pointer" and not t.endswith("[]")}


def value_places():
    """The arguments copied out of a pointer object: records and values of
    the types the module converts no number for, given by value."""
    found = []
    for key, (module, library, _) in libraries().items():
        opaque = by_pointer_types(key)
        for function in library.functions:
            for index, param in enumerate(function.params):
                node = param.type
                if not (isinstance(node, c_ast.TypeDecl) and isinstance(node.type, c_ast.IdentifierType)):
                    continue
                chain, at = [], node
                while isinstance(at, c_ast.TypeDecl) and isinstance(at.type, c_ast.IdentifierType) and \
                        at.type.names[-1] in library.types.typedefs:
                    chain.append(at.type.names[-1])
                    at = library.types.typedefs[at.type.names[-1]]
                record = isinstance(at, c_ast.TypeDecl) and isinstance(at.type, (c_ast.Struct, c_ast.Union))
                if record or opaque & set(chain):
                    found.append(Place(module, function.name, index + 1, param.name, spelled(param.decl),
                                       tuple(name + " *" for name in chain), size_of(library.types, node), False))
    return found


VALUES = value_places()


# ---- calls the bindings accept -------------------------------------------------------------------

@functools.lru_cache(maxsize=None)
def finder():
    names = qxtest.built_modules()
    modules = [qxtest.module(name) for name in names]
    destructors = {}
    for module in modules:
        for attr in dir(module):
            if attr.startswith("delete_"):
                destructors.setdefault(attr[len("delete_"):], getattr(module, attr))
    caller = heap_driver.Caller(heap_driver.Device(_qx_api), destructors)
    return heap_driver.Finder(modules, st, caller), caller


@functools.lru_cache(maxsize=None)
def python_names(module):
    """{function: its Python arguments' names} of the proxy module over
    `module` (read, not imported: importing it registers its classes)."""
    with open(os.path.join(qxtest.proxy_folder(), module.lstrip("_") + ".py")) as source:
        tree = ast.parse(source.read())
    return {node.name: [a.arg for a in node.args.args] for node in tree.body if isinstance(node, ast.FunctionDef)}


@functools.lru_cache(maxsize=None)
def accepted(module, function):
    """An argument list (heap_driver Values) that the binding accepts."""
    find, caller = finder()
    binding = getattr(qxtest.module(module), function)
    values, outcome = find.find(f"{module}.{function}", binding, caller.arity(binding))
    assert values is not None, f"no accepted arguments found for {function}: {outcome.text}"
    return values


def call_with(place, python_name, obj):
    """Calls the place's binding with an accepted argument list in which
    `obj` stands at the Python argument `python_name`; returns the call's
    result, or raises what it raised. What the list made is freed after."""
    values = accepted(place.module, place.function)
    frees = []
    args = [value.make(frees) for value in values]
    args[python_names(place.module)[place.function].index(python_name)] = obj
    try:
        return qxtest.owned(getattr(qxtest.module(place.module), place.function)(*args))
    finally:
        for free in reversed(frees):
            free()


@functools.lru_cache(maxsize=None)
def element_type(qxt, place):
    """The first of the place's types that the binding takes at its
    argument (the type table may know the type under another name)."""
    for name in place.elements:
        try:
            view = qxt.qxt_view_reaching(name, place.size)
        except LookupError:
            continue
        try:
            call_with(place, place.name, view)
        except TypeError as e:
            if f"argument {place.number} of type" in str(e):
                continue
        except Exception:  # noqa: BLE001 (the device's answer)
            pass
        return name
    raise AssertionError(f"{place!r}: no type of {place.elements} is taken")


def reaching(qxt, element, size, content=None):
    """A helper view of type `element` reaching exactly `size` bytes, holding
    `content` (zeros by default)."""
    view = qxt.qxt_view_reaching(element, size)
    if content:
        st.memmove(view, content)
    return view


def journaled_call(sim, place, python_name, obj):
    """The call with `obj` in place, answered by the device with a failing
    status without acting on it (whatever the other arguments ask): the
    journal's entry for it."""
    sim.fail(place.function, 0x1234, SCRIPTED.encode())
    try:
        call_with(place, python_name, obj)
    except Exception as e:  # noqa: BLE001 (the scripted answer, or a binding that returns a value)
        assert str(e) == SCRIPTED
    return sim.last(place.function)


# ---- one element through a pointer argument -----------------------------------------------------

@pytest.mark.parametrize("place", ONE_ELEMENT + VALUES, ids=repr)
def test_an_argument_short_of_its_element_is_refused_before_the_call(sim, qxt, place):
    """An element read through the pointer, or a value copied out of it."""
    element = element_type(qxt, place)
    before = sim.calls(place.function)
    short = reaching(qxt, element, place.size - 1, pattern(place.size - 1))
    with raises_exactly(ValueError, too_few(place.function, place.number, place.declared)):
        call_with(place, place.name, short)
    assert sim.calls(place.function) == before
    assert st.cdata(short, place.size - 1) == pattern(place.size - 1)


@pytest.mark.parametrize("place", ONE_ELEMENT, ids=repr)
def test_an_argument_reaching_its_element_reaches_the_native_side(sim, qxt, place):
    """Zeros in (a count cell or a count member holding 0 asks nothing of
    the other arguments); where the native side writes, what the device
    writes comes out in the caller's object."""
    exact = reaching(qxt, element_type(qxt, place), place.size)
    if place.output:
        sim.output(place.function, place.number, pattern(place.size))
    arg = journaled_call(sim, place, place.name, exact).arg(place.number)
    # (the journal keeps the first bytes of a large record)
    assert arg.size == place.size and arg.bytes == bytes(len(arg.bytes)) and arg.bytes
    assert st.cdata(exact, place.size) == (pattern(place.size) if place.output else bytes(place.size))


def test_the_arguments_above_include_every_kind_of_element():
    """Records in and out, number cells, the cells of addresses, in every
    built library: the places come from the headers, not from a list."""
    kinds = {(p.module, p.elements[0].endswith("**"), p.output, layouts.is_record(p.elements[0][:-2]))
             for p in ONE_ELEMENT}
    for module in {p.module for p in ONE_ELEMENT}:
        assert {(module, False, False, True), (module, False, True, True), (module, False, True, False)} <= kinds
    assert any(p.elements[0].endswith("**") for p in ONE_ELEMENT)


# ---- values copied out of a pointer object -------------------------------------------------------

@pytest.mark.parametrize("place", VALUES, ids=repr)
def test_a_value_reaching_its_type_is_copied_to_the_native_side(sim, qxt, place):
    value = reaching(qxt, element_type(qxt, place), place.size, pattern(place.size))
    entry = journaled_call(sim, place, place.name, value)
    arg = entry.arg(place.number)
    if arg.kind == "r":
        got = arg.bytes
    elif arg.kind == "f":
        got = struct.pack("<d", arg.value)
    else:
        got = (arg.value & (2**(8 * place.size) - 1)).to_bytes(place.size, "little")
    assert got == pattern(place.size)


def value_members():
    """(module, holder, accessor, offset, size, value type) of every member
    whose setter copies a value out of a pointer object: a record member, a
    value of a type the module has no number conversion for (arrays aside:
    their setters have their own refusals, test_rules_members.py)."""
    found = []
    for key, (module, _, _) in libraries().items():
        opaque = {t for t, rule in qxtest.member_rules(key).items() if rule == "by_pointer"}
        for record in layouts.library_records(key):
            for path, field in layouts.record(record).fields.items():
                if field.count is not None or not (layouts.is_record(field.type) or field.type in opaque):
                    continue
                parent, _, name = path.rpartition(".")
                holder = record + ("_" + parent.replace(".", "_") if parent else "")
                base = layouts.offset(record, parent) if parent else 0
                found.append(pytest.param(
                    module, holder, layouts.size(record, parent) if parent else layouts.size(record),
                    f"{holder}_{name}", layouts.offset(record, path) - base, layouts.size(record, path),
                    field.type if layouts.is_record(field.type) else layouts.C_TYPES[field.type],
                    id=f"{record}.{path}"))
    return found


@pytest.mark.parametrize("module, holder, holder_size, accessor, offset, size, value", value_members())
def test_a_member_value_short_of_its_type_is_refused_and_the_record_kept(qxt, module, holder, holder_size,
                                                                        accessor, offset, size, value):
    setter = getattr(qxtest.module(module), accessor + "_set")
    with pytest.raises(ValueError) as null:
        setter(reaching(qxt, holder + " *", holder_size), None)
    declared = str(null.value).rpartition(", argument 2 of type ")[2].strip("'")
    record = reaching(qxt, holder + " *", holder_size, pattern(holder_size))
    with raises_exactly(ValueError, too_few(accessor + "_set", 2, declared)):
        setter(record, reaching(qxt, value + " *", size - 1, pattern(size - 1, seed=9)))
    assert st.cdata(record, holder_size) == pattern(holder_size)
    # Reaching the whole value: copied in, and nothing else written.
    assert setter(record, reaching(qxt, value + " *", size, pattern(size, seed=9))) is None
    want = bytearray(pattern(holder_size))
    want[offset:offset + size] = pattern(size, seed=9)
    assert st.cdata(record, holder_size) == bytes(want)


def record_arrays():
    """The record types the storage module makes arrays of."""
    return sorted(name[len("new_"):-len("_array")] for name in dir(st)
                  if name.startswith("new_") and name.endswith("_t_array"))


@pytest.mark.parametrize("record", record_arrays())
def test_a_record_array_refuses_a_record_short_of_its_type_and_keeps_its_items(qxt, record):
    size = layouts.size(record)
    array = st.__dict__[f"new_{record}_array"](2)
    setitem = getattr(st, f"{record}_array_setitem")
    with raises_exactly(ValueError, too_few(f"{record}_array_setitem", 3, record)):
        setitem(array, 1, reaching(qxt, record + " *", size - 1, pattern(size - 1)))
    assert st.cdata(array, 2 * size) == bytes(2 * size)
    setitem(array, 1, reaching(qxt, record + " *", size, pattern(size)))
    assert st.cdata(array, 2 * size) == bytes(size) + pattern(size)


# ---- cells of the pointer classes ----------------------------------------------------------------

CELLS = [  # method, the class's element type and size, its other arguments
    ("int_p_value", "u32_t", 4, ()),
    ("int_p_assign", "u32_t", 4, (0x01020304,)),
    ("char_p_value", "char", 1, ()),
    ("char_p_assign", "char", 1, ("a",)),
    ("char_p_cast", "char", 1, ()),
]


@pytest.mark.parametrize("method, element, size, args", CELLS, ids=[c[0] for c in CELLS])
def test_a_pointer_class_cell_short_of_its_element_is_refused(qxt, method, element, size, args):
    name = method.rpartition("_")[0]
    frompointer = getattr(_qx_api, f"{name}_frompointer")
    short = reaching(qxt, element + " *", size - 1, pattern(size - 1))
    with raises_exactly(ValueError, too_few(method, 1, f"{name} *")):
        getattr(_qx_api, method)(frompointer(short), *args)
    assert st.cdata(short, size - 1) == pattern(size - 1)
    exact = reaching(qxt, element + " *", size, b"b" + bytes(size - 1))
    got = getattr(_qx_api, method)(frompointer(exact), *args)
    assert st.cdata(exact, size) == {"int_p_assign": bytes([4, 3, 2, 1]), "char_p_assign": b"a"}.get(
        method, b"b" + bytes(size - 1))
    assert got == {"int_p_value": ord("b"), "char_p_value": "b", "char_p_cast": "b"}.get(method)


def test_a_cast_reads_nothing_and_hands_a_short_cell_on(qxt):
    short = reaching(qxt, "u32_t *", 2, b"\x01\x02")
    cast = _qx_api.int_p_cast(_qx_api.int_p_frompointer(short))
    assert int(cast) == int(short) and st.cdata(cast, 2) == b"\x01\x02"
    with raises_exactly(ValueError, too_few("cdata", 1, "void *")):
        st.cdata(cast, 3)


# ---- items of the lists whose pointees are copied ------------------------------------------------

def list_places():
    """(place of the list argument, item type, item size) of every record
    and node list of the parameter tables."""
    found = []
    for key, (module, library, lines) in libraries().items():
        for line in lines:
            if line.kind.name not in ("record_list", "pointer_list"):
                continue
            count, items = line.keys
            item = gen_params.pointee(items)
            size = layouts.size(item) if layouts.is_record(item) else C_SIZES["unsigned char"]
            for function, params, names in gen_params.declarations(library):
                at = gen_params.match(line, params)
                if at is not None:
                    place = Place(module, function, at[1] + 1, count[3], None, (item + " *",), size, False)
                    found.append(pytest.param(place, id=f"{function}-{items[3]}"))
    return found


def item_refusal(place):
    wording = "" if qxtest.module(place.module).__name__ in ("_qx_api", "_qx_api_common") else \
        f"fail in '{place.function}' : "
    return f"{wording}too few bytes given for a list item of type '{place.elements[0][:-2]}'"


@pytest.mark.parametrize("place", list_places())
def test_a_list_item_short_of_its_element_is_refused_before_the_call(sim, qxt, place):
    accepted(place.module, place.function)
    before = sim.calls(place.function)
    whole = reaching(qxt, place.elements[0], place.size, pattern(place.size))
    short = reaching(qxt, place.elements[0], place.size - 1, pattern(place.size - 1))
    with raises_exactly(ValueError, item_refusal(place)):
        call_with(place, place.name, [whole, short])
    assert sim.calls(place.function) == before
    assert st.cdata(short, place.size - 1) == pattern(place.size - 1)


@pytest.mark.parametrize("place", list_places())
def test_list_items_reaching_their_element_are_copied_to_the_native_side(sim, qxt, place):
    accepted(place.module, place.function)
    items = [reaching(qxt, place.elements[0], place.size, pattern(place.size, seed)) for seed in (1, 2)]
    entry = journaled_call(sim, place, place.name, items)
    assert entry.arg(place.number).bytes == pattern(place.size, 1) + pattern(place.size, 2)
