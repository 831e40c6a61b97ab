"""Pointer members and the storage behind them: what a pointer member's
getter returns reaches exactly the storage the member was set from and
keeps it alive, or, once that storage was taken back and freed, holds
nothing; a record that holds a count beside a pointer member is refused
before a native call reads more than the member's storage."""
import ctypes
import gc
import os
import re

import pytest

import _qx_api as q
import layouts
import qxtest
from qxtest import raises_exactly

st = qxtest.module("_qx_storage")

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def pointer_members():
    """(library key, record, member) of every data pointer member of the
    records of the built libraries (function pointers, which point at code,
    excepted), from the layout tables."""
    found = []
    for key, name in qxtest.registry().items():
        if name not in qxtest.built_modules():
            continue
        for record in layouts.library_records(key):
            for path, field in layouts.record(record).fields.items():
                if field.type == "ptr" and "." not in path and not path.endswith("Callback"):
                    found.append(pytest.param(key, record, path, id=f"{record}.{path}"))
    return found


def pointee(module, record, member):
    """The type a pointer member points to, as its setter names it."""
    with pytest.raises(TypeError) as refused:
        getattr(module, f"{record}_{member}_set")(None, 5)
    return re.search(r"argument 2 of type '(\w+) \*'", str(refused.value)).group(1)


def storage(module, ctype, count):
    """An object of the modules holding `count` elements of `ctype` (one
    record made by new_R where the storage module makes no array of R), the
    number of elements it holds, their size and its destructor."""
    if ctype == "u8_t":
        return st.new_u8_array(count), count, 1, st.delete_u8_array
    if hasattr(st, f"new_{ctype}_array"):
        return (getattr(st, f"new_{ctype}_array")(count), count, layouts.size(ctype),
                getattr(st, f"delete_{ctype}_array"))
    return getattr(module, "new_" + ctype)(), 1, layouts.size(ctype), getattr(module, "delete_" + ctype)


KNOWN_POINTER_MEMBERS = {
    "base": ["Qx_Interface_UpdateAllInterfaces_Cmd_t.InterfaceData"],
    "can": ["Qx_Can_CyclicMsgs_Checksum_Define_GeneralCrc_Parameters_t.UserBytesBefore",
            "Qx_Can_CyclicMsgs_Checksum_Define_GeneralCrc_Parameters_t.UserBytesAfter",
            "Qx_Can_CyclicMsgs_Checksum_Define_Custom12_Parameters_t.DataArray",
            "Qx_Can_CyclicMsgs_Ramp_DefineIncRamp_Parameters_t.SyncRamp"],
}


def test_the_table_finds_the_data_pointer_members_of_the_built_libraries():
    found = {param.id for param in pointer_members()}
    built = [key for key, name in qxtest.registry().items() if name in qxtest.built_modules()]
    assert found >= {member for key in built for member in KNOWN_POINTER_MEMBERS.get(key, [])}


@pytest.mark.parametrize("key, record, member", pointer_members())
def test_the_getter_reaches_exactly_the_storage_the_member_was_set_from(key, record, member):
    module = qxtest.module(qxtest.registry()[key])
    ctype = pointee(module, record, member)
    holder = qxtest.new_record(module, record)
    get, put = getattr(module, f"{record}_{member}_get"), getattr(module, f"{record}_{member}_set")
    made, count, unit, delete = storage(module, ctype, 3)
    content = bytes(range(1, count * unit + 1))
    st.memmove(made, content)
    put(holder, made)  # the record takes its ownership over
    view = get(holder)
    assert int(view) == int(made) and not view.own()
    assert st.cdata(view, count * unit) == content
    for beyond in (lambda: st.cdata(view, count * unit + 1), lambda: st.memmove(view, bytes(count * unit + 1))):
        with pytest.raises(ValueError, match=r"^too few bytes given for the call in method '(cdata|memmove)'"):
            beyond()
    if ctype == "u8_t":
        with raises_exactly(IndexError, "index out of range in method 'u8_array_setitem', argument 2 of type "
                                        "'size_t'"):
            st.u8_array_setitem(view, count, 1)
    if count > 1:
        # an array taken back: the view keeps it alive, and it goes with the
        # view (collected, it frees its storage)
        made.acquire()
        del made
        gc.collect()
        assert st.cdata(view, count * unit) == content
        del view
        gc.collect()
        with raises_exactly(ValueError, "invalid null reference in method 'cdata', argument 1 of type 'void *'"):
            st.cdata(get(holder), 1)
        made, _, _, delete = storage(module, ctype, 3)
        put(holder, made)
        view = get(holder)
    # taken back and deleted: a view made before holds nothing from then on
    made.acquire()
    delete(made)
    for reader in (view, get(holder)):
        with raises_exactly(ValueError, "invalid null reference in method 'cdata', argument 1 of type 'void *'"):
            st.cdata(reader, 1)


CUSTOM12 = "Qx_Can_CyclicMsgs_Checksum_Define_Custom12_Parameters_t"
LIBC = ctypes.CDLL(None)
LIBC.malloc.restype, LIBC.malloc.argtypes, LIBC.free.argtypes = ctypes.c_void_p, [ctypes.c_size_t], [ctypes.c_void_p]


def freed_and_taken(put, holder):
    """Storage the modules freed after a member was set to it, and a block
    of the C heap that someone else took at its address: (the address, the
    block), or (the address, None) where the allocator handed no block out
    again (the sanitizer's keeps freed blocks aside, and glibc's may have
    blocks of that size freed in between). The block comes back
    once the allocator's per-thread cache of such blocks, which the freed
    one goes to, was emptied first (the collector, which could free blocks
    meanwhile, waits); a few tries, as blocks of the same size may be freed
    by the interpreter in between."""
    for _ in range(16):
        freed = st.new_u8_array(40)
        put(holder, freed)
        put(holder, None)
        freed.acquire()
        address = int(freed)
        gc.collect()
        gc.disable()
        try:
            emptied = [LIBC.malloc(40) for _ in range(8)]
            st.delete_u8_array(freed)
            block = LIBC.malloc(40)
        finally:
            gc.enable()
        for other in emptied:
            LIBC.free(other)
        if block == address:
            return address, block
        LIBC.free(block)
    return address, None


def test_storage_made_outside_the_modules_is_read_as_far_as_asked(qxt, sim, cyclic):
    can = qxtest.module("_qx_api_can")
    put = getattr(can, f"{CUSTOM12}_DataArray_set")
    get = getattr(can, f"{CUSTOM12}_DataArray_get")
    first, second = qxtest.new_record(can, CUSTOM12), qxtest.new_record(can, CUSTOM12)
    address, block = freed_and_taken(put, first)
    # set through the setter from an object that nobody knows the extent of
    put(second, qxt.qxt_view_at_address("u8_t *", address))
    view = get(second)
    assert int(view) == address and not view.own()
    if block is None:
        put(second, None)
        return  # nobody took the freed block again: it is not to be read
    try:
        ctypes.memmove(block, bytes(range(40)), 40)
        assert st.cdata(view, 40) == bytes(range(40))
        getattr(can, f"{CUSTOM12}_DataArray_Size_set")(second, 40)
        call = checksum("Qx_Can_CyclicMsgs_Checksum_Define_Custom12")
        assert native_calls(sim, "Qx_Can_CyclicMsgs_Checksum_Define_Custom12", lambda: call(cyclic, second)) == 1
        put(second, None)
    finally:
        LIBC.free(block)


def test_a_member_keeps_no_record_of_its_former_storage():
    can = qxtest.module("_qx_api_can")
    name = "Qx_Can_CyclicMsgs_Checksum_Define_Custom12_Parameters_t"
    holder = qxtest.new_record(can, name)
    first, second = st.new_u8_array(2), st.new_u8_array(6)
    getattr(can, f"{name}_DataArray_set")(holder, first)
    getattr(can, f"{name}_DataArray_set")(holder, second)
    assert st.cdata(getattr(can, f"{name}_DataArray_get")(holder), 6) == bytes(6)
    getattr(can, f"{name}_DataArray_set")(holder, None)
    assert getattr(can, f"{name}_DataArray_get")(holder) is None
    first.acquire()
    second.acquire()


# ---- counts held beside pointer members ------------------------------------------------------

def reach_member_lines():
    """(record, member, count) of every reach_member line of the built
    libraries' parameter tables."""
    found = []
    for key, name in qxtest.registry().items():
        table = os.path.join(ROOT, "api", key, "params.txt")
        if name not in qxtest.built_modules() or not os.path.exists(table):
            continue
        with open(table) as lines:
            for line in lines:
                m = re.match(r"reach_member\((\w+):\s*(\w+)\)\s+(\w+)", line)
                if m:
                    found.append((m.group(3), m.group(1), m.group(2)))
    return found


@pytest.fixture
def cyclic(port):
    """A CAN port with a cyclic message, its signal and data."""
    can, common = qxtest.module("_qx_api_can"), qxtest.module("_qx_api_common")
    can.Qx_Can_CyclicMsgs_DefineMsg(port, 0x321, 100, 0, 1, 0, [0] * 8, 8)
    signal = qxtest.new_record(common, "Qx_Common_Signal_t", Size=8)
    return port, signal, qxtest.new_record(can, "Qx_Can_Data_t")


def checksum(function):
    def call(cyclic, params):
        can = qxtest.module("_qx_api_can")
        port, signal, data = cyclic
        return getattr(can, function)(port, 0x321, signal, data, params)
    return call


def inc_ramp(cyclic, params):
    return qxtest.module("_qx_api_can").Qx_Can_CyclicMsgs_Ramp_DefineIncRamp(cyclic[0], params)


def update_all(cyclic, params):
    return q.Qx_Interface_UpdateAllInterfaces("update.bin", params)


# key, binding, record argument's number, record, pointer member, count member (None: one element), the call
COUNTED = [
    ("can", "Qx_Can_CyclicMsgs_Checksum_Define_GeneralCrcWithUserBytes", 5,
     "Qx_Can_CyclicMsgs_Checksum_Define_GeneralCrc_Parameters_t", "UserBytesBefore", "NumberOfUserBytesBefore",
     checksum("Qx_Can_CyclicMsgs_Checksum_Define_GeneralCrcWithUserBytes")),
    ("can", "Qx_Can_CyclicMsgs_Checksum_Define_GeneralCrcWithUserBytes", 5,
     "Qx_Can_CyclicMsgs_Checksum_Define_GeneralCrc_Parameters_t", "UserBytesAfter", "NumberOfUserBytesAfter",
     checksum("Qx_Can_CyclicMsgs_Checksum_Define_GeneralCrcWithUserBytes")),
    ("can", "Qx_Can_CyclicMsgs_Checksum_Define_Custom12", 5,
     "Qx_Can_CyclicMsgs_Checksum_Define_Custom12_Parameters_t", "DataArray", "DataArray_Size",
     checksum("Qx_Can_CyclicMsgs_Checksum_Define_Custom12")),
    ("can", "Qx_Can_CyclicMsgs_Ramp_DefineIncRamp", 2, "Qx_Can_CyclicMsgs_Ramp_DefineIncRamp_Parameters_t",
     "SyncRamp", None, inc_ramp),
    ("base", "Qx_Interface_UpdateAllInterfaces", 2, "Qx_Interface_UpdateAllInterfaces_Cmd_t", "InterfaceData",
     "NumberOfInterfaces", update_all),
]


def test_every_counted_member_of_the_tables_is_tried():
    built = [key for key, name in qxtest.registry().items() if name in qxtest.built_modules()]
    assert sorted(reach_member_lines()) == sorted((record, member, count or "1")
                                                  for key, _, _, record, member, count, _ in COUNTED if key in built)


def native_calls(sim, binding, call):
    """The number of times `call` reached the native side (its own status,
    whatever it is, aside)."""
    before = sim.calls(binding)
    try:
        call()
    except Exception as e:
        assert "too few bytes" not in str(e), e
    return sim.calls(binding) - before


@pytest.mark.parametrize("key, binding, argument, record, member, counter, call", COUNTED,
                         ids=[f"{r[3]}.{r[4]}" for r in COUNTED])
def test_a_count_beyond_the_members_storage_is_refused_before_the_call(sim, cyclic, key, binding, argument, record,
                                                                       member, counter, call):
    module = qxtest.module(qxtest.registry()[key])
    params = qxtest.new_record(module, record)
    put = getattr(module, f"{record}_{member}_set")
    count = getattr(module, f"{record}_{counter}_set") if counter else lambda params, n: None
    ctype = pointee(module, record, member)
    made, n, _, delete = storage(module, ctype, 2)
    put(params, made)
    refused = f"too few bytes given for the call in method '{binding}', argument {argument} of type '{record} const *const'"
    count(params, n)
    assert native_calls(sim, binding, lambda: call(cyclic, params)) == 1  # a count the storage holds
    if counter:
        count(params, n + 1)
        with raises_exactly(ValueError, refused):
            call(cyclic, params)
        assert native_calls(sim, binding, lambda: None) == 0
        count(params, 0)
        assert native_calls(sim, binding, lambda: call(cyclic, params)) == 1  # nothing to read
        count(params, n)
    # the storage taken back and freed: nothing is left to read
    made.acquire()
    delete(made)
    with raises_exactly(ValueError, refused):
        call(cyclic, params)
    # no storage at all passes, as None does for a buffer argument
    put(params, None)
    count(params, n)
    assert native_calls(sim, binding, lambda: call(cyclic, params)) == 1


# ---- a member's note is its own ----------------------------------------------------------------

def counted(module, record, member, counter):
    """The setter of the member and of its count (a no-op for one element),
    and the member's getter."""
    put = getattr(module, f"{record}_{member}_set")
    count = getattr(module, f"{record}_{counter}_set") if counter else lambda params, n: None
    return put, count, getattr(module, f"{record}_{member}_get")


def too_few_bytes(binding, argument, record):
    return raises_exactly(ValueError, f"too few bytes given for the call in method '{binding}', argument {argument} "
                                      f"of type '{record} const *const'")


def made_again(module, ctype, give, qxt, make=None):
    """Storage given to `give`, then taken back and freed, and storage of
    the same size made at once where the freed block was, which the
    modules' allocation entry hands out again, as the C library may
    (qxt_recycle): (the freed block's address, the storage made there, the
    objects made on the way with their destructors). `make` makes the
    storage as storage() does (default: two elements of `ctype`)."""
    made, count, unit, delete = (make or (lambda: storage(module, ctype, 2)))()
    give(made)
    address = int(made)
    qxt.qxt_allocation_trial(1)
    try:
        qxt.qxt_recycle(address, count * unit, 0)
        if made.own() is False:
            made.acquire()
        delete(made)
        again, _, _, free = (make or (lambda: storage(module, ctype, 2)))()
    finally:
        qxt.qxt_allocation_trial(0)
    assert int(again) == address, "the storage made again is not where the freed block was"
    return address, again, [(again, free)]


@pytest.mark.parametrize("key, binding, argument, record, member, counter, call", COUNTED,
                         ids=[f"{r[3]}.{r[4]}" for r in COUNTED])
def test_freed_storage_stays_freed_for_its_member_when_the_allocator_hands_its_address_out_again(
        sim, cyclic, qxt, key, binding, argument, record, member, counter, call):
    module = qxtest.module(qxtest.registry()[key])
    put, count, get = counted(module, record, member, counter)
    ctype = pointee(module, record, member)
    params, other = qxtest.new_record(module, record), qxtest.new_record(module, record)
    count(params, 2 if counter else 1)
    address, again, made_on_the_way = made_again(module, ctype, lambda made: put(params, made), qxt)
    put(other, again)  # noted for the other record's member
    count(other, 2 if counter else 1)
    with too_few_bytes(binding, argument, record):
        call(cyclic, params)  # its own storage is still the freed one
    with raises_exactly(ValueError, "invalid null reference in method 'cdata', argument 1 of type 'void *'"):
        st.cdata(get(params), 1)
    assert native_calls(sim, binding, lambda: call(cyclic, other)) == 1
    assert int(get(other)) == address and st.cdata(get(other), 1) == bytes(1)
    again.acquire()
    for obj, free in made_on_the_way:
        free(obj)


def written_as_bytes(module, record, member, get, address, qxt):
    """The getter's object of a record whose member was written as bytes."""
    written = qxtest.new_record(module, record)
    st.memmove(written, layouts.pack(record, **{member: address}))
    return get(written)


def made_outside(module, record, member, get, address, qxt):
    """An object made outside the modules at the address."""
    return qxt.qxt_view_at_address(f"{pointee(module, record, member)} *", address)


@pytest.mark.parametrize("unknown", [written_as_bytes, made_outside], ids=lambda f: f.__name__)
@pytest.mark.parametrize("key, binding, argument, record, member, counter, call", COUNTED,
                         ids=[f"{r[3]}.{r[4]}" for r in COUNTED])
def test_a_member_set_elsewhere_from_unknown_storage_at_the_same_address_leaves_the_note_alone(
        sim, cyclic, qxt, key, binding, argument, record, member, counter, call, unknown):
    module = qxtest.module(qxtest.registry()[key])
    put, count, get = counted(module, record, member, counter)
    ctype = pointee(module, record, member)
    params, other = qxtest.new_record(module, record), qxtest.new_record(module, record)
    made, n, _, delete = storage(module, ctype, 2)
    put(params, made)
    count(params, n)
    # another record's member set from an object of unknown extent there
    elsewhere = unknown(module, record, member, get, int(made), qxt)
    assert int(elsewhere) == int(made)
    put(other, elsewhere)
    count(other, n)
    assert native_calls(sim, binding, lambda: call(cyclic, other)) == 1  # unknown storage passes
    assert native_calls(sim, binding, lambda: call(cyclic, params)) == 1
    made.acquire()
    delete(made)
    with too_few_bytes(binding, argument, record):
        call(cyclic, params)  # the member still knows its storage is gone
    with raises_exactly(ValueError, "invalid null reference in method 'cdata', argument 1 of type 'void *'"):
        st.cdata(get(params), 1)
    put(other, None)


# ---- a member's value that no note speaks for --------------------------------------------------

def rewritten(module, record, **fields):
    """A record whose bytes were written with memmove, as a script copies a
    record (`fields` as layouts.pack takes them)."""
    written = qxtest.new_record(module, record)
    st.memmove(written, layouts.pack(record, **fields))
    return written


def copy_of(module, record, params):
    """A record copied byte for byte from `params`, its pointer member
    included."""
    copy = qxtest.new_record(module, record)
    st.memmove(copy, st.cdata(params, layouts.size(record)))
    return copy


def null_object():
    return raises_exactly(ValueError, "invalid null reference in method 'cdata', argument 1 of type 'void *'")


@pytest.mark.parametrize("key, binding, argument, record, member, counter, call", COUNTED,
                         ids=[f"{r[3]}.{r[4]}" for r in COUNTED])
def test_a_copied_member_reaches_the_storage_its_address_lies_in_and_nothing_once_that_is_freed(
        sim, cyclic, key, binding, argument, record, member, counter, call):
    module = qxtest.module(qxtest.registry()[key])
    put, count, get = counted(module, record, member, counter)
    ctype = pointee(module, record, member)
    params = qxtest.new_record(module, record)
    made, n, unit, delete = storage(module, ctype, 3)
    content = bytes(range(1, n * unit + 1))
    st.memmove(made, content)
    put(params, made)
    count(params, n)
    copy = copy_of(module, record, params)
    view = get(copy)  # all of the storage, and no further
    assert int(view) == int(made) and st.cdata(view, n * unit) == content
    with pytest.raises(ValueError, match=r"^too few bytes given for the call in method 'cdata'"):
        st.cdata(view, n * unit + 1)
    assert native_calls(sim, binding, lambda: call(cyclic, copy)) == 1
    if counter:
        count(copy, n + 1)
        with too_few_bytes(binding, argument, record):
            call(cyclic, copy)
        # an address inside the storage reaches what remains of it
        inside = rewritten(module, record, **{member: int(made) + unit, counter: n - 1})
        assert st.cdata(get(inside), (n - 1) * unit) == content[unit:]
        assert native_calls(sim, binding, lambda: call(cyclic, inside)) == 1
        count(inside, n)
        with too_few_bytes(binding, argument, record):
            call(cyclic, inside)
        count(copy, n)
        # the getter's object keeps the storage alive: taken back and let go
        # of, it goes with the object
        made.acquire()
        del made
        gc.collect()
        assert st.cdata(view, n * unit) == content
        del view
        gc.collect()
    else:
        made.acquire()
        delete(made)
        inside = None
    # freed: the copy's member reaches nothing, as the original's does
    for holder in (copy, params, inside):
        if holder is None:
            continue
        with null_object():
            st.cdata(get(holder), 1)
        with too_few_bytes(binding, argument, record):
            call(cyclic, holder)
    put(params, None)


@pytest.mark.parametrize("key, binding, argument, record, member, counter, call", COUNTED,
                         ids=[f"{r[3]}.{r[4]}" for r in COUNTED])
def test_a_copied_member_at_an_address_the_modules_made_storage_at_again_reaches_that_storage(
        sim, cyclic, qxt, key, binding, argument, record, member, counter, call):
    module = qxtest.module(qxtest.registry()[key])
    put, count, get = counted(module, record, member, counter)
    ctype = pointee(module, record, member)
    params = qxtest.new_record(module, record)
    count(params, 2 if counter else 1)
    copies = []
    address, again, made_on_the_way = made_again(
        module, ctype, lambda made: (put(params, made), copies.append(copy_of(module, record, params))), qxt)
    copy = copies[-1]
    st.memmove(again, bytes(range(7, 7 + len(st.cdata(get(copy), 1)))))
    assert int(get(copy)) == address and st.cdata(get(copy), 1) == bytes([7])
    assert native_calls(sim, binding, lambda: call(cyclic, copy)) == 1
    with too_few_bytes(binding, argument, record):
        call(cyclic, params)  # its own member still knows its storage was freed
    for obj, free in made_on_the_way:
        free(obj)


@pytest.mark.parametrize("key, binding, argument, record, member, counter, call", COUNTED,
                         ids=[f"{r[3]}.{r[4]}" for r in COUNTED])
def test_a_member_slot_in_record_storage_made_again_follows_the_address_it_holds(
        sim, cyclic, qxt, key, binding, argument, record, member, counter, call):
    module = qxtest.module(qxtest.registry()[key])
    put, count, get = counted(module, record, member, counter)
    ctype = pointee(module, record, member)
    made, n, unit, delete = storage(module, ctype, 2)

    def record_storage():
        holder = getattr(module, "new_" + record)()
        return holder, 1, layouts.size(record), getattr(module, "delete_" + record)

    # a record whose member was set from `made` is freed, and record storage
    # is made at its address again: its slot holds what is written there now
    _, again, made_on_the_way = made_again(module, ctype, lambda holder: (put(holder, made), count(holder, n)), qxt,
                                           make=record_storage)
    assert get(again) is None  # made zeroed
    other, _, _, delete_other = storage(module, ctype, 1)
    st.memmove(again, layouts.pack(record, **{member: int(other), **({counter: 1} if counter else {})}))
    assert int(get(again)) == int(other) and st.cdata(get(again), unit) == bytes(unit)
    with pytest.raises(ValueError, match=r"^too few bytes given for the call in method 'cdata'"):
        st.cdata(get(again), unit + 1)
    assert native_calls(sim, binding, lambda: call(cyclic, again)) == 1
    if counter:
        count(again, 2)
        with too_few_bytes(binding, argument, record):
            call(cyclic, again)
    delete_other(other)
    made.acquire()
    delete(made)
    for obj, free in made_on_the_way:
        free(obj)


# ---- what the modules remember of storage, and for how long ------------------------------------

GENERAL_CRC = "Qx_Can_CyclicMsgs_Checksum_Define_GeneralCrc_Parameters_t"


@pytest.fixture
def marks(qxt):
    """The bound of the freed marks, set by a test for itself and put back."""
    before = qxt.qxt_freed_marks(2**62)
    yield qxt.qxt_freed_marks
    qxt.qxt_freed_marks(before)


def test_the_freed_marks_are_bounded_and_the_oldest_is_forgotten_first(qxt, marks):
    marks(2)
    params = qxtest.new_record(q, "Qx_Interface_UpdateAllInterfaces_Cmd_t", NumberOfInterfaces=1)
    put = q.Qx_Interface_UpdateAllInterfaces_Cmd_t_InterfaceData_set
    get = q.Qx_Interface_UpdateAllInterfaces_Cmd_t_InterfaceData_get
    blocks, copies = [], []
    for _ in range(3):
        block = st.new_Qx_InterfaceData_t_array(2)
        put(params, block)
        copies.append(copy_of(q, "Qx_Interface_UpdateAllInterfaces_Cmd_t", params))
        put(params, None)
        block.acquire()
        blocks.append(block)
    addresses = [int(block) for block in blocks]
    for block in blocks:
        st.delete_Qx_InterfaceData_t_array(block)
    assert qxt.qxt_known_storage()[1] == 2
    # the two newest freed blocks are known to be gone; the first, whose
    # mark went, is an address nobody knows (not read: it was freed)
    first, *rest = [get(copy) for copy in copies]
    assert int(first) == addresses[0]
    for view in rest:
        assert int(view) == 0
        with null_object():
            st.cdata(view, 1)
    with too_few_bytes("Qx_Interface_UpdateAllInterfaces", 2, "Qx_Interface_UpdateAllInterfaces_Cmd_t"):
        q.Qx_Interface_UpdateAllInterfaces("update.bin", copies[2])
    # a lower bound forgets the oldest at once
    marks(1)
    assert int(get(copies[1])) == addresses[1] and int(get(copies[2])) == 0


def test_what_the_modules_remember_follows_what_is_live_however_long_the_run(qxt):
    can = qxtest.module("_qx_api_can")
    put = getattr(can, f"{GENERAL_CRC}_UserBytesBefore_set")
    live, marks, notes, _ = qxt.qxt_known_storage()
    # set, taken back and freed, as a long-running rig does: each round
    # leaves two freed blocks behind (the array, and the record the member
    # lay in), which any allocator may hand out again anywhere
    for size in range(1, 6001):
        params = getattr(can, f"new_{GENERAL_CRC}")()
        made = st.new_u8_array(size % 700 + 1)
        put(params, made)
        made.acquire()
        st.delete_u8_array(made)
        getattr(can, f"delete_{GENERAL_CRC}")(params)
        bytearray(size % 300)
    after = qxt.qxt_known_storage()
    assert after[0] == live and after[2] == notes
    assert after[1] <= max(marks, 4096)


def test_a_table_of_many_records_answers_as_a_small_one_and_lets_them_go(qxt):
    live = qxt.qxt_known_storage()[0]
    records = [qxtest.new_record(q, "Qx_InterfaceData_t") for _ in range(20000)]
    assert qxt.qxt_known_storage()[0] == live + 20000
    # an address written into a member, inside each of a few of them,
    # reaches the rest of that record
    written = q.new_Qx_Interface_UpdateAllInterfaces_Cmd_t()
    for record in records[::4999]:
        st.memmove(written, layouts.pack("Qx_Interface_UpdateAllInterfaces_Cmd_t", InterfaceData=int(record) + 8))
        view = q.Qx_Interface_UpdateAllInterfaces_Cmd_t_InterfaceData_get(written)
        assert int(view) == int(record) + 8
        assert len(st.cdata(view, layouts.size("Qx_InterfaceData_t") - 8)) == layouts.size("Qx_InterfaceData_t") - 8
        with pytest.raises(ValueError, match=r"^too few bytes given for the call in method 'cdata'"):
            st.cdata(view, layouts.size("Qx_InterfaceData_t") - 7)
    q.delete_Qx_Interface_UpdateAllInterfaces_Cmd_t(written)
    for record in records:
        q.delete_Qx_InterfaceData_t(record)
    assert qxt.qxt_known_storage()[0] == live


def test_a_freed_mark_is_forgotten_once_storage_is_made_over_it():
    cmd = "Qx_Interface_UpdateAllInterfaces_Cmd_t"
    params = qxtest.new_record(q, cmd)
    get = q.Qx_Interface_UpdateAllInterfaces_Cmd_t_InterfaceData_get
    big = st.new_Qx_InterfaceData_t_array(100)  # beyond the allocator's per-thread cache
    q.Qx_Interface_UpdateAllInterfaces_Cmd_t_InterfaceData_set(params, big)
    inside = rewritten(q, cmd, InterfaceData=int(big) + 2000)
    q.Qx_Interface_UpdateAllInterfaces_Cmd_t_InterfaceData_set(params, None)
    big.acquire()
    start, end = int(big), int(big) + 40 * 100
    gc.collect()
    gc.disable()
    try:
        st.delete_Qx_InterfaceData_t_array(big)
        assert int(get(inside)) == 0  # freed, and known to be
        # smaller storage made until the allocator carves one out of the
        # freed block (a size nothing else here asks for)
        made = []
        while len(made) < 8 and not (made and start <= int(made[-1]) < end):
            made.append(st.new_u8_array(1000))
    finally:
        gc.enable()
    try:
        if not start <= int(made[-1]) < end:
            # (the sanitizer's allocator keeps freed blocks aside, and glibc's
            # may have had blocks of that size at hand)
            pytest.skip("the allocator made nothing over the freed block")
        assert not int(made[-1]) <= start + 2000 < int(made[-1]) + 1000
        # the rest of the freed block is an address nobody knows: not read
        assert int(get(inside)) == start + 2000
    finally:
        for array in made:
            st.delete_u8_array(array)


# ---- members in storage made outside the modules -----------------------------------------------

COMMAND = "Qx_Interface_UpdateAllInterfaces_Cmd_t"
SET_INTERFACES = q.Qx_Interface_UpdateAllInterfaces_Cmd_t_InterfaceData_set
GET_INTERFACES = q.Qx_Interface_UpdateAllInterfaces_Cmd_t_InterfaceData_get


@pytest.fixture
def outside_notes(qxt):
    """The bound of the notes of members in storage made outside the
    modules, set by a test for itself and put back."""
    before = qxt.qxt_outside_notes(2**62)
    yield qxt.qxt_outside_notes
    qxt.qxt_outside_notes(before)


@pytest.fixture
def outside_commands(qxt):
    """Update commands in zeroed storage that malloc made (a record of
    unknown extent at each), freed at the test's end unless the test freed
    them itself (`free`)."""
    blocks = []

    def make():
        block = LIBC.malloc(layouts.size(COMMAND))
        ctypes.memset(block, 0, layouts.size(COMMAND))
        blocks.append(block)
        return qxt.qxt_view_at_address(f"{COMMAND} *", block)

    yield make
    for block in blocks:
        SET_INTERFACES(qxt.qxt_view_at_address(f"{COMMAND} *", block), None)
        LIBC.free(block)


def freed_mark():
    """The address of interface records the modules freed after a member was
    set to them: known to be gone."""
    gone, holder = st.new_Qx_InterfaceData_t_array(2), qxtest.new_record(q, COMMAND)
    SET_INTERFACES(holder, gone)
    SET_INTERFACES(holder, None)
    gone.acquire()
    address = int(gone)
    st.delete_Qx_InterfaceData_t_array(gone)
    return address


def test_the_notes_of_members_outside_the_modules_are_bounded_and_the_one_set_longest_ago_goes_first(
        qxt, outside_notes, outside_commands):
    address = freed_mark()
    unknown = lambda: qxt.qxt_view_at_address("Qx_InterfaceData_t *", address)  # noqa: E731
    outside = qxt.qxt_known_storage()[3]
    outside_notes(outside + 2)
    commands = [outside_commands() for _ in range(3)]
    for command in commands:
        SET_INTERFACES(command, unknown())
    assert qxt.qxt_known_storage()[3] == outside + 2
    # a member whose note speaks for it reaches what it was given (storage of
    # unknown extent); the first, whose note went, is looked up as a copied
    # member is: the address lies in storage the modules freed
    assert [int(GET_INTERFACES(command)) for command in commands] == [0, address, address]
    # set again, the second is the newest: the third goes first now
    SET_INTERFACES(commands[1], unknown())
    outside_notes(outside + 1)
    assert [int(GET_INTERFACES(command)) for command in commands] == [0, address, 0]
    assert qxt.qxt_known_storage()[3] == outside + 1
    # a bound of none keeps none
    outside_notes(0)
    SET_INTERFACES(commands[0], unknown())
    assert int(GET_INTERFACES(commands[0])) == 0 and qxt.qxt_known_storage()[3] == 0


def test_a_long_run_through_storage_made_outside_the_modules_keeps_the_bound(qxt):
    # rings of commands that another library makes, whose member a script
    # sets and that the library frees after use: the modules never see them
    # go, and keep the notes of the members set longest ago no longer
    bound = qxt.qxt_outside_notes(0)
    qxt.qxt_outside_notes(bound)
    interfaces = st.new_Qx_InterfaceData_t_array(2)
    live, _, notes, outside = qxt.qxt_known_storage()
    size = layouts.size(COMMAND)
    try:
        rings = [[LIBC.malloc(size) for _ in range(bound // 2 + 1)] for _ in range(3)]
        for ring in rings:
            for block in ring:
                ctypes.memset(block, 0, size)
                SET_INTERFACES(qxt.qxt_view_at_address(f"{COMMAND} *", block), interfaces)
            assert qxt.qxt_known_storage()[3] <= bound
            for block in ring:
                LIBC.free(block)
        after = qxt.qxt_known_storage()
        assert after[3] == bound and after[0] == live and after[2] - after[3] == notes - outside
    finally:
        qxt.qxt_outside_notes(0)  # the notes of the freed rings go
        qxt.qxt_outside_notes(bound)


def made_over_outside_storage(qxt, target, size=2048):
    """Storage another library made, with a command at its start, whose
    member a script set through the setter from an object whose extent
    nobody knows at `target`; then freed by that library, the modules never
    told, and a byte array the modules made of its size at once, where the
    C library hands the freed block out again (qxt_recycle): (the storage's
    address, the array made there, the notes outside the modules before the
    freeing)."""
    storage = LIBC.malloc(size)
    ctypes.memset(storage, 0, size)
    SET_INTERFACES(qxt.qxt_view_at_address(f"{COMMAND} *", storage),
                   qxt.qxt_view_at_address("Qx_InterfaceData_t *", target))
    outside = qxt.qxt_known_storage()[3]
    qxt.qxt_allocation_trial(1)
    try:
        qxt.qxt_recycle(storage, size, 1)  # freed by its library, to be handed out again
        made = st.new_u8_array(size)
    finally:
        qxt.qxt_allocation_trial(0)
    assert int(made) == storage
    return storage, made, outside


def test_a_note_outside_the_modules_goes_when_they_make_storage_over_its_member(qxt, sim):
    record = qxtest.new_record(q, "Qx_InterfaceData_t")  # 40 bytes
    storage, made, outside = made_over_outside_storage(qxt, int(record))
    assert qxt.qxt_known_storage()[3] == outside - 1
    # a command there, its member written as bytes: the record's address and
    # three interfaces, where the record holds one
    st.memmove(made, layouts.pack(COMMAND, InterfaceData=int(record), NumberOfInterfaces=3))
    command = qxt.qxt_view_at_address(f"{COMMAND} *", storage)
    view = GET_INTERFACES(command)
    assert int(view) == int(record) and st.cdata(view, 40) == bytes(40)
    with pytest.raises(ValueError, match=r"^too few bytes given for the call in method 'cdata'"):
        st.cdata(view, 3 * 40)
    with too_few_bytes("Qx_Interface_UpdateAllInterfaces", 2, COMMAND):
        q.Qx_Interface_UpdateAllInterfaces("update.bin", command)
    q.Qx_Interface_UpdateAllInterfaces_Cmd_t_NumberOfInterfaces_set(command, 1)
    assert native_calls(sim, "Qx_Interface_UpdateAllInterfaces",
                        lambda: q.Qx_Interface_UpdateAllInterfaces("update.bin", command)) == 1
    del view, command
    st.delete_u8_array(made)
