"""Runs sequences of calls while the modules' allocations from the C heap
fail, one at a time: for each sequence, once undisturbed (its allocations
counted), then for every k of them once with the k-th failing alone and
once with every one from the k-th on failing (qxt_fail_allocations), each
followed by the sequence once more, undisturbed.

Each call of a sequence ends with its result, checked by the sequence, or
with MemoryError (or the native error, a plain Exception). After each run,
once what the sequence made is gone, the modules hold what they held
before (live blocks, member notes, and their allocations from the C heap
less the freed marks' and the block records kept for the next ones: a mark
is a freed block's by design), and the objects made before the sweep still
hold what they held. Where the sequence gives storage to a pointer member,
it takes back what the member was given, and only that.

Run as a script in a fresh interpreter (tests/rules/test_rules_failing_c_heap.py),
with the names of the sequences to sweep; a crash ends the process.
Prints "sweep: <sequence> <sequences> <allocations> <runs> <memory errors>"
for each (a name may stand for several, the constructors of a module),
and each fault found, and exits with status 1 if there was one. With
--sites, runs every sequence named once, undisturbed, and prints where the
modules asked for allocations (JSON: [function, line, count] items).
"""
import gc
import json
import re
import sys

import _qx_api as q
import _qx_api_can as can
import _qx_api_common as common
import _qx_storage as st
import _qx_testhelpers as h
import layouts
import qx_api
import qx_api_can
import qx_storage

# The sim's first CAN interface, used by the sequences that call the
# native side.
_info = q.new_Qx_InterfaceInfo_t()
q.Qx_InterfaceInfo_t_Type_set(_info, q.QX_INTERFACE_TYPE__CAN)
PORT = q.Qx_OpenInterface(_info)
q.delete_Qx_InterfaceInfo_t(_info)
can.Qx_Can_InitInterface(PORT, 0, 0)

CRC = "Qx_Can_CyclicMsgs_Checksum_Define_GeneralCrc_Parameters_t"
CRC_SIZE = layouts.size(CRC)


def crc_member(name):
    return getattr(can, f"{CRC}_{name}_get"), getattr(can, f"{CRC}_{name}_set")


GET_BEFORE, PUT_BEFORE = crc_member("UserBytesBefore")


def is_pointer_object(obj, ctype):
    return type(obj).__name__ == "SwigPyObject" and re.search(rf"'(struct )?{ctype} \*'", repr(obj)) is not None


def pointer(obj):
    """The pointer object of a record object (an instance of a proxy
    class, or the pointer object itself)."""
    return getattr(obj, "this", obj)


def made(obj, ctype):
    """`obj` is a new pointer object of `ctype` owning storage."""
    assert is_pointer_object(obj, ctype) and int(obj) != 0 and obj.own(), repr(obj)
    return obj


class Given:
    """Storage a sequence gives to pointer members: a set that fails leaves
    the object owning its storage and the member as it was; what a set
    gave is taken back at the end, and nothing else."""

    def __init__(self):
        self.given = []

    def put(self, put, get, record, obj):
        before = get(record)
        try:
            put(record, obj)
        except MemoryError:
            after = get(record)
            assert (None if before is None else int(before)) == (None if after is None else int(after)), \
                "a failed set changed the member"
            assert obj is None or pointer(obj).own(), "a failed set took the ownership away"
            raise
        if obj is not None:
            assert not pointer(obj).own() and int(pointer(get(record))) == int(pointer(obj))
            self.given.append(obj)

    def take_back(self):
        for obj in self.given:
            pointer(obj).acquire()
        self.given.clear()


# ---- the objects made before the sweep, checked after every run ----------

class Before:
    def __init__(self):
        self.record = q.new_Qx_InterfaceInfo_t()
        q.Qx_InterfaceInfo_t_Type_set(self.record, q.QX_INTERFACE_TYPE__LIN)
        self.ip = qx_api.Qx_IpAddress_t()
        self.ip.All = 0x01020304
        self.array = st.new_u8_array(8)
        st.memmove(self.array, bytes(range(1, 9)))
        self.crc = can.new_Qx_Can_CyclicMsgs_Checksum_Define_GeneralCrc_Parameters_t()
        PUT_BEFORE(self.crc, self.array)
        self.items = qx_storage.u32_array(3)
        self.items[:] = [7, 8, 9]

    def check(self):
        assert q.Qx_InterfaceInfo_t_Type_get(self.record) == q.QX_INTERFACE_TYPE__LIN
        assert self.ip.All == 0x01020304
        view = GET_BEFORE(self.crc)
        assert int(view) == int(self.array) and st.cdata(view, 8) == bytes(range(1, 9))
        assert self.items[:] == [7, 8, 9]


# ---- the sequences ----------------------------------------------------------

def constructors(module_name):
    """One sequence for each record and pointer class of a module: made
    through the flat new_R (and freed with delete_R), and through the proxy
    module's class."""
    flat = sys.modules[module_name]
    proxy = __import__(module_name[1:])
    sequences = {}
    for name in sorted(dir(flat)):
        if not name.startswith("new_") or not hasattr(flat, "delete_" + name[4:]):
            continue
        record = name[4:]

        def through_flat(record=record):
            obj = getattr(flat, "new_" + record)()
            made(obj, record)
            getattr(flat, "delete_" + record)(obj)

        def through_class(record=record):
            obj = getattr(proxy, record)()
            assert type(obj) is getattr(proxy, record) and int(obj.this) != 0 and obj.thisown
            del obj

        sequences[f"{module_name}.new_{record}"] = through_flat
        if hasattr(proxy, record):
            sequences[f"{module_name[1:]}.{record}"] = through_class
    return sequences


# The storage module's cells, each made zeroed by its new_NAME.
CELLS = sorted(name for name in dir(st) if re.fullmatch(r"new_\w+_p", name))


def storage():
    """The storage module's arrays, cells, record arrays and the address
    cell, flat and through its proxy classes, read and written."""
    a = made(st.new_u8_array(16), "u8_t")
    st.memmove(a, bytes(range(16)))
    assert st.cdata(a, 16) == bytes(range(16))
    for name in CELLS:
        getattr(st, "delete_" + name[4:])(getattr(st, name)())
    cell = made(st.copy_u32_p(0xDEADBEEF), "u32_t")
    assert st.u32_p_value(cell) == 0xDEADBEEF
    assert st.float64_p_value(made(st.copy_float64_p(0.5), "float64_t")) == 0.5
    records = made(st.new_Qx_InterfaceData_t_array(3), "Qx_InterfaceData_t")
    item = st.Qx_InterfaceData_t_array_getitem(records, 2)
    q.Qx_InterfaceData_t_Serial_set(item, 4711)
    assert q.Qx_InterfaceData_t_Serial_get(st.Qx_InterfaceData_t_array_getitem(records, 2)) == 4711
    copy = q.new_Qx_InterfaceData_t()
    try:
        st.Qx_InterfaceData_t_array_setitem(records, 0, copy)
    finally:
        q.delete_Qx_InterfaceData_t(copy)
    assert "Qx_Trovix_SignalBlock" in repr(st.new_Qx_Trovix_SignalBlock_pp())
    bytes_ = qx_storage.u8_array(4)
    bytes_[:] = [1, 2, 3, 4]
    assert list(bytes_) == [1, 2, 3, 4]
    signals = qx_storage.Qx_Common_Xcp_Daq_Signal_t_array(2)
    assert type(signals[1]).__name__ == "Qx_Common_Xcp_Daq_Signal_t"
    st.delete_u8_array(a)


def pointer_members():
    """Pointer members set from an array, from a record, through a proxy
    class, again, to None, and taken back; a set into no record."""
    given = Given()
    crc = can.new_Qx_Can_CyclicMsgs_Checksum_Define_GeneralCrc_Parameters_t()
    try:
        first, second = st.new_u8_array(8), st.new_u8_array(4)
        given.put(PUT_BEFORE, GET_BEFORE, crc, first)
        get_after, put_after = crc_member("UserBytesAfter")
        given.put(put_after, get_after, crc, second)
        given.put(PUT_BEFORE, GET_BEFORE, crc, None)
        again = st.new_u8_array(8)
        given.put(PUT_BEFORE, GET_BEFORE, crc, again)
        PUT_BEFORE(None, st.new_u8_array(2))  # no record: nothing given
        command = qx_api.Qx_Interface_UpdateAllInterfaces_Cmd_t()
        data = qx_api.Qx_InterfaceData_t()
        data.Serial = 17
        given.put(q.Qx_Interface_UpdateAllInterfaces_Cmd_t_InterfaceData_set,
                  q.Qx_Interface_UpdateAllInterfaces_Cmd_t_InterfaceData_get, command, data)
        assert command.InterfaceData.Serial == 17
    finally:
        given.take_back()
        can.delete_Qx_Can_CyclicMsgs_Checksum_Define_GeneralCrc_Parameters_t(crc)


# Blocks freed in one run after pointer members were set to them, each
# leaving a mark: more than a few, and more than the tables' first buckets.
MARKED = 70


def marks():
    """Storage pointer members were set to, freed, with no other marks
    kept: the members, and a record holding the first one's address (bytes
    copied from its record), reach nothing, however many marks the frees
    made."""
    given = Given()
    h.qxt_freed_marks(h.qxt_freed_marks(0))  # the marks of earlier runs forgotten
    records = [can.new_Qx_Can_CyclicMsgs_Checksum_Define_GeneralCrc_Parameters_t() for _ in range(MARKED + 1)]
    arrays = [st.new_u8_array(40) for _ in range(MARKED)]
    try:
        for record, array in zip(records, arrays):
            given.put(PUT_BEFORE, GET_BEFORE, record, array)
        st.memmove(records[-1], st.cdata(records[0], CRC_SIZE))  # the address, copied as bytes
        assert int(GET_BEFORE(records[-1])) == int(arrays[0])
        given.take_back()
        for array in arrays:
            st.delete_u8_array(array)
        assert not [i for i, record in enumerate(records) if int(GET_BEFORE(record))], \
            "a member reaches storage freed since"
    finally:
        given.take_back()
        for record in records:
            can.delete_Qx_Can_CyclicMsgs_Checksum_Define_GeneralCrc_Parameters_t(record)


def lists():
    """Returned lists of records and of ints, a room given, lists of ints
    and of records in, records filled by the native side, getters' copies
    and lists; with no block record kept for the next objects and no room
    kept for returned lists, so that the records returned ask the C heap
    for theirs (set aside before the call)."""
    h.qxt_drop_spare_blocks()
    h.qxt_drop_rooms()
    listed = q.Qx_Interface_GetInterfaceList(0, 8)
    assert len(listed) == 5 and all(type(r) is qx_api.Qx_InterfaceData_t and pointer(r).own() for r in listed)
    assert [type(v) for v in q.Qx_GetApiVersion()] == [int] * 3
    assert type(q.Qx_CommandWithResponse(PORT, 1, [0x10, 0x20], 16)) is list
    q.Qx_Command(PORT, 1, [1, 2, 3])
    item = qx_api_can.Qx_Can_TxFifo_MsgItem_t()
    item.Id, item.Dlc = 0x123, 1
    can.Qx_Can_TxFifo_QueueMsgs(PORT, 100, [item, item])
    bounds = qx_api_can.Qx_Can_Node_Baudrate_Set_ExtendedParam_t()
    timing = can.Qx_Can_Node_Baudrate_Set(PORT, 500000, bounds)
    assert type(timing).__name__ == "Qx_Can_Node_Baudrate_ActualValues_t" and timing.Baudrate == 500000
    data = q.new_Qx_Data_t()
    try:
        assert q.Qx_Data_t_U8_get(data) == [0] * 8
        assert is_pointer_object(q.Qx_Data_t_U64_get(data), "u64_t")
    finally:
        q.delete_Qx_Data_t(data)


def texts():
    """Texts in and out."""
    port = common.Qx_Common_OpenInterface("CAN2")
    common.Qx_Common_CloseInterface(port)
    listed = q.Qx_Interface_GetInterfaceList(0, 1)
    assert q.Qx_Interface_Name_Get(listed[0]) == "CAN1"
    assert type(q.Qx_InterfaceConfig_GetInstallDir()) is str


DEPTH = 80


def chains():
    """Chains whose walk for a cycle goes deeper than its first stack: views
    of record arrays, each keeping a maker whose chain holds the next."""
    makers = [st.new_Qx_InterfaceData_t_array(1) for _ in range(DEPTH)]
    views = [pointer(st.Qx_InterfaceData_t_array_getitem(m, 0)) for m in makers]
    for i in reversed(range(DEPTH)):
        views[i].append(st.new_u8_array(1))
        if i + 1 < DEPTH:
            makers[i].append(views[i + 1])
    root = st.new_u8_array(1)
    root.append(views[0])
    assert repr(root).count("Swig Object") == 2


class Registered:
    __swig_destroy__ = q.delete_Qx_IpAddress_t_Byte


def registration():
    """A class registered for a record type, its views made instances of
    it, and the proxy module's class registered again."""
    q.Qx_IpAddress_t_Byte_swigregister(Registered)
    try:
        assert type(q.Qx_IpAddress_t_Byte_get(before_objects.ip)) is Registered
    finally:
        q.Qx_IpAddress_t_Byte_swigregister(qx_api.Qx_IpAddress_t_Byte)


MANY = 70


def many():
    """More live storage, notes and marks than the tables' first buckets
    and the blocks kept for the next ones: the tables grow, and shrink as
    it goes."""
    given = Given()
    cells = [st.new_u32_p() for _ in range(MANY)]
    records = []
    try:
        for _ in range(MANY):
            records.append(can.new_Qx_Can_CyclicMsgs_Checksum_Define_GeneralCrc_Parameters_t())
            given.put(PUT_BEFORE, GET_BEFORE, records[-1], st.new_u8_array(4))
    finally:
        given.take_back()
        for record in records:
            can.delete_Qx_Can_CyclicMsgs_Checksum_Define_GeneralCrc_Parameters_t(record)
    del cells


SEQUENCES = {"storage": storage, "pointer members": pointer_members, "marks": marks, "lists": lists,
             "texts": texts, "chains": chains, "registration": registration, "many": many}
for _module in ("_qx_api", "_qx_api_common", "_qx_api_can", "_qx_api_trovix", "_qx_storage"):
    __import__(_module)
GROUPS = {f"constructors {m}": constructors(m) for m in ("_qx_api", "_qx_api_common", "_qx_api_can", "_qx_api_trovix")}


# ---- the sweep ----------------------------------------------------------------

def held():
    """What the modules hold, less what freeing leaves by design. (What a
    run made is gone by then: what it left in reference cycles with the
    young objects.)"""
    gc.collect(1)
    live, marks_kept, notes, outside = h.qxt_known_storage()
    _, _, blocks, spares = h.qxt_allocations()
    return {"live blocks": live, "notes": notes, "notes outside": outside,
            "allocations": blocks - marks_kept - spares}


def run(sequence, k=0, rest=0):
    """Runs the sequence with the k-th allocation failing (and with `rest`
    every later one); its outcome, or the fault it shows."""
    h.qxt_fail_allocations(k, rest)
    try:
        sequence()
        return "done"
    except MemoryError:
        return "MemoryError"
    except Exception as error:  # noqa: BLE001 - the native error is a plain Exception
        if type(error) is Exception:
            return "native error"
        return f"{type(error).__name__}: {error}"
    finally:
        h.qxt_fail_allocations(0, 0)


def sweep(name, sequence, faults):
    """(allocations, runs, memory errors) of the sequence's sweep."""
    run(sequence)  # the blocks kept and the tables readied as they will be
    asked = h.qxt_allocations()[0]
    outcome = run(sequence)
    if outcome != "done":
        faults.append(f"{name}: undisturbed: {outcome}")
        return 0, 0, 0
    count = h.qxt_allocations()[0] - asked
    runs = errors = 0
    for k in range(1, count + 2):
        for rest in (0, 1):
            before = held()
            outcome = run(sequence, k, rest)
            runs += 1
            errors += outcome == "MemoryError"
            where = f"{name}: allocation {k}{' on' if rest else ''} of {count}"
            if outcome not in ("done", "MemoryError", "native error"):
                faults.append(f"{where}: {outcome}")
            elif k > count and outcome != "done":
                faults.append(f"{where}: {outcome} with nothing failing")
            after = held()
            if after != before:
                faults.append(f"{where}: {outcome}, then held {after}, before {before}")
            try:
                before_objects.check()
            except AssertionError as error:
                faults.append(f"{where}: an object made before changed: {error}")
            again = run(sequence)
            if again != "done":
                faults.append(f"{where}: the sequence once more: {again}")
            if held() != before:
                faults.append(f"{where}: the sequence once more left {held()}, before {before}")
    return count, runs, errors


def sequences_named(names):
    for name in names:
        if name in GROUPS:
            yield from GROUPS[name].items()
        else:
            yield name, SEQUENCES[name]


def main():
    names = [a for a in sys.argv[1:] if not a.startswith("--")]
    if "--sites" in sys.argv:
        h.qxt_record_allocation_sites(1)
        for name, sequence in sequences_named(names):
            outcome = run(sequence)
            if outcome != "done":
                print(f"fault: {name}: {outcome}")
        sites = h.qxt_record_allocation_sites(0)
        print(json.dumps([[function, line, count] for (function, line), count in sorted(sites.items())]))
        return 0
    status = 0
    for group in names:
        faults = []
        totals = [0, 0, 0, 0]
        for name, sequence in sequences_named([group]):
            totals[0] += 1
            for i, n in enumerate(sweep(name, sequence, faults), 1):
                totals[i] += n
        kinds = {}
        for fault in faults:  # the first of each kind
            kinds.setdefault(re.sub(r"\d+|\{.*", "", fault), fault)
        for fault in list(kinds.values())[:20]:
            print("fault:", fault)
        status |= bool(faults)
        print(f"sweep: {group}", *totals)
    return status


h.qxt_allocation_trial(1)
before_objects = Before()

if __name__ == "__main__":
    sys.exit(main())
