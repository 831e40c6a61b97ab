"""The simulated device's controls for scripts and tests: its clock and its
CAN bus.

The simulated device's clock counts microseconds (from 4,294,967,301, above
2**32) with the machine's monotonic clock, in 64 bits, and only forward;
``hold_clock()`` stops it and ``step_clock(us)`` moves it on, doing at once
what falls due in that time (cyclic messages going out), so that a test's
timing is exact. While it is held, no call waits. ``release_clock()`` lets
it run on from where it stands.

The device's CAN interfaces (CAN1, CAN2) are joined on bus 1, as two
channels on one cable: what one sends, the other receives.
``join("CAN2", 0)`` takes an interface off every bus (what it sends only
its own monitor sees, as echoes), ``join("CAN2", 2)`` puts it on a bus of
its own. ``stall("CAN1")`` keeps what CAN1's transmit FIFOs queue waiting
there (as on a bus that gives it no room) until ``stall("CAN1", False)``.
Each bus has a node that acknowledges every frame;
``acknowledging_node(1, False)`` takes bus 1's off, so that a frame no other
initialised interface on the bus receives is not acknowledged: it stays
queued, and the sender's transmit error counter rises.

The controls may be called from any thread, beside the modules' calls.

Everything here works on the simulated device only: with the native
libraries of a real device, ``available()`` is False and the rest raises
RuntimeError. Import the modules (qx_api) first.
"""
from __future__ import annotations

import ctypes
from typing import Optional

_libs: Optional[tuple] = None


def _loaded(name: str) -> Optional[str]:
    try:
        with open("/proc/self/maps") as maps:
            for line in maps:
                fields = line.rstrip("\n").split(None, 5)
                if len(fields) == 6 and fields[5].endswith("/" + name):
                    return fields[5]
    except OSError:
        pass
    return None


def _control():
    """The simulated base and CAN libraries the modules loaded."""
    global _libs
    if _libs is None:
        import _qx_api  # noqa: F401  (loads libqx_api.so)
        import _qx_api_can  # noqa: F401

        base_path, can_path = _loaded("libqx_api.so"), _loaded("libqx_api_can.so")
        base = ctypes.CDLL(base_path) if base_path else None
        can = ctypes.CDLL(can_path) if can_path else None
        if base is None or can is None or not hasattr(base, "qxsim_clock_now") or not hasattr(can, "qxsim_can_join"):
            _libs = ()
        else:
            base.qxsim_clock_now.restype = ctypes.c_uint64
            base.qxsim_clock_step.argtypes = [ctypes.c_uint64]
            base.qxsim_clock_hold.argtypes = [ctypes.c_int]
            for function in (can.qxsim_can_join, can.qxsim_can_stall):
                function.argtypes = [ctypes.c_char_p, ctypes.c_int]
            can.qxsim_can_bus.argtypes = [ctypes.c_char_p]
            can.qxsim_can_acknowledging_node.argtypes = [ctypes.c_int, ctypes.c_int]
            _libs = (base, can)
    if not _libs:
        raise RuntimeError("the native libraries loaded are not the simulated device's: it has no controls")
    return _libs


def available() -> bool:
    """True when the modules run on the simulated device."""
    try:
        _control()
    except (RuntimeError, ImportError):
        return False
    return True


def clock() -> int:
    """The device's clock, in microseconds (the monitor's timestamps)."""
    return int(_control()[0].qxsim_clock_now())


def hold_clock() -> None:
    """Stops the device's clock where it stands."""
    _control()[0].qxsim_clock_hold(1)


def release_clock() -> None:
    """Lets the device's clock run on from where it stands."""
    _control()[0].qxsim_clock_hold(0)


def clock_held() -> bool:
    """True while the device's clock is held."""
    return bool(_control()[0].qxsim_clock_held())


_CLOCK_END = 2**64 - 1


def step_clock(microseconds: int) -> None:
    """Holds the clock and moves it on by `microseconds`; what fell due in
    that time (cyclic messages) goes on the bus at once, each at its time.
    The clock only goes forward, and ends at 2**64 − 1 µs: a negative step,
    or one that would pass its end, raises ValueError and changes nothing."""
    if microseconds < 0:
        raise ValueError("the clock steps forward only")
    if microseconds > _CLOCK_END or _control()[0].qxsim_clock_step(microseconds) != 0:
        raise ValueError(f"a step of {microseconds} µs would take the clock past its end, 2**64 - 1 µs "
                         f"(it stands at {clock()})")


def _interface(name: str) -> bytes:
    if not isinstance(name, str):
        raise TypeError("an interface's name (str) expected")
    return name.encode()


def join(interface: str, bus: int) -> None:
    """Puts the CAN interface of that name on bus `bus` (0: on none)."""
    if _control()[1].qxsim_can_join(_interface(interface), bus) != 0:
        raise ValueError(f"no interface named {interface!r}, or bus {bus} below 0")


def bus(interface: str) -> int:
    """The bus the interface of that name is on (0: none)."""
    number = _control()[1].qxsim_can_bus(_interface(interface))
    if number < 0:
        raise ValueError(f"no interface named {interface!r}")
    return int(number)


def acknowledging_node(bus: int, present: bool = True) -> bool:
    """Puts bus `bus`'s acknowledging node on it (present) or takes it off;
    whether it was there before. Without it, a frame is acknowledged only
    by another initialised interface on the bus: until one is there, frames
    stay queued in the sender's transmit FIFO, and its transmit error
    counter rises to error passive (128)."""
    if not isinstance(bus, int) or isinstance(bus, bool) or bus < 0:
        raise ValueError(f"a bus is a number from 0, not {bus!r}")
    was = _control()[1].qxsim_can_acknowledging_node(bus, int(bool(present)))
    if was < 0:
        raise ValueError("the acknowledging node is off on 8 buses already")
    return bool(was)


def stall(interface: str, stalled: bool = True) -> None:
    """Keeps what the interface's transmit FIFOs queue waiting there
    (stalled), or sends what waits, in order (not stalled)."""
    if _control()[1].qxsim_can_stall(_interface(interface), int(bool(stalled))) != 0:
        raise ValueError(f"no interface named {interface!r}")
