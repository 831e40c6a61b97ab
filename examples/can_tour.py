#!/usr/bin/env python3
"""Baud rates, the transmit FIFO, cyclic messages, the bus monitor and CAN FD with the CAN module qx_api_can.

Opens a CAN interface by name and initialises it, reads and sets the node's
baud rate (and tries one the controller clock cannot make), starts the bus
monitor, sends frames through the transmit FIFO, runs a cyclic message,
lets a ramp drive its first byte (a record of the common module inside a
record of the CAN module) and changes its cycle time, reads the frames the
monitor saw, sets up CAN FD (data-phase baud rate, FD mode and state) and
sends a 64-byte frame that the monitor reads back whole, and closes the
port.

Every record is a class whose members are attributes, freed with its last
reference; the records the functions return (the baud rate's timing, the
cyclic message's state, the monitor's frames) are instances of these
classes too.

Written against the simulated device. It imports the installed package, as
a script of one's own does: run it, copied anywhere, with the interpreter the
package is installed for (`python can_tour.py`), or, from a checkout, with the
build's folder of modules on PYTHONPATH
(`PYTHONPATH=build/cpython-3.12.1/python python3.12 can_tour.py`).
"""
from __future__ import annotations

from typing import Sequence

import qx_api_can
import qx_api_common
import qx_sim_profile


def hex_bytes(data: Sequence[int]) -> str:
    return " ".join(f"{b:02X}" for b in data)


def show_timing(actual: qx_api_can.Qx_Can_Node_Baudrate_ActualValues_t) -> None:
    print(f"  {actual.Baudrate} bit/s (controller clock {actual.CanControllerClock // 1000000} MHz): "
          f"{actual.NumberOfTimeQuanta} time quanta (TSeg1 {actual.TSeg1}, TSeg2 {actual.TSeg2}, SJW {actual.Sjw}), "
          f"sample point {actual.SamplePoint} %")


def set_baud_rate(port: int, rate: int, sample_point_min: int = 0,
                  sample_point_max: int = 0) -> qx_api_can.Qx_Can_Node_Baudrate_ActualValues_t:
    bounds = qx_api_can.Qx_Can_Node_Baudrate_Set_ExtendedParam_t()  # members left 0 keep the node's defaults
    bounds.SamplePoint_Min = sample_point_min
    bounds.SamplePoint_Max = sample_point_max
    return qx_api_can.Qx_Can_Node_Baudrate_Set(port, rate, bounds)


def queue_frames(port: int, frames: Sequence[tuple[int, list[int]]]) -> None:
    """Queues (id, data) pairs in one call, as a list of message items."""
    items: list[qx_api_can.Qx_Can_TxFifo_MsgItem_t] = []
    for frame_id, data in frames:
        item = qx_api_can.Qx_Can_TxFifo_MsgItem_t()
        item.Id, item.Dlc = frame_id, len(data)
        item.Data = data + [0] * (8 - len(data))  # the member holds 8 bytes
        items.append(item)
    qx_api_can.Qx_Can_TxFifo_QueueMsgs(port, 100, items)  # the binding sends copies of the items


def show_cyclic(port: int, frame_id: int) -> None:
    state = qx_api_can.Qx_Can_CyclicMsgs_GetMsgState(port, frame_id)
    print("  message 0x{:03X}: {}, every {} ms, group {}, data {}".format(
        state.Id, "running" if state.Mode else "stopped", state.CycleTime, state.Group,
        hex_bytes(state.Data.U8[:state.Dlc])))


def ramp_first_byte(port: int, frame_id: int) -> qx_api_common.Qx_Common_Signal_t:
    """Lets the message's first byte ramp between 0 and 200; returns the
    signal, which names the ramp to delete."""
    # A record of the common module (its Offset, a u16_t that this module
    # takes only as a pointer object, stays 0 as made) ...
    signal = qx_api_common.Qx_Common_Signal_t()
    signal.Size = 8
    ramp = qx_api_can.Qx_Can_CyclicMsgs_Ramp_Define_Parameters_t()
    ramp.Id = frame_id
    ramp.Signal = signal  # ... taken by the CAN module's record, which keeps a copy
    ramp.MinValue, ramp.MaxValue = 0, 200
    qx_api_can.Qx_Can_CyclicMsgs_Ramp_Define(port, ramp)
    copy = ramp.Signal  # a view of that copy: an instance of the common module's class, imported above
    assert isinstance(copy, qx_api_common.Qx_Common_Signal_t)
    print(f"  the signal of {copy.Size} bits at offset 0 ramps between {ramp.MinValue} and {ramp.MaxValue}")
    return signal


def show_monitor(port: int) -> None:
    items = qx_api_can.Qx_Can_Monitor_BufferMode_GetItems(port, 100, 64)  # at most 64 frames, waiting up to 100 ms
    # the timestamps: microseconds of the device's clock; the flags: the simulated device's (its profile)
    in_order = all(a.Timestamp <= b.Timestamp for a, b in zip(items, items[1:]))
    print(f"  the monitor saw {len(items)} frames, stamped {'in' if in_order else 'out of'} the order sent:")
    for item in items:  # each a Qx_Can_Monitor_BufferItem_t of its own
        how = "echoed" if item.Flags & qx_sim_profile.CAN_ITEM_FLAGS_ECHO else "received"
        print(f"    id 0x{item.Id:03X}, DLC {item.Dlc}, data {hex_bytes(item.Data[:item.DataLength])}, {how}")


def constant_name(prefix: str, value: int) -> str:
    """The name of the module's constant of that family and value."""
    return next(name for name in dir(qx_api_can) if name.startswith(prefix) and getattr(qx_api_can, name) == value)


def set_up_fd(port: int, data_rate: int) -> None:
    """Sets the data phase's baud rate, the FD mode (a node property: the FD
    state's command has no mode member) and the bit-rate switch for every FD
    frame."""
    command = qx_api_can.Qx_Can_Node_BaudrateFd_Set_Cmd_t()
    command.BaudRate = data_rate
    timing = qx_api_can.Qx_Can_Node_BaudrateFd_Set(port, command)
    print(f"  data phase {timing.BaudRate} bit/s: {timing.NumberOfTimeQuanta} time quanta, "
          f"sample point {timing.SamplePoint} %")
    mode = qx_api_can.Qx_Can_Node_Property_SetById_Cmd_t()
    mode.PropertyId = qx_api_can.QX_CAN__NODE__PROPERTY_ID__FD_MODE
    mode.Value = qx_api_can.QX_CAN__FD_MODE__TX_FD_BRS
    qx_api_can.Qx_Can_Node_Property_SetById(port, mode)
    state = qx_api_can.Qx_Can_Node_FdState_Set_Cmd_t()
    state.TxBrs_Global = qx_api_can.QX_CAN__TX_BRS__GLOBAL__ALL
    state.BaudRateFd = data_rate
    qx_api_can.Qx_Can_Node_FdState_Set(port, state)
    fd = qx_api_can.Qx_Can_Node_FdState_Get(port, 0)
    print("  FD mode {}, bit-rate switch {}, data phase {} bit/s".format(
        constant_name("QX_CAN__FD_MODE__", fd.FdMode), constant_name("QX_CAN__TX_BRS__GLOBAL__", fd.TxBrs_Global),
        fd.BaudRateFd))


def send_fd_frame(port: int, frame_id: int, dlc: int, data: list[int]) -> None:
    """Sends one frame of up to 64 bytes (DLC 9 to 15 for 12, 16, 20, 24,
    32, 48 and 64)."""
    item = qx_api_can.Qx_Can_TxFifo_MsgItem2_t()
    item.Id, item.Dlc = frame_id, dlc
    item.Data = data + [0] * (64 - len(data))
    qx_api_can.Qx_Can_TxFifo_QueueMsgs2(port, 0, 100, [item])  # flags 0, timeout 100 ms


def show_large_items(port: int) -> None:
    """The monitor's large items carry a frame's 64 bytes (the list mode and
    the plain items only 8)."""
    for item in qx_api_can.Qx_Can_Monitor_BufferMode_GetItems_Large(port, None, 64):  # no flags cell, at most 64
        data = item.Data[:item.DataLength]
        print(f"  the monitor saw id 0x{item.Id:03X}, DLC {item.Dlc}, {len(data)} bytes: "
              f"{hex_bytes(data[:4])} ... {hex_bytes(data[-4:])}")


def main() -> None:
    print("Opening the interface named CAN1")
    port = qx_api_common.Qx_Common_OpenInterface("CAN1")
    qx_api_can.Qx_Can_InitInterface(port, 0, 0)  # identifier mode 0, no flags
    print(f"  port handle 0x{port:08X}, initialised")
    print()

    print("Node baud rate")
    show_timing(qx_api_can.Qx_Can_Node_Baudrate_Get(port))
    print("Setting 250 kbit/s with the sample point between 85 and 90 %")
    show_timing(set_baud_rate(port, 250000, 85, 90))
    print("Setting 333333 bit/s")
    try:
        set_baud_rate(port, 333333)
    except Exception as error:  # a native failure: Exception with the library's last-error text
        print("  refused:", error)
    print()

    print("Transmit FIFO, with the bus monitor recording in buffer mode")
    qx_api_can.Qx_Can_Monitor_BufferMode_Start(port, 0, 1024)
    qx_api_can.Qx_Can_TxFifo_QueueMsg(port, 0x123, [0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88], 8)
    print("  queued 0x123 with 8 bytes")
    queue_frames(port, [(0x124, [0xA0, 0xA1]), (0x7DF, [0x02, 0x01, 0x0D])])
    print("  queued 0x124 and 0x7DF in one call")
    queued, free = qx_api_can.Qx_Can_TxFifo_GetState(port)
    print(f"  FIFO state: {queued} messages queued, room for {free} more")
    print()

    print("Cyclic message 0x200 with a ramp")
    qx_api_can.Qx_Can_CyclicMsgs_DefineMsg(port, 0x200, 100, 0, 1, 0, [0xC0, 0xFF, 0xEE], 3)  # 100 ms, stopped, group 1
    show_cyclic(port, 0x200)
    signal = ramp_first_byte(port, 0x200)
    qx_api_can.Qx_Can_CyclicMsgs_StartMsg(port, 0x200)
    qx_api_can.Qx_Can_CyclicMsgs_ChangeCycleTime(port, 0x200, 20)
    print("  started, cycle time changed to 20 ms")
    show_cyclic(port, 0x200)
    qx_api_can.Qx_Can_CyclicMsgs_Ramp_Delete(port, 0x200, signal)
    qx_api_can.Qx_Can_CyclicMsgs_StopMsg(port, 0x200)
    qx_api_can.Qx_Can_CyclicMsgs_DeleteMsg(port, 0x200)
    try:
        qx_api_can.Qx_Can_CyclicMsgs_GetMsgState(port, 0x200)
    except Exception as error:
        print("  stopped and deleted:", error)
    print()

    print("Bus monitor")
    show_monitor(port)
    qx_api_can.Qx_Can_Monitor_BufferMode_Stop(port)
    print()

    print("CAN FD: a 4 Mbit/s data phase and a frame of 64 bytes")
    set_up_fd(port, 4000000)
    qx_api_can.Qx_Can_Monitor_BufferMode_Start(port, 0, 1024)
    send_fd_frame(port, 0x300, 15, list(range(64)))
    print("  queued 0x300 with 64 bytes (DLC 15)")
    show_large_items(port)
    qx_api_can.Qx_Can_Monitor_BufferMode_Stop(port)
    print()

    qx_api_common.Qx_Common_CloseInterface(port)
    print(f"Closed port 0x{port:08X}")


if __name__ == "__main__":
    main()
