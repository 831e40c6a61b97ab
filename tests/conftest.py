import ctypes
import gc
import os
import sys
import tempfile

import pytest

# The build under test: QX_BUILD_DIR, else the one scripts/build.sh makes for
# this interpreter (build/cpython-3.12.1, say). Where nothing is built there,
# the run ends before anything is collected, saying so and how to build it.
ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import interpreter  # noqa: E402

BUILD = os.environ.setdefault("QX_BUILD_DIR", interpreter.build_folder())
if not interpreter.built(BUILD):
    sys.exit(interpreter.not_built(BUILD))
sys.path.insert(0, os.path.join(BUILD, "python"))
sys.path.insert(0, os.path.dirname(__file__))

import qxtest  # noqa: E402

# A variable that asks a test for another run than CI's (qxtest.KNOBS), given
# a value it does not take, ends the run here as well, saying what it takes.
if qxtest.knob_faults():
    sys.exit("\n".join(qxtest.knob_faults()))

# Every result of the modules is checked against the annotation of its stub
# (tests/stub_check.py): installed before anything imports the modules. A
# result its annotation does not admit fails the test that got it.
import stub_check  # noqa: E402

stub_check.install(os.path.join(BUILD, "python"))

import _qx_api  # noqa: E402  (loads libqx_api.so for the control interface)
import _qx_testhelpers  # noqa: E402
from qxsim import Sim  # noqa: E402

_sim = Sim()


@pytest.fixture(autouse=True)
def sim():
    """The simulated device, reset before every test, its clock held (a test
    steps it, or lets it run with sim.clock_release()); what the test made
    through qxtest is freed after it."""
    _sim.reset()
    _sim.clock_hold()
    qxtest.start_test()
    yield _sim
    qxtest.end_test()
    _qx_testhelpers.qxt_release_all()


@pytest.fixture
def qxt():
    """The test-only helper module (pointer objects with chosen content)."""
    return _qx_testhelpers


@pytest.fixture
def port(sim):
    """A port handle of the simulated device's first CAN interface."""
    info = _qx_api.new_Qx_InterfaceInfo_t()
    _qx_api.Qx_InterfaceInfo_t_Type_set(info, _qx_api.QX_INTERFACE_TYPE__CAN)
    handle = _qx_api.Qx_OpenInterface(info)
    _qx_api.delete_Qx_InterfaceInfo_t(info)
    return handle


# ---- leak warnings ------------------------------------------------------------
# A pointer object that still owns its record when it is collected, and whose
# type has no registered class, prints "swig/python detected a memory leak of
# type '...'" through C stdio. The tests free what they make or get
# (qxtest.new_record, qxtest.owned, the module's delete_<R>), and a test whose
# point is the warning reads it itself (qxtest.c_stdout); so a passing run
# prints none, and a warning printed during a test fails that test, shown in
# its captured output.
#
# C stdout is fully buffered here, whatever PYTHONUNBUFFERED says, and flushed
# at the end of each phase of each test while pytest still captures the phase
# (trylast: inside the capture plugin's wrapper), so no warning reaches the
# terminal between tests. After the teardown the test's fixture values are
# dropped and what it left in reference cycles (the frames that a caught
# exception's traceback keeps, with the records in them) is collected, so
# that its warnings are the test's own; what survives is frozen, which keeps
# each collection down to the objects made since the last test.

LEAK_WARNING = qxtest.LEAK_WARNING
_libc = ctypes.CDLL(None)
_libc.setvbuf(ctypes.c_void_p.in_dll(_libc, "stdout"), None, 0, 1 << 16)  # _IOFBF


@pytest.hookimpl(hookwrapper=True, trylast=True)
def pytest_runtest_setup(item):
    yield
    _libc.fflush(None)


@pytest.hookimpl(hookwrapper=True, trylast=True)
def pytest_runtest_call(item):
    yield
    _libc.fflush(None)


@pytest.hookimpl(hookwrapper=True, trylast=True)
def pytest_runtest_teardown(item):
    yield
    if getattr(item, "funcargs", None):
        item.funcargs.clear()
    gc.collect()
    gc.freeze()
    _libc.fflush(None)


_faults_seen = [0]


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    report = (yield).get_result()
    new = stub_check.faults[_faults_seen[0]:]
    _faults_seen[0] = len(stub_check.faults)
    if new and not report.failed:
        report.outcome = "failed"
        report.longrepr = (f"{len(new)} result(s) during {call.when} that the stubs do not admit "
                           "(tests/stub_check.py):\n" + "\n".join(dict.fromkeys(new)))
    section = f"Captured stdout {call.when}"
    leaks = [line for name, text in report.sections if name == section
             for line in text.splitlines() if LEAK_WARNING in line]
    if leaks and report.passed:
        report.outcome = "failed"
        report.longrepr = (f"{len(leaks)} leak warning(s) printed during {call.when} (captured stdout below): records, "
                           "cells or copies that the test made or got and did not free")


def _owning(value, depth=0):
    """The pointer objects in `value` (a constant of a test module, a
    parametrize argument) that still own their record."""
    if type(value).__name__ == "SwigPyObject" and type(value).__module__ == "builtins":
        if value.own():
            yield value
    elif depth < 4 and isinstance(value, (list, tuple, set, frozenset)):
        for item in value:
            yield from _owning(item, depth + 1)
    elif depth < 4 and isinstance(value, dict):
        for item in value.values():
            yield from _owning(item, depth + 1)


def _c_stdout_drained():
    """What C stdio still holds, flushed into a file of its own rather than
    the terminal (outside the tests nothing captures it)."""
    with tempfile.TemporaryFile() as sink:
        saved = os.dup(1)
        os.dup2(sink.fileno(), 1)
        try:
            _libc.fflush(None)
        finally:
            os.dup2(saved, 1)
            os.close(saved)
        sink.seek(0)
        return sink.read().decode(errors="replace")


# ---- a run that ends inside a test -------------------------------------------------
# A sanitizer report ends the interpreter at once, and so does a test hung in
# native code, and what either wrote to stderr is lost with pytest's capture
# of it. Where QX_RUNNING_TEST names a file (scripts/test.sh), it holds the
# test that is running, and is removed when the session ends: a file left
# behind names the test that ended the run, which the script says (and runs
# again uncaptured after a sanitizer report, to show it).
#
# Every test has a time limit (its own timeout mark, else the run's:
# --timeout, PYTEST_TIMEOUT or pytest.ini's timeout): pytest-timeout fails
# a test that reaches it where it hangs. A test hung in native code with
# the interpreter lock held (a loop of the runtime that never ends) runs no
# Python signal handler: past its limit and as
# long again (a minute at most), the interpreter's fault handler, whose
# watchdog is a thread of plain C, writes the stacks of every thread into
# <QX_RUNNING_TEST>.hang (or stderr) and ends the run, which scripts/test.sh
# shows. Such an end leaves pytest no time to report the tests that failed
# before it: each failure's summary line (as pytest's short summary gives
# it), followed by the stacks of its forked child that hung, is written to
# <QX_RUNNING_TEST>.failed as it happens, which the script shows too.
_RUNNING_TEST = os.environ.get("QX_RUNNING_TEST")
_NATIVE_HANG_GRACE = 60


def pytest_runtest_logreport(report):
    if _RUNNING_TEST and report.failed:
        crash = getattr(report.longrepr, "reprcrash", None)
        message = crash.message.splitlines()[0] if crash and crash.message else ""
        kind = "FAILED" if report.when == "call" else "ERROR"
        # A forked child that hung wrote the stacks of its threads into the
        # test's captured output, which the summary would show: they follow
        # the line, indented.
        stacks = [text.split(qxtest.HUNG_CHILD, 1)[1] for _, text in report.sections if qxtest.HUNG_CHILD in text]
        with open(_RUNNING_TEST + ".failed", "a") as failed:
            failed.write(f"{kind} {_running_test_name.get(report.nodeid, report.nodeid)}"
                         f"{' - ' + message if message else ''}\n")
            for text in stacks:
                failed.write(f"    the test's forked child{qxtest.HUNG_CHILD}")
                failed.write("".join(f"      {line}\n" for line in text.strip("\n").splitlines()))


_running_test_name = {}


def _test_name(item):
    """The test as the script names it: its file's path and its name in it."""
    _running_test_name.clear()
    name = _running_test_name[item.nodeid] = f"{item.path}::{item.nodeid.split('::', 1)[1]}"
    return name


def pytest_configure(config):
    if not config.pluginmanager.hasplugin("timeout"):
        pytest.exit("pytest-timeout is missing, which limits the time of every test: bash scripts/setup.sh "
                    "installs it (python3-pytest-timeout)", returncode=4)


def _time_limit(item):
    """The test's time limit in seconds, as pytest-timeout takes it: its
    timeout mark's, else the run's (--timeout on the command line, else
    PYTEST_TIMEOUT, else pytest.ini's; none, 0, where none of them sets
    one)."""
    mark = item.get_closest_marker("timeout")
    limit = mark.args[0] if mark and mark.args else mark.kwargs.get("timeout") if mark else None
    if limit is None:
        import pytest_timeout  # present: pytest_configure
        limit = pytest_timeout.get_env_settings(item.config).timeout
    return float(limit or 0)


@pytest.hookimpl(hookwrapper=True, tryfirst=True)
def pytest_runtest_protocol(item):
    hang = sys.__stderr__
    if _RUNNING_TEST:
        with open(_RUNNING_TEST, "w") as running:
            running.write(_test_name(item) + "\n")
        hang = open(_RUNNING_TEST + ".hang", "w")
    limit = _time_limit(item)
    if limit > 0:
        qxtest.watch(limit + min(limit, _NATIVE_HANG_GRACE), hang)
    try:
        yield
    finally:
        qxtest.unwatch()
        if hang is not sys.__stderr__:
            hang.close()


_session_faults = []


def pytest_sessionfinish(session):
    """Frees what the test modules made through qxtest while they were
    collected. A record that a test module or a parametrize list still holds
    owning its storage (it would warn when the interpreter exits), or a leak
    warning printed after the last test, fails the run."""
    if _RUNNING_TEST:
        for path in (_RUNNING_TEST, _RUNNING_TEST + ".hang", _RUNNING_TEST + ".failed"):
            if os.path.exists(path):
                os.remove(path)
    qxtest.end_session()
    gc.collect()
    faults = [line for line in _c_stdout_drained().splitlines() if LEAK_WARNING in line]
    modules = {}
    for item in session.items:
        callspec = getattr(item, "callspec", None)
        if callspec:
            faults += [f"{item.nodeid}: {obj!r}" for obj in _owning(list(callspec.params.values()))]
        module = getattr(item, "module", None)
        if module is not None:
            modules[module.__name__] = module
    for name, module in sorted(modules.items()):
        faults += [f"{name}.{key}: {obj!r}" for key, value in vars(module).items() for obj in _owning(value)]
    faults += stub_check.faults[_faults_seen[0]:]
    if faults:
        _session_faults.extend(dict.fromkeys(faults))
        session.exitstatus = pytest.ExitCode.TESTS_FAILED


def pytest_terminal_summary(terminalreporter):
    if _session_faults:
        terminalreporter.write_sep("=", "records still owned at the end of the run, leak warnings printed "
                                        "outside the tests, or results outside them that the stubs do not admit")
        for fault in _session_faults:
            terminalreporter.write_line(fault)
