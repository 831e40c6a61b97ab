#!/usr/bin/env python3
"""Caller-made storage (buffers, value cells, record arrays) with the storage module qx_storage.

Makes the storage that the other modules take only through pointer objects:
sets an XCP master up on a CAN interface and connects it, downloads bytes
to the slave from a buffer filled with memmove, uploads them into another
buffer read with cdata (and has an upload larger than its buffer refused),
then gives a cyclic message's ramp an increment of 0.5 from a float64_t
cell, reads it back from the record and reads the ramp's state, its current
value through a u16_t cell. Last, with arrays of records (whose items are
records of qx_api_common), sets up an XCP DAQ list of four signals in one
call and samples it in one call (the key that unlocks it written into its
array as one slice), and writes ten DTO frames in one call and reads them
back in one call.

Written against the simulated device. It imports the installed package, as
a script of one's own does: run it, copied anywhere, with the interpreter the
package is installed for (`python storage_tour.py`), or, from a checkout, with the
build's folder of modules on PYTHONPATH
(`PYTHONPATH=build/cpython-3.12.1/python python3.12 storage_tour.py`).
"""
from __future__ import annotations

from typing import Sequence

import qx_api_can
import qx_api_common
import qx_storage

SLAVE_MEMORY = 0x00010000  # where the simulated XCP slave's memory starts
RAMP_MESSAGE = 0x123


def hex_bytes(data: Sequence[int]) -> str:
    return " ".join(f"{b:02X}" for b in data)


def connect_xcp(port: int) -> None:
    """XCP instance 0 of the port on CAN (master 0x7F0, slave 0x7F1), connected."""
    init = qx_api_common.Qx_Common_Xcp_Init_Can_Cmd_t()
    init.CanIdMaster, init.CanIdSlave = 0x7F0, 0x7F1
    qx_api_common.Qx_Common_Xcp_Init_Can(port, 0, init)
    qx_api_common.Qx_Common_Xcp_Cmd_Connect(port, 0, qx_api_common.Qx_Common_Xcp_Cmd_Connect_Cmd_t(),
                                            qx_api_common.Qx_Common_Xcp_Cmd_Connect_Rsp_t())


def download(port: int, address: int, data: bytes) -> None:
    """Downloads bytes from a buffer that memmove fills."""
    buffer = qx_storage.u8_array(len(data))  # zeroed, freed when collected
    qx_storage.memmove(buffer, data)
    cmd = qx_api_common.Qx_Common_Xcp_Cmd_Download_Cmd_t()
    cmd.Address, cmd.CodeSize = address, len(data)
    qx_api_common.Qx_Common_Xcp_Cmd_Download(port, 0, cmd, buffer)


def upload(port: int, address: int, count: int, room: int) -> bytes:
    """Uploads `count` bytes into a buffer of `room` bytes; returns them."""
    buffer = qx_storage.u8_array(room)
    cmd = qx_api_common.Qx_Common_Xcp_Cmd_Upload_Cmd_t()
    cmd.Address, cmd.NumberOfBytes = address, count
    qx_api_common.Qx_Common_Xcp_Cmd_Upload(port, 0, cmd, buffer)
    return qx_storage.cdata(buffer, count)


def ramp_with_increment(port: int, increment: float) -> None:
    """A ramp on the second byte of the cyclic message, with the increment
    given; prints what the record holds and the ramp's state."""
    signal = qx_api_common.Qx_Common_Signal_t()
    signal.Size = 8
    signal.Offset = qx_storage.copy_u16_p(8)  # u16_t, which the modules take as a cell only
    params = qx_api_can.Qx_Can_CyclicMsgs_Ramp_Define_Parameters_t()
    params.Id, params.Signal = RAMP_MESSAGE, signal
    params.MinValue, params.MaxValue = 10, 200
    params.Increment = qx_storage.copy_float64_p(increment)  # float64_t: a cell too
    qx_api_can.Qx_Can_CyclicMsgs_Ramp_Define(port, params)
    # the member's getter returns a copy of the float64_t in a cell, read by the storage module
    print("  ramp defined with increment", qx_storage.float64_p_value(params.Increment))
    qx_api_can.Qx_Can_CyclicMsgs_StartMsg(port, RAMP_MESSAGE)
    state, errors, ramp_sum = qx_storage.new_u32_p(), qx_storage.new_u32_p(), qx_storage.new_u32_p()
    current = qx_storage.new_u16_p()  # cells the call writes, freed when collected
    qx_api_can.Qx_Can_CyclicMsgs_Ramp_GetState(port, RAMP_MESSAGE, signal, state, errors, ramp_sum, current)
    print("  ramp state: {}, error flags 0x{:X}, ramp sum {}, current value {}".format(
        "running" if qx_storage.u32_p_value(state) & 1 else "stopped", qx_storage.u32_p_value(errors),
        qx_storage.u32_p_value(ramp_sum), qx_storage.u16_p_value(current)))


def daq_list(port: int) -> None:
    """An XCP DAQ list of four signals, set and sampled in one call each."""
    download(port, SLAVE_MEMORY, bytes(range(0x10, 0x20)))
    signals = qx_storage.Qx_Common_Xcp_Daq_Signal_t_array(4)  # zeroed records, freed when collected
    for i, signal in enumerate(signals):  # each item a record of qx_api_common, a view into the array
        signal.Handle, signal.Address = 0x100 + i, SLAVE_MEMORY + 4 * i
        signal.DataType = qx_api_common.QX_COMMON__XCP__DAQ__SIGNAL__DATA_TYPE__ULONG
    qx_api_common.Qx_Common_Xcp_Daq_SetSignals(port, 0, 0, len(signals), signals)
    print(f"  a DAQ list of {len(signals)} signals set in one call")
    seed_length, seed = qx_storage.copy_u32_p(4), qx_storage.u8_array(4)
    qx_api_common.Qx_Common_Xcp_Cmd_GetSeed(port, 0, qx_api_common.QX_COMMON__XCP__CMD__GET_SEED__RESOURCE__DAQ,
                                            seed_length, seed)
    key = qx_storage.u8_array(len(seed))
    key[:] = [byte ^ 0xFF for byte in seed]  # the simulated slave's key: the seed inverted, as one slice
    qx_api_common.Qx_Common_Xcp_Cmd_Unlock(port, 0, len(key), key)
    qx_api_common.Qx_Common_Xcp_Daq_Start(port, 0, 0)
    flags, count = qx_storage.new_u32_p(), qx_storage.copy_u32_p(len(signals))  # room for four on entry
    samples = qx_storage.Qx_Common_Xcp_Daq_RxSignal_t_array(len(signals))
    qx_api_common.Qx_Common_Xcp_Daq_ReadRxSignals(port, 0, 0, flags, count, samples)
    print(f"  {qx_storage.u32_p_value(count)} signals sampled in one call:")
    for sample in samples:
        print(f"    signal 0x{sample.Handle:03X} at 0x{sample.Address:08X}: {hex_bytes(sample.Value)}")
    qx_api_common.Qx_Common_Xcp_Daq_Stop(port, 0, 0)


def dto_frames(port: int) -> None:
    """Ten XCP DTO frames, written in one call and read back in one call."""
    payloads = [bytes(0x10 * i + j for j in range(i + 1)) for i in range(10)]
    frames = qx_storage.Qx_Common_Xcp_WriteDtoTxFifo_Frame_t_array(len(payloads))
    data = qx_storage.u8_array(0x10000)  # a frame's data member holds 65536 bytes
    for frame, payload in zip(frames, payloads):
        qx_storage.memmove(data, payload)
        frame.Length, frame.Data = qx_storage.copy_u16_p(len(payload)), data  # copied into the record
    qx_api_common.Qx_Common_Xcp_WriteDtoTxFifo(port, 0, len(frames), frames)
    print(f"  {len(frames)} DTO frames written in one call")
    buffer, count = qx_storage.u8_array(64), qx_storage.copy_u32_p(len(frames))
    descriptors = qx_storage.Qx_Common_Xcp_ReadDtoRxFifo2_Frame_t_array(len(frames))
    qx_api_common.Qx_Common_Xcp_ReadDtoRxFifo2(port, 0, 0, len(buffer), buffer, count, descriptors)
    print(f"  {qx_storage.u32_p_value(count)} DTO frames read back in one call:")
    for descriptor in descriptors:
        length = qx_storage.u16_p_value(descriptor.Length)
        frame_bytes = qx_storage.cdata(buffer, descriptor.Offset + length)[descriptor.Offset:]
        print(f"    at offset {descriptor.Offset:2}, {length:2} bytes: {hex_bytes(frame_bytes)}")


def main() -> None:
    print("Opening the interface named CAN1")
    port = qx_api_common.Qx_Common_OpenInterface("CAN1")
    print(f"  port handle 0x{port:08X}")
    print()

    print("XCP: a download from bytes, an upload into a buffer")
    connect_xcp(port)
    download(port, SLAVE_MEMORY + 0x10, bytes([1, 2, 3, 0xFE, 0xFF]))
    print(f"  downloaded 5 bytes to 0x{SLAVE_MEMORY + 0x10:08X}")
    data = upload(port, SLAVE_MEMORY + 0x0E, 8, 8)
    print(f"  uploaded 8 bytes from 0x{SLAVE_MEMORY + 0x0E:08X}: {hex_bytes(data)}")
    try:
        upload(port, SLAVE_MEMORY, 9, 8)
    except ValueError as error:  # an argument error, found before the native call
        print("  an upload of 9 bytes into 8 is refused before the call:", error)
    qx_api_common.Qx_Common_Xcp_Cmd_Disconnect(port, 0)
    print()

    print(f"Cyclic message 0x{RAMP_MESSAGE:03X} with a ramp")
    qx_api_can.Qx_Can_InitInterface(port, 0, 0)  # identifier mode 0, no flags
    qx_api_can.Qx_Can_CyclicMsgs_DefineMsg(port, RAMP_MESSAGE, 100, 0, 1, 0, [0] * 8, 8)
    ramp_with_increment(port, 0.5)
    qx_api_can.Qx_Can_CyclicMsgs_StopMsg(port, RAMP_MESSAGE)
    print()

    print("XCP with arrays of records: several records in one call")
    connect_xcp(port)
    daq_list(port)
    qx_api_common.Qx_Common_Xcp_Cmd_Disconnect(port, 0)
    dto_frames(port)
    print()

    qx_api_common.Qx_Common_CloseInterface(port)
    print(f"Closed port 0x{port:08X}")


if __name__ == "__main__":
    main()
