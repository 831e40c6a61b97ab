#!/usr/bin/env python3
"""Cost of the modules' conversions, against a hand-written floor and ctypes.

All three call the same null native libraries (bench/gen_null.py: every
function returns at once), in one process:
  module  the project's modules (_qx_api, _qx_api_can, _qx_api_common)
          linked against them, and the storage module _qx_storage (which
          binds no library)
  floor   _qx_floor (bench/floor.c), hand-written C-API code doing the same
          conversions and checks with the same calling conventions
  ctypes  the native functions with argtypes/restype set, called from small
          Python functions doing the same conversions and status checks
Each number is the best of several repeats of a timed loop
(time.perf_counter_ns), in ns per call, loop included. Ratios are
module / floor. The memory table (bytes per live object, module and
ctypes) measures each figure in a fresh interpreter. Run through
bench/run.sh, which builds everything first.
"""
import argparse
import ctypes
import gc
import json
import mmap
import os
import subprocess
import sys
import time
import timeit
from ctypes import byref, c_char_p, c_uint8, c_uint32, c_void_p, sizeof

LAST_ERROR_TEXT = "null library: the call failed on purpose"


# ---- ctypes --------------------------------------------------------------

class IpAddress(ctypes.Union):
    _pack_ = 4
    _fields_ = [("Byte", c_uint8 * 4), ("All", c_uint32)]


class InterfaceInfo(ctypes.Structure):
    _pack_ = 4
    _fields_ = [("Type", c_uint32), ("Parameters", c_uint8 * 24)]


class UsbVersion(ctypes.Structure):
    _fields_ = [("Major", c_uint8), ("Minor", c_uint8)]


class DaqSignal(ctypes.Structure):
    _pack_ = 4
    _fields_ = [("Flags", c_uint32), ("BitOffset", c_uint8), ("DataType", c_uint8), ("AddressExtension", c_uint8),
                ("reserved1", c_uint8), ("EventChannel", ctypes.c_uint16), ("reserved2", c_uint8),
                ("reserved3", c_uint8), ("Address", c_uint32), ("Handle", ctypes.c_size_t)]


class InterfaceData(ctypes.Structure):
    _pack_ = 4
    _fields_ = [("InterfaceType", c_uint8), ("ControllerNumber", c_uint8), ("InterfaceNumber", c_uint8),
                ("HostCommunicationType", c_uint8), ("HostInterfaceType", c_uint32), ("Serial", c_uint32),
                ("DeviceIndex", c_uint32), ("IpAddress", IpAddress), ("TcpPort", ctypes.c_uint16),
                ("PortNumber", c_uint8), ("GeographicAddress", c_uint8), ("SubNetMask", IpAddress),
                ("HostSerial", c_uint32), ("DefaultGateway", IpAddress), ("UsbVersion", UsbVersion),
                ("reserved", ctypes.c_uint16)]


class UpdateCommand(ctypes.Structure):
    _pack_ = 4
    _fields_ = [("Flags", c_uint32), ("reserved", c_uint8 * 4), ("NumberOfInterfaces", c_uint32),
                ("InterfaceData", ctypes.POINTER(InterfaceData))]


def ctypes_namespace(null_dir):
    base = ctypes.CDLL(os.path.join(null_dir, "libqx_api.so"))
    can = ctypes.CDLL(os.path.join(null_dir, "libqx_api_can.so"))
    common = ctypes.CDLL(os.path.join(null_dir, "libqx_api_common.so"))
    assert sizeof(IpAddress) == 4 and sizeof(InterfaceInfo) == 28 and sizeof(InterfaceData) == 40
    assert sizeof(DaqSignal) == 16 + sizeof(ctypes.c_size_t)

    def fn(lib, name, *argtypes):
        f = getattr(lib, name)
        f.argtypes = list(argtypes)
        f.restype = c_uint32
        return f

    last_error = base.Qx_GetLastErrorDescription
    last_error.argtypes = []
    last_error.restype = c_char_p
    close_ = fn(base, "Qx_CloseInterface", c_uint32)
    check_ = fn(base, "Qx_CheckPortHandle", c_uint32)
    start_ = fn(can, "Qx_Can_CyclicMsgs_StartMsg", c_uint32, c_uint32)
    open_ = fn(base, "Qx_OpenInterface", ctypes.POINTER(InterfaceInfo), ctypes.POINTER(c_uint32))
    command_ = fn(base, "Qx_Command", c_uint32, c_uint8, c_void_p, c_uint32)
    cwr_ = fn(base, "Qx_CommandWithResponse", c_uint32, c_uint8, c_void_p, c_uint32, c_void_p,
              ctypes.POINTER(c_uint32))
    ilist_ = fn(base, "Qx_Interface_GetInterfaceList", c_uint32, ctypes.POINTER(c_uint32),
                ctypes.POINTER(InterfaceData), c_uint32)
    signals_ = fn(common, "Qx_Common_Xcp_Daq_SetSignals", c_uint32, c_uint8, c_uint32, c_uint32,
                  ctypes.POINTER(DaqSignal))
    update_ = fn(base, "Qx_Interface_UpdateAllInterfaces", c_char_p, ctypes.POINTER(UpdateCommand))

    def fail():
        raise Exception(last_error().decode("utf-8", "surrogateescape"))

    def close(port):
        if close_(port):
            fail()

    def check(port):
        if check_(port):
            fail()

    def start(port, msg_id):
        if start_(port, msg_id):
            fail()

    def open(info):
        port = c_uint32()
        if open_(info, byref(port)):
            fail()
        return port.value

    def command(port, cmd, data):
        buf = (c_uint8 * len(data))(*data)
        if command_(port, cmd, buf, len(data)):
            fail()

    def cwr(port, cmd, data, capacity):
        buf = (c_uint8 * len(data))(*data)
        out = (c_uint8 * capacity)()
        count = c_uint32(capacity)
        if cwr_(port, cmd, buf, len(data), out, byref(count)):
            fail()
        return out[:min(count.value, capacity)]

    def ilist(flags, capacity):
        out = (InterfaceData * capacity)()
        count = c_uint32(capacity)
        if ilist_(flags, byref(count), out, sizeof(InterfaceData)):
            fail()
        return out[:min(count.value, capacity)]

    def set_signals(port, instance, flags, count, signals):
        if count > len(signals):
            raise ValueError("too few records given for the count in method 'Qx_Common_Xcp_Daq_SetSignals', "
                             "argument 5 of type 'Qx_Common_Xcp_Daq_Signal_t const *const'")
        if signals_(port, instance, flags, count, signals):
            fail()

    members = {}  # the array each command's member was set from

    def set_member(command, interfaces):
        command.InterfaceData = interfaces  # the command keeps the array alive
        members[ctypes.addressof(command)] = interfaces

    def update(name, command):
        held = members.get(ctypes.addressof(command))
        if held is not None and command.NumberOfInterfaces * sizeof(InterfaceData) > sizeof(held):
            raise ValueError("too few bytes given for the call in method 'Qx_Interface_UpdateAllInterfaces', argument 2 "
                             "of type 'Qx_Interface_UpdateAllInterfaces_Cmd_t const *const'")
        if update_(name and name.encode(), byref(command)):
            fail()

    def memmove(buffer, data):
        if len(data) > sizeof(buffer):
            raise ValueError("too few bytes given for the call in method 'memmove', argument 1 of type 'void *'")
        ctypes.memmove(buffer, data, len(data))

    def cdata(buffer, count):
        if count > sizeof(buffer):
            raise ValueError("too few bytes given for the call in method 'cdata', argument 1 of type 'void *'")
        return ctypes.string_at(buffer, count)

    return dict(ip=IpAddress(), info=InterfaceInfo(), IpAddress=IpAddress, Data=InterfaceData, close=close,
                check=check, start=start, open=open, command=command, cwr=cwr, ilist=ilist,
                buffer=(c_uint8 * 64)(), memmove=memmove, cdata=cdata, Signals16=DaqSignal * 16,
                set_signals=set_signals, UpdateCommand=UpdateCommand, update_cmd=UpdateCommand(NumberOfInterfaces=2),
                interfaces=(InterfaceData * 2)(), new_interfaces=lambda n: (InterfaceData * n)(), set_member=set_member,
                update=update)


# ---- module and floor ------------------------------------------------------

def module_namespace():
    import _qx_api as qx
    import _qx_api_can as can
    import _qx_api_common as common
    import _qx_api_trovix as trovix
    import _qx_storage as st

    class Data:
        __swig_destroy__ = qx.delete_Qx_InterfaceData_t

    class Frame:
        __swig_destroy__ = can.delete_Qx_Can_Monitor_BufferItem_t

    qx.Qx_InterfaceData_t_swigregister(Data)
    can.Qx_Can_Monitor_BufferItem_t_swigregister(Frame)
    return dict(ip=qx.new_Qx_IpAddress_t(), info=qx.new_Qx_InterfaceInfo_t(), Data=Data, Frame=Frame,
                items=can.Qx_Can_Monitor_BufferMode_GetItems, signal_list=trovix.Qx_Trovix_Signal_GetSignalList,
                delete_info=qx.delete_Qx_InterfaceInfo_t,
                get=qx.Qx_IpAddress_t_All_get, set=qx.Qx_IpAddress_t_All_set, new=qx.new_Qx_IpAddress_t,
                delete=qx.delete_Qx_IpAddress_t, close=qx.Qx_CloseInterface, check=qx.Qx_CheckPortHandle,
                start=can.Qx_Can_CyclicMsgs_StartMsg, open=qx.Qx_OpenInterface, command=qx.Qx_Command,
                cwr=qx.Qx_CommandWithResponse, ilist=qx.Qx_Interface_GetInterfaceList,
                buffer=st.new_u8_array(64), memmove=st.memmove, cdata=st.cdata,
                new_signals=st.new_Qx_Common_Xcp_Daq_Signal_t_array, signal=st.Qx_Common_Xcp_Daq_Signal_t_array_getitem,
                address=common.Qx_Common_Xcp_Daq_Signal_t_Address_set, set_signals=common.Qx_Common_Xcp_Daq_SetSignals,
                update_cmd=update_command(qx), interfaces=st.new_Qx_InterfaceData_t_array(2),
                new_interfaces=st.new_Qx_InterfaceData_t_array,
                delete_command=qx.delete_Qx_Interface_UpdateAllInterfaces_Cmd_t,
                set_member=qx.Qx_Interface_UpdateAllInterfaces_Cmd_t_InterfaceData_set,
                member_get=qx.Qx_Interface_UpdateAllInterfaces_Cmd_t_InterfaceData_get,
                update=qx.Qx_Interface_UpdateAllInterfaces, ns=qx)


def update_command(ns):
    """An update command announcing two interfaces."""
    command = ns.new_Qx_Interface_UpdateAllInterfaces_Cmd_t()
    ns.Qx_Interface_UpdateAllInterfaces_Cmd_t_NumberOfInterfaces_set(command, 2)
    return command


def noted_command(ns, record):
    """An update command whose pointer member its setter set to `record`."""
    command = ns["ns"].new_Qx_Interface_UpdateAllInterfaces_Cmd_t()
    ns["set_member"](command, record)
    return command


def floor_namespace():
    import _qx_floor as fl

    class Data:
        pass

    class Frame:
        pass

    fl.Qx_InterfaceData_t_register(Data)
    fl.Qx_Can_Monitor_BufferItem_t_register(Frame)
    return dict(ip=fl.new_Qx_IpAddress_t(), info=fl.new_Qx_InterfaceInfo_t(), Data=Data, Frame=Frame,
                items=fl.Qx_Can_Monitor_BufferMode_GetItems, signal_list=fl.Qx_Trovix_Signal_GetSignalList,
                get=fl.Qx_IpAddress_t_All_get, set=fl.Qx_IpAddress_t_All_set, new=fl.new_Qx_IpAddress_t,
                delete=fl.delete_Qx_IpAddress_t, close=fl.Qx_CloseInterface, check=fl.Qx_CheckPortHandle,
                start=fl.Qx_Can_CyclicMsgs_StartMsg, open=fl.Qx_OpenInterface, command=fl.Qx_Command,
                cwr=fl.Qx_CommandWithResponse, ilist=fl.Qx_Interface_GetInterfaceList,
                buffer=fl.new_u8_array(64), memmove=fl.memmove, cdata=fl.cdata,
                new_signals=fl.new_Qx_Common_Xcp_Daq_Signal_t_array, signal=fl.Qx_Common_Xcp_Daq_Signal_t_array_getitem,
                address=fl.Qx_Common_Xcp_Daq_Signal_t_Address_set, set_signals=fl.Qx_Common_Xcp_Daq_SetSignals,
                update_cmd=update_command(fl), interfaces=fl.new_Qx_InterfaceData_t_array(2),
                new_interfaces=fl.new_Qx_InterfaceData_t_array,
                set_member=fl.Qx_Interface_UpdateAllInterfaces_Cmd_t_InterfaceData_set,
                update=fl.Qx_Interface_UpdateAllInterfaces, ns=fl)


def refused(stmt, exc):
    return f"try:\n    {stmt}\nexcept {exc}:\n    pass"


# A DAQ list of 16 signals: an array made, one field of each record set
# through its item, the array passed beside its count.
DAQ_LIST = """\
signals = new_signals(16)
for i in r16:
    address(signal(signals, i), i)
set_signals(1, 0, 0, 16, signals)"""
DAQ_LIST_CTYPES = """\
signals = Signals16()
for i in r16:
    signals[i].Address = i
set_signals(1, 0, 0, 16, signals)"""

# (case, binding, statement of module and floor, statement of ctypes or
#  None, target ratio)
CASES = [
    ("field getter", "Qx_IpAddress_t_All_get", "get(ip)", "ip.All", 1.5),
    ("field setter", "Qx_IpAddress_t_All_set", "set(ip, 5)", "ip.All = 5", 1.5),
    ("new_ + delete_", "Qx_IpAddress_t", "delete(new())", "IpAddress()", 1.25),
    ("port-only call", "Qx_CloseInterface", "close(1)", "close(1)", 1.5),
    ("two ints", "Qx_Can_CyclicMsgs_StartMsg", "start(1, 2)", "start(1, 2)", 1.5),
    ("appended output", "Qx_OpenInterface", "open(info)", "open(info)", 1.5),
    ("64-item list in", "Qx_Command", "command(1, 2, data64)", "command(1, 2, data64)", 1.2),
    ("64-item list out", "Qx_CommandWithResponse", "cwr(1, 2, empty, 64)", "cwr(1, 2, empty, 64)", 1.5),
    ("64-record list out", "Qx_Interface_GetInterfaceList", "ilist(0, 64)", "ilist(0, 64)", 1.3),
    ("refused argument", "Qx_CloseInterface(-1)", refused("close(-1)", "OverflowError"), None, 1.5),
    ("failed status", "Qx_CheckPortHandle", refused("check(1)", "Exception"), refused("check(1)", "Exception"),
     1.5),
    ("64-byte buffer", "memmove + cdata (storage)", "memmove(buffer, bytes64); cdata(buffer, 64)",
     "memmove(buffer, bytes64); cdata(buffer, 64)", 1.2),
    ("16 DAQ signals", "record array + SetSignals", DAQ_LIST, DAQ_LIST_CTYPES, 1.2),
    # Measured beside the floor, for information: a pointer member set from
    # a record array, and the check of the member before a native call (the
    # file name None, so that the case times the command's conversion and
    # check, not the conversion of a text).
    ("pointer member set", "..._Cmd_t_InterfaceData_set", "set_member(update_cmd, interfaces)",
     "set_member(update_cmd, interfaces)", None),
    ("member check + call", "UpdateAllInterfaces(None, cmd)", "update(None, update_cmd)",
     "update(None, update_cmd)", None),
    # The same call with a file name: what a text argument adds (the
    # modules and the floor pass the str's own UTF-8 form; the ctypes
    # wrapper encodes it).
    ("text argument", "UpdateAllInterfaces(name, cmd)", "update(file_name, update_cmd)",
     "update(file_name, update_cmd)", 1.5),
    # The same call with a copy of the command made with memmove, whose
    # member no setter noted: the modules look its address up among the
    # storage they made before the call; the floor and ctypes know nothing
    # of a copied member, and check nothing.
    ("copied member call", "UpdateAllInterfaces(None, copy)", "update(None, copied_cmd)",
     "update(None, copied_cmd)", 1.5),
]

# The modules at scale: what the modules know of the storage they made is
# looked up (the copied member's call), consulted (the getter of a member
# set from storage made outside them, here a mapped page), and changed (a
# record made and deleted, a returned list's records entered and freed),
# with a few records live, with SCALE_RECORDS live (a returned list of
# them, and as many update commands whose pointer member was set to one of
# them through its setter, so that each holds a noted member), and again
# once those were freed (the commands deleted, the records taken back from
# their members and freed). Each figure is judged against the case's first
# one: at most SCALE_TARGET times it; and what a round leaves on the C heap
# once it freed them, against before it made them, at most FREED_TARGET.
SCALE_CASES = [("copied member call", "update(None, copied_cmd)"),
               ("outside-set getter", "member_get(outside_cmd)"),
               ("new_ + delete_", "delete(new())"),
               ("64-record list out", "ilist(0, 64)")]
SCALE_RECORDS = 100_000
SCALE_TARGET = 1.2
SCALE_ROUNDS = 3  # each figure the best of this many rounds, as a loaded host slows one round
FREED_TARGET = 2 * 1024 ** 2  # the most the C heap may have grown over a round once it freed what it made

SIZES = [8, 64, 512, 4096]

# Polls of a receive loop: a record list of which the null library reports
# `reported` records (None: as many as the capacity; steer()). The modules
# make the room of a list's records before the call, for its capacity, and
# keep it for the next call of that record size (up to a bound), so that a
# poll makes only what the poll before returned; the floor makes each
# record after its call, as the modules did before they made the room
# ahead. (case, binding, statement, reported, target ratio to the floor):
# a poll that finds nothing within 1.2 of the floor; 256 frames read at a
# capacity of 1,000, and a full list, as the list of records out (1.3): a
# listed record costs, besides what the floor's does, its entry among the
# storage the modules made; its storage and block record the room holds,
# given back by the records of the list before.
POLL_CASES = [
    ("empty poll", "GetItems(port, 0, 64)", "items(1, 0, 64)", 0, 1.2),
    ("empty poll", "GetItems(port, 0, 1000)", "items(1, 0, 1000)", 0, 1.2),
    ("empty poll", "GetItems(port, 0, 10000)", "items(1, 0, 10000)", 0, 1.2),
    ("empty signal list", "GetSignalList(port, 1000)", "signal_list(1, 1000)", 0, 1.2),
    ("256 frames waiting", "GetItems(port, 0, 1000)", "items(1, 0, 1000)", 256, 1.3),
    ("full list", "GetItems(port, 0, 1000)", "items(1, 0, 1000)", None, 1.3),
]
# The rooms kept after a poll of ROOM_CAPACITY that found nothing, each in a
# fresh interpreter: (record, its size, statement).
ROOM_CAPACITY = 100_000
ROOM_ROWS = [("monitor item", 24, f"items(1, 0, {ROOM_CAPACITY})"),
             ("signal info", 336, f"signal_list(1, {ROOM_CAPACITY})")]
ROOM_BOUND = 2 * 1024 ** 2  # the C heap the modules keep at most for the room of one record size
# What a first poll leaves besides: the block records kept for the next
# objects (64 of 64 bytes) and the C library's own.
ROOM_SLACK = 16 * 1024


def steer(null_dir, reported):
    """Makes the null libraries' steered count cells report at most
    `reported` records (None: the capacity)."""
    for lib in ("qx_api_can", "qx_api_trovix"):
        library = ctypes.CDLL(os.path.join(null_dir, f"lib{lib}.so"))
        ctypes.c_int.in_dll(library, f"qx_null_items_{lib}").value = -1 if reported is None else reported


def room_kept(null_dir, stmt):
    """Prints, as JSON, the C heap that one poll leaves kept (a fresh
    interpreter's: its first such poll)."""
    ns = module_namespace()
    steer(null_dir, 0)
    before = memory_in_use()[1]
    assert eval(stmt, ns) == []
    print(json.dumps(memory_in_use()[1] - before))


def poll_tables(namespaces, null_dir, repeats, target_ns, over):
    mod, flo = namespaces
    print("\nPolls: a record list whose device reports what the case says (ns per call; the modules keep the room "
          "of a list's records between calls, the floor makes each record after the call)")
    head = f"{'case':<20} {'binding':<27} {'reported':>8} {'module':>9} {'floor':>9} {'mod/floor':>9} {'target':>7}"
    print(head)
    print("-" * len(head))
    for name, binding, stmt, reported, target in POLL_CASES:
        steer(null_dir, reported)
        for ns in namespaces:
            result = eval(stmt, ns)  # warm: the room made once
            assert len(result) == (reported if reported is not None else int(stmt.split()[-1][:-1]))
            del result
        m, f = measure([stmt, stmt], namespaces, repeats, target_ns)
        ratio = m / f
        mark = "" if ratio <= target else "  over"
        if mark:
            over.append(f"{name} {binding}")
        shown = "all" if reported is None else reported
        print(f"{name:<20} {binding:<27} {shown:>8} {fmt(m)} {fmt(f)} {ratio:9.2f} {'<=' + format(target, 'g'):>7}{mark}")
    steer(null_dir, None)
    print(f"\nRoom kept between calls: the C heap one poll of capacity {ROOM_CAPACITY:,} that found nothing leaves "
          f"kept, in a fresh interpreter (target: each <={ROOM_BOUND / 1024 ** 2:g} MB and the block records kept "
          f"for the next objects, {ROOM_BOUND + ROOM_SLACK:,} bytes)")
    for record, size, stmt in ROOM_ROWS:
        code = (f"import sys\nsys.path[:] = {sys.path!r}\nimport bench\n"
                f"bench.room_kept({null_dir!r}, {stmt!r})\n")
        result = subprocess.run([sys.executable, "-c", code], check=True, stdout=subprocess.PIPE, text=True)
        kept = json.loads(result.stdout.splitlines()[0])
        mark = "" if kept <= ROOM_BOUND + ROOM_SLACK else "  over"
        if mark:
            over.append(f"room kept, {record}")
        print(f"  {record + f' ({size} B)':<20} {kept:>11,} bytes{mark}")


def raised(f):
    try:
        f()
    except Exception as e:  # noqa: BLE001 - the exception itself is checked
        return e
    return None


def verify(mod, flo, cty):
    """The three do the same work: same results, same refusals."""
    for ns in (mod, flo):
        ns["set"](ns["ip"], 5)
        assert ns["get"](ns["ip"]) == 5
        assert ns["open"](ns["info"]) == 0
        assert ns["cwr"](1, 2, [], 64) == [0] * 64
        items = ns["ilist"](0, 64)
        assert len(items) == 64 and all(type(x) is ns["Data"] for x in items)
        assert isinstance(raised(lambda: ns["close"](-1)), OverflowError)
        assert isinstance(raised(lambda: ns["command"](1, 2, ["x"])), TypeError)
        e = raised(lambda: ns["check"](1))
        assert type(e) is Exception and str(e) == LAST_ERROR_TEXT, e
    for ns in (mod, flo, cty):
        ns["memmove"](ns["buffer"], bytes(range(64)))
        assert ns["cdata"](ns["buffer"], 64) == bytes(range(64))
        assert isinstance(raised(lambda: ns["cdata"](ns["buffer"], 65)), ValueError)
        assert isinstance(raised(lambda: ns["memmove"](ns["buffer"], bytes(65))), ValueError)
    for ns in (mod, flo, cty):
        exec(DAQ_LIST_CTYPES if ns is cty else DAQ_LIST, dict(ns))
        signals = cty["Signals16"]() if ns is cty else ns["new_signals"](16)
        assert isinstance(raised(lambda: ns["set_signals"](1, 0, 0, 17, signals)), ValueError)
    for ns in (mod, flo, cty):
        short = ns["new_interfaces"](1)
        ns["set_member"](ns["update_cmd"], short)
        assert isinstance(raised(lambda: ns["update"]("fw.pkg", ns["update_cmd"])), ValueError)
        ns["set_member"](ns["update_cmd"], ns["interfaces"])
        assert ns["update"]("fw.pkg", ns["update_cmd"]) is None and ns["update"](None, ns["update_cmd"]) is None
    for ns in (mod, flo):
        signals = ns["new_signals"](2)
        view = ns["signal"](signals, 1)
        del signals
        ns["address"](view, 7)  # the item keeps the array alive
        assert isinstance(raised(lambda: ns["signal"](view, 1)), IndexError)
    assert cty["cwr"](1, 2, [], 64) == [0] * 64
    assert len(cty["ilist"](0, 64)) == 64
    e = raised(lambda: cty["check"](1))
    assert type(e) is Exception and str(e) == LAST_ERROR_TEXT, e


# ---- timing ---------------------------------------------------------------

def calibrate(timer, target_ns):
    number = 1
    while True:
        elapsed = timer.timeit(number)
        if elapsed >= target_ns // 4:
            return max(1, int(number * target_ns / max(elapsed, 1)))
        number *= 4


def measure(stmts, namespaces, repeats, target_ns):
    """Best ns per call of each statement (None: not measured); the
    statements take turns in every repeat."""
    timers = [timeit.Timer(s, timer=time.perf_counter_ns, globals=ns) if s else None
              for s, ns in zip(stmts, namespaces)]
    numbers = [calibrate(t, target_ns) if t else 0 for t in timers]
    best = [None] * len(timers)
    for _ in range(repeats):
        for i, t in enumerate(timers):
            if t:
                per_call = t.timeit(numbers[i]) / numbers[i]
                best[i] = per_call if best[i] is None else min(best[i], per_call)
    return best


def fmt(ns):
    return f"{ns:9.0f}" if ns is not None else f"{'-':>9}"


# ---- memory ---------------------------------------------------------------

class Mallinfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in
                ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks", "fordblks",
                 "keepcost")]


_libc = ctypes.CDLL(None)
_libc.mallinfo2.restype = Mallinfo2
# Empties the interpreter's type attribute cache (3.13 names it anew): its
# entries keep recent attribute names alive, which are blocks of the C heap
# where the interpreter allocates with malloc (PYTHONMALLOC=malloc).
_clear_type_cache = getattr(sys, "_clear_internal_caches", None) or sys._clear_type_cache


def memory_in_use():
    """(resident bytes of the process, bytes the C heap has handed out:
    glibc's blocks in its arenas and those it maps one by one), after a
    collection."""
    gc.collect()
    _clear_type_cache()
    with open("/proc/self/statm") as statm:
        resident = int(statm.read().split()[1]) * mmap.PAGESIZE
    info = _libc.mallinfo2()
    return resident, info.uordblks + info.hblkhd


def signed_size(n):
    """A byte count with its sign: B below 1,000, KB below 100 KB, else MB."""
    sign = "-" if n < 0 else "+"
    n = abs(n)
    if n < 1000:
        return f"{sign}{n:.0f} B"
    if n < 100 * 1024:
        return f"{sign}{n / 1024:.0f} KB"
    return f"{sign}{n / 1024 ** 2:.1f} MB"


# The rows of the memory table: (row, what the modules make, what ctypes
# makes). memory_objects makes them.
MEMORY_ROWS = [
    ("u32_p cell", "new_u32_p()", "c_uint32()"),
    ("64-byte u8_array", "new_u8_array(64)", "(c_uint8 * 64)()"),
    ("proxy record", "qx_api.Qx_IpAddress_t()", "IpAddress()"),
    ("returned list's record", "GetInterfaceList(0, 64) item", "InterfaceData()"),
    ("command, member set", "..._Cmd_t(), InterfaceData_set", "UpdateCommand(InterfaceData=)"),
]
MEMORY_OBJECTS = 200_000
MEMORY_WARM = 16  # objects made before the baseline, so that what the first ones make once is not counted


def memory_objects(row, side, n):
    """What one side ("module" or "ctypes") of a row of the memory table
    makes, n objects and a few more: (make, release), make() returning one
    object, release() (or None) freeing, once those objects went, what
    they leave. Both sides run with the modules and the proxy module
    imported, whose classes free the records they hold: a returned list's
    records are its instances, as in a script that uses them."""
    import _qx_api as qx
    import _qx_storage as st
    import qx_api
    module = side == "module"
    if row == "u32_p cell":
        return (st.new_u32_p if module else c_uint32), None
    if row == "64-byte u8_array":
        return (lambda: st.new_u8_array(64)) if module else c_uint8 * 64, None
    if row == "proxy record":
        return (qx_api.Qx_IpAddress_t if module else IpAddress), None
    if row == "returned list's record":
        if not module:
            return InterfaceData, None

        def listed():
            while True:
                yield from qx.Qx_Interface_GetInterfaceList(0, 64)
        return listed().__next__, None
    assert row == "command, member set"
    # Each command's member set to a record array of its own, made before
    # the baseline: the row counts the command and what setting its member
    # keeps, not the array.
    arrays = [None] * (n + MEMORY_WARM)
    for i in range(len(arrays)):
        arrays[i] = st.new_Qx_InterfaceData_t_array(1) if module else (InterfaceData * 1)()
    unused = iter(arrays)

    def make():
        if not module:
            return UpdateCommand(InterfaceData=next(unused))
        command = qx_api.Qx_Interface_UpdateAllInterfaces_Cmd_t()
        qx.Qx_Interface_UpdateAllInterfaces_Cmd_t_InterfaceData_set(command, next(unused))
        return command

    def release():
        # The arrays went to the commands' member: each takes its storage
        # back, and frees it when it goes.
        for array in arrays:
            array.acquire()
    return make, (release if module else None)


def memory_per_object(row, side, n):
    """Prints, as JSON, the resident bytes and the C heap's bytes per
    object of n objects of one side of a row kept live, in a list sized
    beforehand."""
    make, release = memory_objects(row, side, n)
    warm = [make() for _ in range(MEMORY_WARM)]
    kept = [None] * n
    before = memory_in_use()
    for i in range(n):
        kept[i] = make()
    after = memory_in_use()
    print(json.dumps([(a - b) / n for a, b in zip(after, before)]))
    del warm, kept
    if release:
        release()


def memory_table(n):
    """The memory table: each figure measured in a fresh interpreter, with
    this one's module path."""
    print(f"\nMemory: bytes per live object, {n:,} kept in a fresh interpreter each (resident pages and C heap "
          "in use, after minus before; for information)")
    head = (f"{'object':<22} {'module':<30} {'RSS':>5} {'C heap':>7}   {'ctypes':<29} {'RSS':>5} {'C heap':>7}"
            f" {'RSS m/c':>7}")
    print(head)
    print("-" * len(head))
    for row, module_made, ctypes_made in MEMORY_ROWS:
        figures = []
        for side in ("module", "ctypes"):
            code = (f"import sys\nsys.path[:] = {sys.path!r}\nimport bench\n"
                    f"bench.memory_per_object({row!r}, {side!r}, {n})\n")
            result = subprocess.run([sys.executable, "-c", code], check=True, stdout=subprocess.PIPE, text=True)
            first, *rest = result.stdout.splitlines()
            figures.append(json.loads(first))
            for line in rest:  # anything else it printed (a leak warning) shows
                print(line)
        (m_rss, m_heap), (c_rss, c_heap) = figures
        print(f"{row:<22} {module_made:<30} {m_rss:5.0f} {m_heap:7.1f}   {ctypes_made:<29} {c_rss:5.0f} {c_heap:7.1f}"
              f" {m_rss / c_rss:7.2f}")
    print("module: with the proxy module imported, whose classes hold the records (a returned list's too);"
          " ctypes: objects owning their buffer.\n"
          "command: its member set to a record array of its own, made before the baseline and not counted,"
          " on either side.")


# The floor of the import: extension modules of the standard library that
# every interpreter the modules are tested on has as shared objects of its
# own (Debian's builds some others into the interpreter), whose import loads
# a shared object and makes a module and its types, as the modules' import
# does, and imports nothing else (_decimal and _sqlite3 import Python
# modules, _ssl starts a library of its own).
STDLIB_EXTENSIONS = ["_bz2", "_contextvars", "_ctypes", "_json", "_lsprof", "_lzma", "_multiprocessing", "_queue",
                     "_uuid", "mmap", "resource", "termios"]
IMPORT_TARGET = 6.0  # the highest ratio of the modules' import to the floor's


def import_times(names, folder=None):
    """The ns each of `names` takes to import, in that order, in a fresh
    interpreter (from `folder`, else from where the interpreter finds it)."""
    code = (
        "import sys, time, json\n"
        + (f"sys.path.insert(0, {folder!r})\n" if folder else "")
        + "out = []\n"
        f"for name in {names!r}:\n"
        "    start = time.perf_counter_ns()\n"
        "    __import__(name)\n"
        "    out.append(time.perf_counter_ns() - start)\n"
        "print(json.dumps(out))\n")
    result = subprocess.run([sys.executable, "-c", code], check=True, capture_output=True, text=True)
    return json.loads(result.stdout)


def best_import_times(modules_dir, runs):
    """The best import time of each module and of each of the standard
    library's extension modules over `runs` fresh interpreters of each, the
    two taking turns: a run that the host interrupts spoils one module's time
    at most, not the sum."""
    names = [line.strip() for line in open(os.path.join(modules_dir, "qx_modules.txt")) if line.strip()]
    # Then SWIG's proxy modules over them (their docstrings, annotations and
    # classes): each after its extension module, which it imports.
    names += [name[1:] for name in names if os.path.exists(os.path.join(modules_dir, name[1:] + ".py"))]
    modules, floor = [float("inf")] * len(names), [float("inf")] * len(STDLIB_EXTENSIONS)
    for _ in range(runs):
        modules = [min(a, b) for a, b in zip(modules, import_times(names, modules_dir))]
        floor = [min(a, b) for a, b in zip(floor, import_times(STDLIB_EXTENSIONS))]
    return names, modules, floor


# What a record's repr costs at the prompt, in a log line or a traceback's
# locals, beside a dataclass of the same fields and values (for
# information): a monitor frame, an XCP DTO frame, whose repr shows 16
# of its 65,536 data bytes, and a script's subclass of the monitor frame's
# class with a property of its own; and a plain subclass beside one that
# counts its instances in a class attribute, the count changed before each
# of its reprs and timed with it (a class changed keeps its plan while its
# properties are the same: within REPR_CHANGED_TARGET of the plain
# subclass). Measured in a fresh interpreter, since the proxy modules
# register their classes.
REPR_CODE = """
import dataclasses, json, sys, timeit
sys.path.insert(0, {folder!r})
import qx_api_can, qx_api_common, qx_storage

@dataclasses.dataclass
class Frame:
    Timestamp: int
    Id: int
    Flags: int
    Dlc: int
    DataLength: int
    Data: list

frame = qx_api_can.Qx_Can_Monitor_BufferItem_t()
frame.Timestamp, frame.Id, frame.Dlc, frame.DataLength, frame.Data = 2 ** 32 + 5, 0x123, 3, 3, [1, 2, 3] + [0] * 5
same = Frame(2 ** 32 + 5, 0x123, 0, 3, 3, [1, 2, 3, 0, 0, 0, 0, 0])
assert repr(frame) == repr(same).replace("Frame", "Qx_Can_Monitor_BufferItem_t", 1), repr(frame)
dto = qx_api_common.Qx_Common_Xcp_ReadDtoRxFifo_Frame_t()
qx_storage.memmove(dto, bytes([0, 0, 8, 0]) + bytes(range(1, 9)))

class Mine(qx_api_can.Qx_Can_Monitor_BufferItem_t):
    @property
    def Port(self):
        return 1

mine = Mine()
qx_storage.memmove(mine, qx_storage.cdata(frame, 24))
assert repr(mine) == repr(frame).replace("Qx_Can_Monitor_BufferItem_t", "Mine", 1)[:-1] + ", Port=1)", repr(mine)

class Plain(qx_api_can.Qx_Can_Monitor_BufferItem_t):
    pass

class Counting(qx_api_can.Qx_Can_Monitor_BufferItem_t):
    count = 0

    def __init__(self):
        super().__init__()
        type(self).count += 1

plain, counting = Plain(), Counting()
for value in (plain, counting):
    qx_storage.memmove(value, qx_storage.cdata(frame, 24))

def counted():
    Counting.count += 1  # a class attribute changed, as Counting() changes it
    return repr(counting)

assert Counting.count == 1 and counted() == repr(frame).replace("Qx_Can_Monitor_BufferItem_t", "Counting", 1)
out = []
for call in (lambda: repr(same), lambda: repr(frame), lambda: repr(dto), lambda: repr(mine), lambda: repr(plain),
             counted):
    number = max(1, int(timeit.Timer(call).autorange()[0]))
    out.append(min(timeit.repeat(call, number=number, repeat={repeats})) / number * 1e9)
print(json.dumps(out))
"""
REPR_CHANGED_TARGET = 2.0  # the highest ratio of the counting subclass's repr to the plain one's


def repr_table(modules_dir, repeats, over):
    names = [line.strip() for line in open(os.path.join(modules_dir, "qx_modules.txt")) if line.strip()]
    if not {"_qx_api_can", "_qx_api_common"} <= set(names):
        return
    result = subprocess.run([sys.executable, "-c", REPR_CODE.format(folder=modules_dir, repeats=repeats)],
                            check=True, capture_output=True, text=True)
    dataclass, frame, dto, mine, plain, counting = json.loads(result.stdout)
    print("\nrepr of a record (ns per call, for information; the last ratio has a target)")
    print(f"  {'dataclass':<34} {dataclass:9.0f}   the six fields and values of a monitor frame")
    print(f"  {'monitor frame':<34} {frame:9.0f}   {frame / dataclass:5.2f} x the dataclass")
    print(f"  {'XCP DTO frame (65,536 data bytes)':<34} {dto:9.0f}   {dto / frame:5.2f} x the monitor frame")
    print(f"  {'a subclass, a property of its own':<34} {mine:9.0f}   {mine / frame:5.2f} x the monitor frame")
    print(f"  {'a plain subclass':<34} {plain:9.0f}   {plain / frame:5.2f} x the monitor frame")
    ratio = counting / plain
    mark = "" if ratio <= REPR_CHANGED_TARGET else "  over"
    print(f"  {'one counting instances, count + 1':<34} {counting:9.0f}   {ratio:5.2f} x the plain subclass"
          f" (target <={REPR_CHANGED_TARGET:g}){mark}")
    if mark:
        over.append("repr of a class changed")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--modules", required=True, help="folder of the modules built against the null libraries")
    ap.add_argument("--floor", required=True, help="folder of _qx_floor")
    ap.add_argument("--null", required=True, help="folder of the null libraries")
    ap.add_argument("--repeats", type=int, default=7)
    ap.add_argument("--target-ms", type=float, default=40, help="length of one timed loop")
    args = ap.parse_args()
    target_ns = int(args.target_ms * 1e6)
    sys.path[:0] = [args.modules, args.floor]

    mod, flo, cty = module_namespace(), floor_namespace(), ctypes_namespace(args.null)
    for ns in (mod, flo, cty):
        ns.update(empty=[], data64=list(range(64)), bytes64=bytes(range(64)), r16=range(16),
                  file_name="interfaces.cfg")
    verify(mod, flo, cty)
    for ns in (mod, flo):
        ns["copied_cmd"] = update_command(ns["ns"])
        ns["memmove"](ns["copied_cmd"], ns["cdata"](ns["update_cmd"], sizeof(cty["UpdateCommand"])))
    cty["copied_cmd"] = cty["UpdateCommand"].from_buffer_copy(cty["update_cmd"])
    namespaces = (mod, flo, cty)
    # A command whose member was set, through its setter, from an object at
    # a mapped page: what a member's getter returns for an address written
    # there, which nobody knows the extent of.
    page = mmap.mmap(-1, mmap.PAGESIZE)
    at = ctypes.c_char.from_buffer(page)
    written = update_command(mod["ns"])
    mod["memmove"](written, bytes(cty["UpdateCommand"](InterfaceData=ctypes.cast(ctypes.addressof(at),
                                                                                  ctypes.POINTER(InterfaceData)))))
    mod["outside_cmd"] = update_command(mod["ns"])
    mod["set_member"](mod["outside_cmd"], mod["member_get"](written))
    assert mod["member_get"](mod["outside_cmd"]) is not None

    print(f"Python {sys.version.split()[0]}; best of {args.repeats} loops of ~{args.target_ms:g} ms; "
          "ns per call, loop included")
    loop = measure(["pass"], [mod], args.repeats, target_ns)[0]
    print(f"empty loop: {loop:.1f} ns per iteration\n")

    head = f"{'case':<20} {'binding':<31} {'module':>9} {'floor':>9} {'ctypes':>9} {'mod/floor':>9} {'target':>7}"
    print(head)
    print("-" * len(head))
    over = []
    for name, binding, stmt, ct_stmt, target in CASES:
        m, f, c = measure([stmt, stmt, ct_stmt], namespaces, args.repeats, target_ns)
        ratio = m / f
        mark = "" if target is None or ratio <= target else "  over"
        if mark:
            over.append(name)
        bound = "-" if target is None else "<=" + format(target, "g")
        print(f"{name:<20} {binding:<31} {fmt(m)} {fmt(f)} {fmt(c)} {ratio:9.2f} {bound:>7}{mark}")
    print("\nctypes: getter/setter are field accesses on a ctypes union, new_ + delete_ makes one;"
          " list outs return ctypes array items (views, not copies); no range check, so no refused argument.")

    print(f"\nScale: the module's ns per call with a few records live, {SCALE_RECORDS:,} live, and after they "
          f"were freed (target: each <={SCALE_TARGET:g} x the first)")
    head = f"{'case':<20} {'a few':>9} {f'{SCALE_RECORDS:,} live':>13} {'freed again':>12} {'worst/few':>9}"
    print(head)
    print("-" * len(head))
    stmts = [stmt for _, stmt in SCALE_CASES]
    best = lambda *runs: [min(column) for column in zip(*runs)]  # noqa: E731
    few = best(*(measure(stmts, [mod] * len(stmts), args.repeats, target_ns) for _ in range(SCALE_ROUNDS)))
    live = freed = [float("inf")] * len(stmts)
    left = []  # the C heap's growth over each round, its records and commands made and freed
    for _ in range(SCALE_ROUNDS):
        before = memory_in_use()[1]
        records = mod["ilist"](0, SCALE_RECORDS)
        assert len(records) == SCALE_RECORDS
        commands = [noted_command(mod, record) for record in records]
        live = best(live, measure(stmts, [mod] * len(stmts), args.repeats, target_ns))
        for command in commands:
            mod["delete_command"](command)
        # Each record gave its storage to its command's pointer member: it
        # takes the storage back, and frees it when it goes.
        for record in records:
            record.this.acquire()
        del records, commands
        left.append(memory_in_use()[1] - before)
        freed = best(freed, measure(stmts, [mod] * len(stmts), args.repeats, target_ns))
    for (name, _), f, l, g in zip(SCALE_CASES, few, live, freed):
        ratio = max(l, g) / f
        mark = "" if ratio <= SCALE_TARGET else "  over"
        if mark:
            over.append(f"{name} at scale")
        print(f"{name:<20} {fmt(f)} {l:13.1f} {g:12.1f} {ratio:9.2f}{mark}")
    print(f"C heap in use after each round freed its records and commands, against before it made them (target: "
          f"each <={FREED_TARGET / 1024 ** 2:g} MB)")
    for growth in left:
        print(f"after freeing: {signed_size(growth)}{'  over' if growth > FREED_TARGET else ''}")
    if max(left) > FREED_TARGET:
        over.append("freed at scale")

    poll_tables((mod, flo), args.null, args.repeats, target_ns, over)

    memory_table(MEMORY_OBJECTS)

    repr_table(args.modules, args.repeats, over)

    print(f"\nGrowth: Qx_Command with n items in, Qx_CommandWithResponse with capacity n out (ns per call)")
    head = f"{'n':>6} {'in module':>10} {'floor':>9} {'ctypes':>9} {'ratio':>6}   {'out module':>10} {'floor':>9} {'ctypes':>9} {'ratio':>6}"
    print(head)
    print("-" * len(head))
    rows = {}
    for n in SIZES:
        for ns in namespaces:
            ns[f"data{n}"] = [i & 0xFF for i in range(n)]
        rows[n] = (measure([f"command(1, 2, data{n})"] * 3, namespaces, args.repeats, target_ns),
                   measure([f"cwr(1, 2, empty, {n})"] * 3, namespaces, args.repeats, target_ns))
        (im, if_, ic), (om, of, oc) = rows[n]
        print(f"{n:>6} {im:10.0f} {if_:9.0f} {ic:9.0f} {im / if_:6.2f}   {om:10.0f} {of:9.0f} {oc:9.0f} {om / of:6.2f}")
    lo, hi = SIZES[0], SIZES[-1]
    per_item = [[(rows[hi][k][i] - rows[lo][k][i]) / (hi - lo) for i in range(3)] for k in range(2)]
    print(f"{'/item':>6} {per_item[0][0]:10.2f} {per_item[0][1]:9.2f} {per_item[0][2]:9.2f} "
          f"{per_item[0][0] / per_item[0][1]:6.2f}   {per_item[1][0]:10.2f} {per_item[1][1]:9.2f} "
          f"{per_item[1][2]:9.2f} {per_item[1][0] / per_item[1][1]:6.2f}")
    print(f"(/item: ns per additional item from {lo} to {hi})")

    runs = 15
    names, modules, floor = best_import_times(args.modules, runs)
    print(f"\nImport in a fresh interpreter (best of {runs} for each module; ms for information, the ratio is judged)")
    for name, t in zip(names, modules):
        print(f"  {name:<18} {t / 1e6:7.2f} ms")
    flat = [t for name, t in zip(names, modules) if name.startswith("_")]
    proxies = [t for name, t in zip(names, modules) if not name.startswith("_")]
    print(f"  {'all':<18} {sum(flat) / 1e6:7.2f} ms   the extension modules")
    print(f"  {'proxies':<18} {sum(proxies) / 1e6:7.2f} ms   SWIG's proxy modules over them, for information")
    print(f"  {'floor':<18} {sum(floor) / 1e6:7.2f} ms   the {len(STDLIB_EXTENSIONS)} extension modules of the standard "
          f"library {', '.join(STDLIB_EXTENSIONS)}")
    ratio = sum(flat) / sum(floor)
    mark = "" if ratio <= IMPORT_TARGET else "  over"
    print(f"  {'all/floor':<18} {ratio:7.2f}      target <={IMPORT_TARGET:g}{mark}")
    if mark:
        over.append("import")
    print(f"\nover target: {', '.join(over) if over else 'none'}")
    # The module's own records are freed explicitly: no class with a
    # destructor is registered for them.
    mod["delete"](mod["ip"])
    mod["delete_info"](mod["info"])
    mod["delete_command"](mod["update_cmd"])
    mod["delete_command"](mod["copied_cmd"])
    mod["delete_command"](mod["outside_cmd"])
    mod["delete_command"](written)
    del at
    page.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
