#!/usr/bin/env python3
"""Writes the simulated device's profile (sim/profile.toml) out for its users.

The profile says what the device's CAN library does with every value the
CAN functions pass unchanged. Each entry of a section is a number (or a
unit's name), or a table of it (`value`) and what it means (`means`):

    [can.item_flags]
    echo = { value = 0x40, means = "a frame this interface sent" }

The table [reference] is not an entry: it says which parameters and record
members of the reference each entry or section is about
(purpose_table.PurposeTable.apply_profile).

Writes
  --out-h   the C header of the simulated CAN library: one
            QXSIM_<SECTION>_<KEY> macro an entry (numbers as unsigned
            literals; units as the comment of the entry), so that the C code
            takes every value from the profile
  --out-py  the Python module qx_sim_profile: one constant an entry,
            <SECTION>_<KEY> (CAN_ITEM_FLAGS_ECHO), each with its meaning as
            its docstring, and PROFILE, the whole profile as plain data
"""
import argparse
import re
import sys

try:
    import tomllib
except ImportError:  # before Python 3.11
    sys.exit("gen_profile.py: the build's tools interpreter needs Python 3.11 or later (tomllib)")

NAME = re.compile(r"^[a-z][a-z0-9_]*$")


def entries(profile):
    """(section path, key, value, meaning) of every entry, in file order."""
    def walk(path, table):
        for key, item in table.items():
            if isinstance(item, dict) and "value" not in item:
                yield from walk(path + [key], item)
            elif path:
                value, means = (item["value"], item.get("means", "")) if isinstance(item, dict) else (item, "")
                if not NAME.match(key) or not all(NAME.match(p) for p in path):
                    sys.exit(f"gen_profile.py: {'.'.join(path + [key])}: names are lower case words joined by _")
                if not isinstance(value, (int, str)) or isinstance(value, bool):
                    sys.exit(f"gen_profile.py: {'.'.join(path + [key])}: a number or a unit's name expected")
                yield path, key, value, means
    return list(walk([], {k: v for k, v in profile.items() if isinstance(v, dict) and k != "reference"}))


def plain(profile):
    """The profile with every entry reduced to its value (the reference's
    table of where the texts send the reader left out)."""
    if isinstance(profile, dict) and "reference" in profile:
        profile = {key: item for key, item in profile.items() if key != "reference"}
    if isinstance(profile, dict):
        if "value" in profile:
            return profile["value"]
        return {key: plain(item) for key, item in profile.items()}
    return profile


def c_header(profile, items):
    lines = ["/* The simulated device's profile (sim/profile.toml), as macros: written by",
             " * generators/gen_profile.py. */",
             "#ifndef QXSIM_PROFILE_H", "#define QXSIM_PROFILE_H", ""]
    for path, key, value, means in items:
        name = "QXSIM_" + "_".join(p.upper() for p in path + [key])
        comment = means.replace("*/", "* /")
        if isinstance(value, int):
            lines.append(f"/* {comment} */")
            lines.append(f"#define {name} {value:#x}u")
        else:
            lines.append(f"/* {name}: {value}; {comment} */")
    lines += ["", "#endif", ""]
    return "\n".join(lines)


def py_module(profile, items):
    lines = ['"""The simulated device\'s profile: what its CAN library does with every',
             "value the CAN functions pass unchanged, as named constants.",
             "",
             "Each constant is <SECTION>_<KEY> of the profile (``CAN_ITEM_FLAGS_ECHO`` is",
             "``can.item_flags.echo``); ``PROFILE`` holds the whole profile, which",
             "``qx_profile.simulated()`` reads. A profile of another device is a file of",
             'the same keys, read with ``qx_profile.load``.',
             '"""',
             "from typing import Any, Dict, Final",
             "",
             f"DEVICE: Final = {profile.get('device', '')!r}",
             '"""The device this profile describes."""',
             ""]
    for path, key, value, means in items:
        name = "_".join(p.upper() for p in path + [key])
        literal = f"{value:#x}" if isinstance(value, int) and "flags" in path[-1] and not key.endswith("_shift") \
            else repr(value)
        lines.append(f"{name}: Final = {literal}")
        if means:
            text = means.replace("\\", "\\\\").replace('"""', "'''")
            # (a quotation mark that ends the text would end the docstring)
            if text.endswith('"'):
                text = text[:-1] + '\\"'
            lines.append('"""' + text + '"""')
        lines.append("")
    lines.append(f"PROFILE: Final[Dict[str, Any]] = {plain(profile)!r}")
    lines.append('"""The whole profile, each entry reduced to its value."""')
    lines.append("")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("profile")
    parser.add_argument("--out-h")
    parser.add_argument("--out-py")
    args = parser.parse_args()
    with open(args.profile, "rb") as f:
        profile = tomllib.load(f)
    items = entries(profile)
    for path, text in ((args.out_h, c_header(profile, items)), (args.out_py, py_module(profile, items))):
        if path:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)


if __name__ == "__main__":
    main()
