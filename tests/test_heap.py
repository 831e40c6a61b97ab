"""The C heap does not grow with the number of calls of any binding.

tests/heap_driver.py, in an interpreter of its own, finds for every binding
of every built module an argument list it accepts (the call is made, and
may fail on the native side) and lists it refuses, one at each position
after the positions before it converted, and a list with its last item
refused; then calls each binding with each list, a few times to warm up,
then CALLS times between two readings of the C heap
(qxtest.c_heap_in_use: glibc's count, or the sanitizers' allocator's in the
sanitizer run; what the interpreter's type attribute cache holds is not
counted). A binding whose heap grew is measured again, each list
alone, in rounds: one that grows in every round is named, with what it
grew by a call and the list. Texts are 4 KiB and lists 1024 items long, so
that a copy left behind on every call is unmistakable. The reference-leak
check (test_refleaks.py) cannot see such a copy; this check cannot see a
reference kept too many. The driver runs under scripts/check_types.py: every
result of the calls it makes is checked against the stubs, and one that a
stub does not admit fails the run. QX_HEAP_CALLS=<n> measures n calls in place of
CALLS (16, the least), to see smaller leaks:

    QX_HEAP_CALLS=256 bash scripts/test.sh tests/test_heap.py
"""
import os
import re
import subprocess
import sys

import pytest

import _qx_api
import heap_driver
import qxtest

TESTS = os.path.dirname(os.path.abspath(__file__))
DRIVER = os.path.join(TESTS, "heap_driver.py")
# The driver runs with every result checked against the stubs
# (tests/stub_check.py): a result its stub does not admit ends it with
# status 1, naming the function.
CHECK_TYPES = os.path.join(TESTS, "..", "scripts", "check_types.py")
# The driver's run takes longer with the number of calls measured.
TIMEOUT = 900 * heap_driver.CALLS // heap_driver.DEFAULT_CALLS


@pytest.fixture(scope="module")
def report():
    env = qxtest.child_env(os.path.dirname(_qx_api.__file__))
    done = subprocess.run([sys.executable, CHECK_TYPES, DRIVER], env=env, capture_output=True, text=True,
                          timeout=TIMEOUT)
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


# A callable that keeps a 64-byte block on every 8th call: 8 bytes a call,
# which 16 calls (two blocks) leave under the threshold.
EVERY_EIGHTH = """
class Sometimes:
    calls = 0
    def __call__(self):
        self.calls += 1
        if self.calls % 8 == 0:
            qxt.qxt_u8_array(bytes(64))
function = Sometimes()
"""


@pytest.mark.parametrize("setup, args, variables, kept", [
    # A registration repeated replaces the last one and keeps nothing: the
    # names it looks up fill the interpreter's type attribute cache, which
    # without the small-object allocator holds them as blocks of the C heap.
    pytest.param("function = _qx_api.Qx_Data_t_swigregister", "0", {"PYTHONMALLOC": "malloc"}, 0,
                 id="registration-repeated"),
    pytest.param("class Record:\n    pass\nfunction = _qx_api.Qx_Data_t_swigregister", "Record",
                 {"PYTHONMALLOC": "malloc"}, 0, id="class-registered-again"),
    # A binding that keeps 16 bytes a call (the helper module's arrays stay
    # until qxt_release_all): named, in the run's own allocator.
    pytest.param("function = qxt.qxt_u8_array", "[0] * 16", {}, 16, id="16-bytes-a-call"),
    # 8 bytes a call on average, seen over 64 calls a round.
    pytest.param(EVERY_EIGHTH, "", {"QX_HEAP_CALLS": "64"}, 8, id="a-block-every-8th-call-over-64-calls"),
])
def test_the_check_names_what_is_kept_and_not_what_settles(setup, args, variables, kept):
    script = (f"import _qx_api, _qx_testhelpers as qxt, heap_driver\n{setup}\n"
              f"for size, _ in heap_driver.lasting(function, [{args}]):\n    print(size)\n")
    env = qxtest.child_env(os.path.dirname(_qx_api.__file__), TESTS, **variables)
    done = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True, timeout=300)
    assert done.returncode == 0 and not done.stderr, done.stderr[-3000:]
    named = [int(size) for size in done.stdout.split()]
    if kept:
        assert len(named) == 1 and named[0] >= kept, f"named growing by {named} bytes a call, keeping {kept}"
    else:
        assert named == [], f"named growing by {named} bytes a call, keeping nothing"
