"""The C heap does not grow with the number of calls of any binding.

tests/heap_driver.py, in an interpreter of its own, finds for every binding
of every built module an argument list it accepts (the call is made, and
may fail on the native side) and lists it refuses, one at each position
after the positions before it converted, and a list with its last item
refused; then calls each binding with each list, a few times to warm up,
then CALLS times between two readings of the C heap
(qxtest.c_heap_in_use: glibc's count, or the sanitizers' allocator's in the
sanitizer run). A binding whose heap grew is measured again, each list
alone, in rounds: one that grows in every round is named, with what it
grew by a call and the list. Texts are 4 KiB and lists 1024 items long, so
that a copy left behind on every call is unmistakable. The reference-leak
check (test_refleaks.py) cannot see such a copy; this check cannot see a
reference kept too many.
"""
import os
import re
import subprocess
import sys

import pytest

import _qx_api
import qxtest


@pytest.fixture(scope="module")
def report():
    env = qxtest.child_env(os.path.dirname(_qx_api.__file__))
    driver = os.path.join(os.path.dirname(__file__), "heap_driver.py")
    done = subprocess.run([sys.executable, driver], env=env, capture_output=True, text=True, timeout=900)
    assert done.returncode == 0, done.stderr[-3000:] + done.stdout[-3000:]
    assert qxtest.LEAK_WARNING not in done.stdout  # the driver frees all it makes and is given
    return done.stdout


def lines(report, kind):
    return [line[len(kind) + 2:] for line in report.splitlines() if line.startswith(kind + ": ")]


def test_every_binding_is_called_with_arguments_it_accepts_and_with_arguments_it_refuses(report):
    assert lines(report, "not accepted") == []
    counted = {found.group(1): tuple(map(int, found.groups()[1:]))
               for found in (re.match(r"(\S+) (\d+) callables, (\d+) accepted \(\d+ returned\), (\d+) refused$", line)
                             for line in lines(report, "heap"))}
    every = {name: sum(1 for key, value in vars(qxtest.module(name)).items()
                       if callable(value) and not key.startswith("__"))
             for name in qxtest.built_modules()}
    assert counted == {name: (count, count, count) for name, count in every.items()}
    # SWIG_PyInstanceMethod_New wraps any object: only a call with an
    # argument too many is refused.
    assert sorted(lines(report, "refused only an argument too many")) == \
        sorted(f"{name}.SWIG_PyInstanceMethod_New" for name in every)


def test_the_heap_does_not_grow_with_the_number_of_calls(report):
    # The measurement itself sees a block of 4096 bytes left on every call.
    control = int(re.fullmatch(r"(\d+) bytes a call", lines(report, "control")[0]).group(1))
    assert 4096 <= control < 4096 + 64
    grows = lines(report, "grows")
    assert grows == [], f"{len(grows)} bindings grow the C heap with every call:\n" + "\n".join(grows)
