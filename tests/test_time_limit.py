"""Every test has a time limit (pytest.ini's timeout, pytest-timeout): a
test that hangs fails where it hangs, named, and the run goes on; a forked
test (qxtest.isolated) has the same limit, and its child goes with it,
writing the stacks of its threads first; a test hung in native code, where
no Python signal handler runs, ends the run once its limit and a grace have
passed, leaving the test's name, the stacks of its threads and the summary
lines of the tests that failed before it for scripts/test.sh to show
(tests/conftest.py). Each
case is a suite of one probe file run by scripts/pytest_run.py with this
suite's conftest as a plugin, with a limit of a second or two. A test that
forks pauses the watchdog's thread for the fork (qxtest.fork): CPython 3.12
warns of a fork with a thread running, and the child would not have it."""
import os
import re
import subprocess
import sys
import threading
import time
import warnings
from xml.etree import ElementTree

import pytest

import qxtest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))

HANGS = """\
import pytest, time


@pytest.mark.timeout(2)
def test_hangs():
    time.sleep(120)


def test_runs_after_it():
    pass
"""

FORKED_HANGS = """\
import os, pytest, time
import qxtest


@pytest.mark.timeout(2)
@qxtest.isolated
def test_hangs_forked():
    with open({pid_file!r}, "w") as f:
        f.write(str(os.getpid()))
    time.sleep(120)
"""

# SIGALRM blocked: pytest-timeout's signal never reaches Python, as in a
# loop of native code that holds the interpreter lock. Two tests fail
# before it, one in its set-up.
HANGS_NATIVELY = """\
import pytest, signal, time


def test_fails():
    assert 1 + 1 == 3


@pytest.fixture
def broken():
    raise RuntimeError("no device")


def test_errs(broken):
    pass


def test_passes():
    pass


@pytest.mark.timeout(1)
def test_hangs_natively():
    signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGALRM])
    time.sleep(120)


def test_never_runs():
    pass
"""


# A hang in native code with no timeout mark: the run's limit holds.
HANGS_NATIVELY_UNMARKED = """\
import signal, time


def test_hangs_natively():
    signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGALRM])
    time.sleep(120)
"""

# A forked test hangs (its child's stacks in its report), then a test hangs
# in native code and ends the run.
FORKED_HANGS_THEN_NATIVELY = FORKED_HANGS + """

@pytest.mark.timeout(1)
def test_hangs_natively():
    import signal
    signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGALRM])
    time.sleep(120)
"""


def run_probe(tmp_path, probe, *options):
    """(status, pytest's output, the running test's file, the hang file,
    seconds taken, the failed tests' file) of the suite of `probe`, run
    with `options`. The probe lies at a path far longer than a terminal's
    line, and pytest writes for a terminal 40 columns wide: what it cuts
    to fit (the summary's lines) the tests do not read."""
    probe_path(tmp_path).parent.mkdir(parents=True)
    probe_path(tmp_path).write_text(probe)
    running = tmp_path / "running"
    started = time.monotonic()
    done = subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "pytest_run.py"), "-q",
                           "-p", "no:cacheprovider", "-p", "conftest", f"--junitxml={tmp_path / 'results.xml'}",
                           "-o", "junit_logging=all", *options, str(probe_path(tmp_path))],
                          cwd=tmp_path, capture_output=True, text=True, timeout=100,
                          env=qxtest.child_env(os.path.dirname(__file__), QX_RUNNING_TEST=str(running), COLUMNS="40"))
    hang, failed = tmp_path / "running.hang", tmp_path / "running.failed"
    return (done.returncode, done.stdout + done.stderr, running.read_text() if running.exists() else None,
            hang.read_text() if hang.exists() else None, time.monotonic() - started,
            failed.read_text() if failed.exists() else None)


def probe_path(tmp_path):
    return tmp_path.joinpath(*["a folder of a deep checkout"] * 6, "test_probe.py")


def results(tmp_path):
    """What pytest reported of each test of a run that ended (its JUnit XML
    report): {test name: (outcome, message, the failure's text, what the
    test wrote)}."""
    found = {}
    for case in ElementTree.parse(tmp_path / "results.xml").getroot().iter("testcase"):
        outcome = next((child for child in case if child.tag in ("failure", "error", "skipped")), None)
        written = "".join(child.text or "" for child in case if child.tag in ("system-out", "system-err"))
        found[case.get("name")] = ("passed", "", "", written) if outcome is None else (
            outcome.tag, outcome.get("message"), outcome.text or "", written)
    return found


def test_a_test_that_hangs_fails_where_it_hangs_and_the_run_goes_on(tmp_path):
    status, said, running, hang, _, failed = run_probe(tmp_path, HANGS)
    reported = results(tmp_path)
    assert status == 1 and reported.keys() == {"test_hangs", "test_runs_after_it"}, said
    assert reported["test_runs_after_it"][0] == "passed"
    outcome, message, text, _ = reported["test_hangs"]
    assert (outcome, message) == ("failure", "Failed: Timeout >2.0s"), reported
    assert "def test_hangs():\n>       time.sleep(120)" in text, text  # where it hung
    assert running is None and hang is None and failed is None  # the run ended: pytest's own summary


def test_a_forked_test_that_hangs_fails_at_the_same_limit_showing_where_its_child_hangs_and_the_child_goes(tmp_path):
    pid_file = tmp_path / "child"
    status, said, _, _, taken, _ = run_probe(tmp_path, FORKED_HANGS.format(pid_file=str(pid_file)))
    outcome, message, _, written = results(tmp_path)["test_hangs_forked"]
    assert (status, outcome, message) == (1, "failure", "Failed: Timeout >2.0s"), said
    # the child's stack, written before it was ended, in the failure's report
    assert "hung; its threads when it was ended:\n" in written, written
    stacks = written.split("hung; its threads when it was ended:\n", 1)[1]
    assert re.search(r'File "[^"]*test_probe\.py", line 10 in test_hangs_forked', stacks), written
    child = int(pid_file.read_text())
    with pytest.raises(ProcessLookupError):
        os.kill(child, 0)  # ended and reaped with the test


def test_a_test_hung_in_native_code_ends_the_run_naming_itself_and_the_tests_that_failed_before_it(tmp_path):
    status, said, running, hang, taken, failed = run_probe(tmp_path, HANGS_NATIVELY)
    assert status != 0 and "passed" not in said, said
    assert running == f"{probe_path(tmp_path)}::test_hangs_natively\n"
    assert "Timeout (0:00:02)!" in hang and "in test_hangs_natively" in hang, hang
    probe = probe_path(tmp_path)
    assert failed == (f"FAILED {probe}::test_fails - assert (1 + 1) == 3\n"
                      f"ERROR {probe}::test_errs - RuntimeError: no device\n"), failed
    assert taken < 60


@pytest.mark.skipif(sys.version_info < (3, 12), reason="CPython warns of a fork with threads from 3.12 on")
@pytest.mark.parametrize("ending", [False, True], ids=["the watchdog alone", "a thread that was ending"])
def test_a_test_forks_with_no_thread_running_and_the_watchdog_stays_with_the_parent(ending):
    # The watchdog of this very test runs (tests/conftest.py); a thread that
    # was told to end a moment before (an earlier test's watchdog) is waited
    # for.
    thread = threading.Thread(target=time.sleep, args=(0.3,))
    if ending:
        thread.start()
    with warnings.catch_warnings(record=True) as seen:
        warnings.simplefilter("always")
        pid = qxtest.fork()
        if pid == 0:
            os._exit(0)
    os.waitpid(pid, 0)
    if ending:
        thread.join()
    assert not [str(w.message) for w in seen if "multi-threaded" in str(w.message)]
    assert qxtest._watchdog  # taken up again


def test_a_fork_with_a_thread_that_stays_fails_naming_it(monkeypatch):
    monkeypatch.setattr(qxtest, "FORK_WAIT", 0.2)
    stop = threading.Event()
    staying = threading.Thread(target=stop.wait, name="staying")
    staying.start()
    try:
        with pytest.raises(RuntimeError, match=r"a fork with other threads running \(staying\)"):
            qxtest.fork()
    finally:
        stop.set()
        staying.join()
    assert qxtest._watchdog  # taken up again


@pytest.mark.parametrize("options", [["--timeout=1"], ["-o", "timeout=1"]], ids=["--timeout", "-o timeout"])
def test_the_run_s_time_limit_given_on_the_command_line_ends_a_native_hang_at_it(tmp_path, options):
    status, said, running, hang, taken, _ = run_probe(tmp_path, HANGS_NATIVELY_UNMARKED, *options)
    assert status != 0 and running == f"{probe_path(tmp_path)}::test_hangs_natively\n", said
    assert "Timeout (0:00:02)!" in hang and "in test_hangs_natively" in hang, hang
    assert taken < 60


def test_the_stacks_of_a_forked_child_that_hung_stay_when_a_later_hang_ends_the_run(tmp_path):
    pid_file = tmp_path / "child"
    status, said, running, hang, _, failed = run_probe(tmp_path, FORKED_HANGS_THEN_NATIVELY.format(
        pid_file=str(pid_file)))
    assert status != 0 and running == f"{probe_path(tmp_path)}::test_hangs_natively\n", said
    assert "in test_hangs_natively" in hang and "test_hangs_forked" not in hang, hang
    # the forked test's summary line, and below it its child's stacks
    line, stacks = failed.split("\n", 1)
    assert line == f"FAILED {probe_path(tmp_path)}::test_hangs_forked - Failed: Timeout >2.0s", failed
    assert stacks.startswith("    the test's forked child hung; its threads when it was ended:\n"), failed
    assert re.search(r"\n {6,}File \"[^\"]*test_probe\.py\", line 10 in test_hangs_forked\n", stacks), failed
