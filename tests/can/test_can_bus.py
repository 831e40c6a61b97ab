"""The simulated device as a CAN bus: CAN1 and CAN2 on one cable, the
device's clock, cyclic messages on it, the acceptance filter, monitors that
count what they drop, and the profile every meaning comes from.

Rules, in the profile's terms (sim/profile.toml): a frame one interface
sends is received by every running monitor of the other interface on its
bus, and echoed (flag echo) to its own; the monitor stamps it with the
clock's microseconds when it goes on the bus; an FD frame needs the sending
interface in FD mode, else the call fails and nothing goes out."""
import ctypes
import os
import re
import time

import pytest

import qxtest
can = qxtest.module("_qx_api_can")
common = qxtest.module("_qx_api_common")

import qx_sim_profile as P  # noqa: E402
from qxtest import raises_exactly as raises  # noqa: E402

try:
    import tomllib
except ImportError:  # Python 3.10 and before: the profile file is not read here
    tomllib = None

ITEM2 = "Qx_Can_TxFifo_MsgItem2_t"
LARGE = "Qx_Can_Monitor_BufferItem_Large_t"
FD_LENGTHS = [0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64]


def set_fd(port, mode=can.QX_CAN__FD_MODE__FD):
    command = qxtest.new_record(can, "Qx_Can_Node_Property_SetById_Cmd_t")
    can.Qx_Can_Node_Property_SetById_Cmd_t_PropertyId_set(command, can.QX_CAN__NODE__PROPERTY_ID__FD_MODE)
    can.Qx_Can_Node_Property_SetById_Cmd_t_Value_set(command, mode)
    can.Qx_Can_Node_Property_SetById(port, command)


@pytest.fixture
def pair(sim):
    """Ports on CAN1 and CAN2, each initialised, its buffer mode running."""
    ports = []
    for name in ("CAN1", "CAN2"):
        port = common.Qx_Common_OpenInterface(name)
        can.Qx_Can_InitInterface(port, P.CAN_ID_MODE_STANDARD, 0)
        can.Qx_Can_Monitor_BufferMode_Start(port, P.CAN_BUFFER_MODE_KEEP_OLDEST, 20000)
        ports.append(port)
    return ports


def send(port, frames):
    """Queues (id, tx flags, dlc, data) frames through the second transmit call."""
    items = []
    for id_, flags, dlc, data in frames:
        item = qxtest.new_record(can, ITEM2)
        can.Qx_Can_TxFifo_MsgItem2_t_Id_set(item, id_)
        can.Qx_Can_TxFifo_MsgItem2_t_Flags_set(item, flags)
        can.Qx_Can_TxFifo_MsgItem2_t_Dlc_set(item, dlc)
        can.Qx_Can_TxFifo_MsgItem2_t_Data_set(item, list(data) + [0] * (64 - len(data)))
        items.append(item)
    can.Qx_Can_TxFifo_QueueMsgs2(port, 0, 0, items)


def read(port, flags_cell=None, capacity=20000):
    """What the port's monitor holds: (timestamp, id, flags, dlc, data) each."""
    items = qxtest.owned(can.Qx_Can_Monitor_BufferMode_GetItems_Large(port, flags_cell, capacity))
    get = {f: getattr(can, f"{LARGE}_{f}_get") for f in ("Timestamp", "Id", "Flags", "Dlc", "DataLength", "Data")}
    return [(get["Timestamp"](i), get["Id"](i), get["Flags"](i), get["Dlc"](i),
             bytes(get["Data"](i)[:get["DataLength"](i)])) for i in items]


def dlc_of(length):
    return length if length <= 8 else 9 + [12, 16, 20, 24, 32, 48, 64].index(length)


# ---- frames between two interfaces ---------------------------------------------

def test_ten_thousand_frames_reach_the_other_interface_in_order_flagged_as_the_profile_says(sim, pair):
    can1, can2 = pair
    set_fd(can1)
    t0 = sim.clock()
    kinds = [(0, 8), (P.CAN_TX_FLAGS_EXTENDED, 8), (P.CAN_TX_FLAGS_REMOTE, 3),
             (P.CAN_TX_FLAGS_EXTENDED | P.CAN_TX_FLAGS_REMOTE, 0)]
    kinds += [(P.CAN_TX_FLAGS_FD | brs, n) for n in FD_LENGTHS
              for brs in (0, P.CAN_TX_FLAGS_BRS, P.CAN_TX_FLAGS_BRS | P.CAN_TX_FLAGS_ESI)]
    frames, expected = [], []
    for k in range(10000):
        flags, length = kinds[k % len(kinds)]
        extended = bool(flags & P.CAN_TX_FLAGS_EXTENDED)
        id_ = (k * 7919) & (0x1FFFFFFF if extended else 0x7FF)
        data = bytes((k + j) & 0xFF for j in range(length))
        remote = bool(flags & P.CAN_TX_FLAGS_REMOTE)
        frames.append((id_, flags, dlc_of(length), data))
        item_flags = (P.CAN_ITEM_FLAGS_EXTENDED * extended | P.CAN_ITEM_FLAGS_REMOTE * remote
                      | P.CAN_ITEM_FLAGS_FD * bool(flags & P.CAN_TX_FLAGS_FD)
                      | P.CAN_ITEM_FLAGS_BRS * bool(flags & P.CAN_TX_FLAGS_BRS)
                      | P.CAN_ITEM_FLAGS_ESI * bool(flags & P.CAN_TX_FLAGS_ESI))
        expected.append((t0 + k // 100, id_, item_flags, dlc_of(length), b"" if remote else data))
    for start in range(0, 10000, 100):
        send(can1, frames[start:start + 100])
        sim.clock_step(1)
    received, echoed = read(can2), read(can1)
    assert received == expected
    assert echoed == [(t, i, f | P.CAN_ITEM_FLAGS_ECHO, d, data) for t, i, f, d, data in expected]


def test_a_refused_fd_frame_leaves_both_monitors_as_they_were(sim, pair):
    can1, can2 = pair
    send(can1, [(0x10, 0, 1, b"\x01")])
    before = [read(can1), read(can2)]
    assert [len(b) for b in before] == [1, 1]
    send(can1, [(0x11, 0, 1, b"\x02")])
    for frames in ([(0x12, P.CAN_TX_FLAGS_FD, 1, b"\x03")], [(0x13, 0, 9, bytes(12))]):
        with raises(Exception, f"Qx_Can_TxFifo_QueueMsgs2: frame 0x{frames[0][0]:X}: an FD frame "
                               f"(DLC {frames[0][2]}) on an interface not in FD mode (FD mode 0)"):
            send(can1, [(0x14, 0, 0, b"")] + frames)
    assert [[f[1] for f in read(p)] for p in pair] == [[0x11], [0x11]]
    with raises(Exception, "Qx_Can_TxFifo_QueueMsg: frame 0x15: an FD frame (DLC 9) on an interface not in FD "
                           "mode (FD mode 0)"):
        can.Qx_Can_TxFifo_QueueMsg(can1, 0x15, [0] * 12, 9)
    assert read(can1) == read(can2) == []


@pytest.mark.parametrize("mode, flags", [
    (can.QX_CAN__FD_MODE__TX_FD, P.CAN_ITEM_FLAGS_FD),
    (can.QX_CAN__FD_MODE__TX_FD_BRS, P.CAN_ITEM_FLAGS_FD | P.CAN_ITEM_FLAGS_BRS),
])
def test_an_fd_transmit_mode_sends_every_frame_as_fd(sim, pair, mode, flags):
    can1, can2 = pair
    set_fd(can1, mode)
    can.Qx_Can_TxFifo_QueueMsg(can1, 0x123, [1, 2], 2)
    assert [f[2] for f in read(can2)] == [flags]


def test_the_identifier_mode_makes_the_classic_calls_extended(sim, pair):
    can1, can2 = pair
    can.Qx_Can_InitInterface(can1, P.CAN_ID_MODE_EXTENDED, 0)
    can.Qx_Can_TxFifo_QueueMsg(can1, 0x1ABCDEF0, [7], 1)
    can.Qx_Can_InitInterface(can1, P.CAN_ID_MODE_STANDARD, 0)
    can.Qx_Can_TxFifo_QueueMsg(can1, 0x1ABCDEF0, [7], 1)  # beyond 11 bits: the low 11 go out
    assert [(f[1], f[2]) for f in read(can2)] == [(0x1ABCDEF0, P.CAN_ITEM_FLAGS_EXTENDED), (0x6F0, 0)]


def test_interfaces_apart_and_a_stalled_fifo(sim, pair):
    can1, can2 = pair
    sim.can_join("CAN2", 0)
    send(can1, [(1, 0, 0, b"")])
    assert [len(read(can1)), len(read(can2))] == [1, 0]
    sim.can_join("CAN1", 0)  # two interfaces on no bus are not on one
    send(can1, [(1, 0, 0, b"")])
    assert [len(read(can1)), len(read(can2))] == [1, 0]
    sim.can_join("CAN1", 2)
    sim.can_join("CAN2", 2)  # a bus of their own
    send(can2, [(1, 0, 0, b"")])
    assert [len(read(can1)), len(read(can2))] == [1, 1]
    sim.can_join("CAN1", 1)
    sim.can_join("CAN2", 1)
    sim.can_stall("CAN1")
    send(can1, [(2, 0, 0, b""), (3, 0, 0, b"")])
    assert can.Qx_Can_TxFifo_GetState(can1)[0] == 2 and read(can2) == []
    sim.clock_step(50)
    sim.can_stall("CAN1", False)
    assert can.Qx_Can_TxFifo_GetState(can1)[0] == 0
    assert [(f[0], f[1]) for f in read(can2)] == [(sim.clock(), 2), (sim.clock(), 3)]


# ---- the acceptance filter ---------------------------------------------------------

STD, EXT = 0, P.CAN_TX_FLAGS_EXTENDED
FRAMES = [(0x123, STD), (0x223, STD), (0x1FF, STD), (0x123, EXT), (0x1000123, EXT)]


@pytest.mark.parametrize("mode, code, mask, passed", [
    (P.CAN_FILTER_MODE_OFF, 0x100, 0xF00, FRAMES),
    (P.CAN_FILTER_MODE_STANDARD, 0x100, 0xF00, [(0x123, STD), (0x1FF, STD)]),
    (P.CAN_FILTER_MODE_EXTENDED, 0x100, 0xF00, [(0x123, EXT), (0x1000123, EXT)]),
    (P.CAN_FILTER_MODE_EXTENDED, 0x1000100, 0x1FFFFF00, [(0x1000123, EXT)]),
    (P.CAN_FILTER_MODE_ALL, 0x123, 0xFFF, [(0x123, STD), (0x123, EXT), (0x1000123, EXT)]),
    (P.CAN_FILTER_MODE_ALL, 0, 0, FRAMES),  # a mask of no bits passes every identifier
])
def test_the_filter_modes_and_the_code_mask_rule(sim, pair, mode, code, mask, passed):
    can1, can2 = pair
    can.Qx_Can_Monitor_DefineFilter(can2, mode, code, mask)
    send(can1, [(id_, kind, 0, b"") for id_, kind in FRAMES])
    can.Qx_Can_Monitor_WriteUserEvent(can2, 9, 0, [])  # user events always pass
    got = read(can2)
    assert [(f[1], EXT if f[2] & P.CAN_ITEM_FLAGS_EXTENDED else STD) for f in got[:-1]] == passed
    assert got[-1][2] == P.CAN_ITEM_FLAGS_USER_EVENT


def test_an_unknown_filter_mode_is_refused(sim, pair):
    with raises(Exception, "Qx_Can_Monitor_DefineFilter: filter mode 4 unknown (0 to 3)"):
        can.Qx_Can_Monitor_DefineFilter(pair[0], 4, 0, 0)


def test_no_echo_start_flag_keeps_the_own_frames_out(sim, pair):
    can1, can2 = pair
    can.Qx_Can_Monitor_BufferMode_Stop(can1)
    can.Qx_Can_Monitor_BufferMode_Start2(can1, P.CAN_BUFFER_FLAGS_NO_ECHO, 100)
    send(can2, [(1, 0, 0, b"")])
    send(can1, [(2, 0, 0, b"")])
    assert [f[1] for f in read(can1)] == [1]


# ---- what a monitor drops ----------------------------------------------------------------

@pytest.mark.parametrize("mode, kept", [
    (P.CAN_BUFFER_MODE_KEEP_OLDEST, [0, 1, 2, 3]),
    (P.CAN_BUFFER_MODE_OVERWRITE_OLDEST, [6, 7, 8, 9]),
])
def test_a_full_buffer_counts_what_it_drops_and_says_so_once(sim, qxt, pair, mode, kept):
    can1, can2 = pair
    can.Qx_Can_Monitor_BufferMode_Stop(can2)
    can.Qx_Can_Monitor_BufferMode_Start(can2, mode, 4)
    send(can1, [(i, 0, 0, b"") for i in range(10)])
    cell = qxt.qxt_u32_array([0])
    assert [f[1] for f in read(can2, cell)] == kept
    lost = qxt.qxt_read_u32(cell, 1)[0]
    assert lost & P.CAN_RESPONSE_FLAGS_FRAMES_LOST and lost >> P.CAN_RESPONSE_FLAGS_LOST_COUNT_SHIFT == 6
    send(can1, [(10, 0, 0, b"")])
    assert [f[1] for f in read(can2, cell)] == [10] and qxt.qxt_read_u32(cell, 1) == [0]


def test_the_first_item_after_a_loss_carries_the_flag_and_the_count(sim, pair):
    can1, can2 = pair
    can.Qx_Can_Monitor_BufferMode_Stop(can2)
    can.Qx_Can_Monitor_BufferMode_Start(can2, P.CAN_BUFFER_MODE_KEEP_OLDEST, 2)
    send(can1, [(i, 0, 0, b"") for i in range(5)])  # 2 kept, 3 dropped
    first = qxtest.owned(can.Qx_Can_Monitor_BufferMode_GetItems(can2, 0, 1))
    send(can1, [(5, 0, 0, b"")])
    items = qxtest.owned(can.Qx_Can_Monitor_BufferMode_GetItems(can2, 0, 8))
    flags = [can.Qx_Can_Monitor_BufferItem_t_Flags_get(i) for i in first + items]
    assert flags == [0, 0, P.CAN_ITEM_FLAGS_FRAMES_LOST]


# ---- the clock and cyclic messages -------------------------------------------------------

def cyclic(port, id_=0x321, cycle_ms=10, count=0, data=(1, 2, 3, 4)):
    can.Qx_Can_CyclicMsgs_DefineMsg(port, id_, cycle_ms, P.CAN_CYCLIC_SEND_STATE_RUNNING, 1, count, list(data), 4)


def test_a_cyclic_message_on_a_held_clock_sends_exactly_what_the_time_allows(sim, pair):
    can1, can2 = pair
    t0 = sim.clock()
    cyclic(can1)
    sim.clock_step(999_999)
    assert len(read(can2)) == 99
    sim.clock_step(1)
    got = read(can2)
    assert [(f[0], f[1], f[4]) for f in got] == [(t0 + 1_000_000, 0x321, b"\x01\x02\x03\x04")]
    can.Qx_Can_CyclicMsgs_StopMsg(can1, 0x321)
    sim.clock_step(1_000_000)
    assert read(can2) == []
    can.Qx_Can_CyclicMsgs_StartMsg(can1, 0x321)
    sim.clock_step(25_000)
    assert [f[0] for f in read(can2)] == [t0 + 2_010_000, t0 + 2_020_000]


def test_a_cyclic_message_stops_at_its_count_and_the_state_follows(sim, pair):
    can1, can2 = pair
    cyclic(can1, count=3)
    sim.clock_step(100_000)
    assert len(read(can2)) == 3
    state = qxtest.owned(can.Qx_Can_CyclicMsgs_GetMsgState(can1, 0x321))
    assert can.Qx_Can_CyclicMsgs_GetMsgState_Rsp_t_Mode_get(state) == 0


def test_a_ramp_and_a_multiplexed_byte_advance_with_each_send(sim, pair, make_signal):
    can1, can2 = pair
    cyclic(can1, data=(0, 0, 0xF0, 0))
    params = qxtest.new_record(can, "Qx_Can_CyclicMsgs_Ramp_Define_Parameters_t")
    can.Qx_Can_CyclicMsgs_Ramp_Define_Parameters_t_Id_set(params, 0x321)
    can.Qx_Can_CyclicMsgs_Ramp_Define_Parameters_t_Signal_set(params, make_signal(8, 0, 8))  # byte 1
    can.Qx_Can_CyclicMsgs_Ramp_Define_Parameters_t_Mode_set(params, P.CAN_RAMP_MODE_TRIANGLE)
    can.Qx_Can_CyclicMsgs_Ramp_Define_Parameters_t_MinValue_set(params, 3)
    can.Qx_Can_CyclicMsgs_Ramp_Define_Parameters_t_MaxValue_set(params, 5)
    can.Qx_Can_CyclicMsgs_Ramp_Define(can1, params)
    values = qxtest.new_record(can, "Qx_Can_Data_t")
    mask = qxtest.new_record(can, "Qx_Can_Data_t")
    can.Qx_Can_Data_t_U8_set(values, [0x01, 0x02, 0x03] + [0] * 61)
    can.Qx_Can_Data_t_U8_set(mask, [0x0F] * 3 + [0] * 61)
    can.Qx_Can_CyclicMsgs_MultiplexBytes_Define(can1, 0x321, 2, 3, values, mask)
    sim.clock_step(60_000)
    assert [f[4][1:3] for f in read(can2)] == [bytes([3, 0xF1]), bytes([4, 0xF2]), bytes([5, 0xF3]),
                                              bytes([4, 0xF1]), bytes([3, 0xF2]), bytes([4, 0xF3])]


def test_a_cyclic_message_on_the_real_clock_sends_about_one_frame_a_cycle(sim, pair):
    can1, can2 = pair
    sim.clock_release()
    t_a = sim.clock()
    cyclic(can1)
    t_b = sim.clock()
    time.sleep(1.0)
    t_c = sim.clock()
    can.Qx_Can_CyclicMsgs_StopMsg(can1, 0x321)  # its call sends what fell due before it
    t_d = sim.clock()
    got = read(can2)
    # one frame a cycle of the time that passed between the start and the stop
    assert (t_c - t_b) // 10_000 <= len(got) <= (t_d - t_a) // 10_000
    if t_d - t_a <= 1_020_000:  # (a machine that overslept says so above, not here)
        assert abs(len(got) - 100) <= 2
    assert all(b[0] - a[0] == 10_000 for a, b in zip(got, got[1:]))


def test_the_clock_counts_microseconds_above_2_to_the_32_and_stamps_each_frame(sim, pair):
    can1, can2 = pair
    sim.clock_release()
    t0 = sim.clock()
    send(can1, [(1, 0, 0, b"")])
    time.sleep(0.05)
    send(can1, [(2, 0, 0, b"")])
    stamps = [f[0] for f in read(can2)]
    assert 2**32 < t0 <= stamps[0] and 50_000 <= stamps[1] - stamps[0] < 1_000_000


# ---- the profile, one source --------------------------------------------------------------

def test_the_generated_header_and_module_are_the_profile(sim):
    source = os.path.join(os.path.dirname(__file__), "..", "..", "sim", "profile.toml")
    header = os.path.join(os.environ.get("QX_BUILD_DIR", ""), "sim", "profile", "qxsim_profile.h")
    if tomllib is None:
        pytest.skip("reading TOML needs Python 3.11")
    with open(source, "rb") as f:
        profile = tomllib.load(f)
    flat = {}

    def walk(path, table):
        for key, item in table.items():
            if isinstance(item, dict) and "value" not in item:
                walk(path + [key], item)
            else:
                flat["_".join(path + [key]).upper()] = item["value"] if isinstance(item, dict) else item
    walk([], {k: v for k, v in profile.items() if isinstance(v, dict) and k != "reference"})
    assert flat["CAN_ITEM_FLAGS_ECHO"] and flat["CAN_UNITS_TIMESTAMP"] == "us"
    assert {name: getattr(P, name) for name in flat} == flat
    with open(header) as f:
        macros = dict(re.findall(r"#define QXSIM_(\w+) (0x[0-9a-f]+)u", f.read()))
    assert {name: int(value, 16) for name, value in macros.items()} == {
        name: value for name, value in flat.items() if isinstance(value, int)}


# ---- memory --------------------------------------------------------------------------------

@pytest.mark.parametrize("start, message", [
    (lambda sim, port: can.Qx_Can_Monitor_BufferMode_Start(port, 0, 500),
     "Qx_Can_Monitor_BufferMode_Start: no memory for 500 monitor items"),
    (lambda sim, port: can.Qx_Can_Monitor_ListMode_Start(port),
     f"Qx_Can_Monitor_ListMode_Start: no memory for {P.CAN_LIMITS_LIST_MODE} list-mode items"),
    (lambda sim, port: (sim.can_stall("CAN1"), can.Qx_Can_TxFifo_QueueMsg(port, 7, [1], 1)),
     f"Qx_Can_TxFifo_QueueMsg: no memory for {P.CAN_LIMITS_TX_FIFO} transmit FIFO messages"),
])
def test_an_allocation_that_fails_fails_its_call_and_changes_nothing(sim, pair, start, message):
    can1, can2 = pair
    sim.can_fail_allocations(1)
    can.Qx_Can_Monitor_BufferMode_Stop(can1)
    with raises(Exception, message):
        start(sim, can1)
    # nothing went out, nothing runs half made; the next try works
    assert read(can2) == [] and can.Qx_Can_TxFifo_GetState(can1) == [0, P.CAN_LIMITS_TX_FIFO]
    with raises(Exception, "Qx_Can_Monitor_BufferMode_GetItems_Large: buffer mode not running"):
        read(can1)
    start(sim, can1)


class _Mallinfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in
                ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks", "fordblks",
                 "keepcost")]


def heap_in_use():
    """Bytes the C heap has handed out (glibc's mallinfo2: small blocks and mapped ones)."""
    libc = ctypes.CDLL(None)
    libc.mallinfo2.restype = _Mallinfo2
    info = libc.mallinfo2()
    return info.uordblks + info.hblkhd


def test_a_reset_releases_what_the_ports_monitors_and_fifos_held(sim):
    def cycle():
        ports = [common.Qx_Common_OpenInterface(name) for name in ("CAN1", "CAN2")]
        for port in ports:
            can.Qx_Can_Monitor_BufferMode_Start(port, 0, 100_000)  # about 9 MB of items
            can.Qx_Can_Monitor_ListMode_Start(port)
        sim.can_stall("CAN1")
        can.Qx_Can_TxFifo_QueueMsg(ports[0], 1, [], 0)  # kept in CAN1's FIFO
        sim.reset()
    cycle()
    before = heap_in_use()
    if before == 0:
        pytest.skip("this C heap (a sanitizer's) tells no figures")
    for _ in range(10):
        cycle()
    assert heap_in_use() - before < 4 * 2**20
