"""Calls that wait, and the device from several threads.

Rules, in the device's and the modules' terms: a call given a timeout
(milliseconds) waits up to that long for what it needs (an item in the
monitor, room in the transmit FIFO, an event's signal) and returns as soon
as it is there, whichever thread or cyclic message brings it; at the
timeout it returns what the profile says (can.timeouts). While it waits the
interpreter's lock is released, so the program's other threads run; what
the call was given stays pinned. A timeout of 0, or a held clock, never
waits."""
import threading
import time

import pytest

import qxtest
can = qxtest.module("_qx_api_can")
common = qxtest.module("_qx_api_common")
storage = qxtest.module("_qx_storage")

import qx_sim_profile as P  # noqa: E402
from qxtest import raises_exactly as raises  # noqa: E402


@pytest.fixture
def pair(sim):
    """CAN1 and CAN2 initialised, CAN2's buffer mode running, on the running
    clock (a held clock never waits)."""
    ports = []
    for name in ("CAN1", "CAN2"):
        port = common.Qx_Common_OpenInterface(name)
        can.Qx_Can_InitInterface(port, P.CAN_ID_MODE_STANDARD, 0)
        ports.append(port)
    can.Qx_Can_Monitor_BufferMode_Start(ports[1], P.CAN_BUFFER_MODE_KEEP_OLDEST, 5000)
    sim.clock_release()
    return ports


class Waiter(threading.Thread):
    """A call made in a thread of its own: its result or exception, and how
    long it took."""

    def __init__(self, call):
        super().__init__(daemon=True)
        self.call, self.result, self.error, self.took = call, None, None, None

    def run(self):
        started = time.monotonic()
        try:
            self.result = self.call()
        except Exception as error:  # noqa: BLE001 - the outcome to look at
            self.error = error
        self.took = time.monotonic() - started

    def started_waiting(self, sim, function):
        """Starts the thread and returns once its call is in the device (its
        journal entry made)."""
        before = sim.calls(function)
        self.start()
        end = time.monotonic() + 5
        while sim.calls(function) == before and time.monotonic() < end:
            time.sleep(0.001)
        return self


def item_ids(items):
    return [can.Qx_Can_Monitor_BufferItem_t_Id_get(i) for i in qxtest.owned(items)]


def test_a_read_that_waits_lets_the_program_run_and_is_woken_by_another_threads_frame(sim, pair):
    can1, can2 = pair
    waiter = Waiter(lambda: can.Qx_Can_Monitor_BufferMode_GetItems(can2, 5000, 10))
    waiter.started_waiting(sim, "Qx_Can_Monitor_BufferMode_GetItems")
    # this thread runs while the other waits in the device: with the
    # interpreter's lock held there, it would not get here before the timeout
    counted = sum(1 for _ in range(100_000))
    can.Qx_Can_TxFifo_QueueMsg(can1, 0x42, [1], 1)
    waiter.join(10)
    assert counted == 100_000 and waiter.error is None
    assert item_ids(waiter.result) == [0x42] and waiter.took < 4


def test_a_cyclic_message_falling_due_wakes_a_waiting_read(sim, pair):
    can1, can2 = pair
    can.Qx_Can_CyclicMsgs_DefineMsg(can1, 0x55, 50, P.CAN_CYCLIC_SEND_STATE_RUNNING, 1, 1, [9], 1)
    started = time.monotonic()
    items = can.Qx_Can_Monitor_BufferMode_GetItems(can2, 3000, 10)
    assert item_ids(items) == [0x55] and time.monotonic() - started < 2.5


def test_a_cyclic_message_started_while_a_read_waits_wakes_it_at_its_first_send(sim, pair):
    can1, can2 = pair
    waiter = Waiter(lambda: can.Qx_Can_Monitor_BufferMode_GetItems(can2, 5000, 10))
    waiter.started_waiting(sim, "Qx_Can_Monitor_BufferMode_GetItems")
    can.Qx_Can_CyclicMsgs_DefineMsg(can1, 0x56, 20, P.CAN_CYCLIC_SEND_STATE_RUNNING, 1, 1, [9], 1)
    waiter.join(10)
    assert waiter.error is None and item_ids(waiter.result) == [0x56] and waiter.took < 4


@pytest.mark.parametrize("call, refusal", [
    (lambda can1, can2: can.Qx_Can_Monitor_BufferMode_GetItems(can2, 150, 10), None),
    (lambda can1, can2: can.Qx_Can_Monitor_BufferMode_GetItems(can2, 150, 0), None),
    (lambda can1, can2: (can.Qx_Can_Monitor_ListMode_Start(can2),
                         can.Qx_Can_Monitor_ListMode_GetItem(can2, 150, None, None, None, None, [0] * 8)),
     "Qx_Can_Monitor_ListMode_GetItem: no item within 150 ms"),
    (lambda can1, can2: can.Qx_Can_TxFifo_QueueMsgs(can1, 150, [qxtest.new_record(can, "Qx_Can_TxFifo_MsgItem_t")
                                                               for _ in range(P.CAN_LIMITS_TX_FIFO)]),
     f"Qx_Can_TxFifo_QueueMsgs: transmit FIFO full (1 of {P.CAN_LIMITS_TX_FIFO} messages queued, "
     f"{P.CAN_LIMITS_TX_FIFO} more given)"),
])
def test_a_call_waits_up_to_its_timeout_on_the_devices_clock(sim, pair, call, refusal):
    can1, can2 = pair
    sim.can_stall("CAN1")
    can.Qx_Can_TxFifo_QueueMsg(can1, 0x1, [1], 1)  # the FIFO keeps one
    before = sim.clock()
    if refusal:
        with raises(Exception, refusal):
            call(can1, can2)
    else:
        assert call(can1, can2) == []
    assert sim.clock() - before >= 150_000


def test_a_wait_for_room_ends_when_the_fifo_can_take_the_messages(sim, pair):
    can1, can2 = pair
    sim.can_stall("CAN1")
    can.Qx_Can_TxFifo_QueueMsg(can1, 0x1, [1], 1)
    items = [qxtest.new_record(can, "Qx_Can_TxFifo_MsgItem_t") for _ in range(P.CAN_LIMITS_TX_FIFO)]
    waiter = Waiter(lambda: can.Qx_Can_TxFifo_QueueMsgs(can1, 5000, items))
    waiter.started_waiting(sim, "Qx_Can_TxFifo_QueueMsgs")
    sim.can_stall("CAN1", False)  # what waited goes out: room for all
    waiter.join(10)
    assert waiter.error is None and waiter.took < 4
    assert len(qxtest.owned(can.Qx_Can_Monitor_BufferMode_GetItems(can2, 0, 2000))) == 1 + P.CAN_LIMITS_TX_FIFO


def test_a_held_clock_never_waits(sim, pair):
    can1, can2 = pair
    sim.clock_hold()
    started = time.monotonic()
    assert can.Qx_Can_Monitor_BufferMode_GetItems(can2, 60_000, 10) == []
    assert time.monotonic() - started < 1


@pytest.mark.parametrize("end, refusal", [
    (lambda sim, port: can.Qx_Can_Monitor_BufferMode_Stop(port),
     "Qx_Can_Monitor_BufferMode_GetItems: buffer mode not running"),
    (lambda sim, port: common.Qx_Common_CloseInterface(port),
     "Qx_Can_Monitor_BufferMode_GetItems: invalid port handle 0x{:08X}"),
    (lambda sim, port: sim.reset(), "Qx_Can_Monitor_BufferMode_GetItems: invalid port handle 0x{:08X}"),
])
def test_a_waiting_read_ends_when_its_monitor_or_port_goes(sim, pair, end, refusal):
    can1, can2 = pair
    waiter = Waiter(lambda: can.Qx_Can_Monitor_BufferMode_GetItems(can2, 10_000, 10))
    waiter.started_waiting(sim, "Qx_Can_Monitor_BufferMode_GetItems")
    end(sim, can2)
    waiter.join(10)
    assert waiter.took < 5
    assert type(waiter.error) is Exception and str(waiter.error) == refusal.format(can2)


def test_an_event_a_monitor_signals_ends_a_wait_for_it(sim, qxt, pair):
    can1, can2 = pair
    cell = qxt.qxt_event_handle_cell(0)
    common.Qx_Common_Events_AllocateEvent(can2, cell)
    handle = qxt.qxt_read_u64(cell, 1)[0]
    with raises(Exception, f"Qx_Common_Events_WaitForSingleEvent: event {handle} not signalled within 100 ms"):
        common.Qx_Common_Events_WaitForSingleEvent(can2, cell, 100)
    can.Qx_Can_Monitor_BufferMode_EnableEvent(can2, qxt.qxt_can_event_handle_cell(handle))
    waiter = Waiter(lambda: common.Qx_Common_Events_WaitForSingleEvent(can2, cell, 5000))
    waiter.started_waiting(sim, "Qx_Common_Events_WaitForSingleEvent")
    can.Qx_Can_TxFifo_QueueMsg(can1, 0x42, [1], 1)
    waiter.join(10)
    assert waiter.error is None and waiter.took < 4
    # the wait took the signal: the next one waits again
    with raises(Exception, f"Qx_Common_Events_WaitForSingleEvent: event {handle} not signalled within 0 ms"):
        common.Qx_Common_Events_WaitForSingleEvent(can2, cell, 0)


def test_what_a_waiting_call_was_given_cannot_be_freed_under_it(sim, pair):
    can1, can2 = pair
    can.Qx_Can_Monitor_ListMode_Start(can2)
    stamp, ident = storage.new_u64_p(), storage.new_u32_p()
    waiter = Waiter(lambda: can.Qx_Can_Monitor_ListMode_GetItem(can2, 5000, stamp, ident, None, None, [0] * 8))
    waiter.started_waiting(sim, "Qx_Can_Monitor_ListMode_GetItem")
    with raises(BufferError, "storage in use by a call in progress in method 'delete_u64_p', argument 1 of type "
                             "'u64_t *'"):
        storage.delete_u64_p(stamp)
    can.Qx_Can_TxFifo_QueueMsg(can1, 0x77, [5], 1)
    waiter.join(10)
    assert waiter.error is None and storage.u32_p_value(ident) == 0x77 and storage.u64_p_value(stamp) > 2**32
    storage.delete_u64_p(stamp)
    storage.delete_u32_p(ident)


def test_the_last_error_is_the_calling_threads_own(sim, pair):
    base = qxtest.module("_qx_api")
    failed = threading.Event()

    def other():
        with pytest.raises(Exception):
            can.Qx_Can_CyclicMsgs_StopMsg(pair[1], 0x999)
        failed.set()
    with raises(Exception, "Qx_Can_InitInterface: invalid port handle 0xFFFF0000"):
        can.Qx_Can_InitInterface(0xFFFF0000, 0, 0)
    thread = threading.Thread(target=other)
    thread.start()
    thread.join(10)
    assert failed.is_set()
    assert base.Qx_GetLastErrorDescription() == "Qx_Can_InitInterface: invalid port handle 0xFFFF0000"


def test_what_falls_due_leaves_the_callers_last_error_as_it_was(sim, pair):
    base = qxtest.module("_qx_api")
    can1, can2 = pair
    sim.clock_hold()
    # a message whose identifier the port's mode no longer takes: it stops at its first send, a failure
    # of the device's own
    can.Qx_Can_InitInterface(can1, P.CAN_ID_MODE_EXTENDED, 0)
    can.Qx_Can_CyclicMsgs_DefineMsg(can1, 0x1ABCDEF0, 10, P.CAN_CYCLIC_SEND_STATE_RUNNING, 1, 0, [0] * 8, 8)
    can.Qx_Can_InitInterface(can1, P.CAN_ID_MODE_STANDARD, 0)
    with raises(Exception, "Qx_Can_InitInterface: invalid port handle 0xFFFF0000"):
        can.Qx_Can_InitInterface(0xFFFF0000, 0, 0)
    sim.clock_step(20_000)
    assert base.Qx_GetLastErrorDescription() == "Qx_Can_InitInterface: invalid port handle 0xFFFF0000"
    assert can.Qx_Can_CyclicMsgs_GetMsgState_Rsp_t_Mode_get(
        qxtest.owned(can.Qx_Can_CyclicMsgs_GetMsgState(can1, 0x1ABCDEF0))) == 0
