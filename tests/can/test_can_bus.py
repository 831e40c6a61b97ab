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


def test_a_classic_record_sent_as_fd_pads_its_eight_bytes_with_zeros(sim, pair):
    can1, can2 = pair
    set_fd(can1, can.QX_CAN__FD_MODE__TX_FD)
    items = []
    for id_, fill in ((0x10, 0x11), (0x20, 0x22)):
        item = qxtest.new_record(can, "Qx_Can_TxFifo_MsgItem_t")
        can.Qx_Can_TxFifo_MsgItem_t_Id_set(item, id_)
        can.Qx_Can_TxFifo_MsgItem_t_Dlc_set(item, 15)
        can.Qx_Can_TxFifo_MsgItem_t_Data_set(item, [fill] * 8)
        items.append(item)
    can.Qx_Can_TxFifo_QueueMsgs(can1, 0, items)
    assert [(f[1], f[3], f[4]) for f in read(can2)] == [(0x10, 15, b"\x11" * 8 + bytes(56)),
                                                        (0x20, 15, b"\x22" * 8 + bytes(56))]


def test_the_identifier_mode_makes_the_classic_calls_extended(sim, pair):
    can1, can2 = pair
    can.Qx_Can_InitInterface(can1, P.CAN_ID_MODE_EXTENDED, 0)
    can.Qx_Can_TxFifo_QueueMsg(can1, 0x1ABCDEF0, [7], 1)
    can.Qx_Can_InitInterface(can1, P.CAN_ID_MODE_STANDARD, 0)
    can.Qx_Can_TxFifo_QueueMsg(can1, 0x7FF, [7], 1)
    assert [(f[1], f[2]) for f in read(can2)] == [(0x1ABCDEF0, P.CAN_ITEM_FLAGS_EXTENDED), (0x7FF, 0)]


def classic_items(*ids):
    items = []
    for id_ in ids:
        item = qxtest.new_record(can, "Qx_Can_TxFifo_MsgItem_t")
        can.Qx_Can_TxFifo_MsgItem_t_Id_set(item, id_)
        items.append(item)
    return items


STANDARD_TOO_WIDE = "identifier 0x{:X} too wide for a standard frame (at most 0x7FF)"
EXTENDED_TOO_WIDE = "identifier 0x{:X} too wide for an extended frame (at most 0x1FFFFFFF)"


@pytest.mark.parametrize("id_mode, call, name, wide, text", [
    (P.CAN_ID_MODE_STANDARD, lambda p, i: can.Qx_Can_TxFifo_QueueMsg(p, i, [1], 1), "Qx_Can_TxFifo_QueueMsg", 0x800,
     STANDARD_TOO_WIDE),
    (P.CAN_ID_MODE_STANDARD, lambda p, i: can.Qx_Can_TxFifo_QueueMsg(p, i, [1], 1), "Qx_Can_TxFifo_QueueMsg",
     0x12345, STANDARD_TOO_WIDE),
    (P.CAN_ID_MODE_EXTENDED, lambda p, i: can.Qx_Can_TxFifo_QueueMsg(p, i, [1], 1), "Qx_Can_TxFifo_QueueMsg",
     0x80000123, EXTENDED_TOO_WIDE),
    (P.CAN_ID_MODE_STANDARD, lambda p, i: can.Qx_Can_TxFifo_QueueMsgs(p, 0, classic_items(0x100, i)),
     "Qx_Can_TxFifo_QueueMsgs", 0x800, STANDARD_TOO_WIDE),
    (P.CAN_ID_MODE_STANDARD, lambda p, i: send(p, [(0x100, 0, 0, b""), (i, 0, 0, b"")]), "Qx_Can_TxFifo_QueueMsgs2",
     0x800, STANDARD_TOO_WIDE),
    (P.CAN_ID_MODE_STANDARD, lambda p, i: send(p, [(0x100, 0, 0, b""), (i, P.CAN_TX_FLAGS_EXTENDED, 0, b"")]),
     "Qx_Can_TxFifo_QueueMsgs2", 0x20000000, EXTENDED_TOO_WIDE),
    (P.CAN_ID_MODE_STANDARD, lambda p, i: cyclic(p, id_=i), "Qx_Can_CyclicMsgs_DefineMsg", 0x900, STANDARD_TOO_WIDE),
    (P.CAN_ID_MODE_EXTENDED, lambda p, i: cyclic(p, id_=i), "Qx_Can_CyclicMsgs_DefineMsg", 0x20000000,
     EXTENDED_TOO_WIDE),
])
def test_an_identifier_too_wide_for_its_frame_is_refused_and_nothing_sent(sim, pair, id_mode, call, name, wide,
                                                                          text):
    can1, can2 = pair
    can.Qx_Can_InitInterface(can1, id_mode, 0)
    with raises(Exception, f"{name}: " + text.format(wide)):
        call(can1, wide)
    sim.clock_step(1_000_000)
    assert read(can1) == read(can2) == []
    with raises(Exception, f"Qx_Can_CyclicMsgs_GetMsgState: no cyclic message 0x{wide:X} defined on port "
                           f"0x{can1:08X}"):
        can.Qx_Can_CyclicMsgs_GetMsgState(can1, wide)


@pytest.mark.parametrize("call", [
    lambda p: can.Qx_Can_InitInterface(p, 0, 0),
    lambda p: can.Qx_Can_TxFifo_QueueMsg(p, 0x123, [1], 1),
    lambda p: can.Qx_Can_Monitor_BufferMode_Start2(p, 0, 10),
    lambda p: can.Qx_Can_Monitor_ListMode_Start(p),
    lambda p: cyclic(p),
    lambda p: can.Qx_Can_Node_GetState(p, 0),
])
def test_a_can_function_refuses_a_port_of_another_interface_before_it_acts(sim, pair, call):
    can1, can2 = pair
    lin = common.Qx_Common_OpenInterface("LIN1")
    with pytest.raises(Exception) as info:
        call(lin)
    assert type(info.value) is Exception
    assert re.fullmatch(rf"Qx_Can_\w+: port 0x{lin:08X} is not a CAN interface", str(info.value))
    sim.clock_step(1_000_000)
    assert read(can1) == read(can2) == []


def test_a_handle_from_before_a_reset_names_no_port_after_it(sim):
    before = common.Qx_Common_OpenInterface("CAN1")
    sim.reset()
    after = common.Qx_Common_OpenInterface("CAN1")
    assert after != before
    with raises(Exception, f"Qx_Can_InitInterface: invalid port handle 0x{before:08X}"):
        can.Qx_Can_InitInterface(before, 0, 0)
    can.Qx_Can_InitInterface(after, 0, 0)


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


def test_parity_and_checksums_leave_out_their_own_bits_and_those_computed_after_them(sim, pair, make_signal):
    can1, can2 = pair
    cyclic(can1, data=(0x0F, 0x01, 0xFF, 0x7F))
    cover = qxtest.new_record(can, "Qx_Can_Data_t")
    can.Qx_Can_Data_t_U8_set(cover, [0xFF, 0xFF, 0xFF, 0x80] + [0] * 60)  # its own bit and the checksum's too
    can.Qx_Can_CyclicMsgs_Parity_Define(can1, 0x321, P.CAN_PARITY_MODE_EVEN, make_signal(1, 0, 31), cover)
    can.Qx_Can_CyclicMsgs_Checksum_Define(can1, P.CAN_CHECKSUM_MODE_XOR, 0x321, make_signal(8, 0, 16), None)
    sim.clock_step(30_000)
    # parity over 0x0F, 0x01 (five ones: the bit is 1); XOR of 0x0F, 0x01 and the parity byte 0xFF
    # (0x7F with its bit set); the same at every send
    assert [f[4] for f in read(can2)] == [bytes([0x0F, 0x01, 0x0F ^ 0x01 ^ 0xFF, 0xFF])] * 3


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


def test_the_clock_only_goes_forward_and_stops_at_its_end(sim, pair):
    import qx_sim
    can1, can2 = pair
    t0 = sim.clock()
    for step in (2**64 - 1, 2**64 - t0):  # past the end: refused, nothing changed
        assert not sim.clock_step(step)
        assert sim.clock() == t0
    for step in (2**64, 2**64 - 1, -1):
        with pytest.raises(ValueError):
            qx_sim.step_clock(step)
    assert sim.clock() == t0
    assert sim.clock_step(2**64 - 1 - t0) and sim.clock() == 2**64 - 1
    assert not sim.clock_step(1) and sim.clock() == 2**64 - 1
    sim.clock_release()  # the running clock stays at its end
    send(can1, [(1, 0, 0, b"")])
    assert [f[0] for f in read(can2)] == [2**64 - 1]


def ramp(port, id_, signal, mode, low, high, **fields):
    params = qxtest.new_record(can, "Qx_Can_CyclicMsgs_Ramp_Define_Parameters_t", Id=id_, Signal=signal, Mode=mode,
                               MinValue=low, MaxValue=high, **fields)
    can.Qx_Can_CyclicMsgs_Ramp_Define(port, params)


def ramp_state(qxt, port, id_, signal):
    base = qxtest.module("_qx_api")
    cells = [qxtest.new_record(base, "int_p") for _ in range(3)] + [qxt.qxt_u16_array([0])]
    can.Qx_Can_CyclicMsgs_Ramp_GetState(port, id_, signal, *cells)
    return [base.int_p_value(c) for c in cells[2:3]] + qxt.qxt_read_u16(cells[3], 1)


def test_a_step_of_any_size_costs_what_the_monitors_hold(sim, qxt, pair, make_signal):
    """2**63 µs of a 1 ms message: the monitor keeps its first 10 frames and
    counts the rest lost; the ramp's value and sum move on as 2**63 / 1000
    sends move them."""
    can1, can2 = pair
    can.Qx_Can_Monitor_BufferMode_Stop(can2)
    can.Qx_Can_Monitor_BufferMode_Start(can2, P.CAN_BUFFER_MODE_KEEP_OLDEST, 10)
    can.Qx_Can_Monitor_BufferMode_Stop(can1)
    signal = make_signal(8, 0, 8)
    cyclic(can1, cycle_ms=1)
    ramp(can1, 0x321, signal, P.CAN_RAMP_MODE_SAWTOOTH, 0, 9)
    started = time.monotonic()
    assert sim.clock_step(2**63)
    assert time.monotonic() - started < 2.0
    sends = 2**63 // 1000
    cell = qxt.qxt_u32_array([0])
    frames = read(can2, cell)
    assert [f[4][1] for f in frames] == list(range(10))
    assert qxt.qxt_read_u32(cell, 1)[0] >> P.CAN_RESPONSE_FLAGS_LOST_COUNT_SHIFT == 0xFFFF
    # the ramp's sum is the sum of every value sent, modulo 2**32
    full, rest = divmod(sends, 10)
    assert ramp_state(qxt, can1, 0x321, signal) == [(full * 45 + rest * (rest - 1) // 2) % 2**32, sends % 10]


def two_runs(sim, qxt, make_signal, step):
    """One scene, stepped for 12 s in steps of `step` µs: what every monitor,
    message and ramp holds at its end."""
    sim.reset()
    sim.clock_hold()
    t0 = sim.clock()
    ports = [common.Qx_Common_OpenInterface(name) for name in ("CAN1", "CAN1", "CAN2")]
    for port in ports:
        can.Qx_Can_InitInterface(port, P.CAN_ID_MODE_STANDARD, 0)
    a, b, c = ports
    can.Qx_Can_Monitor_BufferMode_Start(a, P.CAN_BUFFER_MODE_OVERWRITE_OLDEST, 7)   # echoes, the last 7
    can.Qx_Can_Monitor_BufferMode_Start(b, P.CAN_BUFFER_MODE_KEEP_OLDEST, 300)      # the first 300
    can.Qx_Can_Monitor_DefineFilter(c, P.CAN_FILTER_MODE_STANDARD, 0x100, 0x700)   # 0x1xx only
    can.Qx_Can_Monitor_BufferMode_Start(c, P.CAN_BUFFER_MODE_OVERWRITE_OLDEST, 50)
    can.Qx_Can_Monitor_ListMode_Start(c)
    sig_a, sig_b = make_signal(8, 0, 8), make_signal(12, 0, 16)
    can.Qx_Can_CyclicMsgs_DefineMsg(a, 0x123, 1, P.CAN_CYCLIC_SEND_STATE_RUNNING, 1, 0, [1, 0, 0, 0], 4)
    can.Qx_Can_CyclicMsgs_DefineMsg(a, 0x321, 3, P.CAN_CYCLIC_SEND_STATE_RUNNING, 1, 0, [2, 0, 0, 0, 0], 5)
    can.Qx_Can_CyclicMsgs_SetMsgBreakCount(a, 0x321, 7)
    can.Qx_Can_CyclicMsgs_SetMsgBreakTime(a, 0x321, 5)
    ramp(a, 0x123, sig_a, P.CAN_RAMP_MODE_TRIANGLE, 3, 200, Increment=qxt.qxt_f64_array([7.0]), UpdateRate=3)
    ramp(a, 0x321, sig_b, P.CAN_RAMP_MODE_SAWTOOTH, 100, 4000, Increment=qxt.qxt_f64_array([13.0]),
         Direction=P.CAN_RAMP_DIRECTION_DOWN)
    values = qxtest.new_record(can, "Qx_Can_Data_t")
    mask = qxtest.new_record(can, "Qx_Can_Data_t")
    can.Qx_Can_Data_t_U8_set(values, [0x10, 0x20, 0x30, 0x40, 0x50] + [0] * 59)
    can.Qx_Can_Data_t_U8_set(mask, [0xF0] * 5 + [0] * 59)
    can.Qx_Can_CyclicMsgs_MultiplexBytes_Define(a, 0x123, 3, 5, values, mask)
    can.Qx_Can_CyclicMsgs_Checksum_Define(a, P.CAN_CHECKSUM_MODE_XOR, 0x321, make_signal(8, 0, 32), None)
    for _ in range(12_000_000 // step):
        assert sim.clock_step(step)
    listed = []
    cells = [qxtest.new_record(qxtest.module("_qx_api"), "int_p") for _ in range(2)]
    while True:
        try:
            can.Qx_Can_Monitor_ListMode_GetItem(c, 0, None, cells[0], cells[1], None, [0] * 8)
        except Exception:
            break
        listed.append(qxt.qxt_read_u32(cells[1], 1)[0])
    flags = [qxt.qxt_u32_array([0]) for _ in ports]
    monitors = [([(f[0] - t0,) + f[1:] for f in read(port, cell)], qxt.qxt_read_u32(cell, 1))
                for port, cell in zip(ports, flags)]
    states = [qxtest.owned(can.Qx_Can_CyclicMsgs_GetMsgState(a, id_)) for id_ in (0x123, 0x321)]
    messages = [bytes(can.Qx_Can_Data_t_U8_get(can.Qx_Can_CyclicMsgs_GetMsgState_Rsp_t_Data_get(state)))
                for state in states]
    return monitors, listed, messages, ramp_state(qxt, a, 0x123, sig_a), ramp_state(qxt, a, 0x321, sig_b)


def test_a_long_step_does_what_many_short_steps_do(sim, qxt, make_signal):
    """Frames beyond what the monitors hold are counted at once in a long
    step: the monitors, the list mode, the messages and their ramps end as
    steps of 1 ms, sending every frame, leave them."""
    one_by_one = two_runs(sim, qxt, make_signal, 1000)
    at_once = two_runs(sim, qxt, make_signal, 12_000_000)
    assert len(one_by_one[0][1][0]) == 300 and one_by_one[1]  # (the scene keeps frames in each)
    assert at_once == one_by_one


def test_frames_go_on_the_bus_in_the_order_of_their_stamps_on_the_running_clock(sim, pair):
    can1, can2 = pair
    sim.clock_release()
    cyclic(can1, cycle_ms=1)
    end = time.monotonic() + 1.0
    while time.monotonic() < end:
        can.Qx_Can_TxFifo_QueueMsg(can2, 0x7, [1], 1)
    can.Qx_Can_CyclicMsgs_StopMsg(can1, 0x321)
    for port in pair:
        stamps = [f[0] for f in read(port)]
        assert len(stamps) > 1000
        assert all(a <= b for a, b in zip(stamps, stamps[1:]))


def test_every_lost_frame_is_told_over_the_reads(sim, qxt, pair):
    can1, can2 = pair
    can.Qx_Can_Monitor_BufferMode_Stop(can2)
    can.Qx_Can_Monitor_BufferMode_Start(can2, P.CAN_BUFFER_MODE_KEEP_OLDEST, 1)
    can.Qx_Can_Monitor_ListMode_Start(can2)
    for start in range(0, 100_000, 1000):
        send(can1, [(i & 0x7FF, 0, 0, b"") for i in range(start, start + 1000)])
    cell, told = qxt.qxt_u32_array([0]), []
    while True:
        read(can2, cell)
        flags = qxt.qxt_read_u32(cell, 1)[0]
        if not flags:
            break
        told.append(flags >> P.CAN_RESPONSE_FLAGS_LOST_COUNT_SHIFT)
    assert told == [0xFFFF, 99_999 - 0xFFFF]
    # the list mode tells its count with the items after the loss
    base = qxtest.module("_qx_api")
    flags_cell = qxtest.new_record(base, "int_p")
    listed = []
    for n in range(P.CAN_LIMITS_LIST_MODE + 2):
        if n == P.CAN_LIMITS_LIST_MODE:  # the items it kept read, two more come
            send(can1, [(1, 0, 0, b""), (2, 0, 0, b"")])
        can.Qx_Can_Monitor_ListMode_GetItem(can2, 0, None, None, flags_cell, None, [0] * 8)
        listed.append(base.int_p_value(flags_cell) >> P.CAN_LIST_FLAGS_LOST_COUNT_SHIFT & 0xFFFF)
    lost = 100_000 - P.CAN_LIMITS_LIST_MODE
    assert listed[-2:] == [0xFFFF, lost - 0xFFFF] and sum(listed) == lost


# ---- clients, and the node that acknowledges ----------------------------------------------

def test_each_open_of_an_interface_is_a_client_of_its_own(sim, pair):
    can1, can2 = pair
    other = common.Qx_Common_OpenInterface("CAN1")
    can.Qx_Can_InitInterface(other, P.CAN_ID_MODE_STANDARD, 0)
    can.Qx_Can_Monitor_BufferMode_Start2(other, P.CAN_BUFFER_FLAGS_NO_ECHO, 100)
    send(other, [(0x300, 0, 3, b"\x02\x01\x03")])
    # received by every other port on the wire, its own interface's too; echoed to the sender only
    assert [(f[1], f[2]) for f in read(can1)] == [(0x300, 0)]
    assert [(f[1], f[2]) for f in read(can2)] == [(0x300, 0)]
    send(can1, [(0x301, 0, 0, b"")])
    assert [(f[1], f[2]) for f in read(other)] == [(0x301, 0)]
    assert [(f[1], f[2]) for f in read(can1)] == [(0x301, P.CAN_ITEM_FLAGS_ECHO)]
    common.Qx_Common_CloseInterface(other)  # the others stay as they were
    send(can2, [(0x302, 0, 0, b"")])
    assert [f[1] for f in read(can1)] == [0x302]


def tx_errors(port):
    return can.Qx_Can_Node_GetState_Rsp_t_TxErrorCounter_get(qxtest.owned(can.Qx_Can_Node_GetState(port, 0)))


def test_without_its_acknowledging_node_a_frame_waits_for_a_node_to_acknowledge_it(sim):
    can1 = common.Qx_Common_OpenInterface("CAN1")
    can.Qx_Can_InitInterface(can1, P.CAN_ID_MODE_STANDARD, 0)
    can.Qx_Can_Monitor_BufferMode_Start(can1, P.CAN_BUFFER_MODE_KEEP_OLDEST, 100)
    assert sim.can_acknowledging_node(1, False)
    can.Qx_Can_TxFifo_QueueMsg(can1, 0x10, [1], 1)
    # retried at once until error passive: 8 a failed attempt, then no more
    assert tx_errors(can1) == P.CAN_ERRORS_ERROR_PASSIVE == 16 * P.CAN_ERRORS_FAILED_ATTEMPT
    assert read(can1) == [] and can.Qx_Can_TxFifo_GetState(can1) == [1, P.CAN_LIMITS_TX_FIFO - 1]
    cyclic(can1, cycle_ms=1)
    sim.clock_step(10_000)  # a cyclic message's sends fail as well, and are not kept
    assert read(can1) == [] and tx_errors(can1) == P.CAN_ERRORS_ERROR_PASSIVE
    can.Qx_Can_CyclicMsgs_StopMsg(can1, 0x321)
    can2 = common.Qx_Common_OpenInterface("CAN2")
    send(can1, [(0x11, 0, 0, b"")])
    assert read(can1) == []  # an interface not initialised acknowledges nothing
    can.Qx_Can_InitInterface(can2, P.CAN_ID_MODE_STANDARD, 0)  # a node joins: what waited goes out, in order
    assert [(f[1], f[2]) for f in read(can1)] == [(0x10, P.CAN_ITEM_FLAGS_ECHO), (0x11, P.CAN_ITEM_FLAGS_ECHO)]
    assert tx_errors(can1) == P.CAN_ERRORS_ERROR_PASSIVE - 2  # each transmission lowers it by 1
    common.Qx_Common_CloseInterface(can2)
    send(can1, [(0x12, 0, 0, b"")])
    assert read(can1) == []
    assert not sim.can_acknowledging_node(1, True)  # back on the bus: the frame goes out
    assert [f[1] for f in read(can1)] == [0x12]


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
