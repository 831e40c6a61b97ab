"""python-can's interface to the devices' CAN interfaces.

With the package installed, ``can.Bus(interface="qx", channel="CAN1")``
opens the CAN interface named CAN1 (python-can finds this module through
the entry point ``qx`` of its group ``can.interface``)::

    import can
    with can.Bus(interface="qx", channel="CAN1", bitrate=500000) as bus:
        bus.send(can.Message(arbitration_id=0x123, data=[1, 2, 3], is_extended_id=False))

The bus is written on the proxy modules: the interface is opened by name
(``qx_api_common``), frames go out through the transmit FIFO and come in
through the bus monitor's buffer mode, cyclic messages run on the device's
cyclic-message engine (``qx_api_can``). A ``recv`` that waits, and a
``send`` that waits for room, wait in the device (the monitor's event, a
queueing call with a timeout), the interpreter's lock released. What the device's flags, modes and
units mean is read from a device profile (``qx_profile``): the simulated
device's own, or the file a native build is given as ``profile=``.

The bus takes the calls of every python-can from 4.1 to 4.6.1: their
BusABC and cyclic-task classes call its methods in the shapes each release
has (``_send_periodic_internal`` with `modifier_callback` fourth in 4.3 and
4.4, `autostart` fourth and `modifier_callback` fifth from 4.5 on), and
``protocol`` says CAN_FD on an FD bus where the release has it (4.3 on).
"""
from __future__ import annotations

import collections
import collections.abc
import functools
import inspect
import logging
import math
import struct
import threading
import time
import weakref
from typing import Any, Callable, Deque, Dict, List, Optional, Sequence, Tuple, Union

from can import BusABC, BusState, CanInitializationError, CanOperationError, Message
from can.broadcastmanager import (CyclicSendTaskABC, LimitedDurationCyclicSendTaskABC, ModifiableCyclicTaskABC,
                                  RestartableCyclicTaskABC, ThreadBasedCyclicSendTask)
from can.typechecking import AutoDetectedConfig, CanFilters

try:
    from can import CanProtocol  # python-can 4.3 and later
except ImportError:  # python-can 4.1 and 4.2 have no protocol
    CanProtocol = None  # type: ignore[assignment,misc]

import qx_api
import qx_api_can
import qx_api_common
import qx_profile
import qx_storage

__all__ = ["QxBus", "QxCyclicTask", "PROFILE_KEYS"]

LOG = logging.getLogger("can.qx")
# python-can's logger of the frames BusABC.recv returns
_BUS_LOG = logging.getLogger("can.bus")

# The units the bus reads of a device profile.
_PROFILE_UNITS = ("can.units.timestamp", "can.units.timeout", "can.units.cycle_time", "can.units.baud_rate",
                  "can.units.buffer_size")
# Each number the bus reads of a device profile, the lowest and highest
# values it takes and the native value it goes into or is read from: a
# value must fit that value's width, since the modules pass a flag or a mode
# cut to its declared width, unsaid.
_U8, _U32 = (0, 0xFF), (0, 0xFFFFFFFF)
_TX_FLAGS = "the 8-bit Flags of Qx_Can_TxFifo_MsgItem2_t"
_ITEM_FLAGS = "the 8-bit Flags of Qx_Can_Monitor_BufferItem_Large_t"
_FILTER_MODE = "Qx_Can_Monitor_DefineFilter's 8-bit mode"
_PROFILE_NUMBERS: Dict[str, Tuple[Tuple[int, int], str]] = {
    "can.id_mode.standard": (_U8, "Qx_Can_InitInterface's 8-bit idMode"),
    **{f"can.tx_flags.{name}": (_U8, _TX_FLAGS) for name in ("extended", "remote", "fd", "brs", "esi")},
    **{f"can.item_flags.{name}": (_U8, _ITEM_FLAGS)
       for name in ("extended", "remote", "fd", "brs", "esi", "error_frame", "echo", "user_event")},
    "can.response_flags.frames_lost": (_U32, "the 32-bit response flags of Qx_Can_Monitor_BufferMode_GetItems_Large"),
    "can.response_flags.lost_count_shift": ((0, 31), "a bit position of those 32-bit response flags"),
    **{f"can.filter_mode.{name}": (_U8, _FILTER_MODE) for name in ("off", "standard", "extended", "all")},
    "can.buffer_flags.no_echo": (_U32, "Qx_Can_Monitor_BufferMode_Start2's 32-bit flags"),
    "can.limits.monitor_buffer": ((1, 0xFFFFFFFF), "Qx_Can_Monitor_BufferMode_Start2's 32-bit bufferSize"),
    "can.cyclic_send_state.stopped": (_U8, "Qx_Can_CyclicMsgs_DefineMsg's 8-bit sendState"),
    "can.cyclic.msg_count": (_U8, "Qx_Can_CyclicMsgs_DefineMsg's 8-bit msgCount"),
    "can.change_mode.permanent": (_U8, "Qx_Can_CyclicMsgs_ChangeMsgData's 8-bit changeMode"),
}

#: What the bus reads of a device profile: a profile that lacks any of
#: them, or says one as a value its native field cannot hold, is refused
#: when the bus opens.
PROFILE_KEYS = _PROFILE_UNITS + tuple(_PROFILE_NUMBERS)

# The monitor's large item (Qx_Can_Monitor_BufferItem_Large_t, 80 bytes):
# Timestamp u64, Id u32, Flags u8, a reserved byte, Dlc u8, DataLength u8
# (the header, unpacked here), then Data, 64 bytes from offset 16. Each item
# is read whole in one call of the storage module (cdata) and unpacked,
# rather than through a getter a member: a third of a frame's cost less.
# The timestamp keeps its 64 bits (the monitor's clock starts above 2**32).
_LARGE_ITEM = struct.Struct("<QIBxBB")
# The transmit FIFO's item (Qx_Can_TxFifo_MsgItem2_t, 72 bytes): Id u32,
# Dlc u8, Flags u8, MsgFlags u8, a reserved byte, Data 64 bytes.
_TX_ITEM = struct.Struct("<IBBxx64s")
_FD_LENGTHS = (0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64)
_CLASSIC_MAX = 8
# The cyclic-message engine's data buffer (api/qx_buffer.h): a mask of all
# ones makes Qx_Can_CyclicMsgs_ChangeMsgData take every byte of the new data
# (the binding zero-fills what a list leaves out).
_ENGINE_BYTES = 64
_WHOLE_MASK = [0xFF] * _ENGINE_BYTES
# The most sends the engine counts (DefineMsg's msgCount, a u8_t).
_ENGINE_COUNT_MAX = 0xFF
# The storage module's cdata, taken from under its proxy function (a plain
# pass-through) for the monitor's hot loop, where the extra call is a tenth
# of a frame's cost.
_cdata = getattr(qx_storage, "_qx_storage", qx_storage).cdata
# So are the monitor's read and the wait for its event, called by every recv
# that waits (a round trip's latency).
_get_items_large = getattr(qx_api_can, "_qx_api_can", qx_api_can).Qx_Can_Monitor_BufferMode_GetItems_Large
_wait_for_event = getattr(qx_api_common, "_qx_api_common", qx_api_common).Qx_Common_Events_WaitForSingleEvent

# What the installed python-can's BusABC._send_periodic_internal and
# ThreadBasedCyclicSendTask take beyond what 4.1 takes: nothing in 4.1 and
# 4.2, modifier_callback from 4.3, autostart too from 4.5.
_PERIODIC_TAKES = frozenset(inspect.signature(BusABC._send_periodic_internal).parameters) & {"autostart",
                                                                                             "modifier_callback"}
_THREAD_TASK_TAKES = frozenset(inspect.signature(ThreadBasedCyclicSendTask.__init__).parameters)


def _len2dlc(length: int) -> int:
    for code, size in enumerate(_FD_LENGTHS):
        if size >= length:
            return code
    return 15


def _can_interfaces() -> List[str]:
    """The names of the attached devices' CAN interfaces, in the device's order."""
    found = qx_api.Qx_Interface_GetInterfaceList(0, 256)
    return [qx_api.Qx_Interface_Name_Get(data) for data in found
            if data.InterfaceType == qx_api.QX_INTERFACE_TYPE__CAN]


def _native_text(error: BaseException) -> str:
    return str(error) or type(error).__name__


def _deadline(timeout: Optional[float]) -> Optional[float]:
    """The time.monotonic() at which a wait of `timeout` seconds ends: None
    for None (no end), now for 0, a negative or a NaN timeout (one look)."""
    if timeout is None:
        return None
    return time.monotonic() + timeout if timeout > 0 else -math.inf


# ---- the monitor's event ------------------------------------------------------

def _monitor_event(port: int, channel: str) -> Optional[Tuple[Any, Any]]:
    """A host event that the monitor of `port` signals as it records a frame
    (``Qx_Common_Events_AllocateEvent``, ``Qx_Can_Monitor_BufferMode_EnableEvent``),
    which a waiting ``recv`` waits for in the device: its handle's cells, the
    common module's and the CAN module's; None where the device gives none
    (``recv`` then looks at the monitor between pauses)."""
    cell = qx_storage.new_size_p()
    try:
        qx_api_common.Qx_Common_Events_AllocateEvent(port, cell)
    except Exception as error:
        LOG.debug("qx: %s: no event for the monitor (%s): recv looks between pauses", channel, _native_text(error))
        return None
    can_cell = qx_storage.copy_Qx_Common_EventHandle_p(qx_storage.size_p_value(cell))
    try:
        qx_api_can.Qx_Can_Monitor_BufferMode_EnableEvent(port, can_cell)
    except Exception as error:
        LOG.debug("qx: %s: the monitor signals no event (%s): recv looks between pauses", channel,
                  _native_text(error))
        _free_monitor_event(port, (cell, can_cell), channel)
        return None
    return cell, can_cell


def _free_monitor_event(port: int, event: Optional[Tuple[Any, Any]], channel: str) -> None:
    """Gives the monitor's event back (a reset of the device dropped it
    already: nothing to say). Its cells go when the last reference to them
    does: a recv waiting for the event in another thread holds them until
    its call returns (the event's end ends its wait)."""
    if event is None:
        return
    cell, _ = event
    for step, args in ((qx_api_can.Qx_Can_Monitor_BufferMode_DisableEvent, (port,)),
                       (qx_api_common.Qx_Common_Events_DeallocateEvent, (port, cell))):
        try:
            step(*args)
        except Exception as error:
            LOG.debug("qx: %s's monitor event: %s: %s", channel, step.__name__, _native_text(error))


# ---- the ports the buses of this process hold -------------------------------

# Each port handle a bus of this process opened, with that bus. After a
# reset of the device its ports are closed and their handles are given out
# again: the bus that opens a port takes the handle over from a stale bus
# that held it, which then never touches it (neither its cyclic messages
# nor its close).
_OWNERS: Dict[int, "weakref.ReferenceType[QxBus]"] = {}
_OWNERS_LOCK = threading.Lock()


def _take_port(port: int, bus: "QxBus") -> None:
    with _OWNERS_LOCK:
        stale = _OWNERS.get(port)
        _OWNERS[port] = weakref.ref(bus)
    held = stale() if stale is not None else None
    if held is not None and held is not bus:
        held._lose_port()


def _give_port(port: int, bus: "QxBus") -> bool:
    """Whether `bus` still held `port` (it no longer does)."""
    with _OWNERS_LOCK:
        owner = _OWNERS.get(port)
        if owner is None or owner() is not bus:
            return False
        del _OWNERS[port]
        return True


# ---- the profile and the options ---------------------------------------------

class _Meanings:
    """The values and units of a device profile that the bus uses, read once
    and checked against the native values they go into."""

    def __init__(self, profile: Any) -> None:
        for key, ((low, high), field) in _PROFILE_NUMBERS.items():
            value = profile[key]
            if not low <= value <= high:
                raise qx_profile.ProfileError(f"{profile.source} says {key} = {value}, which {field} cannot hold "
                                              f"({low} to {high})")
        units, can_ = qx_profile.UNITS, profile.can
        self.timestamp = float(units[can_.units.timestamp])     # seconds per timestamp step
        self.timeout = float(units[can_.units.timeout])         # seconds per timeout step
        self.cycle_time = float(units[can_.units.cycle_time])   # seconds per cycle-time step
        self.baud_rate = float(units[can_.units.baud_rate])     # bit/s per step
        self.buffer_size = str(can_.units.buffer_size)           # "items": monitor_buffer counts frames
        self.id_standard = int(can_.id_mode.standard)
        tx, item = can_.tx_flags, can_.item_flags
        self.tx = (int(tx.extended), int(tx.remote), int(tx.fd), int(tx.brs), int(tx.esi))
        self.item = (int(item.extended), int(item.remote), int(item.fd), int(item.brs), int(item.esi),
                     int(item.error_frame), int(item.echo))
        self.user_event = int(item.user_event)
        self.frames_lost = int(can_.response_flags.frames_lost)
        # (optional: a profile that says it spares a read before a wait)
        more = can_.response_flags.more_items if "more_items" in can_.response_flags else 0
        self.more_items = more if isinstance(more, int) and not isinstance(more, bool) and 0 < more < 2**32 else 0
        self.lost_shift = int(can_.response_flags.lost_count_shift)
        # the count of frames lost is 16 bits from the shift, as many as the
        # 32-bit flags have above it; its highest value means at least that many
        self.lost_cap = 0xFFFF >> max(0, self.lost_shift - 16)
        modes = can_.filter_mode
        self.filter_off, self.filter_standard = int(modes.off), int(modes.standard)
        self.filter_extended, self.filter_all = int(modes.extended), int(modes.all)
        self.no_echo = int(can_.buffer_flags.no_echo)
        self.monitor_limit = int(can_.limits.monitor_buffer)
        self.cyclic_stopped = int(can_.cyclic_send_state.stopped)
        self.endless = int(can_.cyclic.msg_count)
        self.change_permanent = int(can_.change_mode.permanent)


def _load_profile(profile: Optional[str], channel: str) -> _Meanings:
    """The meanings of the profile the bus is given, else of the simulated
    device's own where the loaded native library is the simulated device."""
    try:
        if profile is not None:
            loaded = qx_profile.load(str(profile))
        elif qx_profile.is_simulated():
            loaded = qx_profile.simulated()
        else:
            raise CanInitializationError(
                f"qx: {channel}: the native library is a device's own, whose flags, modes and units the bus "
                f"cannot guess: name its device profile (can.Bus(..., profile=<file>), or profile= in python-can's "
                f"configuration), a file that says {', '.join(PROFILE_KEYS)}")
        loaded.require(PROFILE_KEYS, "python-can's interface qx")
        return _Meanings(loaded)
    except qx_profile.ProfileError as error:
        raise CanInitializationError(f"qx: {channel}: the device profile cannot be used: {error}") from None
    except OSError as error:
        raise CanInitializationError(f"qx: {channel}: the device profile cannot be read: {error}") from None


def _item_kinds(m: _Meanings) -> List[Optional[Tuple[bool, ...]]]:
    """For each value of a monitor item's 8-bit flags, what the frame is:
    (is_extended_id, is_remote_frame, is_error_frame, is_fd, is_rx,
    bitrate_switch, error_state_indicator), or None for a user event; one
    look-up a frame in place of seven tests."""
    extended, remote, fd, brs, esi, error_frame, echo = m.item
    return [None if bits & m.user_event else
            (bool(bits & extended), bool(bits & remote), bool(bits & error_frame), bool(bits & fd),
             not bits & echo, bool(bits & brs), bool(bits & esi)) for bits in range(256)]


def _whole(value: Any) -> Optional[int]:
    """`value` as a whole number (an int, a whole float, or the text of one,
    as python-can's configuration files give their values), else None."""
    if isinstance(value, bool):
        return None
    if isinstance(value, str):
        try:
            value = float(value)
        except ValueError:
            return None
    if isinstance(value, int):
        return value
    if isinstance(value, float) and value.is_integer():
        return int(value)
    return None


def _seconds(value: Any) -> Optional[float]:
    """`value` as a finite number of seconds, 0 or more, else None."""
    if isinstance(value, bool):
        return None
    try:
        seconds = float(value)
    except (TypeError, ValueError):
        return None
    return seconds if math.isfinite(seconds) and seconds >= 0 else None


def _filters_fault(filters: Any) -> Optional[str]:
    """What is wrong with python-can filters `filters` (None or a sequence
    of dicts, each an int can_id and can_mask, 0 or more, and an optional
    bool extended), else None."""
    if filters is None:
        return None
    if isinstance(filters, (str, bytes)) or not isinstance(filters, collections.abc.Sequence):
        return f"a list of filters (dicts), not {filters!r}"
    for number, one in enumerate(filters, 1):
        if not isinstance(one, collections.abc.Mapping):
            return f"filter {number} is not a dict: {one!r}"
        for key in ("can_id", "can_mask"):
            if key not in one:
                return f"filter {number} has no {key}: {one!r}"
            value = one[key]
            if isinstance(value, bool) or not isinstance(value, int) or value < 0:
                return f"filter {number}'s {key} is not an int 0 or more: {value!r}"
        if "extended" in one and not isinstance(one["extended"], bool):
            return f"filter {number}'s extended is not True or False: {one['extended']!r}"
    return None


class _UnstartedThreadTask(ThreadBasedCyclicSendTask):
    """python-can's thread task made without starting it, for a release
    (before 4.5) whose task starts as it is made: ``start`` starts it, for
    its `duration` from then on."""

    _made = False

    def start(self) -> None:
        if not self._made:
            return
        if self.duration:
            self.end_time = time.perf_counter() + self.duration
        super().start()


class QxBus(BusABC):
    """A CAN interface of the device as a python-can bus.

    :param channel: the interface's name, as the device lists it
        (``"CAN1"``); ``can.detect_available_configs("qx")`` lists them.
    :param can_filters: python-can's filters (see ``set_filters``).
    :param bitrate: the node's bit rate in bit/s (``Qx_Can_Node_Baudrate_Set``);
        None leaves the node's rate as it is.
    :param fd: whether the bus sends and receives CAN FD frames (the node's
        FD mode, ``QX_CAN__NODE__PROPERTY_ID__FD_MODE``); on a classic bus an FD
        frame is refused.
    :param data_bitrate: the FD data phase's bit rate in bit/s
        (``Qx_Can_Node_BaudrateFd_Set``); taken with ``fd=True`` only.
    :param receive_own_messages: whether ``recv`` returns the frames this
        bus sent (``is_rx`` False), as python-can defines it.
    :param profile: the file of the device profile; None takes the simulated
        device's own, and is refused with a native build.
    :param monitor_buffer: how many frames the bus monitor keeps unread
        before it drops new ones (each drop is logged as a warning with its
        count), from 1 to the profile's ``can.limits.monitor_buffer``.
    :param poll_interval: where the device does not wait (the simulated
        device while its clock is held, a device without the monitor's
        event), the longest pause, in seconds (0 or more, finite), between
        two looks at the monitor while ``recv`` waits, and at the transmit
        FIFO while ``send`` waits for room. Otherwise both wait in the
        device, the interpreter's lock released, so other threads run
        meanwhile.

    :raises can.CanInitializationError: an interface the device lacks (the
        message names those it has), a bad option (named, with the value
        given), a rate the node refuses (with the native text), a profile
        that cannot be read or lacks a meaning the bus needs, or says one as
        a value its native field cannot hold; what the open had made is
        closed again.
    """

    #: The most frames one native call fetches from the monitor.
    BATCH = 256

    def __init__(self, channel: Any = "CAN1", can_filters: Optional[CanFilters] = None,
                 bitrate: Optional[int] = None, fd: bool = False, data_bitrate: Optional[int] = None,
                 receive_own_messages: bool = False, profile: Optional[str] = None,
                 monitor_buffer: int = 65536, poll_interval: float = 0.001, **kwargs: object) -> None:
        self._port: Optional[int] = None
        self._event: Optional[Tuple[Any, Any]] = None
        self._more = True  # frames may be waiting in the monitor (see _fetch)
        self._gone = "is not open"  # why the bus has no port: the end of its CanOperationError's text
        self._closing = False
        self._periodic_tasks = []
        name = str(channel)
        self.channel = name
        self.channel_info = f"qx {name}"
        self._fd = bool(fd)
        self._pending: Deque[Message] = collections.deque()
        self._exact = True
        self._log_frames = False
        self._cyclic_ids: Dict[int, "QxCyclicTask"] = {}
        meanings = self._meanings = _load_profile(profile, name)
        self._kinds = _item_kinds(meanings)
        pause = _seconds(poll_interval)
        if pause is None:
            raise CanInitializationError(f"qx: {name}: poll_interval is a pause in seconds, 0 or more and finite, "
                                         f"not {poll_interval!r}")
        self._poll_interval = pause
        frames = _whole(monitor_buffer)
        if frames is None or not 1 <= frames <= meanings.monitor_limit:
            raise CanInitializationError(f"qx: {name}: monitor_buffer is a number of frames from 1 to "
                                         f"{meanings.monitor_limit}, not {monitor_buffer!r}")
        rates = []
        for option, rate in (("bitrate", bitrate), ("data_bitrate", data_bitrate)):
            whole = None if rate is None else _whole(rate)
            if rate is not None and (whole is None or whole <= 0):
                raise CanInitializationError(f"qx: {name}: {option} is a rate in bit/s above 0, not {rate!r}")
            rates.append(whole)
        fault = _filters_fault(can_filters)
        if fault is not None:
            raise CanInitializationError(f"qx: {name}: can_filters: {fault}")
        names = _can_interfaces()
        if name not in names:
            raise CanInitializationError(
                f"qx: the device has no CAN interface {name!r}; its CAN interfaces are "
                f"{', '.join(names) if names else 'none'}")
        try:
            port = qx_api_common.Qx_Common_OpenInterface(name)
        except Exception as error:
            raise CanInitializationError(f"qx: {name} cannot be opened: {_native_text(error)}") from None
        _take_port(port, self)
        try:
            self._open(port, meanings, rates[0], rates[1], receive_own_messages, frames)
            self._port = port
            self._gone = ""
            self._flags = qx_api.int_p()
            # transmit items, each in the one-item list QueueMsgs2 takes: a send
            # takes one (list.pop and list.append are atomic, so threads that
            # send at once each fill their own) and gives it back
            self._tx_items = [[qx_api_can.Qx_Can_TxFifo_MsgItem2_t()]]
            if CanProtocol is not None:
                self._can_protocol = CanProtocol.CAN_FD if self._fd else CanProtocol.CAN_20
            try:
                super().__init__(name, can_filters, **kwargs)
            except CanOperationError as error:  # the acceptance filter refused
                raise CanInitializationError(str(error)) from None
        except BaseException:
            self._port, self._gone = None, "is not open"
            if _give_port(port, self):
                _free_monitor_event(port, self._event, name)
                self._event = None
                try:
                    qx_api_common.Qx_Common_CloseInterface(port)
                except Exception as error:
                    LOG.debug("qx: %s's port cannot be closed: %s", name, _native_text(error))
            raise

    def _open(self, port: int, meanings: _Meanings, bitrate: Optional[int], data_bitrate: Optional[int],
              receive_own_messages: bool, monitor_buffer: int) -> None:
        name = self.channel
        step = "initialised"
        try:
            qx_api_can.Qx_Can_InitInterface(port, meanings.id_standard, 0)
            if bitrate is not None:
                step = f"given the bit rate {bitrate} bit/s"
                bounds = qx_api_can.Qx_Can_Node_Baudrate_Set_ExtendedParam_t()
                qx_api_can.Qx_Can_Node_Baudrate_Set(port, round(bitrate / meanings.baud_rate), bounds)
            step = "given its FD mode"
            mode = qx_api_can.Qx_Can_Node_Property_SetById_Cmd_t()
            mode.PropertyId = qx_api_can.QX_CAN__NODE__PROPERTY_ID__FD_MODE
            mode.Value = qx_api_can.QX_CAN__FD_MODE__FD if self._fd else qx_api_can.QX_CAN__FD_MODE__NO_FD
            qx_api_can.Qx_Can_Node_Property_SetById(port, mode)
            if self._fd and data_bitrate is not None:
                step = f"given the data bit rate {data_bitrate} bit/s"
                rate = qx_api_can.Qx_Can_Node_BaudrateFd_Set_Cmd_t()
                rate.BaudRate = round(data_bitrate / meanings.baud_rate)
                qx_api_can.Qx_Can_Node_BaudrateFd_Set(port, rate)
            step = "given its monitor"
            cell = qx_storage.new_u64_p()
            try:
                qx_api_can.Qx_Can_Monitor_MonitorTime_Get(port, None, cell, None)
                # The monitor's clock tied to the wall clock now: a frame's
                # timestamp is this plus its monitor time.
                self._epoch = time.time() - qx_storage.u64_p_value(cell) * meanings.timestamp
            finally:
                qx_storage.delete_u64_p(cell)
            if meanings.buffer_size != "items":
                raise CanInitializationError(f"qx: {name}: the device counts its monitor's buffer in "
                                             f"{meanings.buffer_size}, the bus's monitor_buffer in frames (items)")
            flags = 0 if receive_own_messages else meanings.no_echo
            qx_api_can.Qx_Can_Monitor_BufferMode_Start2(port, flags, monitor_buffer)
            self._event = _monitor_event(port, name)
        except CanInitializationError:
            raise
        except (TypeError, ValueError, OverflowError) as error:
            raise CanInitializationError(f"qx: {name} cannot be {step}: {error}") from None
        except Exception as error:
            raise CanInitializationError(f"qx: {name} cannot be {step}: {_native_text(error)}") from None

    # ---- the port --------------------------------------------------------------

    def _open_port(self) -> int:
        port = self._port
        if port is None:
            raise CanOperationError(f"qx: the bus on {self.channel} {self._gone}")
        return port

    def _lose_port(self) -> None:
        """The device was reset and another bus was given this bus's port
        handle: the bus lets go of it, touching nothing of the device."""
        if self._port is not None:
            self._port = None
            self._gone = ("lost its port to a reset of the device (another bus of this process holds its handle "
                          "now)")
            self._pending.clear()

    # ---- receiving -------------------------------------------------------------

    def _fetch(self, port: int) -> bool:
        """Takes every frame waiting in the monitor, up to BATCH, into the
        pending frames; whether any came."""
        try:
            items = _get_items_large(port, self._flags, self.BATCH)
        except Exception as error:
            raise CanOperationError(f"qx: {self.channel}'s monitor cannot be read: {_native_text(error)}") from None
        m = self._meanings
        flags = self._flags.value()
        if flags & m.frames_lost:
            self._tell_lost(flags)
        # whether frames were left in the monitor (not known: as if there were)
        self._more = not m.more_items or bool(flags & m.more_items)
        if not items:
            return False
        # whether recv logs each frame as python-can's BusABC.recv does, asked
        # once a batch
        self._log_frames = _BUS_LOG.isEnabledFor(self.RECV_LOGGING_LEVEL)
        table, epoch, scale, channel = self._kinds, self._epoch, m.timestamp, self.channel
        unpack, cdata, append, new = _LARGE_ITEM.unpack_from, _cdata, self._pending.append, Message
        exact, matches, lengths = self._exact, self._matches_filters, _FD_LENGTHS
        for item in items:
            raw = cdata(item, 80)
            stamp, id_, bits, dlc, length = unpack(raw)
            kind = table[bits]
            if kind is None:  # a user event, not a frame
                continue
            extended, remote, error_frame, fd, rx, brs, esi = kind
            # Message's arguments in order: timestamp, arbitration_id,
            # is_extended_id, is_remote_frame, is_error_frame, channel, dlc,
            # data, is_fd, is_rx, bitrate_switch, error_state_indicator
            if remote:
                message = new(epoch + stamp * scale, id_, extended, True, error_frame, channel, lengths[dlc & 15],
                              None, fd, rx, brs, esi)
            else:
                message = new(epoch + stamp * scale, id_, extended, False, error_frame, channel, length,
                              raw[16:16 + length], fd, rx, brs, esi)
            if exact:
                append(message)
            elif matches(message):
                append(message)
        return True

    def _tell_lost(self, flags: int) -> None:
        """Logs the frames the monitor dropped, as the device counted them:
        its count field holds at most lost_cap, so a full field is a
        count of at least that many (the device tells the rest later)."""
        m = self._meanings
        lost = (flags >> m.lost_shift) & m.lost_cap
        if lost >= m.lost_cap:
            LOG.warning("qx: %s's monitor dropped at least %d frames for want of room", self.channel, lost)
        elif lost:
            LOG.warning("qx: %s's monitor dropped %d frames for want of room", self.channel, lost)
        else:
            LOG.warning("qx: %s's monitor dropped frames for want of room (the device did not count them)",
                        self.channel)

    def recv(self, timeout: Optional[float] = None) -> Optional[Message]:
        """The next frame the bus received that its filters pass, or None
        when `timeout` seconds passed first (None waits for ever, 0 only
        looks); python-can's ``can.BusABC.recv``, with a frame already
        fetched handed out at once."""
        # (shutdown empties the pending frames: a bus shut down goes on to
        # BusABC.recv and _recv_internal, which raise)
        pending = self._pending
        if pending:
            msg = pending.popleft()
            if self._log_frames:
                _BUS_LOG.log(self.RECV_LOGGING_LEVEL, "Received: %s", msg)
            return msg
        return super().recv(timeout)

    def _recv_internal(self, timeout: Optional[float]) -> Tuple[Optional[Message], bool]:
        """The next frame the monitor recorded, or None when `timeout`
        seconds passed first (None waits for ever, 0 only looks).

        The frames are fetched in batches and handed out one by one; while
        none is there, the bus waits (``_wait_for_frames``) and looks again."""
        pending = self._pending
        if pending and self._port is not None:
            return pending.popleft(), True
        deadline = _deadline(timeout)
        pause = 0.0
        # Where the last read left no frame in the monitor, the monitor's
        # event tells every frame recorded since: a wait needs no read
        # before it (a call that does not wait reads all the same).
        look = self._more or self._event is None or (deadline is not None and deadline <= time.monotonic())
        while True:
            port = self._open_port()
            if look and self._fetch(port):
                if pending:
                    return pending.popleft(), True
                # frames came that the filters drop: the deadline holds all the same
                if deadline is not None and time.monotonic() >= deadline:
                    return None, True
                continue
            looked, look = look, True
            pause = self._wait_for_frames(port, pause, deadline)
            if pause < 0:
                if looked:
                    return None, True
                deadline = -math.inf  # one read at the end
                pause = 0.0

    def _wait_for_frames(self, port: int, pause: float, deadline: Optional[float]) -> float:
        """Waits while the monitor of `port` has no frame, until `deadline`
        (time.monotonic; None: no end), in the device: for the monitor's
        event (``Qx_Common_Events_WaitForSingleEvent``, the interpreter's lock
        released), signalled as the monitor records a frame. Returns the
        pause to sleep the next time the device does not wait; -1 where the
        deadline has passed."""
        event = self._event
        return self._wait_in_device(None if event is None else functools.partial(_wait_for_event, port, event[0]),
                                    pause, deadline)

    def _wait_in_device(self, wait: Optional[Any], pause: float, deadline: Optional[float]) -> float:
        """One wait in the device: `wait(ms)` waits up to ms milliseconds
        there, returning as soon as what it waits for came (or raising when
        it did not). A device that does not wait (a held clock of the
        simulated device, a device without the event), or `wait` None, is
        waited on by sleeping, releasing the interpreter's lock, for the
        pause after `pause` (0.1 ms, doubling up to poll_interval). Returns
        the pause; -1 where the deadline has passed."""
        left = math.inf if deadline is None else deadline - time.monotonic()
        if left <= 0:
            return -1.0
        if wait is not None:
            # the device's timeout unit; a wait without end goes in spans of an hour
            span = left if left < 3600.0 else 3600.0
            units = math.ceil(span / self._meanings.timeout) or 1
            started = time.monotonic()
            try:
                wait(units)
                return 0.0
            except Exception:
                if time.monotonic() - started >= span * 0.9:
                    return 0.0
            # it returned at once: the device did not wait
        pause = min(max(pause * 2, 0.0001), self._poll_interval, left)
        time.sleep(pause)
        return pause

    # ---- sending ---------------------------------------------------------------

    def send(self, msg: Message, timeout: Optional[float] = None) -> None:
        """Sends `msg` through the interface's transmit FIFO.

        Standard and extended identifiers, remote frames, and on an FD bus
        CAN FD frames of every length, with or without bit-rate switch and
        error-state indicator. A frame the bus cannot send (an FD frame on
        a classic bus, data longer than the frame's DLC or than its kind
        allows, a remote frame carrying data, an identifier out of range, an
        error frame) raises ``can.CanOperationError`` before the device acts.
        A full FIFO is waited on for `timeout` seconds (None: until there is
        room, 0: not at all), then raises ``can.CanOperationError``."""
        port = self._open_port()
        ext, rtr, fd_flag, brs_flag, esi_flag = self._meanings.tx
        data = msg.data
        length = len(data) if data is not None else 0
        flags = 0
        arbitration_id = msg.arbitration_id
        if msg.is_extended_id:
            flags = ext
            if not 0 <= arbitration_id <= 0x1FFFFFFF:
                raise CanOperationError(f"qx: {self.channel}: the extended identifier {arbitration_id:#x} is out "
                                        "of range (0 to 0x1FFFFFFF)")
        elif not 0 <= arbitration_id <= 0x7FF:
            raise CanOperationError(f"qx: {self.channel}: the standard identifier {arbitration_id:#x} is out of "
                                    "range (0 to 0x7FF); set is_extended_id for a 29-bit identifier")
        if msg.is_error_frame:
            raise CanOperationError(f"qx: {self.channel}: the bus does not send error frames")
        if msg.is_fd:
            if not self._fd:
                raise CanOperationError(f"qx: {self.channel} is a classic CAN bus (opened without fd=True): it "
                                        "cannot send an FD frame")
            if msg.is_remote_frame:
                raise CanOperationError(f"qx: {self.channel}: an FD frame cannot be a remote frame")
            if length > 64:
                raise CanOperationError(f"qx: {self.channel}: an FD frame holds at most 64 data bytes, not {length}")
            dlc = _len2dlc(length)
            flags |= fd_flag
            if msg.bitrate_switch:
                flags |= brs_flag
            if msg.error_state_indicator:
                flags |= esi_flag
        else:
            if msg.is_remote_frame:
                if length:
                    raise CanOperationError(f"qx: {self.channel}: remote frames may not carry any data (a remote "
                                            f"frame's DLC says how many bytes it asks for), not {length} bytes")
                flags |= rtr
                dlc = msg.dlc
                if not 0 <= dlc <= _CLASSIC_MAX:
                    raise CanOperationError(f"qx: {self.channel}: a remote frame's DLC is 0 to 8, not {dlc}")
            elif length > _CLASSIC_MAX:
                raise CanOperationError(f"qx: {self.channel}: a classic frame holds at most 8 data bytes, not "
                                        f"{length} (set is_fd on an FD bus)")
            else:
                dlc = length
        if length > msg.dlc:
            raise CanOperationError(f"qx: {self.channel}: {length} data bytes are more than the frame's DLC "
                                    f"({msg.dlc}) allows")
        packed = _TX_ITEM.pack(arbitration_id, dlc, flags, bytes(data) if length else b"")
        pool = self._tx_items
        items = pool.pop() if pool else [qx_api_can.Qx_Can_TxFifo_MsgItem2_t()]
        try:
            qx_storage.memmove(items[0], packed)
            try:
                qx_api_can.Qx_Can_TxFifo_QueueMsgs2(port, 0, 0, items)
            except Exception as error:
                self._queue_when_room(port, items, error, timeout)
        finally:
            pool.append(items)

    def _queue_when_room(self, port: int, items: List[Any], refused: BaseException,
                         timeout: Optional[float]) -> None:
        """After the FIFO refused the frame of `items`: where the FIFO is
        full, waits for room (``_wait_for_room``) up to `timeout` seconds
        (None: for ever) and queues the frame as soon as there is; else
        raises with the native text."""
        deadline = _deadline(timeout)
        pause = 0.0
        tried: List[Optional[BaseException]] = []
        while True:
            try:
                free = qx_api_can.Qx_Can_TxFifo_GetState(port)[1]
            except Exception:
                free = None
            if free != 0:
                raise CanOperationError(f"qx: {self.channel} refused the frame: {_native_text(refused)}") from None
            pause = self._wait_for_room(port, items, tried, pause, deadline)
            if tried and tried[-1] is None:
                return
            if tried:
                refused = tried[-1]
            if pause < 0:
                raise CanOperationError(f"qx: {self.channel}'s transmit FIFO stayed full for {timeout} s")
            try:
                qx_api_can.Qx_Can_TxFifo_QueueMsgs2(port, 0, 0, items)
                return
            except Exception as error:
                refused = error

    def _wait_for_room(self, port: int, items: List[Any], tried: List[Optional[BaseException]], pause: float,
                       deadline: Optional[float]) -> float:
        """Waits while the transmit FIFO of `port` is full, until `deadline`
        (time.monotonic; None: no end), in the device: queues the frame of
        `items` with a timeout (``Qx_Can_TxFifo_QueueMsgs2``, the
        interpreter's lock released while it waits for room), appending to
        `tried` None where it went, else the device's refusal. Returns as
        ``_wait_in_device`` does."""
        def queue(units: int) -> None:
            try:
                qx_api_can.Qx_Can_TxFifo_QueueMsgs2(port, 0, units, items)
            except Exception as error:
                tried.append(error)
                raise
            tried.append(None)
        return self._wait_in_device(queue, pause, deadline)

    def flush_tx_buffer(self) -> None:
        """Drops the frames waiting in the transmit FIFO (``Qx_Can_TxFifo_Reset``)."""
        try:
            qx_api_can.Qx_Can_TxFifo_Reset(self._open_port())
        except CanOperationError:
            raise
        except Exception as error:
            raise CanOperationError(f"qx: {self.channel}'s transmit FIFO cannot be reset: "
                                    f"{_native_text(error)}") from None

    # ---- filters ---------------------------------------------------------------

    def set_filters(self, filters: Optional[CanFilters] = None) -> None:
        """python-can's ``set_filters``; filters that are not python-can's
        (not a list of dicts, each with an int ``can_id`` and ``can_mask``,
        0 or more, and an optional bool ``extended``) raise ValueError,
        leaving the filters in force as they were."""
        fault = _filters_fault(filters)
        if fault is not None:
            raise ValueError(f"qx: {self.channel}: can_filters: {fault}")
        super().set_filters(filters)

    def _apply_filters(self, filters: Optional[CanFilters]) -> None:
        """Sets the monitor's acceptance filter to one code and mask that let
        through every frame some filter passes (``Qx_Can_Monitor_DefineFilter``);
        where that one filter is not exactly the filters given, python-can's
        software check does the rest, frame by frame."""
        m = self._meanings
        if not filters:
            mode, code, mask, exact = m.filter_off, 0, 0, True
        else:
            kinds = {f.get("extended") for f in filters}
            mode = (m.filter_extended if kinds == {True} else m.filter_standard if kinds == {False}
                    else m.filter_all)
            first = filters[0]["can_id"]
            mask = 0x1FFFFFFF
            for f in filters:
                mask &= f["can_mask"] & ~(f["can_id"] ^ first)
            code = first & mask
            exact = len(filters) == 1 and not filters[0]["can_mask"] & ~0x1FFFFFFF
        port = self._open_port()
        try:
            qx_api_can.Qx_Can_Monitor_DefineFilter(port, mode, code, mask)
        except Exception as error:
            raise CanOperationError(f"qx: {self.channel}'s acceptance filter cannot be set: "
                                    f"{_native_text(error)}") from None
        self._exact = exact
        # frames fetched before are judged by the filters now in force
        self._filters = filters
        kept = [msg for msg in self._pending if self._matches_filters(msg)]
        self._pending.clear()
        self._pending.extend(kept)

    # ---- state, cyclic messages, shutdown --------------------------------------

    @property
    def state(self) -> BusState:
        """The node's state from its error counters (``Qx_Can_Node_GetState``):
        ``BusState.PASSIVE`` where either counter is 128 or more (error
        passive), else ``BusState.ACTIVE``."""
        try:
            node = qx_api_can.Qx_Can_Node_GetState(self._open_port(), 0)
        except CanOperationError:
            raise
        except Exception as error:
            raise CanOperationError(f"qx: {self.channel}'s node state cannot be read: {_native_text(error)}") \
                from None
        if node.TxErrorCounter >= 128 or node.RxErrorCounter >= 128:
            return BusState.PASSIVE
        return BusState.ACTIVE

    @state.setter
    def state(self, new_state: BusState) -> None:
        raise NotImplementedError("qx: the bus state is read from the node, not set")

    def _send_periodic_internal(self, msgs: Union[Sequence[Message], Message], period: float,
                                duration: Optional[float] = None, autostart: Any = True,
                                modifier_callback: Optional[Callable[[Message], None]] = None
                                ) -> CyclicSendTaskABC:
        """A task on the device's cyclic-message engine where the engine can
        send `msgs`: one classic data frame with a standard identifier, at a
        period that is a whole number of the engine's cycle-time steps (1 ms
        on the simulated device) up to 65535 of them, for a `duration` of at
        most 255 periods (the engine counts the sends, the device stops the
        message) or without end, with no `modifier_callback`, whose
        identifier no other task of this bus sends, while the engine has
        room. Anything else (several messages in turn, extended identifiers,
        remote or FD frames, other periods and durations, a
        `modifier_callback`) runs as python-can's own thread-based task,
        which sends through ``send``. With `autostart` False the task is
        made stopped, and ``start`` starts it.

        python-can 4.3 and 4.4 call this with `modifier_callback` fourth,
        4.5 and later with `autostart` fourth and `modifier_callback` fifth:
        a fourth argument that is None or callable is a modifier_callback."""
        if autostart is None or callable(autostart):
            autostart, modifier_callback = True, autostart
        self._open_port()
        messages = CyclicSendTaskABC._check_and_convert_messages(msgs)
        if modifier_callback is None:
            cycle = self._engine_cycle(messages, period, duration)
            if cycle is not None:
                task = QxCyclicTask(self, messages, period, duration, cycle, bool(autostart))
                if task.on_engine:
                    return task
        return self._thread_task(messages, period, duration, bool(autostart), modifier_callback)

    def _engine_cycle(self, messages: Sequence[Message], period: float, duration: Optional[float]) -> Optional[int]:
        """The engine's cycle time for a task of `messages` at `period` for
        `duration`, or None where the engine cannot send it."""
        message = messages[0]
        if (len(messages) != 1 or message.is_extended_id or message.is_remote_frame or message.is_fd
                or message.is_error_frame or len(message.data) > _CLASSIC_MAX or message.arbitration_id > 0x7FF
                or message.arbitration_id < 0 or message.arbitration_id in self._cyclic_ids):
            return None
        try:
            steps = float(period) / self._meanings.cycle_time
        except (TypeError, ValueError):
            return None
        if not math.isfinite(steps):
            return None
        cycle = round(steps)
        if not 1 <= cycle <= 0xFFFF or abs(steps - cycle) >= 1e-6:
            return None
        return None if self._engine_count(period, duration) is None else cycle

    def _engine_count(self, period: float, duration: Optional[float]) -> Optional[int]:
        """DefineMsg's msgCount for `duration` seconds at `period`: the
        profile's count without end where there is no duration (None or 0,
        as python-can's own task takes it), else as many sends as start in
        the duration (python-can sends "until at least duration seconds"),
        or None where the engine cannot count them (more than 255)."""
        if not duration:
            return self._meanings.endless
        try:
            sends = float(duration) / float(period)
        except (TypeError, ValueError, ZeroDivisionError):
            return None
        if not math.isfinite(sends):
            return None
        count = math.ceil(sends - 1e-9)
        if not 1 <= count <= _ENGINE_COUNT_MAX or count == self._meanings.endless:
            return None
        return count

    def _thread_task(self, messages: Sequence[Message], period: float, duration: Optional[float],
                     autostart: bool, modifier_callback: Optional[Callable[[Message], None]]) -> CyclicSendTaskABC:
        """python-can's own thread-based task, given only what the installed
        release takes."""
        extra: Dict[str, Any] = {}
        if modifier_callback is not None:
            if "modifier_callback" not in _PERIODIC_TAKES:
                raise TypeError(f"qx: the modifier_callback of a periodic send runs in python-can's own task, "
                                f"which takes it from python-can 4.3 on")
            extra["modifier_callback"] = modifier_callback
        if "autostart" in _PERIODIC_TAKES:
            extra["autostart"] = autostart
        elif not autostart:
            # a release whose task starts as it is made: made unstarted here
            if not hasattr(self, "_lock_send_periodic"):
                self._lock_send_periodic = threading.Lock()
            task = _UnstartedThreadTask(self, self._lock_send_periodic, messages, period, duration,
                                        **{k: v for k, v in extra.items() if k in _THREAD_TASK_TAKES})
            task._made = True
            return task
        return super()._send_periodic_internal(messages, period, duration, **extra)

    def shutdown(self) -> None:
        """Stops what the bus started (its cyclic messages and periodic
        tasks, the monitor) and closes the port, once: a second call closes
        nothing, and any other call afterwards raises
        ``can.CanOperationError``. A bus whose port handle was given to
        another bus after a reset of the device closes nothing."""
        self._closing = True
        try:
            super().shutdown()
        finally:
            port, self._port = self._port, None
            if self._gone == "":
                self._gone = "is shut down"
            self._pending.clear()
            if port is not None and _give_port(port, self):
                _free_monitor_event(port, self._event, self.channel)
                self._event = None
                for step in (qx_api_can.Qx_Can_Monitor_BufferMode_Stop, qx_api_common.Qx_Common_CloseInterface):
                    try:
                        step(port)
                    except Exception as error:  # (a reset of the device closed the port already)
                        LOG.debug("qx: %s's port: %s: %s", self.channel, step.__name__, _native_text(error))

    @staticmethod
    def _detect_available_configs() -> List[AutoDetectedConfig]:
        """One configuration for each CAN interface of the attached devices:
        ``{"interface": "qx", "channel": "CAN1"}``, ..."""
        try:
            names = _can_interfaces()
        except Exception:
            return []
        return [{"interface": "qx", "channel": name} for name in names]


class QxCyclicTask(LimitedDurationCyclicSendTaskABC, ModifiableCyclicTaskABC, RestartableCyclicTaskABC):
    """A message sent at its period by the device's cyclic-message engine
    (``Qx_Can_CyclicMsgs_DefineMsg`` and ``..._StartMsg``), not by a Python
    thread.

    ``stop`` stops and deletes the engine's message (giving its place
    back), ``start`` defines it again and starts it, for its `duration`
    again; ``modify_data`` changes the data in place
    (``Qx_Can_CyclicMsgs_ChangeMsgData``, the profile's change mode
    ``permanent``) from the next send on, the period unchanged. A
    `duration` is the engine's count of sends (DefineMsg's msgCount): the
    device stops the message after duration / period sends. The three
    methods are safe to call from several threads at once. Once the bus is
    shut down, or its port went with a reset of the device, ``start`` and
    ``modify_data`` raise ``can.CanOperationError``; ``stop`` does nothing
    where the port went (and the engine's message with it), and raises
    ``can.CanOperationError`` with the native text where the device
    refuses to stop the message."""

    def __init__(self, bus: QxBus, messages: Sequence[Message], period: float, duration: Optional[float],
                 cycle: int, autostart: bool = True) -> None:
        super().__init__(messages, period, duration)
        self._bus = bus
        self._cycle = cycle
        self._lock = threading.Lock()
        self._defined = False  # the engine holds the message
        self._started = False  # and was started since it was defined
        self.on_engine = self._define(refused_quietly=True)
        if self.on_engine and autostart:
            self.start()

    def _live_port(self, doing: str) -> int:
        port = self._bus._port
        if port is None:
            raise CanOperationError(f"qx: {self._bus.channel}'s cyclic message {self.arbitration_id:#x} cannot be "
                                    f"{doing}: the bus {self._bus._gone}")
        return port

    def _define(self, refused_quietly: bool = False) -> bool:
        """Defines the message on the engine, stopped, for its duration;
        whether the engine took it (False only where `refused_quietly`,
        else the refusal raises)."""
        bus, message = self._bus, self.messages[0]
        port = self._live_port("defined")
        count = bus._engine_count(self.period, self.duration)
        holder = bus._cyclic_ids.get(message.arbitration_id)
        if count is None or (holder is not None and holder is not self):
            if refused_quietly:
                return False
            raise CanOperationError(
                f"qx: {bus.channel}'s cyclic-message engine cannot send {message.arbitration_id:#x} "
                + ("for a duration of more than 255 periods" if count is None else "for two tasks at once"))
        try:
            qx_api_can.Qx_Can_CyclicMsgs_DefineMsg(port, message.arbitration_id, self._cycle,
                                                   bus._meanings.cyclic_stopped, 0, count, list(message.data),
                                                   len(message.data))
        except Exception as error:
            if refused_quietly:
                LOG.debug("qx: %s's cyclic-message engine refused %#x (%s): a thread sends it", bus.channel,
                          message.arbitration_id, _native_text(error))
                return False
            raise CanOperationError(f"qx: {bus.channel}'s cyclic-message engine refused {message.arbitration_id:#x}:"
                                    f" {_native_text(error)}") from None
        bus._cyclic_ids[message.arbitration_id] = self
        self._defined = True
        return True

    def _delete(self, port: int) -> None:
        self._defined = self._started = False
        self._bus._cyclic_ids.pop(self.arbitration_id, None)
        qx_api_can.Qx_Can_CyclicMsgs_StopMsg(port, self.arbitration_id)
        qx_api_can.Qx_Can_CyclicMsgs_DeleteMsg(port, self.arbitration_id)

    def _sending(self, port: int) -> bool:
        """Whether the engine is sending the message (not stopped, nor
        stopped by the device after its count of sends)."""
        state = qx_api_can.Qx_Can_CyclicMsgs_GetMsgState(port, self.arbitration_id)
        return state.Mode != self._bus._meanings.cyclic_stopped

    def start(self) -> None:
        """Sends the message: a message the engine is not sending (stopped,
        or ended after its duration) is defined anew and started, for its
        `duration` again; one it sends goes on as it is."""
        with self._lock:
            port = self._live_port("started")
            try:
                if self._defined and self._started:
                    if self._sending(port):
                        return
                    self._delete(port)
                if not self._defined:
                    self._define()
                qx_api_can.Qx_Can_CyclicMsgs_StartMsg(port, self.arbitration_id)
                self._started = True
            except CanOperationError:
                raise
            except Exception as error:
                raise CanOperationError(f"qx: {self._bus.channel}'s cyclic message {self.arbitration_id:#x} cannot "
                                        f"be started: {_native_text(error)}") from None

    def stop(self) -> None:
        """Stops the message and deletes it from the engine; a task stopped
        does nothing, and so does one whose bus's port is closed or went
        with a reset of the device (the engine's message went with it)."""
        with self._lock:
            if not self._defined:
                return
            bus = self._bus
            port = bus._port
            if port is None:
                self._defined = self._started = False
                bus._cyclic_ids.pop(self.arbitration_id, None)
                return
            try:
                self._delete(port)
            except Exception as error:
                if bus._closing:  # the port closes next, and the message with it
                    LOG.debug("qx: %s's cyclic message %#x cannot be stopped: %s", bus.channel,
                              self.arbitration_id, _native_text(error))
                    return
                raise CanOperationError(f"qx: {bus.channel}'s cyclic message {self.arbitration_id:#x} cannot be "
                                        f"stopped: {_native_text(error)}") from None

    def modify_data(self, messages: Union[Sequence[Message], Message]) -> None:
        """Changes the data the engine sends, in place, from its next send
        on, the period unchanged (a stopped task sends it when started); the
        message keeps its identifier (python-can's rule) and is one classic
        frame of up to 8 bytes."""
        messages = self._check_and_convert_messages(messages)
        self._check_modified_messages(messages)
        message = messages[0]
        if message.is_fd or message.is_remote_frame or len(message.data) > _CLASSIC_MAX:
            raise ValueError("qx: the engine's message stays a classic data frame of up to 8 bytes")
        with self._lock:
            port = self._live_port("changed")
            if self._defined:
                try:
                    qx_api_can.Qx_Can_CyclicMsgs_ChangeMsgData(port, self.arbitration_id, _WHOLE_MASK,
                                                               len(message.data), list(message.data),
                                                               self._bus._meanings.change_permanent, 0)
                except Exception as error:
                    raise CanOperationError(f"qx: {self._bus.channel}'s cyclic message {self.arbitration_id:#x} "
                                            f"cannot be changed: {_native_text(error)}") from None
            self.messages = messages
