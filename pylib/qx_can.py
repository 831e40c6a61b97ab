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
cyclic-message engine (``qx_api_can``). What the device's flags, modes and
units mean is read from a device profile (``qx_profile``): the simulated
device's own, or the file a native build is given as ``profile=``.
"""
from __future__ import annotations

import collections
import logging
import struct
import threading
import time
from typing import Any, Deque, Dict, List, Optional, Sequence, Tuple, Union

from can import BusABC, BusState, CanInitializationError, CanOperationError, Message
from can.broadcastmanager import (CyclicSendTaskABC, LimitedDurationCyclicSendTaskABC, ModifiableCyclicTaskABC,
                                  RestartableCyclicTaskABC)
from can.typechecking import AutoDetectedConfig, CanFilters

import qx_api
import qx_api_can
import qx_api_common
import qx_profile
import qx_storage

__all__ = ["QxBus", "QxCyclicTask", "PROFILE_KEYS"]

LOG = logging.getLogger("can.qx")
# python-can's logger of the frames BusABC.recv returns
_BUS_LOG = logging.getLogger("can.bus")

#: What the bus reads of a device profile: a profile that lacks any of
#: them is refused when the bus opens.
PROFILE_KEYS = (
    "can.units.timestamp", "can.units.timeout", "can.units.cycle_time", "can.units.baud_rate",
    "can.units.buffer_size",
    "can.id_mode.standard",
    "can.tx_flags.extended", "can.tx_flags.remote", "can.tx_flags.fd", "can.tx_flags.brs", "can.tx_flags.esi",
    "can.item_flags.extended", "can.item_flags.remote", "can.item_flags.fd", "can.item_flags.brs",
    "can.item_flags.esi", "can.item_flags.error_frame", "can.item_flags.echo", "can.item_flags.user_event",
    "can.response_flags.frames_lost", "can.response_flags.lost_count_shift",
    "can.filter_mode.off", "can.filter_mode.standard", "can.filter_mode.extended", "can.filter_mode.all",
    "can.buffer_flags.no_echo",
    "can.cyclic_send_state.stopped",
)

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
# The storage module's cdata, taken from under its proxy function (a plain
# pass-through) for the monitor's hot loop, where the extra call is a tenth
# of a frame's cost.
_cdata = getattr(qx_storage, "_qx_storage", qx_storage).cdata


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


class _Meanings:
    """The values and units of a device profile that the bus uses, read once."""

    def __init__(self, profile: Any) -> None:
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
        self.lost_shift = int(can_.response_flags.lost_count_shift)
        modes = can_.filter_mode
        self.filter_off, self.filter_standard = int(modes.off), int(modes.standard)
        self.filter_extended, self.filter_all = int(modes.extended), int(modes.all)
        self.no_echo = int(can_.buffer_flags.no_echo)
        self.cyclic_stopped = int(can_.cyclic_send_state.stopped)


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


def _native_text(error: BaseException) -> str:
    return str(error) or type(error).__name__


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
        count).
    :param poll_interval: the longest pause, in seconds, between two looks
        at the monitor while ``recv`` waits; no native call waits, so
        other threads run meanwhile.

    :raises can.CanInitializationError: an interface the device lacks (the
        message names those it has), a rate the node refuses (with the
        native text), a profile that lacks a meaning the bus needs.
    """

    #: The most frames one native call fetches from the monitor.
    BATCH = 256

    def __init__(self, channel: Any = "CAN1", can_filters: Optional[CanFilters] = None,
                 bitrate: Optional[int] = None, fd: bool = False, data_bitrate: Optional[int] = None,
                 receive_own_messages: bool = False, profile: Optional[str] = None,
                 monitor_buffer: int = 65536, poll_interval: float = 0.001, **kwargs: object) -> None:
        self._port: Optional[int] = None
        self._periodic_tasks = []
        name = str(channel)
        self.channel = name
        self.channel_info = f"qx {name}"
        self._fd = bool(fd)
        self._poll_interval = float(poll_interval)
        self._pending: Deque[Message] = collections.deque()
        self._exact = True
        self._log_frames = False
        self._cyclic_ids: Dict[int, "QxCyclicTask"] = {}
        meanings = self._meanings = _load_profile(profile, name)
        self._kinds = _item_kinds(meanings)
        names = _can_interfaces()
        if name not in names:
            raise CanInitializationError(
                f"qx: the device has no CAN interface {name!r}; its CAN interfaces are "
                f"{', '.join(names) if names else 'none'}")
        try:
            port = qx_api_common.Qx_Common_OpenInterface(name)
        except Exception as error:
            raise CanInitializationError(f"qx: {name} cannot be opened: {_native_text(error)}") from None
        try:
            self._open(port, meanings, bitrate, data_bitrate, receive_own_messages, monitor_buffer)
        except BaseException:
            try:
                qx_api_common.Qx_Common_CloseInterface(port)
            except Exception:
                pass
            raise
        self._port = port
        self._flags = qx_api.int_p()
        # transmit items, each in the one-item list QueueMsgs2 takes: a send
        # takes one (list.pop and list.append are atomic, so threads that
        # send at once each fill their own) and gives it back
        self._tx_items = [[qx_api_can.Qx_Can_TxFifo_MsgItem2_t()]]
        super().__init__(name, can_filters, **kwargs)

    def _open(self, port: int, meanings: _Meanings, bitrate: Optional[int], data_bitrate: Optional[int],
              receive_own_messages: bool, monitor_buffer: int) -> None:
        name = self.channel
        step = "initialised"
        try:
            qx_api_can.Qx_Can_InitInterface(port, meanings.id_standard, 0)
            if bitrate is not None:
                step = f"given the bit rate {bitrate} bit/s"
                bounds = qx_api_can.Qx_Can_Node_Baudrate_Set_ExtendedParam_t()
                qx_api_can.Qx_Can_Node_Baudrate_Set(port, round(int(bitrate) / meanings.baud_rate), bounds)
            step = "given its FD mode"
            mode = qx_api_can.Qx_Can_Node_Property_SetById_Cmd_t()
            mode.PropertyId = qx_api_can.QX_CAN__NODE__PROPERTY_ID__FD_MODE
            mode.Value = qx_api_can.QX_CAN__FD_MODE__FD if self._fd else qx_api_can.QX_CAN__FD_MODE__NO_FD
            qx_api_can.Qx_Can_Node_Property_SetById(port, mode)
            if self._fd and data_bitrate is not None:
                step = f"given the data bit rate {data_bitrate} bit/s"
                rate = qx_api_can.Qx_Can_Node_BaudrateFd_Set_Cmd_t()
                rate.BaudRate = round(int(data_bitrate) / meanings.baud_rate)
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
            qx_api_can.Qx_Can_Monitor_BufferMode_Start2(port, flags, int(monitor_buffer))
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
            raise CanOperationError(f"qx: the bus on {self.channel} is shut down")
        return port

    # ---- receiving -------------------------------------------------------------

    def _fetch(self, port: int) -> bool:
        """Takes every frame waiting in the monitor, up to BATCH, into the
        pending frames; whether any came."""
        try:
            items = qx_api_can.Qx_Can_Monitor_BufferMode_GetItems_Large(port, self._flags, self.BATCH)
        except Exception as error:
            raise CanOperationError(f"qx: {self.channel}'s monitor cannot be read: {_native_text(error)}") from None
        if not items:
            return False
        m = self._meanings
        flags = self._flags.value()
        if flags & m.frames_lost:
            lost = (flags >> m.lost_shift) & 0xFFFF
            LOG.warning("qx: %s's monitor dropped %d frames for want of room", self.channel, lost)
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

        The frames are fetched in batches and handed out one by one. No
        native call waits: between two looks at the monitor the bus sleeps
        (releasing the interpreter's lock) for a pause that grows from
        0.1 ms to ``poll_interval``."""
        pending = self._pending
        if pending and self._port is not None:
            return pending.popleft(), True
        port = self._open_port()
        while self._fetch(port):
            if pending:
                return pending.popleft(), True
        if timeout is not None and timeout <= 0:
            return None, True
        deadline = None if timeout is None else time.monotonic() + timeout
        pause, longest = 0.0001, self._poll_interval
        while True:
            if deadline is not None:
                left = deadline - time.monotonic()
                if left <= 0:
                    return None, True
                time.sleep(min(pause, left))
            else:
                time.sleep(pause)
            pause = min(pause * 2, longest)
            port = self._open_port()
            while self._fetch(port):
                if pending:
                    return pending.popleft(), True

    # ---- sending ---------------------------------------------------------------

    def send(self, msg: Message, timeout: Optional[float] = None) -> None:
        """Sends `msg` through the interface's transmit FIFO.

        Standard and extended identifiers, remote frames, and on an FD bus
        CAN FD frames of every length, with or without bit-rate switch and
        error-state indicator. A frame the bus cannot send (an FD frame on
        a classic bus, data longer than the frame's DLC or than its kind
        allows, an identifier out of range, an error frame) raises
        ``can.CanOperationError`` before the device acts. A full FIFO is waited on for `timeout` seconds (None:
        until there is room, 0: not at all), then raises
        ``can.CanOperationError``."""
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
                flags |= rtr
                dlc = msg.dlc
                if not 0 <= dlc <= _CLASSIC_MAX:
                    raise CanOperationError(f"qx: {self.channel}: a remote frame's DLC is 0 to 8, not {dlc}")
                length = 0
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
                self._wait_for_room(port, items, error, timeout)
        finally:
            pool.append(items)

    def _wait_for_room(self, port: int, items: List[Any], refused: BaseException, timeout: Optional[float]) -> None:
        """After the FIFO refused the frame of `items`: where the FIFO is
        full, waits up to `timeout` seconds for room (None: for ever),
        queueing the frame again as soon as there is; else raises with the
        native text."""
        deadline = None if timeout is None else time.monotonic() + timeout
        pause = 0.0001
        while True:
            try:
                free = qx_api_can.Qx_Can_TxFifo_GetState(port)[1]
            except Exception:
                free = None
            if free != 0:
                raise CanOperationError(f"qx: {self.channel} refused the frame: {_native_text(refused)}") from None
            if deadline is not None and time.monotonic() >= deadline:
                raise CanOperationError(f"qx: {self.channel}'s transmit FIFO stayed full for {timeout} s")
            time.sleep(pause)
            pause = min(pause * 2, self._poll_interval)
            try:
                qx_api_can.Qx_Can_TxFifo_QueueMsgs2(port, 0, 0, items)
                return
            except Exception as error:
                refused = error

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
                                duration: Optional[float] = None) -> CyclicSendTaskABC:
        """A task on the device's cyclic-message engine where the engine can
        send `msgs`: one classic data frame with a standard identifier, at a
        period that is a whole number of the engine's cycle-time steps (1 ms
        on the simulated device) up to 65535 of them, whose identifier no
        other task of this bus sends, while the engine has room. Anything
        else (several messages in turn, extended identifiers, remote or FD
        frames, other periods) runs as python-can's own thread-based task,
        which sends through ``send``."""
        self._open_port()
        messages = CyclicSendTaskABC._check_and_convert_messages(msgs)
        message = messages[0]
        steps = period / self._meanings.cycle_time
        cycle = round(steps)
        if (len(messages) == 1 and not (message.is_extended_id or message.is_remote_frame or message.is_fd
                                        or message.is_error_frame)
                and len(message.data) <= _CLASSIC_MAX and 1 <= cycle <= 0xFFFF and abs(steps - cycle) < 1e-6
                and message.arbitration_id not in self._cyclic_ids and message.arbitration_id <= 0x7FF):
            task = QxCyclicTask(self, messages, period, duration, cycle)
            if task.on_engine:
                return task
        return super()._send_periodic_internal(messages, period, duration)

    def shutdown(self) -> None:
        """Stops what the bus started (its cyclic messages and periodic
        tasks, the monitor) and closes the port, once: a second call closes
        nothing, and any other call afterwards raises
        ``can.CanOperationError``."""
        try:
            super().shutdown()
        finally:
            port, self._port = self._port, None
            self._pending.clear()
            if port is not None:
                try:
                    qx_api_can.Qx_Can_Monitor_BufferMode_Stop(port)
                except Exception:
                    pass
                qx_api_common.Qx_Common_CloseInterface(port)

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
    thread. ``stop`` stops and deletes the engine's message (giving its
    place back), ``start`` defines it again, ``modify_data`` changes
    the data sent from the next cycle on; a `duration` ends the task after
    that many seconds (a timer, which calls ``stop``)."""

    def __init__(self, bus: QxBus, messages: Sequence[Message], period: float, duration: Optional[float],
                 cycle: int) -> None:
        super().__init__(messages, period, duration)
        self._bus = bus
        self._cycle = cycle
        self._running = False
        self._timer: Optional[threading.Timer] = None
        self.on_engine = self._define()
        if self.on_engine:
            self._arm()

    def _define(self) -> bool:
        bus, message = self._bus, self.messages[0]
        port = bus._open_port()
        try:
            qx_api_can.Qx_Can_CyclicMsgs_DefineMsg(port, message.arbitration_id, self._cycle,
                                                   bus._meanings.cyclic_stopped, 0, 0, list(message.data),
                                                   len(message.data))
        except Exception as error:
            LOG.debug("qx: %s's cyclic-message engine refused %#x (%s): a thread sends it", bus.channel,
                      message.arbitration_id, _native_text(error))
            return False
        try:
            qx_api_can.Qx_Can_CyclicMsgs_StartMsg(port, message.arbitration_id)
        except Exception as error:
            qx_api_can.Qx_Can_CyclicMsgs_DeleteMsg(port, message.arbitration_id)
            raise CanOperationError(f"qx: {bus.channel}'s cyclic message {message.arbitration_id:#x} cannot be "
                                    f"started: {_native_text(error)}") from None
        bus._cyclic_ids[message.arbitration_id] = self
        self._running = True
        return True

    def _arm(self) -> None:
        if self.duration is not None:
            # the bus's wrapper of stop() is looked up when the timer fires
            self._timer = threading.Timer(self.duration, lambda: self.stop())
            self._timer.daemon = True
            self._timer.start()

    def start(self) -> None:
        """Sends the message again after ``stop``, for `duration` again."""
        if self._running:
            return
        if not self._define():
            raise CanOperationError(f"qx: {self._bus.channel}'s cyclic-message engine has no room for "
                                    f"{self.arbitration_id:#x}")
        self._arm()

    def stop(self) -> None:
        """Stops the message and deletes it from the engine; a task stopped
        or of a bus shut down does nothing."""
        timer, self._timer = self._timer, None
        if timer is not None and timer is not threading.current_thread():
            timer.cancel()
        if not self._running:
            return
        self._running = False
        bus, ident = self._bus, self.arbitration_id
        bus._cyclic_ids.pop(ident, None)
        port = bus._port
        if port is not None:
            qx_api_can.Qx_Can_CyclicMsgs_StopMsg(port, ident)
            qx_api_can.Qx_Can_CyclicMsgs_DeleteMsg(port, ident)

    def modify_data(self, messages: Union[Sequence[Message], Message]) -> None:
        """Changes the data the engine sends from its next cycle on; the
        message keeps its identifier (python-can's rule) and is one classic
        frame of up to 8 bytes."""
        messages = self._check_and_convert_messages(messages)
        self._check_modified_messages(messages)
        message = messages[0]
        if message.is_fd or message.is_remote_frame or len(message.data) > _CLASSIC_MAX:
            raise ValueError("qx: the engine's message stays a classic data frame of up to 8 bytes")
        self.messages = messages
        if self._running:
            # defined anew with the new data: the engine's own change of data
            # takes a change mode whose meaning no profile says
            port = self._bus._open_port()
            qx_api_can.Qx_Can_CyclicMsgs_StopMsg(port, self.arbitration_id)
            qx_api_can.Qx_Can_CyclicMsgs_DeleteMsg(port, self.arbitration_id)
            self._running = False
            self._bus._cyclic_ids.pop(self.arbitration_id, None)
            if not self._define():
                raise CanOperationError(f"qx: {self._bus.channel}'s cyclic-message engine refused the new data of "
                                        f"{self.arbitration_id:#x}")
