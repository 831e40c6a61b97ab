"""The example scripts: every script in examples/ runs as a user runs it,
copied alone into a folder of its own and run there in an interpreter of its
own (this one's executable) with the build's folder of modules on PYTHONPATH
(where an installed package would be), and nothing of the checkout. It must
end with status 0, print nothing on stderr and no leak warning, and print
the lines below that only the simulated device's answers make. An example
that imports a module the build was asked to leave out is skipped. Each
script's docstring opens with a line of its own on what it shows, which the
example's page takes as its summary."""
import ast
import glob
import os

import pytest

import qxtest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
EXAMPLES = os.path.join(ROOT, "examples")

# Lines each example prints from what the device answered (leading and
# trailing blanks aside): data, counts and texts that the script does not
# hold itself.
ROUND_TRIPS = {
    "base_tour.py": [
        "device serial number 204711",
        "the device answered        62 F1 90",
    ],
    "common_tour.py": [
        "firmware QX-FW 4.2.17 (simulated)",
        "position 2: LIN TJA1020 (flags 0x00)",
    ],
    "can_tour.py": [
        "250000 bit/s (controller clock 80 MHz): 20 time quanta (TSeg1 16, TSeg2 3, SJW 3), sample point 85 %",
        "id 0x124, DLC 2, data A0 A1, echoed",
        "data phase 4000000 bit/s: 20 time quanta, sample point 80 %",
        "FD mode QX_CAN__FD_MODE__TX_FD_BRS, bit-rate switch QX_CAN__TX_BRS__GLOBAL__ALL, data phase 4000000 bit/s",
        "the monitor saw id 0x300, DLC 15, 64 bytes: 00 01 02 03 ... 3C 3D 3E 3F",
    ],
    "flat_tour.py": [
        "CAN2 controller 0, interface 1, device serial 204711",
        "the flat function returns a Qx_InterfaceData_t: CAN1, device serial 204711",
    ],
    "trovix_tour.py": [
        "read 2500 (2 bytes, response flags 0x1)",
        "it includes 2 signals, the first EngineSpeed at bit 8",
    ],
    "can_bus_pair.py": [
        "the device's CAN interfaces: CAN1, CAN2",
        "CAN2 received 0x18DAF110 (extended, classic), 3 bytes: 02 10 01",
        "CAN2 received 0x456 (standard, FD, bit-rate switch), 64 bytes: 00 01 02 03",
        "the filter passed 0x201, 0x20F",
        "the cyclic message 0x300 arrived about 25 times, 20 ms apart",
    ],
    "storage_tour.py": [
        "uploaded 8 bytes from 0x0001000E: 00 00 01 02 03 FE FF 00",
        "ramp state: running, error flags 0x0, ramp sum 0, current value 10",
        "signal 0x103 at 0x0001000C: 1C 1D 1E 1F",
        "at offset 45, 10 bytes: 90 91 92 93 94 95 96 97 98 99",
    ],
}


def examples():
    return sorted(os.path.basename(path) for path in glob.glob(os.path.join(EXAMPLES, "*.py")))


@pytest.mark.parametrize("name", examples())
def test_example_runs_and_reaches_the_device(name, tmp_path):
    path = os.path.join(EXAMPLES, name)
    assert name in ROUND_TRIPS, f"say in ROUND_TRIPS which lines of {name} show the device's answers"
    with open(path) as f:
        out, faults = qxtest.run_as_user(f.read(), tmp_path, name)
    assert not faults, f"examples/{name} " + "; ".join(faults) + "\nstdout:\n" + out
    printed = [line.strip() for line in out.splitlines()]
    missing = [line for line in ROUND_TRIPS[name] if line not in printed]
    assert not missing, f"examples/{name} did not print {missing}\nstdout:\n{out}"


@pytest.mark.parametrize("name", examples())
def test_the_docstring_opens_with_one_line_on_what_the_example_shows(name):
    # The example's page takes that line as its summary: a sentence of its
    # own, the rest of the text after a blank line.
    with open(os.path.join(EXAMPLES, name)) as source:
        docstring = ast.get_docstring(ast.parse(source.read()), clean=False) or ""
    first, *rest = docstring.split("\n")
    assert first.endswith(".") and first[:1].isupper() and rest[:1] == [""], f"{name}: {first!r}"


def test_every_round_trip_names_an_example():
    assert sorted(set(ROUND_TRIPS) - set(examples())) == []


# The run's checks, each given a script that trips it.
FAULTY = [
    ("import sys\nprint('half way')\nsys.exit(3)\n", "ended with status 3"),
    ("import sys\nprint('a warning', file=sys.stderr)\n", "printed on stderr:\na warning\n"),
    ("import os, sys\n"
     "sys.path.insert(0, os.path.join(os.environ['QX_BUILD_DIR'], 'python'))\n"
     "import _qx_api\n"
     "cell = _qx_api.new_int_p()\n",  # still owning its cell when the interpreter ends
     "let records go unfreed:\nswig/python detected a memory leak of type 'int_p *', no destructor found."),
]


@pytest.mark.parametrize("script, fault", FAULTY)
def test_a_faulty_script_is_caught(tmp_path, script, fault):
    path = tmp_path / "faulty.py"
    path.write_text(script)
    out, faults = qxtest.run_script(str(path), tmp_path)
    assert faults == [fault]
