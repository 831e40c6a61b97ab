#!/usr/bin/env python3
"""Device, controller, interface and transceiver information with the common module qx_api_common.

Opens an interface by its configured name (and tries a name the device does
not know), reads the device's firmware, hardware and controller
information, describes the opened interface, lists the transceivers fitted
to the device and the one of the opened interface, and closes the port.

Written against the simulated device. It imports the installed package, as
a script of one's own does: run it, copied anywhere, with the interpreter the
package is installed for (`python common_tour.py`), or, from a checkout, with the
build's folder of modules on PYTHONPATH
(`PYTHONPATH=build/cpython-3.12.1/python python3.12 common_tour.py`).
"""
from __future__ import annotations

from typing import TYPE_CHECKING, Literal

import qx_api
import qx_api_common
import qx_storage

if TYPE_CHECKING:  # names for the type checker alone (docs/type-checking.md)
    from _qx_storage import Pointer


def transceiver_name(cell: Pointer[Literal["u16_t"]]) -> str:
    """The description of the transceiver type in a u16_t member. The module
    has no number conversion for u16_t: the member's getter returns a copy of
    the value in a pointer object, which the storage module reads."""
    return qx_api_common.Qx_Common_GetTransceiverTypeDescription(qx_storage.u16_p_value(cell)) or "unknown type"


def show_device(port: int) -> None:
    print("  firmware", qx_api_common.Qx_Common_GetFirmwareVersion(port))

    cmd = qx_api_common.Qx_Common_GetHardwareVersion_Cmd_t()  # zeroed, freed with its last reference
    cmd.HardwareBoardNumber = 0
    rsp = qx_api_common.Qx_Common_GetHardwareVersion_Rsp_t()  # which the call fills
    qx_api_common.Qx_Common_GetHardwareVersion(port, cmd, rsp)
    print(f"  hardware board 0, version {rsp.Major}.{rsp.Minor}")

    controller = qx_api_common.Qx_Common_GetControllerInfo_Rsp_t()
    qx_api_common.Qx_Common_GetControllerInfo(port, controller)
    print("  controller family {}, type {}, on a {}".format(
        controller.ControllerFamily, controller.ControllerType,
        qx_api.Qx_GetHostInterfaceTypeDescription(controller.HostInterfaceType)))
    print(f"  controller hardware 0x{controller.HardwareVersion:08X}, software 0x{controller.SoftwareVersion:08X}")
    first = controller.Interfaces  # the member's getter reaches the first entry of the list
    print("  the controller carries {} interfaces, the first a {} interface (number {})".format(
        controller.NumberOfInterfaces, qx_api.Qx_GetInterfaceTypeDescription(first.InterfaceType),
        first.InterfaceNumber))


def show_interface(port: int) -> None:
    info = qx_api_common.Qx_Common_GetInterfaceInfo(port)  # a Qx_Common_GetInterfaceInfo_Rsp_t
    print("  a {} interface, version 0x{:08X}, instance {}".format(
        qx_api.Qx_GetInterfaceTypeDescription(info.InterfaceType), info.InterfaceVersion, info.InstanceId))
    features = info.Features[:info.NumberOfFeatures]
    print(f"  {info.NumberOfFeatures} feature words:", " ".join(f"0x{word:08X}" for word in features))


def show_transceivers(port: int) -> None:
    table = qx_api_common.Qx_Common_GetTransceiverInfo(port)
    count = table.NumberOfTransceiverInfos
    print(f"  {count} transceivers fitted to the device:")
    for entry in table.TransceiverInfos[:count]:  # 256 views into the table, of which the first `count` are filled
        print(f"    position {entry.HardwarePosition}: {transceiver_name(entry.TransceiverType)} "
              f"(flags 0x{entry.TransceiverFlags:02X})")

    current = qx_api_common.Qx_Common_GetTransceiverInfoForCurrentInterface_Rsp_t()
    qx_api_common.Qx_Common_GetTransceiverInfoForCurrentInterface(port, 0, current)
    print(f"  the opened interface uses the {transceiver_name(current.Type)} at position {current.HardwarePosition}")


def main() -> None:
    print("Opening an interface named CAN9")
    try:
        qx_api_common.Qx_Common_OpenInterface("CAN9")
    except Exception as error:  # a native failure: Exception with the library's last-error text
        print("  refused:", error)
    print()

    print("Opening the interface named CAN1")
    port = qx_api_common.Qx_Common_OpenInterface("CAN1")
    print(f"  port handle 0x{port:08X}")
    qx_api_common.Qx_Common_InitInterface(port)
    print()

    print("The device")
    show_device(port)
    print()

    print("The opened interface")
    show_interface(port)
    print()

    print("Transceivers")
    show_transceivers(port)
    print()

    qx_api_common.Qx_Common_CloseInterface(port)
    print(f"Closed port 0x{port:08X}")


if __name__ == "__main__":
    main()
