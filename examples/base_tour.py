#!/usr/bin/env python3
"""Interfaces, ports, raw commands and error texts with the base module qx_api.

Lists the interfaces of the attached devices, opens one by its selector,
sends a raw command and reads the response, reads versions and error texts
(a failing call included), and closes the port again.

Written against the simulated device. It imports the installed package, as
a script of one's own does: run it, copied anywhere, with the interpreter the
package is installed for (`python base_tour.py`), or, from a checkout, with the
build's folder of modules on PYTHONPATH
(`PYTHONPATH=build/cpython-3.12.1/python python3.12 base_tour.py`).
"""
from __future__ import annotations

import qx_api


def dotted(address: qx_api.Qx_IpAddress_t) -> str:
    byte = address.Byte  # a view of the union's four bytes
    return f"{byte.B1}.{byte.B2}.{byte.B3}.{byte.B4}"


def list_interfaces() -> None:
    interfaces = qx_api.Qx_Interface_GetInterfaceList(0, 16)  # a list of Qx_InterfaceData_t, at most 16
    print(f"Found {len(interfaces)} interfaces:")
    for data in interfaces:
        print("  {:<8} {:<7} controller {}, interface {}, device serial {}, connected by {}, device address {}".format(
            qx_api.Qx_Interface_Name_Get(data),
            qx_api.Qx_GetInterfaceTypeDescription(data.InterfaceType),
            data.ControllerNumber, data.InterfaceNumber, data.Serial,
            qx_api.Qx_GetHostCommTypeDescription(data.HostCommunicationType),
            dotted(data.IpAddress)))


def open_by_selector(interface_type: int, controller: int, number: int) -> int:
    info = qx_api.Qx_InterfaceInfo_t()  # zeroed, freed with its last reference
    info.Type = interface_type
    info.Parameters.ControllerNumber = controller  # a view: writes into info
    info.Parameters.InterfaceNumber = number
    return qx_api.Qx_OpenInterface(info)


def main() -> None:
    print("API version {}.{}.{}".format(*qx_api.Qx_GetApiVersion()))
    print("Firmware package installed {}.{}.{}, tested {}.{}.{}".format(
        *qx_api.Qx_GetFirmwarePackageVersion_Installed(), *qx_api.Qx_GetFirmwarePackageVersion_Tested()))
    print("Installed in", qx_api.Qx_InterfaceConfig_GetInstallDir())
    print()

    list_interfaces()
    print()

    print("Opening the second CAN interface (controller 0, interface 1)")
    port = open_by_selector(qx_api.QX_INTERFACE_TYPE__CAN, 0, 1)
    print(f"  port handle 0x{port:08X}: a {qx_api.Qx_GetInterfaceTypeDescription(qx_api.Qx_GetInterfaceType(port))} "
          f"interface on a {qx_api.Qx_GetHostInterfaceTypeDescription(qx_api.Qx_GetHostInterfaceType(port))}")
    serial = qx_api.int_p()  # a cell of one u32_t, which the call writes
    qx_api.Qx_Interface_GetSerialNumber(port, serial)
    print("  device serial number", serial.value())

    request = [0xF1, 0x90]
    response = qx_api.Qx_CommandWithResponse(port, 0x22, request, 64)  # at most 64 bytes back, as a list
    print("  sent command 0x22 with data", " ".join(f"{b:02X}" for b in request))
    print("  the device answered       ", " ".join(f"{b:02X}" for b in response))

    qx_api.Qx_GetLock(port)
    print("  took the lock of the interface, lock status now", qx_api.Qx_GetLockStatus(port))
    qx_api.Qx_ReleaseLock(port)
    print()

    print("Trying to close a port that was never opened")
    try:
        qx_api.Qx_CloseInterface(0xDEAD)
    except Exception as error:  # a native failure: Exception with the library's last-error text
        print("  refused:", error)
        code = qx_api.int_p()
        text = qx_api.Qx_GetLastErrorByPortHandle(port, code)
        print(f"  last error code 0x{code.value():08X}: {qx_api.Qx_GetErrorDescription(code.value())} ({text})")
    print()

    qx_api.Qx_CloseInterface(port)
    print(f"Closed port 0x{port:08X}")
    try:
        qx_api.Qx_CheckPortHandle(port)
    except Exception as error:
        print("  and it is gone:", error)


if __name__ == "__main__":
    main()
