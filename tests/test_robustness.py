"""No binding crashes on bad arguments (missing, extra, None, str, float,
out-of-range ints, huge lists, non-sequences, pointers of the wrong type),
nor on arguments whose "this" or buffer tries to delete the call's other
arguments and gives storage made afresh; the sanitizer build reports any
access to freed memory. An exception that a "this" raises itself reaches
the caller as it stands, at every position of every binding. In the
sanitizer run the interpreter's own objects come from the sanitizers'
allocator too, so that a read past one (a bytes object's data, a str's
UTF-8 form, which texts pass as they are) is reported as any other."""
import os
import re
import subprocess
import sys

import pytest

import _qx_api
import qxtest

UNDER_SANITIZER = "libasan" in os.environ.get("LD_PRELOAD", "")


def run_driver(*args):
    env = qxtest.child_env(os.path.dirname(_qx_api.__file__))
    driver = os.path.join(os.path.dirname(__file__), "robustness_driver.py")
    return subprocess.run([sys.executable, driver, *args], env=env, capture_output=True, text=True, timeout=600)


def test_every_callable_survives_bad_arguments():
    out = run_driver()
    assert out.returncode == 0, out.stderr[-3000:]
    found = re.search(r"^robustness: (\d+) callables, (\d+) calls$", out.stdout, re.M)
    assert found, out.stdout[-3000:]
    callables, calls = map(int, found.groups())
    # every callable of every built module, the storage module's record
    # arrays and signal-block cell among them, was found an arity and tried
    every = sum(1 for name in qxtest.built_modules() for key, value in vars(qxtest.module(name)).items()
                if callable(value) and not key.startswith("__") and key != "trialprint")
    assert callables == every
    assert calls >= 13 * callables


def test_an_exception_that_this_raises_reaches_the_caller_at_every_position():
    out = run_driver("--this-raises")
    lost = [line for line in out.stdout.splitlines() if line.startswith("lost: ")]
    assert not lost, "\n".join(lost[:40])
    assert out.returncode == 0, out.stderr[-3000:]
    reached = dict(re.findall(r"^this-raises: (\S+) (\d+) positions reached$", out.stdout, re.M))
    # every module has positions that look "this" up (its records' accessors,
    # the storage module's arrays and cells)
    assert sorted(reached) == sorted(qxtest.built_modules()) and all(int(n) > 0 for n in reached.values())


# Python code that copies the byte just past the end of an object's storage
# (`end`, which `find` sets) through libc's memmove.
PAST_THE_END = """
import ctypes, sys
{find}
ctypes.memmove(ctypes.create_string_buffer(1), end, 1)
print("read past the end unreported")
"""
UTF8 = "utf8 = ctypes.pythonapi.PyUnicode_AsUTF8\nutf8.restype = ctypes.c_void_p\n"


@pytest.mark.skipif(not UNDER_SANITIZER, reason="the sanitizer run's own allocator")
@pytest.mark.parametrize("find", [
    "value = bytes(range(7))\nend = id(value) + sys.getsizeof(value)",
    # the UTF-8 form that the str makes once and keeps: 10 bytes and a zero byte
    UTF8 + "value = '\u00e9' * 5\nend = utf8(ctypes.py_object(value)) + 11",
], ids=["bytes data", "str UTF-8 form"])
def test_a_read_past_the_interpreters_own_objects_is_reported(find):
    # The report goes to stderr: the child writes none into the run's log.
    env = qxtest.child_env(ASAN_OPTIONS="detect_leaks=0:halt_on_error=1")
    done = subprocess.run([sys.executable, "-c", PAST_THE_END.format(find=find)], env=env,
                          capture_output=True, text=True, timeout=120)
    assert "unreported" not in done.stdout and "ERROR: AddressSanitizer: heap-buffer-overflow" in done.stderr, \
        done.stdout + done.stderr[-3000:]
