#!/usr/bin/env python3
"""Signals and the PDUs that carry them on the device's stack with the Trovix module qx_api_trovix.

Opens the on-device communication stack's interface by name and initialises
the stack (after a query that comes too early), configures signals and the
PDUs that carry them, describes a signal, reads its value by handle, writes
a new one and reads it back, describes a PDU and the signals it includes,
and closes the port.

Written against the simulated device. It imports the installed package, as
a script of one's own does: run it, copied anywhere, with the interpreter the
package is installed for (`python trovix_tour.py`), or, from a checkout, with the
build's folder of modules on PYTHONPATH
(`PYTHONPATH=build/cpython-3.12.1/python python3.12 trovix_tour.py`).
"""
from __future__ import annotations

import qx_api
import qx_api_common
import qx_api_trovix

# Signals of two PDUs, one entry per signal, in the key=value form the
# simulated stack reads: the signal's name, type, bits, default value and
# transmission mode, and the PDU that carries it (its name, ECU, controller,
# Com identifier and the signal's bit position in it).
SIGNALS = ";".join([
    "signal=EngineSpeed,type=7,bits=16,default=800,mode=1,pdu=EngineData,ecu=ECM,controller=1,comid=0x100,bit=8",
    "signal=CoolantTemp,type=6,bits=8,default=40,mode=1,pdu=EngineData,ecu=ECM,controller=1,comid=0x100,bit=24",
    "signal=GearPosition,type=6,bits=4,mode=2,pdu=Transmission,ecu=TCM,controller=1,comid=0x101,bit=0",
])


def names(prefix: str) -> dict[int, str]:
    """The module's constants of one family, by value."""
    return {getattr(qx_api_trovix, name): name[len(prefix):] for name in dir(qx_api_trovix) if name.startswith(prefix)}


SIGNAL_TYPES = names("QX_TROVIX__SIGNAL__TYPE__")
BUS_TYPES = names("QX_TROVIX__BUS_TYPE__")


def describe_signal(port: int, handle: int) -> None:
    info = qx_api_trovix.Qx_Trovix_Signal_GetSignalInfo(port, handle)  # a Qx_Trovix_SignalInfo_t
    internal = info.Internal  # a view into info
    print("  handle {}: {}, a {} signal of {} bytes, default {}, range {} to {}".format(
        handle, info.Name, SIGNAL_TYPES.get(internal.Type, "unknown"), internal.Size, internal.DefaultValue,
        internal.MinValue, internal.MaxValue))


def read_signal(port: int, handle: int, value: qx_api.int_p) -> None:
    """Reads the signal's internal value into the cell `value` (room for 4
    bytes, little-endian) and prints it."""
    value.assign(0)
    flags, size = qx_api_trovix.Qx_Trovix_Signal_Read(port, qx_api_trovix.QX_TROVIX__SIGNAL__READ__MODE__INTERNAL, 0,
                                                      handle, 4, value)
    print(f"  read {value.value()} ({size} bytes, response flags 0x{flags:X})")


def write_signal(port: int, handle: int, value: qx_api.int_p, number: int, size: int) -> None:
    value.assign(number)
    qx_api_trovix.Qx_Trovix_Signal_Write(port, qx_api_trovix.QX_TROVIX__SIGNAL__WRITE__MODE__INTERNAL, 0, handle,
                                         size, value)
    print(f"  wrote {number} ({size} bytes)")


def describe_pdu(port: int, pdu_name: str, ecu_name: str, controller: int) -> None:
    info = qx_api_trovix.Qx_Trovix_PduInfo_t()  # which the call fills
    qx_api_trovix.Qx_Trovix_Pdu_PduInfo_Get(port, pdu_name, ecu_name, controller, info)
    print(f"  {info.PduName} of ECU {info.EcuName}: controller {info.ControllerId}, Com identifier 0x{info.ComId:X}, "
          f"bus {BUS_TYPES.get(info.BusType, 'unknown')}")
    # `first` has room for one description: the stack fills that one and
    # counts all the PDU's signals
    first = qx_api_trovix.Qx_Trovix_Pdu_IncludedSignal_t()
    count = qx_api_trovix.Qx_Trovix_Pdu_IncludedSignals_Get2(port, info, first)
    print(f"  it includes {count} signals, the first {first.Name} at bit {first.BitPosition}")


def main() -> None:
    print("Opening the interface named TROVIX1")
    port = qx_api_common.Qx_Common_OpenInterface("TROVIX1")
    print(f"  port handle 0x{port:08X}")
    try:
        qx_api_trovix.Qx_Trovix_Signal_GetNumberOfSignals(port)
    except Exception as error:  # a native failure: Exception with the library's last-error text
        print("  asking for its signals first is refused:", error)
    qx_api_trovix.Qx_Trovix_InitInterface(port, 0)
    print("  the stack is initialised")
    print()

    print("Configuring the signals")
    qx_api_trovix.Qx_Trovix_Signal_Config(port, SIGNALS)
    count = qx_api.int_p()  # a cell of one u32_t, which the call writes
    qx_api_trovix.Qx_Trovix_Pdu_NumberOfPdus_Get(port, count)
    signals = qx_api_trovix.Qx_Trovix_Signal_GetNumberOfSignals(port)
    print(f"  the stack knows {signals} signals in {count.value()} PDUs")
    print()

    print("Signal EngineSpeed")
    handle = qx_api_trovix.Qx_Trovix_Signal_GetSignalHandle(port, "EngineSpeed")
    describe_signal(port, handle)
    value = qx_api.int_p()
    read_signal(port, handle, value)
    write_signal(port, handle, value, 2500, 2)
    read_signal(port, handle, value)
    try:
        read_signal(port, 9, value)
    except Exception as error:
        print("  reading handle 9 is refused:", error)
    print()

    print("PDU EngineData")
    describe_pdu(port, "EngineData", "ECM", 1)
    try:
        describe_pdu(port, "EngineData", "TCM", 1)
    except Exception as error:
        print("  asking for it from ECU TCM is refused:", error)
    print()

    qx_api_common.Qx_Common_CloseInterface(port)
    print(f"Closed port 0x{port:08X}")


if __name__ == "__main__":
    main()
