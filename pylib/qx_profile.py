"""Device profiles: what a device's CAN library does with the values that the
CAN functions pass unchanged (identifier mode, transmit and monitor flags,
filter and buffer modes, units).

The modules pass such values through as the caller gives them; what they
mean is the device's. A profile says it, in a TOML file of sections and
entries, each entry a number (or a unit's name) or a table of it and what
it means::

    format = 1
    device = "my bench's interface"

    [can.units]
    timestamp = "us"

    [can.item_flags]
    echo = { value = 0x40, means = "a frame this interface sent" }

``simulated()`` is the simulated device's own profile (its constants are
also the names of the module ``qx_sim_profile``); ``load(path)`` reads
another device's. Entries are read as attributes (``profile.can.units.
timestamp``) or by their dotted keys (``profile["can.item_flags.echo"]``);
``require`` checks, before anything is sent, that a profile says every
meaning a program needs.
"""
from __future__ import annotations

import os
from typing import Any, Dict, Iterable, Mapping, Union

try:
    import tomllib
except ImportError:  # pragma: no cover - Python before 3.11 reads no TOML
    tomllib = None  # type: ignore[assignment]

import qx_sim_profile

UNITS: Dict[str, float] = {
    "ns": 1e-9, "100ns": 1e-7, "us": 1e-6, "ms": 1e-3, "s": 1.0, "bit/s": 1.0, "items": 1.0,
}
"""The units a profile may name, each with its size in the SI unit (seconds,
bits per second) or 1 for a count."""


class ProfileError(ValueError):
    """A profile that cannot be read, or that lacks a meaning a program needs."""


def _plain(table: Any) -> Any:
    if isinstance(table, dict):
        if "value" in table:
            return table["value"]
        return {key: _plain(item) for key, item in table.items()}
    return table


class Section:
    """One section of a profile; its entries are its attributes."""

    def __init__(self, path: str, entries: Mapping[str, Any]):
        self._path = path
        self._entries = dict(entries)

    def __getattr__(self, name: str) -> Any:
        if name.startswith("_"):
            raise AttributeError(name)
        try:
            item = self._entries[name]
        except KeyError:
            raise ProfileError(f"the profile has no {self._path}.{name}") from None
        return Section(f"{self._path}.{name}", item) if isinstance(item, dict) else item

    def __contains__(self, name: object) -> bool:
        return name in self._entries

    def __iter__(self):
        return iter(self._entries)

    def __repr__(self) -> str:
        return f"<profile section {self._path}: {', '.join(self._entries)}>"


class Profile:
    """A device profile: its sections as attributes (``profile.can``)."""

    def __init__(self, data: Mapping[str, Any], source: str):
        self.data: Dict[str, Any] = _plain(dict(data))
        self.source = source
        self.device: str = str(self.data.get("device", ""))

    def __getattr__(self, name: str) -> Any:
        if name.startswith("_") or name in ("data", "source", "device"):
            raise AttributeError(name)
        item = self.data.get(name)
        if not isinstance(item, dict):
            raise ProfileError(f"{self.source} has no section {name}")
        return Section(name, item)

    def __getitem__(self, key: str) -> Any:
        item: Any = self.data
        for part in key.split("."):
            if not isinstance(item, dict) or part not in item:
                raise ProfileError(f"{self.source} does not say {key}")
            item = item[part]
        return item

    def __contains__(self, key: object) -> bool:
        try:
            self[str(key)]
        except ProfileError:
            return False
        return True

    def require(self, keys: Iterable[str], what: str = "this program") -> None:
        """Raises ProfileError naming every key of `keys` the profile does not
        say, or says as something other than a number or a known unit."""
        missing = []
        for key in keys:
            if key not in self:
                missing.append(key)
                continue
            value = self[key]
            if ".units." in f".{key}." and (not isinstance(value, str) or value not in UNITS):
                missing.append(f"{key} (a unit of {', '.join(UNITS)}, not {value!r})")
            elif ".units." not in f".{key}." and (not isinstance(value, int) or isinstance(value, bool)):
                missing.append(f"{key} (a number, not {value!r})")
        if missing:
            raise ProfileError(f"{self.source} does not say what {what} needs: {', '.join(missing)}")

    def seconds(self, key: str) -> float:
        """The size of the time unit the profile names under `key`, in seconds."""
        self.require([key])
        return UNITS[self[key]]

    def __repr__(self) -> str:
        return f"<device profile of {self.device or 'an unnamed device'} ({self.source})>"


def load(path: Union[str, "os.PathLike[str]"]) -> Profile:
    """Reads a device profile from a TOML file."""
    if tomllib is None:  # pragma: no cover
        raise ProfileError("reading a profile file needs Python 3.11 or later (tomllib)")
    try:
        with open(path, "rb") as f:
            data = tomllib.load(f)
    except OSError as error:
        raise ProfileError(f"cannot read the profile {os.fspath(path)}: {error.strerror}") from None
    except tomllib.TOMLDecodeError as error:
        raise ProfileError(f"{os.fspath(path)} is no TOML profile: {error}") from None
    except UnicodeDecodeError as error:
        raise ProfileError(f"{os.fspath(path)} is no TOML profile: not UTF-8 text ({error})") from None
    return Profile(data, os.fspath(path))


def simulated() -> Profile:
    """The simulated device's profile."""
    return Profile(qx_sim_profile.PROFILE, "the simulated device's profile")


def is_simulated() -> bool:
    """True when the native libraries the modules loaded are the simulated
    device (which has a clock a script can hold, see ``qx_sim``)."""
    import qx_sim

    return qx_sim.available()
