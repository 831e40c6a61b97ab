"""What the proxy modules show at the prompt and in a notebook:
  - every function, class and member property carries its stub's docstring
    (help(), pydoc, IPython's `?`), the same text;
  - inspect.signature of every function and class gives its stub's
    parameters with their annotations, as text (importing evaluates none);
  - a record prints its members (bindings/shared/qx_proxy.i): in declared
    order, values as values (also those a getter gives as pointer objects),
    nested records nested, a union's largest member, a pointer member as the
    record it points to or None, long arrays cut with their length, a freed
    record as such without reading it; a repr never raises (what it reads
    and does not: test_record_repr.py);
  - a storage array prints its class, length and first items; a cell made by
    new_u32_p is a pointer object and keeps SWIG's repr;
  - the flat modules keep their empty documentation and SWIG's reprs.
"""
import ast
import inspect
import os
import re
import struct

import pytest

import qxtest
from test_stubs import import_proxies, split_top as split_union, unchecked

PYTHON_DIR = qxtest.proxy_folder()
PROXIES = [m[1:] for m in qxtest.built_modules()]
EPOCH = 2**32 + 5  # the simulated monitor's clock at its first frame


def stub_tree(proxy):
    with open(os.path.join(PYTHON_DIR, f"{proxy}.pyi")) as f:
        return ast.parse(f.read())


def stub_functions(body):
    """name -> the stub's defs of it (an overloaded function has several),
    less property getters and setters."""
    found = {}
    for node in body:
        decorators = [ast.unparse(d) for d in getattr(node, "decorator_list", [])]
        if isinstance(node, ast.FunctionDef) and not any(d == "property" or d.endswith(".setter")
                                                         for d in decorators):
            found.setdefault(node.name, []).append(node)
    return found


def annotation_parts(nodes):
    """The members of the union of one place's annotations across an
    overloaded function's defs (a single def: its annotation's), as text."""
    parts = set()
    for node in nodes:
        if node is not None:
            parts.update(split_union(ast.unparse(node)))
    return parts


def runtime_parts(annotation):
    if annotation is inspect.Parameter.empty:
        return set()
    assert isinstance(annotation, str), f"an evaluated annotation: {annotation!r}"
    return set(split_union(annotation))


def signature_faults(where, call, defs, skip_self):
    """What inspect.signature of `call` says otherwise than the stub's
    defs: the parameters' names and kinds, each annotation."""
    signature = inspect.signature(call)
    params = defs[0].args.args[1 if skip_self else 0:]
    names = [p.arg for p in params]
    got = list(signature.parameters.values())
    if [p.name for p in got] != names:
        return [f"{where}: parameters {[p.name for p in got]}, its stub's {names}"]
    faults = []
    for at, param in enumerate(got):
        if param.kind is not inspect.Parameter.POSITIONAL_OR_KEYWORD:
            faults.append(f"{where}: {param.name} is {param.kind.description}")
        place = at + (1 if skip_self else 0)
        expected = annotation_parts([d.args.args[place].annotation for d in defs])
        if runtime_parts(param.annotation) != expected:
            faults.append(f"{where}: {param.name}: {param.annotation!r}, its stub's {sorted(expected)}")
    expected = annotation_parts([d.returns for d in defs])
    if runtime_parts(signature.return_annotation) != expected:
        faults.append(f"{where}: returns {signature.return_annotation!r}, its stub's {sorted(expected)}")
    return faults


@pytest.mark.parametrize("proxy", PROXIES)
@qxtest.isolated  # it imports the proxy modules, which register their classes
def test_every_name_carries_its_stubs_docstring_and_signature(proxy):
    """For the module itself (whose stub has a docstring) and every
    function, class and member property of the stub, the module's __doc__
    is the stub's docstring, character for character; for
    every function, class (its constructor) and method of SWIG's classes
    (the pointer classes'), inspect.signature gives the stub's parameters and
    annotations (an overloaded function: the union of its overloads'
    types)."""
    import_proxies()
    module = __import__(proxy)
    wrong, checked = [], {"docstrings": 0, "signatures": 0}

    def doc(where, obj, node):
        expected = ast.get_docstring(node)
        if expected is not None:
            checked["docstrings"] += 1
            if obj.__doc__ != expected:
                wrong.append(f"{where}: docstring {obj.__doc__!r}, its stub's {expected!r}")

    def sig(where, call, defs, skip_self):
        checked["signatures"] += 1
        wrong.extend(signature_faults(where, call, defs, skip_self))

    tree = stub_tree(proxy)
    assert ast.get_docstring(tree), f"{proxy}.pyi has no module docstring"
    doc(proxy, module, tree)
    for name, defs in stub_functions(tree.body).items():
        function = unchecked(getattr(module, name))
        doc(f"{proxy}.{name}", function, defs[0])
        sig(f"{proxy}.{name}", function, defs, False)
    for node in tree.body:
        if not isinstance(node, ast.ClassDef) or not hasattr(module, node.name):
            continue  # a name for type checkers alone
        cls = getattr(module, node.name)
        doc(f"{proxy}.{node.name}", cls, node)
        methods = stub_functions(node.body)
        if "__init__" in methods:
            sig(f"{proxy}.{node.name}", cls, methods["__init__"], True)
        for name, defs in methods.items():
            method = unchecked(getattr(cls, name, None))
            if name != "__init__" and getattr(method, "__qualname__", "").startswith(f"{node.name}."):
                sig(f"{proxy}.{node.name}.{name}", method, defs, False)  # SWIG's own method, self unbound
        for item in node.body:
            if isinstance(item, ast.FunctionDef) and any(ast.unparse(d) == "property" for d in item.decorator_list):
                doc(f"{proxy}.{node.name}.{item.name}", cls.__dict__[item.name], item)
    assert checked["docstrings"] > 1 and checked["signatures"] > 1
    assert not wrong, "\n".join(wrong[:50]) + f"\n({len(wrong)} in all)"


@pytest.mark.skipif("_qx_api_can" not in qxtest.built_modules(), reason="_qx_api_can is left out of this build")
@qxtest.isolated
def test_help_shows_the_declaration_and_the_types():
    """What a user sees at the prompt: help() prints the annotated
    signature and the native declaration with what the call returns, in
    the field list the site shows as Parameters and Returns."""
    import pydoc
    import qx_api_can
    text = pydoc.render_doc(qx_api_can.Qx_Can_Monitor_BufferMode_GetItems, renderer=pydoc.plaintext)
    # (from 3.13 on pydoc sets a long signature over several lines)
    assert "Qx_Can_Monitor_BufferMode_GetItems(portHandle:'int',timeout:'int',itemCount:'int')" \
           "->'list[Qx_Can_Monitor_BufferItem_t]'" in "".join(text.split())
    assert "Qx_Error_t Qx_Can_Monitor_BufferMode_GetItems(Qx_PortHandle_t portHandle" in text
    assert re.search(r":returns: (items\.|``items``: )", text), text
    text = pydoc.render_doc(qx_api_can.Qx_Can_Monitor_BufferItem_t, renderer=pydoc.plaintext)
    assert "The native struct Qx_Can_Monitor_BufferItem_t, 24 bytes." in text
    assert "u32_t Id; offset 8, 4 bytes." in text


@pytest.mark.parametrize("flat", qxtest.built_modules())
def test_the_flat_modules_keep_their_empty_documentation(flat):
    """The extension modules are left as they were: no function of theirs
    has a docstring, nor the module one."""
    module = qxtest.module(flat)
    documented = [name for name, value in vars(module).items()
                  if callable(value) and getattr(value, "__doc__", None) and type(value).__name__ ==
                  "builtin_function_or_method"]
    assert module.__doc__ is None and not documented, documented[:10]


# ---- what a record prints --------------------------------------------------------
def frame_from_the_monitor(port):
    """A frame the simulated device saw, read through the proxy module."""
    import qx_api_can
    qx_api_can.Qx_Can_Monitor_BufferMode_Start(port, 1, 100)
    qx_api_can.Qx_Can_TxFifo_QueueMsg(port, 0x123, [1, 2, 3], 3)
    frames = qx_api_can.Qx_Can_Monitor_BufferMode_GetItems(port, 0, 5)
    assert len(frames) == 1
    return frames[0]


def scripted_frames(sim, port):
    """Two frames of 64 data bytes the device returns as scripted (the
    journal's packing of the native layout)."""
    import qx_api_can
    from layouts import pack
    item = "Qx_Can_Monitor_BufferItem_Large_t"
    sim.output("Qx_Can_Monitor_BufferMode_GetItems_Large", 3, struct.pack("<I", 2))
    sim.output("Qx_Can_Monitor_BufferMode_GetItems_Large", 4,
               pack(item, Timestamp=7, Id=0x7FF, Flags=1, Dlc=15, DataLength=64, Data=range(64)) +
               pack(item, Timestamp=8, Id=0x100, Dlc=1, DataLength=1, Data=b"\xaa"))
    qx_api_can.Qx_Can_Monitor_BufferMode_Start(port, 0, 100)
    return qx_api_can.Qx_Can_Monitor_BufferMode_GetItems_Large(port, None, 2)


def nested(sim, port):
    import qx_api
    import qx_storage
    from layouts import pack
    info = qx_api.Qx_InterfaceInfo_t()
    qx_storage.memmove(info, pack("Qx_InterfaceInfo_t", Type=qx_api.QX_INTERFACE_TYPE__CAN, Parameters={
        "ControllerNumber": 2, "InterfaceNumber": 3, "Flags": 0x102,
        "u": {"Ethernet": {"PortNumber": 80, "IpAddress": [0x20, 1, 0xD, 0xB8] + [0] * 11 + [1]}}}))
    return info


def ip6_address(sim, port):
    import qx_api_common
    import qx_storage
    address = qx_api_common.Qx_Common_IpAddress_t()
    qx_storage.memmove(address, bytes([0x20, 1, 0xD, 0xB8] + [0] * 11 + [1]))
    return address


def values_of_pointer_objects(sim, port):
    """Members whose getters give `float64_t *` objects."""
    import qx_api_trovix
    import qx_storage
    from layouts import pack
    info = qx_api_trovix.Qx_Trovix_SignalInfo_t()
    qx_storage.memmove(info, pack("Qx_Trovix_SignalInfo_t", Name=b"Speed", Offset=-1.25, Factor=0.5))
    return info


def dto_frame(sim, port):
    """An XCP DTO frame: its u16_t Length (a `u16_t *` object from its
    getter) and the first 16 of its 65536 data bytes."""
    import qx_api_common
    import qx_storage
    frame = qx_api_common.Qx_Common_Xcp_ReadDtoRxFifo_Frame_t()
    qx_storage.memmove(frame, bytes([1, 0, 5, 0]) + bytes(range(1, 6)))
    return frame


def union(sim, port):
    import qx_api
    address = qx_api.Qx_IpAddress_t()
    address.All = 0x0A000001
    return address


def pointer_member(sim, port):
    import qx_api
    command = qx_api.Qx_Interface_UpdateAllInterfaces_Cmd_t()
    data = qx_api.Qx_InterfaceData_t()
    data.InterfaceType = 9
    command.NumberOfInterfaces = 1
    command.InterfaceData = data
    return command


def long_array(sim, port):
    import qx_api_common
    import qx_storage
    data = qx_storage.u8_array(4096)
    data[:] = list(range(256)) * 16
    command = qx_api_common.Qx_Common_Xcp_CommandWithResponse_Cmd_t()
    command.Data = data  # copies the 4096 bytes
    return command


def pointer_member_freed(sim, port):
    """A byte copy of a command whose pointer member pointed at storage
    freed since (its mark kept): that record prints as freed, read
    nothing."""
    import qx_api
    import qx_storage
    from layouts import size
    command = qx_api.Qx_Interface_UpdateAllInterfaces_Cmd_t()
    data = qx_storage.new_Qx_InterfaceData_t_array(2)
    command.InterfaceData = data
    copy = qx_api.Qx_Interface_UpdateAllInterfaces_Cmd_t()
    qx_storage.memmove(copy, qx_storage.cdata(command, size("Qx_Interface_UpdateAllInterfaces_Cmd_t")))
    command.InterfaceData = None
    data.acquire()
    qx_storage.delete_Qx_InterfaceData_t_array(data)
    return copy


def freed(sim, port):
    import _qx_api
    import qx_api
    info = qx_api.Qx_InterfaceInfo_t()
    _qx_api.delete_Qx_InterfaceInfo_t(info)
    return info


def view_of_freed(sim, port):
    import _qx_api
    import qx_api
    info = qx_api.Qx_InterfaceInfo_t()
    parameters = info.Parameters
    _qx_api.delete_Qx_InterfaceInfo_t(info)
    return parameters


def half_made(sim, port):
    """An instance whose constructor never ran: no `this` to read."""
    import qx_api
    return qx_api.Qx_IpAddress_t.__new__(qx_api.Qx_IpAddress_t)


def member_raises(sim, port):
    """A script's subclass whose own property raises."""
    import qx_api

    class Mine(qx_api.Qx_Ethernet_AdapterInfo_t):
        @property
        def Broken(self):
            raise RuntimeError("no")
    return Mine()


def assert_shown(text, shown):
    """`shown`: the text itself, or a regular expression it matches whole."""
    if isinstance(shown, str):
        assert text == shown
    else:
        assert shown.fullmatch(text), text


SWIG_FORM = r"<[\w.]+\.{}; (proxy of <Swig Object of type '\w+ \*' at 0x[0-9a-f]+>)? >"

# (make the value, what its repr is: a text, or a regular expression)
RECORDS = {
    "a frame the monitor read": (
        lambda sim, port: frame_from_the_monitor(port),
        f"Qx_Can_Monitor_BufferItem_t(Timestamp={EPOCH}, Id=291, Flags=0, Dlc=3, DataLength=3, "
        "Data=[1, 2, 3, 0, 0, 0, 0, 0])"),
    "a list of scripted frames, each cut at 16 bytes": (
        scripted_frames,
        "[Qx_Can_Monitor_BufferItem_Large_t(Timestamp=7, Id=2047, Flags=1, reserved=0, Dlc=15, DataLength=64, "
        "Data=[0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, ..., (64 items)]), "
        "Qx_Can_Monitor_BufferItem_Large_t(Timestamp=8, Id=256, Flags=0, reserved=0, Dlc=1, DataLength=1, "
        "Data=[170, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ..., (64 items)])]"),
    "nested records, a union among them showing its largest member": (
        nested,
        "Qx_InterfaceInfo_t(Type=4, Parameters=Qx_InterfaceInfo_t_Parameters(ControllerNumber=2, InterfaceNumber=3, "
        "Flags=258, u=Qx_InterfaceInfo_t_Parameters_u(Ethernet=Qx_InterfaceInfo_t_Parameters_u_Ethernet("
        "PortNumber=80, reserved1=0, reserved2=0, IpAddress=[32, 1, 13, 184, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1]))))"),
    "a union of members of one size: the first alone": (
        union, "Qx_IpAddress_t(Byte=Qx_IpAddress_t_Byte(B1=1, B2=0, B3=0, B4=10))"),
    "a union holding an IPv6 address: its largest member, all 16 bytes": (
        ip6_address, "Qx_Common_IpAddress_t(Ip6=Qx_Common_Ip6Address_t(Addr32=[3087860000, 0, 0, 16777216]))"),
    "members a getter gives as float64_t * objects: their values": (
        values_of_pointer_objects,
        re.compile(r"Qx_Trovix_SignalInfo_t\(Name='Speed', Offset=-1\.25, Factor=0\.5, Internal=.*\)")),
    "an XCP DTO frame: its Length, its first 16 data bytes": (
        dto_frame, "Qx_Common_Xcp_ReadDtoRxFifo_Frame_t(Flags=1, reserved=0, Length=5, "
                   "Data=[1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ..., (65536 items)])"),
    "a pointer member: the record it points to": (
        pointer_member,
        re.compile(r"Qx_Interface_UpdateAllInterfaces_Cmd_t\(.*NumberOfInterfaces=1, "
                   r"InterfaceData=Qx_InterfaceData_t\(InterfaceType=9, .*\)\)")),
    "a pointer member into storage freed since: the record, freed": (
        pointer_member_freed,
        re.compile(r"Qx_Interface_UpdateAllInterfaces_Cmd_t\(.*, InterfaceData=Qx_InterfaceData_t\(<storage freed>\)\)")),
    "a pointer member holding no address: None": (
        lambda sim, port: __import__("qx_api").Qx_Interface_UpdateAllInterfaces_Cmd_t(),
        re.compile(r"Qx_Interface_UpdateAllInterfaces_Cmd_t\(.*NumberOfInterfaces=0, InterfaceData=None\)")),
    "an array of 4096 bytes, cut": (
        long_array,
        re.compile(r"Qx_Common_Xcp_CommandWithResponse_Cmd_t\(.*Data=\[0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, "
                   r"12, 13, 14, 15, \.\.\., \(4096 items\)\]\)")),
    "a deleted record": (freed, "Qx_InterfaceInfo_t(<storage freed>)"),
    "a view of a record deleted since": (view_of_freed, "Qx_InterfaceInfo_t_Parameters(<storage freed>)"),
    "an instance never made: SWIG's form": (half_made, re.compile(SWIG_FORM.format("Qx_IpAddress_t"))),
    "a member that raises: SWIG's form": (member_raises, re.compile(SWIG_FORM.format("Mine"))),
}


# The cases that read records of a module a build may leave out.
NEEDS = {"a frame the monitor read": "_qx_api_can", "a list of scripted frames, each cut at 16 bytes": "_qx_api_can",
         "an array of 4096 bytes, cut": "_qx_api_common",
         "a union holding an IPv6 address: its largest member, all 16 bytes": "_qx_api_common",
         "members a getter gives as float64_t * objects: their values": "_qx_api_trovix",
         "an XCP DTO frame: its Length, its first 16 data bytes": "_qx_api_common"}


@pytest.mark.parametrize("name", [
    pytest.param(name, marks=pytest.mark.skipif(NEEDS.get(name, "_qx_api") not in qxtest.built_modules(),
                                                reason=f"{NEEDS.get(name)} is left out of this build"))
    for name in RECORDS])
@qxtest.isolated  # it imports the proxy modules, which register their classes
def test_a_record_prints_its_members(sim, port, name):
    make, shown = RECORDS[name]
    import_proxies()
    value = make(sim, port)
    for text in (repr(value), str(value)):
        assert_shown(text, shown)


@qxtest.isolated
def test_a_record_met_again_inside_itself_prints_once():
    """A record reached again from inside its own repr (a script's property
    here; a pointer member into itself alike) prints as `Name(...)` there,
    instead of recursing without end."""
    import qx_api

    class Looped(qx_api.Qx_Ethernet_AdapterInfo_t):
        @property
        def Again(self):
            return self
    text = repr(Looped())
    assert text.startswith("Looped(") and text.endswith(", Again=Looped(...))"), text


# ---- what a storage array prints -------------------------------------------------
def filled(name, values):
    import qx_storage
    array = getattr(qx_storage, name)(len(values))
    array[:] = values
    return array


def deleted_array(name):
    import qx_storage
    array = getattr(qx_storage, name)(4)
    getattr(qx_storage, f"delete_{name}")(array)
    return array


def record_array():
    import qx_storage
    array = qx_storage.Qx_Ethernet_AdapterInfo_t_array(6)
    for at, item in enumerate(array):
        item.IpAddress.All = at
    return array


STORAGE = {
    "bytes": (lambda: filled("u8_array", list(range(1, 9))), "u8_array(8, [1, 2, 3, 4, 5, 6, 7, 8])"),
    "a long array, cut": (lambda: filled("u32_array", list(range(100))),
                          "u32_array(100, [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, ..., (100 items)])"),
    "floats": (lambda: filled("float64_array", [0.5, -1.25]), "float64_array(2, [0.5, -1.25])"),
    "records, cut at 4": (record_array, "Qx_Ethernet_AdapterInfo_t_array(6, [" + ", ".join(
        f"Qx_Ethernet_AdapterInfo_t(IpAddress=Qx_IpAddress_t(Byte=Qx_IpAddress_t_Byte(B1={at}, B2=0, B3=0, B4=0)), "
        "Mask=Qx_IpAddress_t(Byte=Qx_IpAddress_t_Byte(B1=0, B2=0, B3=0, B4=0)))" for at in range(4)) +
        ", ..., (6 items)])"),
    "a deleted array": (lambda: deleted_array("u16_array"), "u16_array(<storage freed>)"),
    "a cell made by new_u32_p: SWIG's pointer object": (
        lambda: __import__("qx_storage").new_u32_p(), re.compile(r"<Swig Object of type 'u32_t \*' at 0x[0-9a-f]+>")),
}


@pytest.mark.parametrize("make, shown", STORAGE.values(), ids=STORAGE.keys())
@qxtest.isolated  # the record array imports the proxy module of its records
def test_a_storage_array_prints_its_length_and_first_items(make, shown):
    assert_shown(repr(make()), shown)


@qxtest.isolated
def test_a_record_made_by_the_flat_module_keeps_swigs_repr():
    """new_R of a flat module gives a pointer object, also once the proxy
    module registered its class: SWIG's repr, the type and the address."""
    import _qx_api
    import qx_api  # noqa: F401  registers the classes
    record = _qx_api.new_Qx_InterfaceInfo_t()
    try:
        assert re.fullmatch(r"<Swig Object of type 'Qx_InterfaceInfo_t \*' at 0x[0-9a-f]+>", repr(record))
    finally:
        _qx_api.delete_Qx_InterfaceInfo_t(record)
