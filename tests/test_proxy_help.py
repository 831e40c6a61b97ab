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


def can_data(sim, port):
    """A CAN FD frame's 64 data bytes, in the union that holds them."""
    import qx_api_can
    import qx_storage
    data = qx_api_can.Qx_Can_Data_t()
    qx_storage.memmove(data, bytes(range(64)))
    return data


def long_union(sim, port):
    """A union of 1,548 bytes, whose largest member holds 1,536 of them in
    an array."""
    import qx_api_common
    import qx_storage
    from layouts import size
    name = "Qx_Common_EA_InitEvent_Cmd_t_u"
    union = getattr(qx_api_common, name)()
    qx_storage.memmove(union, bytes(range(12)) + bytes(range(100, 200)) * 15 + bytes(36))
    assert size("Qx_Common_EA_InitEvent_Cmd_t", "u") == 1548
    return union


def byte_pointer_freed(sim, port):
    """A u8_t * member whose storage was freed since."""
    import qx_api_can
    import qx_storage
    parameters = qx_api_can.Qx_Can_CyclicMsgs_Checksum_Define_GeneralCrc_Parameters_t()
    data = qx_storage.new_u8_array(4)
    parameters.UserBytesBefore = data
    data.acquire()
    qx_storage.delete_u8_array(data)
    return parameters


def member_overridden(sim, port):
    """A script's subclass that overrides a member property."""
    import qx_api

    class Mine(qx_api.Qx_IpAddress_t):
        @property
        def Byte(self):
            return "mine"
    address = Mine()
    address.All = 0x0A000001
    return address


def member_deletes(sim, port):
    """A script's subclass whose override deletes the record it is asked
    of, before the members after it are read."""
    import _qx_api
    import qx_api

    class Mine(qx_api.Qx_Ethernet_AdapterInfo_t):
        @property
        def IpAddress(self):
            _qx_api.delete_Qx_Ethernet_AdapterInfo_t(self)
            return 1
    return Mine()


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
        # (its timestamp the device's clock, above 2**32; flag 0x40: the port's own frame, echoed)
        re.compile(r"Qx_Can_Monitor_BufferItem_t\(Timestamp=\d{10,}, Id=291, Flags=64, Dlc=3, DataLength=3, "
                   r"Data=\[1, 2, 3, 0, 0, 0, 0, 0\]\)")),
    "a list of scripted frames, every one of their 64 data bytes": (
        scripted_frames,
        "[Qx_Can_Monitor_BufferItem_Large_t(Timestamp=7, Id=2047, Flags=1, reserved=0, Dlc=15, DataLength=64, "
        f"Data={list(range(64))}), "
        "Qx_Can_Monitor_BufferItem_Large_t(Timestamp=8, Id=256, Flags=0, reserved=0, Dlc=1, DataLength=1, "
        f"Data={[170] + [0] * 63})]"),
    "a CAN data union: every one of its 64 bytes": (can_data, f"Qx_Can_Data_t(U8={list(range(64))})"),
    "a union of more than 64 bytes: its largest member, its long array cut": (
        long_union,
        "Qx_Common_EA_InitEvent_Cmd_t_u(Can_RxMessages=Qx_Common_EA_InitEvent_SubCmd_Can_RxMessages_t(Flags=50462976, "
        "NumberOfIds=4, reserved1=5, CompareLength=6, CompareOffset=7, DataLengthMin=8, DataLengthMax=9, "
        "reserved2=10, reserved3=11, Stream=[100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, "
        "114, 115, ..., (1536 items)]))"),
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
    "a u8_t * member into storage freed since: the address, freed": (
        byte_pointer_freed,
        re.compile(r"Qx_Can_CyclicMsgs_Checksum_Define_GeneralCrc_Parameters_t\(.*, "
                   r"UserBytesBefore=<u8_t \* at 0x[0-9a-f]+, storage freed>, UserBytesAfter=None\)")),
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
    "a member a script's subclass overrides: as its getter gives it": (member_overridden, "Mine(Byte='mine')"),
    "a member that deletes its record: refused while it prints, SWIG's form": (
        member_deletes, re.compile(SWIG_FORM.format("Mine"))),
}


# The cases that read records of a module a build may leave out.
NEEDS = {"a frame the monitor read": "_qx_api_can",
         "a list of scripted frames, every one of their 64 data bytes": "_qx_api_can",
         "a CAN data union: every one of its 64 bytes": "_qx_api_can",
         "a u8_t * member into storage freed since: the address, freed": "_qx_api_can",
         "a union of more than 64 bytes: its largest member, its long array cut": "_qx_api_common",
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


@qxtest.isolated
def test_a_class_changed_prints_as_it_stands_and_as_before_once_put_back():
    """A member property taken out of a class (or a subclass's own put in,
    or an override) changes what it prints from then on, printed before or
    not; put back, the class prints as before."""
    import qx_api
    cls = qx_api.Qx_Ethernet_AdapterInfo_t

    class Mine(cls):
        pass
    record, mine = cls(), Mine()
    before, mine_before = repr(record), repr(mine)
    assert before.startswith("Qx_Ethernet_AdapterInfo_t(IpAddress=") and mine_before.startswith("Mine(IpAddress=")
    member = vars(cls)["Mask"]
    del cls.Mask
    assert re.fullmatch(SWIG_FORM.format("Qx_Ethernet_AdapterInfo_t"), repr(record))
    assert re.fullmatch(SWIG_FORM.format("Mine"), repr(mine))
    cls.Mask = member
    assert (repr(record), repr(mine)) == (before, mine_before)
    Mine.Mask = property(lambda self: "masked")
    Mine.Extra = property(lambda self: 1)
    assert repr(mine) == mine_before.replace("Mask=Qx_IpAddress_t(Byte=Qx_IpAddress_t_Byte(B1=0, B2=0, B3=0, B4=0))",
                                             "Mask='masked'")[:-1] + ", Extra=1)"
    del Mine.Mask, Mine.Extra
    assert (repr(record), repr(mine)) == (before, mine_before)
    # a class first printed while a member is out
    member = vars(qx_api.Qx_IpAddress_t)["All"]
    del qx_api.Qx_IpAddress_t.All
    assert re.fullmatch(SWIG_FORM.format("Qx_IpAddress_t"), repr(qx_api.Qx_IpAddress_t()))
    qx_api.Qx_IpAddress_t.All = member
    assert repr(qx_api.Qx_IpAddress_t()) == "Qx_IpAddress_t(Byte=Qx_IpAddress_t_Byte(B1=0, B2=0, B3=0, B4=0))"


@qxtest.isolated
def test_a_subclass_works_out_what_it_prints_once():
    """What a script's subclass prints of its properties is worked out on
    its first repr, not again on every one (that cost 12 to 25 times its
    class's repr): its properties are looked at (in C, by the planner
    _qx_repr.planner gives) and its plan made that once."""
    import sys
    import qx_api
    looked, made = [], []

    def profile(frame, event, arg):
        if event == "c_call" and getattr(arg, "__name__", None) == "planned" and type(arg.__self__) is tuple:
            looked.append(arg)
        elif event == "call" and frame.f_code.co_name == "plan_of" and frame.f_code.co_filename == qx_api.__file__:
            made.append(frame)

    class Mine(qx_api.Qx_Ethernet_AdapterInfo_t):
        @property
        def Extra(self):
            return 1
    mine = Mine()
    sys.setprofile(profile)
    try:
        first = repr(mine)
        assert looked and len(made) == 1 and first.startswith("Mine(IpAddress=") and first.endswith(", Extra=1)")
        del looked[:], made[:]
        assert all(repr(mine) == first for _ in range(100)) and not looked and not made
    finally:
        sys.setprofile(None)


# ---- at interpreter exit ------------------------------------------------------------
AT_EXIT = r"""
import os
import qx_api, qx_api_can, _qx_api_can, qx_storage


class Shown:
    # Writes what each object prints when it goes: held by a module's
    # globals, at interpreter exit, once the module's other globals are
    # cleared.
    def __init__(self, *objects):
        self.objects = objects

    def __del__(self, write=os.write, repr=repr, str=str, format=format):
        for obj in self.objects:
            try:
                write(1, f"{repr(obj)}\n{str(obj)}\n{format(obj)}\n".encode())
            except BaseException as e:
                write(1, f"raised {e!r}\n".encode())


class Mine(qx_api_can.Qx_Can_Monitor_BufferItem_t):
    @property
    def Extra(self):
        return [1, 2]


frame = qx_api_can.Qx_Can_Monitor_BufferItem_t()
frame.Data = [1, 2, 3, 4, 5, 6, 7, 8]
objects = (frame, Mine(), qx_api.Qx_IpAddress_t(), qx_storage.u8_array(3),
           qx_storage.Qx_Ethernet_AdapterInfo_t_array(2), qx_api.int_p(),
           qx_api.Qx_IpAddress_t.__new__(qx_api.Qx_IpAddress_t))
for obj in objects:
    print(repr(obj), flush=True)
for module in (qx_api_can, qx_api, _qx_api_can, qx_storage):
    module._qx_shown_at_exit = Shown(*objects)
"""


@pytest.mark.skipif("_qx_api_can" not in qxtest.built_modules(), reason="_qx_api_can is left out of this build")
def test_a_repr_at_interpreter_exit_prints_as_before():
    """Records, a script's subclass, storage arrays, a pointer class's cell
    and an instance never made (both in SWIG's form), printed from
    finalizers that the clearing of the modules' globals runs at exit."""
    import subprocess
    import sys
    done = subprocess.run([sys.executable, "-c", AT_EXIT], env=qxtest.child_env(PYTHON_DIR), capture_output=True,
                          text=True, timeout=120)
    assert done.returncode == 0 and not done.stderr, done.stdout + done.stderr[-3000:]
    lines = done.stdout.splitlines()
    before, at_exit = lines[:7], lines[7:]
    assert before[0] == "Qx_Can_Monitor_BufferItem_t(Timestamp=0, Id=0, Flags=0, Dlc=0, DataLength=0, " \
                        "Data=[1, 2, 3, 4, 5, 6, 7, 8])"
    assert re.fullmatch(SWIG_FORM.format("int_p"), before[-2]) and \
        re.fullmatch(SWIG_FORM.format("Qx_IpAddress_t"), before[-1])
    assert at_exit == [line for line in before for _ in range(3)] * 4, done.stdout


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


def record_array(count):
    """`count` records of 8 bytes."""
    import qx_storage
    array = qx_storage.Qx_Ethernet_AdapterInfo_t_array(count)
    for at, item in enumerate(array):
        item.IpAddress.All = at
    return array


def adapters(count):
    return ", ".join(f"Qx_Ethernet_AdapterInfo_t(IpAddress=Qx_IpAddress_t(Byte=Qx_IpAddress_t_Byte(B1={at}, B2=0, B3=0, "
                     "B4=0)), Mask=Qx_IpAddress_t(Byte=Qx_IpAddress_t_Byte(B1=0, B2=0, B3=0, B4=0)))"
                     for at in range(count))


STORAGE = {
    "bytes": (lambda: filled("u8_array", list(range(1, 9))), "u8_array(8, [1, 2, 3, 4, 5, 6, 7, 8])"),
    "64 bytes: every one": (lambda: filled("u8_array", list(range(64))), f"u8_array(64, {list(range(64))})"),
    "65 bytes, cut": (lambda: filled("u8_array", list(range(65))),
                      f"u8_array(65, {str(list(range(16)))[:-1]}, ..., (65 items)])"),
    "a long array, cut": (lambda: filled("u32_array", list(range(100))),
                          "u32_array(100, [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, ..., (100 items)])"),
    "floats": (lambda: filled("float64_array", [0.5, -1.25]), "float64_array(2, [0.5, -1.25])"),
    "records of 64 bytes: every one": (lambda: record_array(8),
                                       f"Qx_Ethernet_AdapterInfo_t_array(8, [{adapters(8)}])"),
    "records of more, cut at 4": (lambda: record_array(9),
                                  f"Qx_Ethernet_AdapterInfo_t_array(9, [{adapters(4)}, ..., (9 items)])"),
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
