#!/usr/bin/env python3
"""The flat layer under the proxy modules: _qx_api's functions, one per native function and member.

Every other example uses the proxy modules (import qx_api). Under each lies
an extension module of flat functions only (import _qx_api), the thin layer
to build a Python library of one's own on: a function for each native
function, and for each record's member a getter and a setter
(R_member_get, R_member_set), with new_R making a record and delete_R
freeing it. This one lists the interfaces, opens one by its selector and
closes it with those functions alone, then imports the proxy module, after
which the records the flat functions return are instances of its classes.

Written against the simulated device. It imports the installed package, as
a script of one's own does: run it, copied anywhere, with the interpreter the
package is installed for (`python flat_tour.py`), or, from a checkout, with the
build's folder of modules on PYTHONPATH
(`PYTHONPATH=build/cpython-3.12.1/python python3.12 flat_tour.py`).
"""
from __future__ import annotations

import _qx_api


def list_interfaces() -> None:
    for data in _qx_api.Qx_Interface_GetInterfaceList(0, 16):  # plain pointer objects: no class is registered
        print("  {} controller {}, interface {}, device serial {}".format(
            _qx_api.Qx_Interface_Name_Get(data), _qx_api.Qx_InterfaceData_t_ControllerNumber_get(data),
            _qx_api.Qx_InterfaceData_t_InterfaceNumber_get(data), _qx_api.Qx_InterfaceData_t_Serial_get(data)))
        _qx_api.delete_Qx_InterfaceData_t(data)  # each a record of its own, which the script frees


def open_by_selector(interface_type: int, controller: int, number: int) -> int:
    info = _qx_api.new_Qx_InterfaceInfo_t()
    try:
        _qx_api.Qx_InterfaceInfo_t_Type_set(info, interface_type)
        parameters = _qx_api.Qx_InterfaceInfo_t_Parameters_get(info)  # a view into info
        _qx_api.Qx_InterfaceInfo_t_Parameters_ControllerNumber_set(parameters, controller)
        _qx_api.Qx_InterfaceInfo_t_Parameters_InterfaceNumber_set(parameters, number)
        return _qx_api.Qx_OpenInterface(info)
    finally:
        _qx_api.delete_Qx_InterfaceInfo_t(info)  # a record made with new_R is freed with delete_R


def main() -> None:
    print("The interfaces, through the flat functions")
    list_interfaces()
    print()

    print("Opening the first CAN interface (controller 0, interface 0)")
    port = open_by_selector(_qx_api.QX_INTERFACE_TYPE__CAN, 0, 0)
    print(f"  port handle 0x{port:08X}")
    _qx_api.Qx_CloseInterface(port)
    print(f"Closed port 0x{port:08X}")
    print()

    import qx_api  # registers its classes for the rest of the process

    print("After importing the proxy module")
    first = _qx_api.Qx_Interface_GetInterfaceList(0, 1)[0]
    assert isinstance(first, qx_api.Qx_InterfaceData_t)  # freed with its last reference, as the proxy's own
    print(f"  the flat function returns a {type(first).__name__}: {qx_api.Qx_Interface_Name_Get(first)}, "
          f"device serial {first.Serial}")


if __name__ == "__main__":
    main()
