"""python-can's interface qx (pylib/qx_can.py) on the simulated device's bus:
CAN1 and CAN2 joined, what one bus sends the other receives.

The interface imports the proxy modules, which register their classes for
the rest of the process: every test runs in a forked child
(qxtest.isolated), where the buses are opened, and this module imports
neither the interface nor a proxy module itself."""
import asyncio
import enum
import gc
import inspect
import logging
import os
import random
import re
import subprocess
import sys
import threading
import time

import pytest

import qxtest

try:
    # (a folder named can, such as tests/can/, imports as an empty namespace
    # package where python-can is not installed)
    import can
    if getattr(can, "__file__", None) is None:
        raise ImportError("not installed for this interpreter")
except Exception as error:  # python-can 4.1 does not import under CPython 3.12 and later
    pytest.skip(f"python-can (Debian's python3-can 4.1, for Debian's python3) does not import under this "
                f"interpreter ({type(error).__name__}: {error})",
                allow_module_level=True)

qxtest.module("_qx_api_can")
qxtest.module("_qx_api_common")
import qx_profile  # noqa: E402
import qx_sim  # noqa: E402
import qx_sim_profile as P  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FD_LENGTHS = [0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64]


@pytest.fixture
def buses():
    """Opens buses on the simulated device (keyword arguments of can.Bus),
    called in the test's forked child; they end with it."""
    def open_(channel="CAN1", **kwargs):
        return can.Bus(interface="qx", channel=channel, **kwargs)
    return open_


@pytest.fixture
def pair(buses):
    """Opens (CAN1, CAN2), FD buses on one wire, when called."""
    return lambda: (buses("CAN1", fd=True), buses("CAN2", fd=True))


def received(bus, count, timeout=1.0):
    got = []
    while len(got) < count:
        msg = bus.recv(timeout)
        assert msg is not None, f"{len(got)} of {count} frames received"
        got.append(msg)
    return got


def fields(msg):
    return (msg.arbitration_id, msg.is_extended_id, msg.is_remote_frame, msg.is_fd, msg.bitrate_switch,
            msg.error_state_indicator, msg.dlc, bytes(msg.data))


FRAMES = (
    [("standard", dict(arbitration_id=0x7FF, data=[1, 2, 3], is_extended_id=False)),
     ("extended", dict(arbitration_id=0x1FFFFFFF, data=[0xAA] * 8, is_extended_id=True)),
     ("remote", dict(arbitration_id=0x123, is_remote_frame=True, dlc=4, is_extended_id=False)),
     ("remote extended", dict(arbitration_id=0x18DAF110, is_remote_frame=True, dlc=8, is_extended_id=True)),
     ("esi", dict(arbitration_id=0x42, data=b"\x01" * 12, is_fd=True, error_state_indicator=True,
                  is_extended_id=False))]
    + [(f"classic {n}", dict(arbitration_id=0x100 + n, data=bytes(range(n)), is_extended_id=False))
       for n in range(9)]
    + [(f"fd {n}{' brs' if brs else ''}", dict(arbitration_id=0x200 + n, data=bytes(range(255, 255 - n, -1)),
                                                is_fd=True, bitrate_switch=brs, is_extended_id=bool(n % 2)))
       for n in FD_LENGTHS for brs in (False, True)]
)


@pytest.mark.parametrize("kwargs", [k for _, k in FRAMES], ids=[name for name, _ in FRAMES])
@qxtest.isolated
def test_a_frame_one_bus_sends_the_other_receives_whole(pair, kwargs):
    sender, receiver = pair()
    sent = can.Message(**kwargs)
    sender.send(sent)
    got = receiver.recv(1.0)
    assert got is not None and fields(got) == fields(sent)
    assert (got.channel, got.is_rx, got.is_error_frame) == ("CAN2", True, False)
    assert sender.recv(0) is None  # receive_own_messages is False by default
    assert receiver.recv(0) is None


@pytest.mark.parametrize("own", [False, True])
@qxtest.isolated
def test_receive_own_messages_returns_the_echo_marked_as_sent(buses, own):
    sender = buses("CAN1", receive_own_messages=own)
    sender.send(can.Message(arbitration_id=0x11, data=[1], is_extended_id=False))
    echo = sender.recv(0.2)
    if own:
        assert echo is not None and (echo.arbitration_id, echo.is_rx, echo.channel) == (0x11, False, "CAN1")
    else:
        assert echo is None


@qxtest.isolated
def test_frames_arrive_in_order_and_stamped_as_sent(pair):
    sender, receiver = pair()
    qx_sim.hold_clock()
    before = time.time()
    for n in range(300):  # more than one batch of the monitor
        sender.send(can.Message(arbitration_id=n, data=n.to_bytes(2, "little"), is_extended_id=False))
        qx_sim.step_clock(1000 if n != 150 else 2_000_000)
    got = received(receiver, 300)
    assert [m.arbitration_id for m in got] == list(range(300))
    gaps = [round(b.timestamp - a.timestamp, 6) for a, b in zip(got, got[1:])]
    assert gaps == [0.001] * 150 + [2.0] + [0.001] * 148
    # seconds since the epoch, the monitor's clock tied to the wall clock when the bus opened
    assert abs(got[0].timestamp - before) < 1.0


@pytest.mark.parametrize("filters, expected_hw", [
    (None, (0, 0, 0)),
    ([{"can_id": 0x120, "can_mask": 0x7F0, "extended": False}], (1, 0x120, 0x7F0)),
    ([{"can_id": 0x1ABCDE00, "can_mask": 0x1FFFFF00, "extended": True}], (2, 0x1ABCDE00, 0x1FFFFF00)),
    ([{"can_id": 0x120, "can_mask": 0x7FF}, {"can_id": 0x121, "can_mask": 0x7FF}], (3, 0x120, 0x7FE)),
    ([{"can_id": 0x120, "can_mask": 0x7FF, "extended": False}, {"can_id": 0x120, "can_mask": 0x7FF,
                                                                 "extended": True}], (3, 0x120, 0x7FF)),
    ([{"can_id": 0x100, "can_mask": 0x700}, {"can_id": 0x023, "can_mask": 0x0FF}], (3, 0, 0)),
])
@qxtest.isolated
def test_filters_go_to_the_acceptance_filter_and_recv_returns_exactly_what_they_pass(sim, buses, filters,
                                                                                      expected_hw):
    sender = buses("CAN1")
    receiver = buses("CAN2", can_filters=filters)
    call = sim.last("Qx_Can_Monitor_DefineFilter")
    assert tuple(call.arg(n).value for n in (2, 3, 4)) == expected_hw
    frames = [can.Message(arbitration_id=i, is_extended_id=ext, data=[i & 0xFF])
              for i in (0x120, 0x121, 0x122, 0x123, 0x023, 0x1ABCDE42, 0x1ABCDF00) for ext in (False, True)
              if ext or i <= 0x7FF]
    for msg in frames:
        sender.send(msg)

    def passes(msg):
        return not filters or any(
            (f["can_id"] ^ msg.arbitration_id) & f["can_mask"] == 0 and f.get("extended", msg.is_extended_id)
            == msg.is_extended_id for f in filters)

    got = []
    while (msg := receiver.recv(0.05)) is not None:
        got.append((msg.arbitration_id, msg.is_extended_id))
    assert got == [(m.arbitration_id, m.is_extended_id) for m in frames if passes(m)]


@qxtest.isolated
def test_set_filters_applies_to_the_frames_already_fetched(pair):
    sender, receiver = pair()
    for i in (1, 2, 3):
        sender.send(can.Message(arbitration_id=i, is_extended_id=False))
    assert receiver.recv(0.5).arbitration_id == 1  # the batch of three is fetched
    receiver.set_filters([{"can_id": 3, "can_mask": 0x7FF}])
    assert receiver.recv(0.05).arbitration_id == 3
    assert receiver.recv(0.05) is None


@qxtest.isolated
def test_a_waiting_recv_lets_other_threads_run_and_returns_a_frame_when_it_comes(pair):
    sender, receiver = pair()
    result = {}

    def wait():
        start = time.monotonic()
        result["msg"] = receiver.recv(5.0)
        result["waited"] = time.monotonic() - start

    waiter = threading.Thread(target=wait)
    waiter.start()
    time.sleep(0.05)
    spins = 0
    until = time.monotonic() + 0.05
    while time.monotonic() < until:  # this thread runs while the other waits
        spins += 1
    sender.send(can.Message(arbitration_id=0x5, is_extended_id=False))
    waiter.join(6)
    assert spins > 1000
    assert result["msg"].arbitration_id == 0x5
    assert result["waited"] < 2.5  # the frame, not the end of the wait, ended it


@pytest.mark.parametrize("timeout", [0, -1.0, float("nan")])
@qxtest.isolated
def test_a_timeout_of_0_or_less_or_nan_looks_once_in_recv_and_send(buses, timeout):
    bus = buses("CAN1")
    start = time.monotonic()
    assert bus.recv(timeout) is None
    qx_sim.stall("CAN1")
    try:
        msg = can.Message(arbitration_id=1, is_extended_id=False)
        for _ in range(1024):
            bus.send(msg, timeout=0)
        with pytest.raises(can.CanOperationError, match="stayed full"):
            bus.send(msg, timeout=timeout)
    finally:
        qx_sim.stall("CAN1", False)
    assert time.monotonic() - start < 1.0


@qxtest.isolated
def test_a_notifier_with_a_buffered_reader_gets_every_frame_in_order(pair):
    sender, receiver = pair()
    reader = can.BufferedReader()
    notifier = can.Notifier(receiver, [reader], timeout=1.0)
    try:
        for n in range(200):
            sender.send(can.Message(arbitration_id=n, is_extended_id=False, data=[n]))
        got = [reader.get_message(2.0) for _ in range(200)]
    finally:
        notifier.stop()
    assert [(m.arbitration_id, bytes(m.data)) for m in got] == [(n, bytes([n])) for n in range(200)]


@qxtest.isolated
def test_asyncio_reads_frames_through_an_async_buffered_reader(pair):
    sender, receiver = pair()

    async def main():
        reader = can.AsyncBufferedReader()
        notifier = can.Notifier(receiver, [reader], timeout=0.1, loop=asyncio.get_running_loop())
        try:
            sender.send(can.Message(arbitration_id=0x1A, data=[7], is_extended_id=False))
            return await asyncio.wait_for(reader.get_message(), 2.0)
        finally:
            notifier.stop()

    msg = asyncio.run(main())
    assert (msg.arbitration_id, bytes(msg.data)) == (0x1A, b"\x07")


@qxtest.isolated
def test_send_periodic_runs_on_the_engine_exactly_per_held_clock_and_modify_data_and_stop(sim, pair):
    sender, receiver = pair()
    qx_sim.hold_clock()
    task = sender.send_periodic(can.Message(arbitration_id=0x300, data=[1, 2], is_extended_id=False), 0.010)
    assert type(task).__name__ == "QxCyclicTask"
    define = sim.last("Qx_Can_CyclicMsgs_DefineMsg")
    assert (define.arg(2).value, define.arg(3).value) == (0x300, 10)
    qx_sim.step_clock(1_000_000)
    got = received(receiver, 100, 0.1)
    assert receiver.recv(0) is None
    assert {bytes(m.data) for m in got} == {b"\x01\x02"}
    task.modify_data(can.Message(arbitration_id=0x300, data=[3, 4], is_extended_id=False))
    qx_sim.step_clock(50_000)
    assert [bytes(m.data) for m in received(receiver, 5, 0.1)] == [b"\x03\x04"] * 5
    task.stop()
    import qx_api_can
    with pytest.raises(Exception, match="0x300"):  # the engine's message is given back
        qx_api_can.Qx_Can_CyclicMsgs_GetMsgState(sender._port, 0x300)
    qx_sim.step_clock(100_000)
    assert receiver.recv(0) is None
    task.start()
    qx_sim.step_clock(30_000)
    assert len(received(receiver, 3, 0.1)) == 3 and receiver.recv(0) is None


@qxtest.isolated
def test_send_periodic_on_the_real_clock_sends_its_count_and_ends_after_its_duration(sim, pair):
    sender, receiver = pair()
    qx_sim.release_clock()  # the tests start with the clock held
    task = sender.send_periodic(can.Message(arbitration_id=0x301, data=[9], is_extended_id=False), 0.01,
                                duration=1.0)
    assert type(task).__name__ == "QxCyclicTask"
    assert sim.last("Qx_Can_CyclicMsgs_DefineMsg").arg(6).value == 100  # the engine counts the sends
    time.sleep(1.3)
    got = []
    while (msg := receiver.recv(0)) is not None:
        got.append(msg)
    assert len(got) == 100
    assert [round((b.timestamp - a.timestamp) * 1000, 3) for a, b in zip(got, got[1:])] == [10.0] * 99


@pytest.mark.parametrize("messages, period, duration", [
    ([dict(arbitration_id=0x1ABCDEF, data=[1], is_extended_id=True)], 0.01, None),   # an extended identifier
    ([dict(arbitration_id=0x1AB, data=[1], is_extended_id=False)] * 2, 0.01, None),   # messages in turn
    ([dict(arbitration_id=0x1AB, data=[1], is_extended_id=False)], 0.0105, None),     # no whole number of ms
    ([dict(arbitration_id=0x1AB, data=[1], is_extended_id=False)], 0.01, 2.56),       # 256 sends: no u8_t count
], ids=["extended", "two messages", "0.0105 s", "256 sends"])
@qxtest.isolated
def test_what_the_engine_cannot_send_runs_as_python_cans_thread(sim, pair, messages, period, duration):
    sender, receiver = pair()
    qx_sim.release_clock()
    task = sender.send_periodic([can.Message(**kwargs) for kwargs in messages], period, duration)
    try:
        assert isinstance(task, can.broadcastmanager.ThreadBasedCyclicSendTask)
        got = received(receiver, 3)
        assert {(m.arbitration_id, m.is_extended_id) for m in got} == {(messages[0]["arbitration_id"],
                                                                        messages[0]["is_extended_id"])}
    finally:
        task.stop()
    assert sim.calls("Qx_Can_CyclicMsgs_DefineMsg") == 0


def engine_message(bus, ident):
    """(mode, msgCount, data) of the engine's message `ident` on the bus's port."""
    import qx_api_can
    state = qx_api_can.Qx_Can_CyclicMsgs_GetMsgState(bus._port, ident)
    return state.Mode, state.MsgCount, bytes(state.Data.U8[:state.Dlc])


def counted(n, ident=0x310, size=2):
    return can.Message(arbitration_id=ident, data=n.to_bytes(size, "little"), is_extended_id=False)


@qxtest.isolated
def test_modify_data_at_twice_the_rate_changes_the_data_in_place_and_keeps_the_period(sim, pair):
    sender, receiver = pair()
    task = sender.send_periodic(counted(0), 0.010)
    for n in range(1, 201):  # the data changed every 5 ms for a second, the clock held
        task.modify_data(counted(n))
        qx_sim.step_clock(5_000)
    got = received(receiver, 100, 0.1)
    assert receiver.recv(0) is None
    # the send due at k * 10 ms carries the data set 5 ms before it, the (2k)th
    assert [int.from_bytes(m.data, "little") for m in got] == [2 * k for k in range(1, 101)]
    assert [round((b.timestamp - a.timestamp) * 1000, 3) for a, b in zip(got, got[1:])] == [10.0] * 99
    assert sim.calls("Qx_Can_CyclicMsgs_DefineMsg") == 1 and sim.calls("Qx_Can_CyclicMsgs_DeleteMsg") == 0
    change = sim.last("Qx_Can_CyclicMsgs_ChangeMsgData")
    assert change.arg(6).value == qx_profile.simulated()["can.change_mode.permanent"]
    assert (change.arg(3).bytes, change.arg(4).value, change.arg(5).bytes[:2]) == (b"\xff" * 64, 2, bytes([200, 0]))


@qxtest.isolated
def test_modify_data_every_5_ms_on_a_10_ms_task_sends_100_frames_a_second_each_with_the_data_last_set(pair):
    sender, receiver = pair()
    qx_sim.release_clock()
    began = qx_sim.clock()
    task = sender.send_periodic(counted(0, size=4), 0.010)
    sets = []  # (device time before the change, after it, the value set)
    n = 0
    while qx_sim.clock() - began < 1_100_000:
        n += 1
        before = qx_sim.clock()
        task.modify_data(counted(n, size=4))
        sets.append((before, qx_sim.clock(), n))
        time.sleep(0.005)
    task.stop()
    frames = []
    while (msg := receiver.recv(0)) is not None:
        frames.append((round((msg.timestamp - receiver._epoch) * 1e6), int.from_bytes(msg.data, "little")))
    assert 98 <= sum(1 for at, _ in frames if at - began <= 1_000_000) <= 102
    for at, value in frames:
        done = max([v for before, after, v in sets if after < at], default=0)   # changes made before the send
        begun = max([v for before, after, v in sets if before <= at], default=0)  # changes begun before it
        assert done <= value <= begun, (at, value, done, begun)


@pytest.mark.parametrize("period, duration, sends", [
    (0.01, 0.05, 5), (0.01, 0.055, 6), (0.002, 0.51, 255), (0.01, None, 0), (0.01, 0, 0),
])
@qxtest.isolated
def test_a_duration_is_the_engines_count_of_sends_exact_on_a_held_clock(sim, pair, period, duration, sends):
    sender, receiver = pair()
    task = sender.send_periodic(counted(1), period, duration)
    assert type(task).__name__ == "QxCyclicTask"
    # (0: without end, the profile's can.cyclic.msg_count)
    assert sim.last("Qx_Can_CyclicMsgs_DefineMsg").arg(6).value == sends
    per_second = round(1 / period)
    for _ in range(2):  # and again, for the duration again, once started again
        qx_sim.step_clock(1_000_000)
        assert len(received(receiver, sends or per_second, 0.1)) == (sends or per_second)
        assert receiver.recv(0) is None
        task.start()
    assert engine_message(sender, 0x310)[1] == sends


@pytest.mark.parametrize("extra, started", [
    ((), True),                # 4.1, 4.2: (msgs, period, duration)
    ((None,), True),           # 4.3, 4.4: (..., modifier_callback)
    ((True, None), True),      # 4.5 on: (..., autostart, modifier_callback)
    ((False, None), False),
], ids=["4.1-4.2", "4.3-4.4", "4.5-4.6.1", "4.5-4.6.1 autostart=False"])
@qxtest.isolated
def test_send_periodic_internal_in_each_releases_call_shape_on_the_engine(sim, pair, extra, started):
    sender, receiver = pair()
    task = sender._send_periodic_internal(counted(7), 0.01, None, *extra)
    assert type(task).__name__ == "QxCyclicTask" and sim.calls("Qx_Can_CyclicMsgs_DefineMsg") == 1
    qx_sim.step_clock(50_000)
    assert len(received(receiver, 5, 0.1) if started else []) == (5 if started else 0)
    assert receiver.recv(0) is None
    task.start()
    qx_sim.step_clock(50_000)
    assert [bytes(m.data) for m in received(receiver, 5, 0.1)] == [b"\x07\x00"] * 5


def add_one(msg):
    msg.data[0] = (msg.data[0] + 1) % 256


@pytest.mark.parametrize("extra, started", [
    ((add_one,), True),          # 4.3, 4.4
    ((True, add_one), True),     # 4.5 on
    ((False, None), False),      # 4.5 on, a frame the engine cannot send
], ids=["4.3-4.4 modifier_callback", "4.5-4.6.1 modifier_callback", "4.5-4.6.1 autostart=False"])
@qxtest.isolated
def test_send_periodic_internal_in_each_releases_call_shape_in_python_cans_thread(pair, extra, started):
    sender, receiver = pair()
    qx_sim.release_clock()
    message = can.Message(arbitration_id=0x1ABCDEF, data=[0], is_extended_id=True)
    if add_one in extra and "modifier_callback" not in inspect.signature(can.BusABC.send_periodic).parameters:
        with pytest.raises(TypeError, match="modifier_callback .* from python-can 4.3 on"):
            sender._send_periodic_internal(message, 0.01, None, *extra)
        return
    task = sender._send_periodic_internal(message, 0.01, None, *extra)
    assert isinstance(task, can.broadcastmanager.ThreadBasedCyclicSendTask)
    try:
        if not started:
            assert receiver.recv(0.1) is None
            task.start()
        got = received(receiver, 3)
        assert [m.data[0] for m in got] == ([1, 2, 3] if add_one in extra else [0, 0, 0])
    finally:
        task.stop()


@pytest.mark.parametrize("fd, protocol", [(False, "CAN_20"), (True, "CAN_FD")])
@qxtest.isolated
def test_the_protocol_is_can_fd_on_an_fd_bus(buses, fd, protocol):
    if not hasattr(can, "CanProtocol"):
        # python-can 4.1 and 4.2 have none: 4.3's, as the interface imports it
        can.CanProtocol = enum.Enum("CanProtocol", "CAN_20 CAN_FD CAN_FD_NON_ISO CAN_XL")
    bus = buses("CAN1", fd=fd)
    assert getattr(bus, "protocol", bus._can_protocol) is can.CanProtocol[protocol]


# How python-can 4.1 to 4.6.1 call the methods the interface overrides, as their
# sources read (BusABC, can.Bus, ThreadSafeBus, Notifier, the logger and
# player, the thread task): (releases, class, method, the call's arguments).
RELEASE_CALLS = [
    ("4.1.0-4.6.1", "QxBus", "__init__", "channel, **kwargs"),             # can.Bus
    ("4.1.0-4.6.1", "QxBus", "__init__", "**kwargs"),                      # can.Bus with no channel
    ("4.1.0-4.6.1", "QxBus", "recv", "timeout"),                           # Notifier, can.logger
    ("4.1.0-4.6.1", "QxBus", "recv", "timeout=timeout"),                   # ThreadSafeBus, BusABC.__iter__
    ("4.1.0-4.6.1", "QxBus", "recv", ""),                                  # listener's example
    ("4.1.0-4.6.1", "QxBus", "_recv_internal", "timeout=time_left"),       # BusABC.recv
    ("4.1.0-4.6.1", "QxBus", "send", "msg"),                               # thread task, player, RedirectReader
    ("4.1.0-4.5.0", "QxBus", "send", "msg, timeout=timeout"),              # ThreadSafeBus
    ("4.6.0-4.6.1", "QxBus", "send", "msg=msg, timeout=timeout"),          # ThreadSafeBus
    ("4.1.0-4.2.2", "QxBus", "_send_periodic_internal", "msgs, period, duration"),
    ("4.3.0-4.4.2", "QxBus", "_send_periodic_internal", "msgs, period, duration, modifier_callback"),
    ("4.5.0-4.6.1", "QxBus", "_send_periodic_internal", "msgs, period, duration, autostart, modifier_callback"),
    ("4.5.0-4.6.1", "QxBus", "_send_periodic_internal",                    # ThreadSafeBus's bus, by name
     "msgs=msgs, period=period, duration=duration, autostart=autostart, modifier_callback=modifier_callback"),
    ("4.1.0-4.6.1", "QxBus", "set_filters", "can_filters"),                # BusABC.__init__
    ("4.1.0-4.6.1", "QxBus", "set_filters", "filters=filters"),            # ThreadSafeBus
    ("4.1.0-4.6.1", "QxBus", "set_filters", ""),                           # "calling without filters resets"
    ("4.1.0-4.6.1", "QxBus", "_apply_filters", "self._filters"),           # BusABC.set_filters
    ("4.1.0-4.6.1", "QxBus", "flush_tx_buffer", ""),
    ("4.1.0-4.6.1", "QxBus", "shutdown", ""),
    ("4.1.0-4.6.1", "QxBus", "_detect_available_configs", ""),             # on the class
    ("4.1.0-4.6.1", "QxCyclicTask", "stop", ""),                           # send_periodic's wrapped stop
    ("4.1.0-4.6.1", "QxCyclicTask", "start", ""),
    ("4.1.0-4.6.1", "QxCyclicTask", "modify_data", "messages"),
]


@pytest.mark.parametrize("releases, owner, method, call", RELEASE_CALLS,
                         ids=[f"{r} {o}.{m}({c})" for r, o, m, c in RELEASE_CALLS])
@qxtest.isolated
def test_the_overridden_methods_take_the_calls_of_every_release(releases, owner, method, call):
    import qx_can
    function = inspect.getattr_static(getattr(qx_can, owner), method)
    assert not isinstance(function, classmethod)
    static = isinstance(function, staticmethod)
    args, kwargs = ([] if static else ["self"]), {}
    for part in filter(None, call.split(", ")):
        if part == "**kwargs":  # what python-can's configuration gives a bus
            kwargs.update(bitrate=500000, fd=False, data_bitrate=None, receive_own_messages=False, can_filters=None,
                          timing=None, single_handle=True)
        elif "=" in part:
            kwargs[part.split("=")[0]] = part
        else:
            args.append(part)
    inspect.signature(getattr(getattr(qx_can, owner), method)).bind(*args, **kwargs)


@qxtest.isolated
def test_shutdown_stops_the_cyclic_messages_and_closes_once_also_as_a_context_manager(sim, buses):
    receiver = buses("CAN2")
    with can.Bus(interface="qx", channel="CAN1") as sender:
        sender.send_periodic(can.Message(arbitration_id=0x7, is_extended_id=False), 0.005)
        qx_sim.step_clock(10_000)
        assert len(received(receiver, 2)) == 2
    assert sim.calls("Qx_Can_CyclicMsgs_StopMsg") == 1 and sim.calls("Qx_Can_Monitor_BufferMode_Stop") == 1
    sender.shutdown()
    assert sim.calls("Qx_Common_CloseInterface") == 1
    qx_sim.step_clock(100_000)
    assert receiver.recv(0) is None


@pytest.mark.parametrize("use", ["start", "modify_data", "stop"])
@qxtest.isolated
def test_a_task_of_a_bus_shut_down_raises_can_operation_error_and_its_stop_does_nothing(sim, buses, use):
    bus = buses("CAN1")
    task = bus.send_periodic(counted(1), 0.01, store_task=False)
    bus.shutdown()
    assert sim.calls("Qx_Common_CloseInterface") == 1
    if use == "stop":
        task.stop()
        assert sim.calls("Qx_Can_CyclicMsgs_StopMsg") == 0  # the message went with the port
    else:
        with pytest.raises(can.CanOperationError, match="0x310 cannot be .* the bus is shut down"):
            task.start() if use == "start" else task.modify_data(counted(2))


@pytest.mark.parametrize("call", [
    lambda bus: bus.send(can.Message(arbitration_id=1, is_extended_id=False)),
    lambda bus: bus.recv(0),
    lambda bus: bus.state,
    lambda bus: bus.flush_tx_buffer(),
    lambda bus: bus.set_filters([{"can_id": 1, "can_mask": 1}]),
    lambda bus: bus.send_periodic(can.Message(arbitration_id=1, is_extended_id=False), 0.01),
])
@qxtest.isolated
def test_a_call_after_shutdown_raises_can_operation_error(buses, call):
    bus = buses("CAN1")
    bus.shutdown()
    with pytest.raises(can.CanOperationError, match="shut down"):
        call(bus)


@qxtest.isolated
def test_the_state_follows_the_node_error_counters(sim, buses):
    bus = buses("CAN1")
    assert bus.state == can.BusState.ACTIVE
    sim.output("Qx_Can_Node_GetState", 3, bytes([0, 130]))  # RxErrorCounter 0, TxErrorCounter 130
    assert bus.state == can.BusState.PASSIVE


@qxtest.isolated
def test_the_state_shows_a_bus_that_no_node_acknowledges(sim, buses):
    bus, listener = buses("CAN1"), buses("CAN1")  # (another client of CAN1 acknowledges nothing)
    sim.can_acknowledging_node(1, False)
    bus.send(counted(1))  # queued, retried: no other node is there
    assert bus.state == can.BusState.PASSIVE and listener.recv(0.1) is None
    buses("CAN2")  # a node joins: the frame goes out
    assert received(listener, 1, 1.0)[0].data == counted(1).data
    assert bus.state == can.BusState.ACTIVE


# ---- waiting in the device ------------------------------------------------------

@qxtest.isolated
def test_a_waiting_recv_waits_in_the_device_and_is_woken_by_another_threads_frame(sim, pair):
    sender, receiver = pair()
    sim.clock_release()
    before = sim.calls("Qx_Can_Monitor_BufferMode_GetItems_Large")
    timer = threading.Timer(0.2, lambda: sender.send(counted(7)))
    timer.start()
    started = time.monotonic()
    msg = receiver.recv(5.0)
    timer.join()
    assert msg is not None and msg.data == counted(7).data and time.monotonic() - started < 4
    # one wait in the device, not a look every millisecond
    assert sim.calls("Qx_Common_Events_WaitForSingleEvent") <= 2
    assert sim.calls("Qx_Can_Monitor_BufferMode_GetItems_Large") - before <= 3
    started = time.monotonic()
    assert receiver.recv(0.3) is None and time.monotonic() - started >= 0.29
    assert sim.calls("Qx_Common_Events_WaitForSingleEvent") <= 4


@qxtest.isolated
def test_a_request_and_its_response_between_two_threads(sim, buses):
    sim.clock_release()
    tester, ecu = buses("CAN1"), buses("CAN2")

    def respond():
        for _ in range(50):
            request = ecu.recv(2.0)
            ecu.send(can.Message(arbitration_id=0x7E8, data=request.data, is_extended_id=False))
    thread = threading.Thread(target=respond)
    thread.start()
    for n in range(50):
        tester.send(can.Message(arbitration_id=0x7E0, data=[n], is_extended_id=False))
        response = tester.recv(2.0)
        assert (response.arbitration_id, list(response.data)) == (0x7E8, [n])
    thread.join()


@qxtest.isolated
def test_the_deadline_of_recv_holds_across_the_frames_its_filters_drop(sim, pair):
    sender, _ = pair()
    filtered = can.Bus(interface="qx", channel="CAN2", can_filters=[{"can_id": 0x100, "can_mask": 0x7FF},
                                                                    {"can_id": 0x201, "can_mask": 0x7FF}])
    sim.clock_release()
    flooding = threading.Event()
    stop = threading.Event()

    def flood():
        frame = can.Message(arbitration_id=0x300, data=[1], is_extended_id=False)
        while not stop.is_set():
            sender.send(frame)
            flooding.set()
    thread = threading.Thread(target=flood)
    thread.start()
    try:
        flooding.wait(5)
        took = []
        for _ in range(10):
            started = time.monotonic()
            assert filtered.recv(0.05) is None
            took.append(time.monotonic() - started)
    finally:
        stop.set()
        thread.join()
        filtered.shutdown()
    assert max(took) < 0.5


@qxtest.isolated
def test_send_waits_in_the_device_for_room_in_the_fifo(sim, pair):
    sender, receiver = pair()
    sim.clock_release()
    qx_sim.stall("CAN1")
    for n in range(P.CAN_LIMITS_TX_FIFO):
        sender.send(counted(n))
    with pytest.raises(can.CanOperationError, match="transmit FIFO stayed full for 0.1 s"):
        sender.send(counted(0), timeout=0.1)
    threading.Timer(0.2, lambda: qx_sim.stall("CAN1", False)).start()
    started = time.monotonic()
    sender.send(counted(9999), timeout=5.0)
    assert time.monotonic() - started < 4
    waited = [e for e in sim.entries("Qx_Can_TxFifo_QueueMsgs2") if e.arg(3).value]
    assert waited, "no call waited in the device"


@qxtest.isolated
def test_two_buses_on_one_channel_each_receive_what_the_other_sends(sim, buses):
    one, two, three = buses("CAN1"), buses("CAN2"), buses("CAN2", receive_own_messages=True)
    three.send(counted(5, ident=0x300))
    got = [bus.recv(1.0) for bus in (one, two, three)]
    assert [(m.arbitration_id, m.is_rx) for m in got] == [(0x300, True), (0x300, True), (0x300, False)]
    assert len({id(m) for m in got}) == 3


@qxtest.isolated
def test_detect_available_configs_lists_the_devices_can_interfaces():
    assert can.detect_available_configs("qx") == [{"interface": "qx", "channel": "CAN1"},
                                                  {"interface": "qx", "channel": "CAN2"}]


# ---- bad input ---------------------------------------------------------------

@qxtest.isolated
def test_an_interface_the_device_lacks_is_refused_naming_those_it_has(sim):
    with pytest.raises(can.CanInitializationError) as info:
        can.Bus(interface="qx", channel="CAN9")
    assert str(info.value) == "qx: the device has no CAN interface 'CAN9'; its CAN interfaces are CAN1, CAN2"
    assert sim.calls("Qx_Common_OpenInterface") == 0


@pytest.mark.parametrize("function, kwargs", [
    ("Qx_Can_Node_Baudrate_Set", dict(bitrate=123)),
    ("Qx_Can_Node_BaudrateFd_Set", dict(fd=True, data_bitrate=7)),
])
@qxtest.isolated
def test_a_rate_the_node_refuses_raises_with_the_native_text_and_closes_the_port(sim, function, kwargs):
    sim.fail(function, 0x55, b"the node takes no such rate")
    with pytest.raises(can.CanInitializationError, match="the node takes no such rate"):
        can.Bus(interface="qx", channel="CAN1", **kwargs)
    assert sim.calls("Qx_Common_CloseInterface") == 1


@pytest.mark.parametrize("kwargs, message", [
    (dict(arbitration_id=1, data=[1] * 12, is_fd=True), "is a classic CAN bus"),
    (dict(arbitration_id=1, data=[1] * 9), "at most 8 data bytes"),
    (dict(arbitration_id=1, data=[1] * 4, dlc=2), "more than the frame's DLC"),
    (dict(arbitration_id=0x800, is_extended_id=False), "out of range"),
    (dict(arbitration_id=0x20000000, is_extended_id=True), "out of range"),
    (dict(arbitration_id=1, is_error_frame=True), "error frames"),
    (dict(arbitration_id=1, is_remote_frame=True, dlc=9), "DLC is 0 to 8"),
    # (python-can's Message drops the data of a remote frame it is made with: here it is given after)
    (dict(arbitration_id=1, is_remote_frame=True, dlc=2, data_after=[1, 2]),
     "remote frames may not carry any data .*, not 2 bytes"),
])
@qxtest.isolated
def test_a_frame_the_bus_cannot_send_is_refused_before_the_device_acts(sim, buses, kwargs, message):
    bus = buses("CAN1")
    msg = can.Message(**{key: value for key, value in kwargs.items() if key != "data_after"})
    if "data_after" in kwargs:
        msg.data = bytearray(kwargs["data_after"])
    with pytest.raises(can.CanOperationError, match=message):
        bus.send(msg)
    assert sim.calls("Qx_Can_TxFifo_QueueMsgs2") == 0


@qxtest.isolated
def test_a_full_fifo_waits_the_timeout_then_raises_and_flush_empties_it(sim, buses):
    bus = buses("CAN1")
    qx_sim.stall("CAN1")
    try:
        msg = can.Message(arbitration_id=1, is_extended_id=False)
        for _ in range(1024):
            bus.send(msg, timeout=0)
        with pytest.raises(can.CanOperationError, match="stayed full for 0.05 s"):
            bus.send(msg, timeout=0.05)
        assert sim.calls("Qx_Can_TxFifo_QueueMsgs2") > 1025  # it looked again while it waited
        # room made while a send waits: the frame goes
        threading.Timer(0.05, qx_sim.stall, ("CAN1", False)).start()
        bus.send(msg, timeout=10)
        qx_sim.stall("CAN1")
        bus.send(msg, timeout=0)
        bus.flush_tx_buffer()
        import qx_api_can
        assert qx_api_can.Qx_Can_TxFifo_GetState(bus._port) == [0, 1024]
        bus.send(msg, timeout=0)
    finally:
        qx_sim.stall("CAN1", False)


@qxtest.isolated
def test_frames_the_monitor_dropped_are_logged_with_their_count(buses, caplog):
    sender = buses("CAN1")
    small = buses("CAN2", monitor_buffer=4)
    for n in range(10):
        sender.send(can.Message(arbitration_id=n, is_extended_id=False))
    with caplog.at_level(logging.WARNING, logger="can.qx"):
        got = [small.recv(0.1) for _ in range(4)]
    assert [m.arbitration_id for m in got] == [0, 1, 2, 3]
    assert [r.getMessage() for r in caplog.records] == ["qx: CAN2's monitor dropped 6 frames for want of room"]


def lost_flags(count):
    """The response flags of a monitor read that says `count` frames were lost."""
    flags = qx_profile.simulated().can.response_flags
    return (count << flags.lost_count_shift) | flags.frames_lost


@pytest.mark.parametrize("count, said", [
    (6, "dropped 6 frames"),
    (0xFFFE, "dropped 65534 frames"),
    (0xFFFF, "dropped at least 65535 frames"),  # the count's 16 bits full: the device tells the rest later
])
@qxtest.isolated
def test_a_lost_count_told_by_a_read_without_frames_is_logged_as_counted(sim, buses, caplog, count, said):
    bus = buses("CAN2")
    sim.output("Qx_Can_Monitor_BufferMode_GetItems_Large", 2, lost_flags(count).to_bytes(4, "little"))
    with caplog.at_level(logging.WARNING, logger="can.qx"):
        assert bus.recv(0) is None
    assert [r.getMessage() for r in caplog.records] == [f"qx: CAN2's monitor {said} for want of room"]


@qxtest.isolated
def test_more_frames_dropped_than_the_count_holds_are_told_as_at_least_that_many(buses, caplog):
    sender, small = buses("CAN1"), buses("CAN2", monitor_buffer=1)
    msg = can.Message(arbitration_id=0x12, is_extended_id=False)
    for _ in range(74_465):
        sender.send(msg)
    with caplog.at_level(logging.WARNING, logger="can.qx"):
        assert small.recv(0.1).arbitration_id == 0x12
    told = [r.getMessage() for r in caplog.records]
    assert told[0] == "qx: CAN2's monitor dropped at least 65535 frames for want of room"
    assert all(re.fullmatch(r"qx: CAN2's monitor dropped (at least )?\d+ frames for want of room", t) for t in told)


@qxtest.isolated
def test_a_native_build_without_a_profile_is_refused_naming_what_it_must_say(monkeypatch, sim):
    monkeypatch.setattr(qx_profile, "is_simulated", lambda: False)
    with pytest.raises(can.CanInitializationError) as info:
        can.Bus(interface="qx", channel="CAN1")
    assert "name its device profile" in str(info.value) and "can.item_flags.echo" in str(info.value)
    assert sim.calls("Qx_Common_OpenInterface") == 0


@pytest.mark.parametrize("key, line, said", [
    ("echo =", None, r"can\.item_flags\.echo"),                                        # lacking
    ("echo =", 'echo = "sometimes"', r"can\.item_flags\.echo \(a number, not 'sometimes'\)"),  # not a number
    ("buffer_size =", 'buffer_size = "ms"', r"counts its monitor's buffer in ms"),        # not frames
])
@qxtest.isolated
def test_a_profile_lacking_a_meaning_is_refused_when_the_bus_opens(tmp_path, sim, key, line, said):
    simulated = os.path.join(ROOT, "sim", "profile.toml")
    with open(simulated) as f:
        text = f.read()
    changed = tmp_path / "device.toml"
    changed.write_text("\n".join(line if source.startswith(key) else source for source in text.splitlines()
                                 if line or not source.startswith(key)))
    with pytest.raises(can.CanInitializationError, match=said):
        can.Bus(interface="qx", channel="CAN1", profile=str(changed))
    assert sim.calls("Qx_Can_Monitor_BufferMode_Start2") == 0
    with can.Bus(interface="qx", channel="CAN1", profile=simulated):
        pass


def profile_with(tmp_path, section, key, line):
    """A copy of the simulated device's profile whose entry `key` of
    [section] is `line` (None: left out)."""
    with open(os.path.join(ROOT, "sim", "profile.toml")) as f:
        lines, here = [], None
        for source in f.read().splitlines():
            if source.startswith("["):
                here = source.strip("[]")
            if here == section and source.startswith(f"{key} ="):
                source = line
            if source is not None:
                lines.append(source)
    changed = tmp_path / "device.toml"
    changed.write_text("\n".join(lines))
    return str(changed)


FIELD_8 = "the 8-bit Flags of Qx_Can_TxFifo_MsgItem2_t cannot hold (0 to 255)"


@pytest.mark.parametrize("section, key, line, said", [
    ("can.change_mode", "permanent", None, "does not say what python-can's interface qx needs: can.change_mode.permanent"),
    ("can.tx_flags", "fd", "fd = 300", f"says can.tx_flags.fd = 300, which {FIELD_8}"),
    ("can.tx_flags", "brs", "brs = -8", f"says can.tx_flags.brs = -8, which {FIELD_8}"),
    ("can.item_flags", "echo", f"echo = {2**74}", f"says can.item_flags.echo = {2**74}, which the 8-bit Flags of "
     "Qx_Can_Monitor_BufferItem_Large_t cannot hold"),
    ("can.item_flags", "echo", "echo = 1.5", r"can.item_flags.echo (a number, not 1.5)"),
    ("can.response_flags", "lost_count_shift", "lost_count_shift = -1", "lost_count_shift = -1, which a bit "
     "position of those 32-bit response flags cannot hold (0 to 31)"),
    ("can.response_flags", "lost_count_shift", "lost_count_shift = 32", "lost_count_shift = 32, which"),
    ("can.limits", "monitor_buffer", "monitor_buffer = 0", "monitor_buffer = 0, which "
     "Qx_Can_Monitor_BufferMode_Start2's 32-bit bufferSize cannot hold (1 to 4294967295)"),
    ("can.cyclic", "msg_count", "msg_count = 256", "can.cyclic.msg_count = 256, which"),
    ("can.units", "timestamp", "timestamp = [1]", "can.units.timestamp (a unit of ns, "),
])
@qxtest.isolated
def test_a_profile_value_its_native_field_cannot_hold_is_refused_naming_it(tmp_path, sim, section, key, line,
                                                                          said):
    with pytest.raises(can.CanInitializationError) as info:
        can.Bus(interface="qx", channel="CAN1", profile=profile_with(tmp_path, section, key, line))
    assert type(info.value) is can.CanInitializationError
    assert str(info.value).startswith("qx: CAN1: the device profile cannot be used: ") and said in str(info.value)
    assert sim.calls("Qx_Common_OpenInterface") == 0


@pytest.mark.parametrize("make, said", [
    (lambda path: path.write_bytes(b"format = 1\ndevice = \"\xff\xfe\"\n"), "is no TOML profile: not UTF-8 text"),
    (lambda path: path.mkdir(), "cannot read the profile"),
    (lambda path: None, "cannot read the profile"),
], ids=["not UTF-8", "a folder", "no file"])
@qxtest.isolated
def test_a_profile_that_cannot_be_read_is_refused_naming_why(tmp_path, sim, make, said):
    path = tmp_path / "device.toml"
    make(path)
    with pytest.raises(can.CanInitializationError, match=said) as info:
        can.Bus(interface="qx", channel="CAN1", profile=str(path))
    assert type(info.value) is can.CanInitializationError and str(path) in str(info.value)
    assert sim.calls("Qx_Common_OpenInterface") == 0


PAUSE = "poll_interval is a pause in seconds, 0 or more and finite, not "
FRAMES = "monitor_buffer is a number of frames from 1 to 1048576, not "


@pytest.mark.parametrize("kwargs, said", [
    (dict(poll_interval=-1), PAUSE + "-1"),
    (dict(poll_interval=float("nan")), PAUSE + "nan"),
    (dict(poll_interval=float("inf")), PAUSE + "inf"),
    (dict(poll_interval="soon"), PAUSE + "'soon'"),
    (dict(monitor_buffer=0), FRAMES + "0"),
    (dict(monitor_buffer=2**20 + 1), FRAMES + "1048577"),
    (dict(monitor_buffer=2**40), FRAMES + str(2**40)),
    (dict(monitor_buffer=1.5), FRAMES + "1.5"),
    (dict(monitor_buffer="many"), FRAMES + "'many'"),
    (dict(bitrate=0), "bitrate is a rate in bit/s above 0, not 0"),
    (dict(bitrate=-5), "bitrate is a rate in bit/s above 0, not -5"),
    (dict(fd=True, data_bitrate=-2000000), "data_bitrate is a rate in bit/s above 0, not -2000000"),
    (dict(can_filters=[{"can_id": 1}]), "can_filters: filter 1 has no can_mask: {'can_id': 1}"),
    (dict(can_filters=5), "can_filters: a list of filters (dicts), not 5"),
    (dict(can_filters="0x123"), "can_filters: a list of filters (dicts), not '0x123'"),
    (dict(can_filters=[{"can_id": 1, "can_mask": 1}, 5]), "can_filters: filter 2 is not a dict: 5"),
    (dict(can_filters=[{"can_id": -1, "can_mask": 1}]), "can_filters: filter 1's can_id is not an int 0 or more: -1"),
    (dict(can_filters=[{"can_id": 1, "can_mask": "0x7FF"}]),
     "can_filters: filter 1's can_mask is not an int 0 or more: '0x7FF'"),
    (dict(can_filters=[{"can_id": 1, "can_mask": 1, "extended": "yes"}]),
     "can_filters: filter 1's extended is not True or False: 'yes'"),
])
@qxtest.isolated
def test_a_bad_option_is_refused_naming_it_before_anything_is_opened(sim, kwargs, said):
    with pytest.raises(can.CanInitializationError) as info:
        can.Bus(interface="qx", channel="CAN1", **kwargs)
    assert (type(info.value), str(info.value)) == (can.CanInitializationError, f"qx: CAN1: {said}")
    assert sim.calls("Qx_Common_OpenInterface") == 0


@qxtest.isolated
def test_options_as_python_cans_configuration_files_give_them_texts_are_taken(sim, buses):
    buses("CAN1", bitrate="250000", monitor_buffer="4096", poll_interval="0.002")
    assert sim.last("Qx_Can_Node_Baudrate_Set").arg(2).value == 250000
    assert sim.last("Qx_Can_Monitor_BufferMode_Start2").arg(3).value == 4096


@qxtest.isolated
def test_set_filters_refuses_filters_that_are_not_python_cans_and_keeps_those_in_force(sim, pair):
    sender, receiver = pair()
    receiver.set_filters([{"can_id": 0x5, "can_mask": 0x7FF}])
    with pytest.raises(ValueError, match=r"qx: CAN2: can_filters: filter 1 has no can_id: \{'can_mask': 1\}"):
        receiver.set_filters([{"can_mask": 1}])
    assert receiver.filters == [{"can_id": 0x5, "can_mask": 0x7FF}]
    for ident in (4, 5):
        sender.send(can.Message(arbitration_id=ident, is_extended_id=False))
    assert receiver.recv(0.1).arbitration_id == 5 and receiver.recv(0) is None


@pytest.mark.parametrize("fault", ["can_filters", "acceptance filter refused", "monitor refused"])
@qxtest.isolated
def test_100_failed_opens_close_what_each_opened_and_then_an_open_works(sim, fault):
    kwargs = dict(can_filters=[{"can_id": 1}]) if fault == "can_filters" else {}
    function = {"acceptance filter refused": "Qx_Can_Monitor_DefineFilter",
                "monitor refused": "Qx_Can_Monitor_BufferMode_Start2"}.get(fault)
    if function:
        sim.fail(function, 0x66, b"refused")
    for _ in range(100):
        with pytest.raises(can.CanInitializationError) as info:
            can.Bus(interface="qx", channel="CAN1", **kwargs)
        assert type(info.value) is can.CanInitializationError
    assert sim.calls("Qx_Common_CloseInterface") == sim.calls("Qx_Common_OpenInterface") == (100 if function else 0)
    if function:
        sim.fail(function, 0)
    with can.Bus(interface="qx", channel="CAN1") as bus, can.Bus(interface="qx", channel="CAN2") as other:
        other.send(can.Message(arbitration_id=0x9, is_extended_id=False))
        assert bus.recv(0.1).arbitration_id == 0x9


STALE_CALLS = {
    "send": lambda bus, task: bus.send(can.Message(arbitration_id=1, is_extended_id=False)),
    "recv": lambda bus, task: bus.recv(0),
    "state": lambda bus, task: bus.state,
    "flush_tx_buffer": lambda bus, task: bus.flush_tx_buffer(),
    "set_filters": lambda bus, task: bus.set_filters(None),
    "task.start": lambda bus, task: task.start(),
    "task.stop": lambda bus, task: task.stop(),
    "task.modify_data": lambda bus, task: task.modify_data(counted(2, ident=0x320)),
}


@pytest.mark.parametrize("call", STALE_CALLS.values(), ids=STALE_CALLS)
@qxtest.isolated
def test_after_a_reset_of_the_device_a_stale_bus_and_task_raise_can_operation_error_and_shut_down(sim, buses, call):
    bus = buses("CAN1")
    task = bus.send_periodic(counted(1, ident=0x320), 0.01)
    sim.reset()  # every port closed: the bus's handle names none
    with pytest.raises(can.CanOperationError, match="invalid port handle") as info:
        call(bus, task)
    assert type(info.value) is can.CanOperationError
    bus.shutdown()


@qxtest.isolated
def test_after_a_reset_a_stale_bus_never_touches_the_port_its_handle_names_now(sim, buses):
    stale = buses("CAN1")
    stale_task = stale.send_periodic(counted(1, ident=0x321), 0.01)
    handle = stale._port
    sim.reset()
    sim.clock_hold()
    fresh = buses("CAN1")
    assert fresh._port != handle  # the device never gives a handle out again
    fresh.send_periodic(counted(2, ident=0x321), 0.01)
    listener = buses("CAN2")
    for call in (stale_task.stop, stale_task.start, lambda: stale.send(counted(3, ident=0x321)),
                 lambda: stale.recv(0)):
        with pytest.raises(can.CanOperationError, match=f"invalid port handle 0x{handle:08X}"):
            call()
    stale.shutdown()
    assert sim.calls("Qx_Common_CloseInterface") == 1  # the stale handle's, which the device refuses
    qx_sim.step_clock(50_000)
    assert [bytes(m.data) for m in received(listener, 5, 0.1)] == [b"\x02\x00"] * 5
    fresh.send(counted(4, ident=0x322))
    assert received(listener, 1, 0.1)[0].arbitration_id == 0x322


@qxtest.isolated
def test_task_methods_from_several_threads_at_once_leave_the_engine_as_the_last_call_says(sim, buses):
    bus = buses("CAN1")
    task = bus.send_periodic(counted(0, ident=0x330), 0.01)
    faults = []

    def calls(seed):
        chosen = random.Random(seed)
        try:
            for n in range(300):
                what = chosen.choice(("start", "stop", "modify_data"))
                task.modify_data(counted(n, ident=0x330)) if what == "modify_data" else getattr(task, what)()
        except Exception as error:
            faults.append(repr(error))

    interval = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)  # the threads take turns between any two native calls
    try:
        threads = [threading.Thread(target=calls, args=(seed,)) for seed in range(8)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    finally:
        sys.setswitchinterval(interval)
    assert faults == []
    task.start()
    task.modify_data(counted(7, ident=0x330))
    assert engine_message(bus, 0x330) == (1, 0, b"\x07\x00")
    task.stop()
    with pytest.raises(Exception, match="no cyclic message 0x330"):
        engine_message(bus, 0x330)
    assert bus._cyclic_ids == {}


@qxtest.isolated
def test_100000_frames_sent_and_received_leave_the_heap_and_the_objects_as_they_were(pair):
    sender, receiver = pair()
    msg = can.Message(arbitration_id=0x10, data=[1, 2, 3, 4, 5, 6, 7, 8], is_extended_id=False)

    def rounds(n):
        for _ in range(n // 500):
            for _ in range(500):
                sender.send(msg)
            for _ in range(500):
                assert receiver.recv(0.5) is not None

    # The simulated device's journal of calls grows to its bound (each of
    # its slots to the largest call it held), the allocator's free lists
    # and the pending frames settle: until three rounds in a row leave the
    # heap as it was.
    steady = 0
    for _ in range(80):
        gc.collect()
        heap = qxtest.c_heap_in_use()
        rounds(20_000)
        gc.collect()
        steady = steady + 1 if heap is None or qxtest.c_heap_in_use() <= heap else 0
        if steady == 3:
            break
    gc.collect()
    objects = len(gc.get_objects())
    heap = qxtest.c_heap_in_use()  # (after the list of objects is freed)
    rounds(100_000)
    gc.collect()
    if heap is not None:
        assert qxtest.c_heap_in_use() - heap < 16384
    assert len(gc.get_objects()) - objects < 50


# ---- python-can's tools ----------------------------------------------------------

LOGGED = """
import os, runpy, signal, sys, threading, time
import can

def second_bus():
    time.sleep(1.0)  # the logger's bus is open by then
    with can.Bus(interface="qx", channel="CAN2") as bus:
        for n in range(9):
            bus.send(can.Message(arbitration_id=0x100 + n, data=bytes(range(n)), is_extended_id=bool(n % 2)))
        time.sleep(0.3)
    os.kill(os.getpid(), signal.SIGINT)

threading.Thread(target=second_bus).start()
sys.argv = ["can.logger", "-i", "qx", "-c", "CAN1", "-f", sys.argv[1]]
runpy.run_module("can.logger", run_name="__main__")
"""


@qxtest.isolated
def test_can_logger_writes_what_a_second_bus_sent_and_log_reader_reads_it_back(tmp_path):
    # python -m can.logger in a process of its own, with a second bus of
    # that process's simulated device sending on CAN2
    log = tmp_path / "x.asc"
    env = dict(os.environ, PYTHONPATH=os.path.join(os.environ["QX_BUILD_DIR"], "python"))
    done = subprocess.run([sys.executable, "-c", LOGGED, str(log)], env=env, capture_output=True, text=True,
                          timeout=60)
    assert done.returncode == 0, done.stderr
    assert "Connected to QxBus: qx CAN1" in done.stdout
    read = list(can.LogReader(str(log)))
    assert [(m.arbitration_id, m.is_extended_id, bytes(m.data), m.is_rx) for m in read] == \
        [(0x100 + n, bool(n % 2), bytes(range(n)), True) for n in range(9)]
    # python-can numbers the channel CAN1 as 1 + 1 in the file (formats that count from 1, interfaces taken
    # to count from 0), and its reader takes the 1 off again
    frames = [line.split() for line in log.read_text().splitlines() if re.match(r"\s*[\d.]+ \d+ ", line)]
    assert {fields[1] for fields in frames} == {"2"} and len(frames) == 9
    assert {m.channel for m in read} == {1}


DBC = '''VERSION ""

BU_: ECU

BO_ 256 Engine: 8 ECU
 SG_ Speed : 0|16@1+ (0.1,0) [0|6553.5] "km/h" Vector__XXX
 SG_ Gear : 16|4@1+ (1,0) [0|15] "" Vector__XXX
'''


@pytest.mark.skipif(bool(qxtest.unimportable("import canmatrix")), reason="canmatrix does not import here")
@qxtest.isolated
def test_canmatrix_decodes_a_signal_of_a_received_frame(tmp_path, pair):
    import canmatrix.formats as canmatrix_formats
    sender, receiver = pair()
    dbc = tmp_path / "engine.dbc"
    dbc.write_text(DBC)
    matrix = canmatrix_formats.loadp_flat(str(dbc))
    sender.send(can.Message(arbitration_id=256, data=[0xE8, 0x03, 0x04, 0, 0, 0, 0, 0], is_extended_id=False))
    msg = receiver.recv(1.0)
    frame = matrix.frame_by_id(canmatrix_arbitration(msg))
    decoded = frame.decode(bytes(msg.data))
    assert (float(decoded["Speed"].phys_value), int(decoded["Gear"].raw_value)) == (100.0, 4)


def canmatrix_arbitration(msg):
    import canmatrix
    return canmatrix.ArbitrationId(msg.arbitration_id, extended=msg.is_extended_id)
