"""python-can's interface qx (pylib/qx_can.py) on the simulated device's bus:
CAN1 and CAN2 joined, what one bus sends the other receives.

The interface imports the proxy modules, which register their classes for
the rest of the process: every test runs in a forked child
(qxtest.isolated), where the buses are opened, and this module imports
neither the interface nor a proxy module itself."""
import asyncio
import gc
import logging
import os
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
def test_send_periodic_on_the_real_clock_sends_its_count_and_ends_after_its_duration(pair):
    sender, receiver = pair()
    qx_sim.release_clock()  # the tests start with the clock held
    task = sender.send_periodic(can.Message(arbitration_id=0x301, data=[9], is_extended_id=False), 0.01,
                                duration=1.0)
    assert type(task).__name__ == "QxCyclicTask"
    time.sleep(1.3)
    got = []
    while (msg := receiver.recv(0)) is not None:
        got.append(msg)
    assert 95 <= len(got) <= 110  # (a late timer adds a frame or two, never takes one)
    time.sleep(0.1)
    assert receiver.recv(0) is None  # the duration stopped it
    assert sender._periodic_tasks == []


@qxtest.isolated
def test_what_the_engine_cannot_send_runs_as_python_cans_thread(pair):
    sender, receiver = pair()
    qx_sim.release_clock()
    task = sender.send_periodic(can.Message(arbitration_id=0x1ABCDEF, data=[1], is_extended_id=True), 0.01)
    try:
        assert isinstance(task, can.broadcastmanager.ThreadBasedCyclicSendTask)
        got = received(receiver, 3)
        assert {(m.arbitration_id, m.is_extended_id) for m in got} == {(0x1ABCDEF, True)}
    finally:
        task.stop()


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
])
@qxtest.isolated
def test_a_frame_the_bus_cannot_send_is_refused_before_the_device_acts(sim, buses, kwargs, message):
    bus = buses("CAN1")
    with pytest.raises(can.CanOperationError, match=message):
        bus.send(can.Message(**kwargs))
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
def test_frames_the_monitor_dropped_are_logged_with_their_count(pair, buses, caplog):
    sender = pair()[0]
    small = buses("CAN2", monitor_buffer=4)
    for n in range(10):
        sender.send(can.Message(arbitration_id=n, is_extended_id=False))
    with caplog.at_level(logging.WARNING, logger="can.qx"):
        got = [small.recv(0.1) for _ in range(4)]
    assert [m.arbitration_id for m in got] == [0, 1, 2, 3]
    assert [r.getMessage() for r in caplog.records] == ["qx: CAN2's monitor dropped 6 frames for want of room"]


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
