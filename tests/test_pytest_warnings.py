"""What pytest.ini's warning filters leave out of a run: the two deprecation
warnings that python-can 4.1 and canmatrix's dependency future give as
Debian's python3 imports them, each named by its module and its text. Any
other warning shows in the run's summary as before: the project's own, the
same text from another module, and another text from the same module."""
import os
import subprocess
import sys

import qxtest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
SELECTABLE = "SelectableGroups dict interface is deprecated. Use select."
IMP = ("the imp module is deprecated in favour of importlib and slated for removal in Python 3.12; see the "
       "module's documentation for alternative uses")

# (the warning's text, the module that gives it, whether the run shows it)
WARNINGS = [
    (SELECTABLE, "can.interfaces", False),          # python-can 4.1's can/interfaces/__init__.py
    (IMP, "past.builtins.misc", False),             # future's past/builtins/misc.py, under canmatrix
    ("qx_can.QxBus.old is deprecated", "qx_can", True),
    (SELECTABLE, "qx_can", True),
    (SELECTABLE, "can.interfaces.virtual", True),
    ("entry_points() is deprecated", "can.interfaces", True),
    (IMP, "past.builtins", True),
]

WARNING_TESTS = """
import warnings

import pytest

WARNINGS = {warnings!r}


@pytest.mark.parametrize("text, module", [(text, module) for text, module, _ in WARNINGS])
def test_warns(text, module):
    warnings.warn_explicit(text, DeprecationWarning, module.replace(".", "/") + ".py", 1, module=module)
"""


def test_the_filters_leave_out_the_two_dependencies_warnings_and_nothing_else(tmp_path):
    (tmp_path / "test_warns.py").write_text(WARNING_TESTS.format(warnings=WARNINGS))
    done = subprocess.run([sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", "-c",
                           os.path.join(ROOT, "pytest.ini"), "--rootdir", str(tmp_path), "test_warns.py"],
                          cwd=tmp_path, env=qxtest.child_env(QX_RUNNING_TEST=""), capture_output=True, text=True,
                          timeout=300)
    assert done.returncode == 0, done.stdout + done.stderr
    shown = {(text, module) for text, module, _ in WARNINGS
             if f"{module.replace('.', '/')}.py:1: DeprecationWarning: {text}" in done.stdout}
    assert shown == {(text, module) for text, module, shows in WARNINGS if shows}, done.stdout
    assert f"{sum(shows for _, _, shows in WARNINGS)} warnings" in done.stdout.splitlines()[-1]
