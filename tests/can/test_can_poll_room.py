"""The room of a returned list of records, made before the native call, is
kept between calls: a poll asks the C heap for what its last list took, not
for its capacity; what is kept is bounded; Python code that runs while a
call holds the room calls the same binding with a room of its own; a
capacity whose room cannot be made raises MemoryError naming the binding,
the capacity and the bytes, before the device acts."""
import gc
import os
import resource

import pytest

import qxtest
from qxtest import isolated, raises_exactly as raises

can = qxtest.module("_qx_api_can")
st = qxtest.module("_qx_storage")

GET = "Qx_Can_Monitor_BufferMode_GetItems"
GENERAL_CRC = "Qx_Can_CyclicMsgs_Checksum_Define_GeneralCrc_Parameters_t"
ITEM = "Qx_Can_Monitor_BufferItem_t"
SIZE = 24  # bytes of a monitor item
# What a kept record costs the C heap: its storage and its block record, each
# in the C library's chunk (32 and 64 bytes); at most 2 MiB are kept a size.
KEPT = 2 * 2**20 // (32 + 64)
SPARES = 64  # block records kept for the next objects of any size
BACK = 4096  # block records a room takes back, at most, from its records freed
FRAMES = 256  # the frames the monitor's buffer holds (its buffer size, in items)


def frames(port, n):
    for i in range(n):
        can.Qx_Can_TxFifo_QueueMsg(port, i, [i & 0xFF], 1)


def poll(port, capacity):
    return qxtest.owned(can.Qx_Can_Monitor_BufferMode_GetItems(port, 0, capacity))


def ids(items):
    return [getattr(can, f"{ITEM}_Id_get")(item) for item in items]


def asked(qxt, call):
    """The allocations from the modules' C heap that call() asks for, with
    no block record kept for the next objects; its result."""
    qxt.qxt_drop_spare_blocks()
    before = qxt.qxt_allocations()[0]
    result = call()
    return qxt.qxt_allocations()[0] - before, result


@pytest.fixture
def trial(qxt):
    qxt.qxt_allocation_trial(1)
    yield qxt
    qxt.qxt_allocation_trial(0)


@pytest.fixture
def monitor(port):
    can.Qx_Can_Monitor_BufferMode_Start(port, 0, FRAMES)
    return port


def test_a_poll_asks_for_what_the_last_list_took_not_for_its_capacity(trial, monitor):
    trial.qxt_drop_rooms()
    # the first poll makes the room of its capacity: a record and a block record each, and the block
    assert asked(trial, lambda: poll(monitor, 1000)) == (1 + 2 * 1000, [])
    assert trial.qxt_rooms()[SIZE] == (1000, 1000)
    # warm: an empty poll asks for its block alone, and so does one returning frames
    assert asked(trial, lambda: poll(monitor, 1000)) == (1, [])
    frames(monitor, 3)
    count, items = asked(trial, lambda: poll(monitor, 1000))
    assert (count, ids(items)) == (1, [0, 1, 2])
    assert trial.qxt_rooms()[SIZE] == (997, 997)
    # the next poll makes again what the list took
    assert asked(trial, lambda: poll(monitor, 1000)) == (1 + 2 * 3, [])
    # a smaller capacity takes the room as it is
    assert asked(trial, lambda: poll(monitor, 10)) == (1, [])
    assert trial.qxt_rooms()[SIZE] == (1000, 1000)


def test_the_room_kept_is_bounded_and_a_list_returned_whole_is_unchanged(trial, monitor):
    trial.qxt_drop_rooms()
    poll(monitor, 100000)
    assert trial.qxt_rooms()[SIZE] == (KEPT, KEPT)
    frames(monitor, 64)
    items = poll(monitor, 64)
    assert ids(items) == list(range(64))
    assert trial.qxt_rooms()[SIZE] == (KEPT - 64, KEPT - 64)
    # the records are the list's: freeing them changes nothing of the room
    for item in items:
        getattr(can, f"delete_{ITEM}")(item)
    items.clear()
    gc.collect()
    assert trial.qxt_rooms()[SIZE] == (KEPT - 64, KEPT - 64)
    assert trial.qxt_drop_rooms() == 2 * (KEPT - 64)
    assert trial.qxt_rooms() == {}


@pytest.mark.parametrize("lists", [1, 17])
def test_the_lists_freed_give_their_records_to_the_next_poll(trial, monitor, lists):
    """A list's records are freed together, and the next poll makes as
    many: their storage and block records, past the spares, go back to the
    room (up to its bound), and the next poll asks the C heap for the rest
    alone; the records it lists from them are the frames it read."""
    trial.qxt_drop_rooms()
    trial.qxt_drop_spare_blocks()
    held, asked = [], []
    for _ in range(lists + 1):
        can.Qx_Can_TxFifo_Reset(monitor)
        frames(monitor, FRAMES)
        before = trial.qxt_allocations()[0]
        held.append(poll(monitor, FRAMES))
        asked.append(trial.qxt_allocations()[0] - before)
        if len(held) == lists:
            for items in held:
                assert ids(items) == list(range(FRAMES))
                for item in items:
                    getattr(can, f"delete_{ITEM}")(item)
            back = min(lists * FRAMES - SPARES, BACK)
            assert trial.qxt_rooms()[SIZE] == (back, back)
    # each poll before asked for the block, the records and their block records (and the
    # table of the live blocks' growth); the one after, for none of the block records (the
    # spares make up the rest) and for the records the room lacked
    assert asked[-1] == asked[0] - FRAMES - min(back, FRAMES) and ids(held[-1]) == list(range(FRAMES))


def test_freed_storage_that_a_pointer_member_held_leaves_its_mark_not_its_storage(trial, monitor):
    """Storage that a pointer member was set to leaves a freed mark where it
    is freed: the room of its size takes its block record but not the
    storage, which goes back to the C heap (no mark lies over a room's
    record); storage that no member held goes to the room whole."""
    put = getattr(can, f"{GENERAL_CRC}_UserBytesBefore_set")
    trial.qxt_drop_rooms()
    poll(monitor, 1)  # (a room of the item's size, holding one record)
    made = [st.new_u8_array(SIZE) for _ in range(SPARES + 2)]
    params = getattr(can, f"new_{GENERAL_CRC}")()
    put(params, made[-1])
    made[-1].acquire()
    marks, held = trial.qxt_known_storage()[1], trial.qxt_allocations()[2]
    trial.qxt_drop_spare_blocks()
    for array in made:
        st.delete_u8_array(array)
    assert trial.qxt_known_storage()[1] == marks + 1
    assert trial.qxt_rooms()[SIZE] == (2, 3)
    # the spares' 64 block records and the one kept record are still held; the
    # storage of those 64 arrays and of the marked one is not
    assert trial.qxt_allocations()[2] == held - SPARES - 1
    getattr(can, f"delete_{GENERAL_CRC}")(params)


def test_a_list_grows_the_table_of_the_live_blocks_once(trial, monitor):
    """The records of a list are filed together: the table of the live
    blocks grows once to the buckets they need, not once for each doubling
    on the way."""
    trial.qxt_drop_rooms()
    frames(monitor, FRAMES)
    buckets, live = trial.qxt_fit_blocks_table(), trial.qxt_known_storage()[0]
    if live + FRAMES <= 2 * buckets:
        # The run holds so much storage live (the debug interpreter's, with
        # the reference-leak check) that one list of the most frames the
        # monitor holds no longer doubles the table twice on the way: growing
        # once or per doubling would ask alike.
        pytest.skip(f"{live} blocks live in a table of {buckets}: {FRAMES} more double it once at most")
    count, items = asked(trial, lambda: poll(monitor, FRAMES))
    # the block, the records and their block records, and the table's buckets
    assert (count, ids(items)) == (1 + 2 * FRAMES + 1, list(range(FRAMES)))
    assert trial.qxt_storage_shape()[1] >= live + FRAMES


def test_a_freed_mark_over_a_record_of_the_room_goes_as_the_room_makes_it(trial, sim, monitor):
    """Storage that a pointer member held leaves a freed mark; the C heap
    hands its address out again to a record the room makes, and the mark
    goes then, before the native call, whether or not the call lists the
    record: the list's records enter without searching the marks."""
    put = getattr(can, f"{GENERAL_CRC}_UserBytesBefore_set")
    params = getattr(can, f"new_{GENERAL_CRC}")()
    made = st.new_u8_array(SIZE)
    put(params, made)
    trial.qxt_recycle(int(made), SIZE, 0)
    made.acquire()
    st.delete_u8_array(made)
    marks = trial.qxt_known_storage()[1]
    trial.qxt_drop_rooms()
    sim.fail(GET)
    sim.error_text(b"no frames")
    with raises(Exception, "no frames"):
        can.Qx_Can_Monitor_BufferMode_GetItems(monitor, 0, 2)
    assert trial.qxt_known_storage()[1] == marks - 1
    getattr(can, f"delete_{GENERAL_CRC}")(params)


def test_each_record_size_keeps_its_own_room(trial, monitor):
    trial.qxt_drop_rooms()
    poll(monitor, 5)
    qxtest.owned(can.Qx_Can_Monitor_BufferMode_GetItems_Large(monitor, None, 7))
    rooms = trial.qxt_rooms()
    assert rooms[SIZE] == (5, 5)
    assert sorted(rooms.values()) == [(5, 5), (7, 7)]


@isolated
def test_a_call_made_while_another_holds_the_room_makes_its_own(qxt, sim, monitor):
    """A registered class's __new__ runs while the list is made from the
    room, and polls again: the inner call finds no room kept, both lists
    hold their own frames, and the room given back holds what both left
    (within the bound)."""
    inner = []

    class Frame:
        __swig_destroy__ = getattr(can, f"delete_{ITEM}")

        def __new__(cls):
            if not inner:
                inner.append(None)
                frames(monitor, 2)
                inner[0] = can.Qx_Can_Monitor_BufferMode_GetItems(monitor, 0, 50)
            return object.__new__(cls)

    getattr(can, f"{ITEM}_swigregister")(Frame)
    qxt.qxt_drop_rooms()
    frames(monitor, 3)
    outer = can.Qx_Can_Monitor_BufferMode_GetItems(monitor, 0, 100)
    # (the inner call made its list of the two frames sent during the outer one)
    assert [ids(outer), ids(inner[0])] == [[0, 1, 2], [0, 1]]
    assert len({int(item.this) for item in outer + inner[0]}) == 5
    assert qxt.qxt_rooms()[SIZE] == (100 - 3 + 50 - 2, 100 - 3 + 50 - 2)


@pytest.mark.parametrize("fails", ["the block", "a record", "a block record"])
def test_a_room_that_cannot_be_made_names_the_binding_the_capacity_and_the_bytes(trial, sim, monitor, fails):
    trial.qxt_drop_rooms()
    frames(monitor, 2)
    calls = sim.calls(GET)
    # the block first, then the 1000 records, then their block records
    trial.qxt_drop_spare_blocks()
    trial.qxt_fail_allocations({"the block": 1, "a record": 500, "a block record": 1001 + 700}[fails], 0)
    try:
        with raises(MemoryError, f"fail in '{GET}' : not enough memory for a capacity of 1000 "
                                 f"({1000 * (SIZE + SIZE + 56)} bytes)"):
            can.Qx_Can_Monitor_BufferMode_GetItems(monitor, 0, 1000)
    finally:
        trial.qxt_fail_allocations(0, 0)
    assert sim.calls(GET) == calls
    # nothing of the device was taken: the frames are read by the next call
    assert ids(poll(monitor, 1000)) == [0, 1]


def test_a_byte_list_whose_block_cannot_be_made_names_the_binding(trial, sim, port):
    calls = sim.calls("Qx_CommandWithResponse")
    # (the data's block first, then the response's)
    trial.qxt_fail_allocations(2, 0)
    try:
        with raises(MemoryError, "fail in 'Qx_CommandWithResponse' : not enough memory for a capacity of 4096 "
                                 "(4096 bytes)"):
            qxtest.module("_qx_api").Qx_CommandWithResponse(port, 1, [0x10], 4096)
    finally:
        trial.qxt_fail_allocations(0, 0)
    assert sim.calls("Qx_CommandWithResponse") == calls


@pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""),
                    reason="the sanitizer's allocator reserves more address space than the limit")
@isolated
def test_a_capacity_beyond_the_memory_there_is_fails_at_once_before_the_device_acts(sim, monitor):
    # 8 GiB of address space: the block of 10**8 items (2.4 GB) is made, their room (10 GB) is not
    resource.setrlimit(resource.RLIMIT_AS, (8 * 2**30, resource.getrlimit(resource.RLIMIT_AS)[1]))
    frames(monitor, 1)
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    for capacity in [10**8, 2**31 - 1]:
        with raises(MemoryError, f"fail in '{GET}' : not enough memory for a capacity of {capacity} "
                                 f"({capacity * (SIZE + SIZE + 56)} bytes)"):
            can.Qx_Can_Monitor_BufferMode_GetItems(monitor, 0, capacity)
    assert sim.calls(GET) == 0
    # refused without making records until the C heap ran out
    assert resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - peak < 256 * 1024
    assert ids(poll(monitor, 10)) == [0]
