"""Assertions and helpers shared by the test files."""
import ast
import contextlib
import ctypes
import faulthandler
import functools
import gc
import glob
import importlib
import importlib.util
import os
import re
import resource
import select
import signal
import subprocess
import sys
import threading
import time
import traceback

import pytest

_libc = ctypes.CDLL(None)


@contextlib.contextmanager
def raises_exactly(exc, message):
    """Like pytest.raises, for exactly `exc` (no subclass) with exactly `message`."""
    with pytest.raises(exc) as info:
        yield info
    assert type(info.value) is exc
    assert str(info.value) == message


# The registry of the native libraries (the project's libraries.cmake).
REGISTRY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "libraries.cmake")


def registry():
    """The libraries of the registry in declaration order: {key: module}."""
    with open(REGISTRY) as text:
        lines = (line.split("#", 1)[0] for line in text)
        declared = re.findall(r"\bqx_library\(\s*(\w+)\s+(\w+)[^)]*\)", "".join(lines))
    return {key: "_" + library for key, library in declared}


def plain_modules():
    """The package's plain Python modules, which every build installs: those
    of pylib/ and the simulated device's profile (qx_sim_profile)."""
    folder = os.path.join(os.path.dirname(REGISTRY), "pylib")
    return sorted([os.path.splitext(name)[0] for name in os.listdir(folder) if name.endswith(".py")]
                  + ["qx_sim_profile"])


def only_libraries(*keys):
    """CMake's option that leaves out every library of the registry but
    `keys` (a library added to the registry is left out too)."""
    return "-DQX_SKIP_LIBRARIES=" + ";".join(key for key in registry() if key not in keys)


def _listed(name):
    with open(os.path.join(os.environ["QX_BUILD_DIR"], "python", name)) as listing:
        return [line.strip() for line in listing if line.strip()]


def built_modules():
    """The modules the build made (python/qx_modules.txt, one a line)."""
    return _listed("qx_modules.txt")


def left_out_modules():
    """The modules the build was asked to leave out (QX_SKIP_LIBRARIES;
    python/qx_left_out.txt, one a line)."""
    return _listed("qx_left_out.txt")


def proxy_folder():
    """The folder the build writes SWIG's proxy modules to (the proxy of
    _qx_api is qx_api.py): beside the modules, in <build>/python."""
    return os.path.join(os.environ["QX_BUILD_DIR"], "python")


def skip_if_left_out(key):
    """A mark that skips a test needing library `key` when the build leaves
    it out: for tests that cannot skip themselves through module(), such as
    those that run in a forked child (isolated)."""
    name = registry()[key]
    return pytest.mark.skipif(name in left_out_modules(),
                              reason=f"{name} is left out of this build (QX_SKIP_LIBRARIES)")


def missing_modules():
    """The modules of the registry that the build was asked to make but did
    not list: a build configured before the registry had them."""
    built, left_out = built_modules(), left_out_modules()
    return [name for name in registry().values() if name not in built and name not in left_out]


def child_env(*paths, **variables):
    """The environment of a child interpreter that a test starts: this one's,
    with `paths` put first on PYTHONPATH. What PYTHONPATH already holds stays
    behind them: under an interpreter without a test harness of its own it
    holds the harness (scripts/test.sh), which a child running pytest or
    importing this file needs."""
    inherited = os.environ.get("PYTHONPATH")
    return dict(os.environ, PYTHONPATH=os.pathsep.join(list(paths) + ([inherited] if inherited else [])),
                **variables)


# What scripts/test.sh --sanitize preloads for the modules built with the
# sanitizers, and their options.
SANITIZER_VARIABLES = ("LD_PRELOAD", "ASAN_OPTIONS", "UBSAN_OPTIONS")


def tool_env(base=None, **variables):
    """The environment of a build tool that a test runs (cmake, the compiler,
    the build's generators, an interpreter that imports no module of the
    build): `base` (default: this one's) with `variables`, without the
    sanitizers' runtimes, which only the modules built with them need and
    which slow every process they are preloaded into."""
    env = {name: value for name, value in (os.environ if base is None else base).items()
           if name not in SANITIZER_VARIABLES}
    env.update(variables)
    return env


@functools.lru_cache(maxsize=None)
def member_rules(key):
    """Which rule each member type of library `key` follows:
    tests/<key>/<key>_member_rules.py's MEMBER_RULES, {layout type ("T[]" for
    an array of T): rule name}."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), key, f"{key}_member_rules.py")
    found = importlib.util.spec_from_file_location(f"{key}_member_rules", path)
    rules = importlib.util.module_from_spec(found)
    found.loader.exec_module(rules)
    return rules.MEMBER_RULES


def module(name):
    """Imports a module of the system for a test file. A module the build was
    asked to leave out skips the file; any other module the build did not
    make fails it, and a built module that fails to import is an error."""
    if name not in built_modules():
        if name in left_out_modules():
            pytest.skip(f"{name} is left out of this build (QX_SKIP_LIBRARIES)", allow_module_level=True)
        pytest.fail(f"{name} is not built, though nothing left it out: configure and build "
                    f"{os.environ['QX_BUILD_DIR']} again", pytrace=False)
    return importlib.import_module(name)


# ---- variables that ask for another run than CI's ------------------------------
# Each asks one test for more or other work than its default
# (docs/first-script.md, "Running one test file or one test"); CI unsets
# them all. A value that a variable does not take stops the run before
# anything is collected
# (conftest.py), naming the variable and what it takes: read as it stands,
# it would fail the test as if the test had found a fault, or run it other
# than asked.
KNOBS = {
    # variable: (what it asks for, the least value it takes; None: any whole number)
    "QX_MODEL_EXAMPLES": ("the number of examples the model test runs", 1),
    "QX_MODEL_STEPS": ("the most operations in each example of the model test", 1),
    "QX_MODEL_SEED": ("the seed the model test draws its examples from", None),
    "QX_HEAP_CALLS": ("the number of calls of each argument list the heap check measures", 16),
}


def knob_fault(variable):
    """Why the value of the variable `variable` (of KNOBS) is refused, or
    None where it is unset, empty or a value it takes."""
    value = os.environ.get(variable, "")
    meaning, least = KNOBS[variable]
    if not value or (re.fullmatch(r"-?[0-9]+", value) and (least is None or int(value) >= least)):
        return None
    takes = "a whole number" if least is None else f"a whole number of at least {least}"
    return f"{variable}={value!r}: it takes {meaning}, {takes}; unset, the test runs its default"


def knob_faults():
    """The faults of every variable of KNOBS, one line each."""
    return [fault for fault in map(knob_fault, KNOBS) if fault]


def knob(variable, default):
    """The whole number the variable `variable` (of KNOBS) asks for, or
    `default` where it is unset or empty; ValueError for a value it does not
    take."""
    fault = knob_fault(variable)
    if fault:
        raise ValueError(fault)
    return int(os.environ.get(variable) or default)


# ---- records the tests make ----------------------------------------------------
# A record a test makes and drops without freeing it would print the runtime's
# leak warning when it is collected. What the helpers below make or take is
# freed through the module's delete_<R> when the test ends (conftest), or, for
# what a test module makes while it is collected, when the session ends.

_test_records = None    # the running test's, a list while a test runs
_session_records = []   # made outside any test
_destructors = {}       # type name -> the callable that frees such an object
_libc = ctypes.CDLL(None)


def _free_later(delete, obj):
    made = _session_records if _test_records is None else _test_records
    made.append((delete, obj))


def _destructor(obj):
    """The delete_<T> binding of a loaded module that declares the type T of
    the pointer object `obj`. None for anything that is no pointer object,
    and for the copies of value types (u16_t, float64_t, ...), which free
    themselves."""
    match = re.match(r"<Swig Object of type '(\w+) \*'", repr(obj))
    if not match:
        return None
    name = match.group(1)
    if name not in _destructors:
        deletes = [getattr(sys.modules[m], "delete_" + name) for m in built_modules()
                   if hasattr(sys.modules.get(m), "delete_" + name)]
        _destructors[name] = deletes[0] if deletes else None
    return _destructors[name]


def owned(value):
    """Frees what a binding returned when the test ends: `value` if it is a
    pointer object (an owned record, cell or copy; a view frees nothing), or
    each pointer object in a list or tuple of results. Returns `value`."""
    if isinstance(value, (list, tuple)):
        for item in value:
            owned(item)
    else:
        delete = _destructor(value)
        if delete:
            _free_later(delete, value)
    return value


def pattern(size, seed=1):
    """`size` bytes, none of them 0, that differ with `seed`: what a test
    writes into storage to see afterwards which bytes a call wrote or left."""
    return bytes((i * 7 + seed) % 251 + 1 for i in range(size))


def new_record(module, name, **fields):
    """A new record `name` of `module` with the given fields set through the
    module's setters, freed when the test ends."""
    obj = getattr(module, "new_" + name)()
    _free_later(getattr(module, "delete_" + name), obj)
    for field, value in fields.items():
        getattr(module, f"{name}_{field}_set")(obj, value)
    return obj


def start_test():
    """What the helpers make from now on belongs to the running test."""
    global _test_records
    _test_records = []


def end_test():
    """Frees what the test made, last made first."""
    global _test_records
    made, _test_records = _test_records or [], None
    for delete, obj in reversed(made):
        delete(obj)


def end_session():
    """Frees what the test modules made while they were collected."""
    for delete, obj in reversed(_session_records):
        delete(obj)
    _session_records.clear()


def c_stdout(capfd):
    """What the test printed to stdout since capfd was last read, C stdio's
    buffer (the leak warnings) flushed first."""
    _libc.fflush(None)
    return capfd.readouterr().out


# The watchdog of a test hung in native code (tests/conftest.py): the fault
# handler's thread, which ends the run where a test outlives its limit and
# as long again. A process that forks must have no other thread running:
# the child would not have it, and would hang on any lock it held (CPython
# 3.12 warns of such a fork). So fork() pauses the watchdog, waits until
# every other thread is gone (the watchdog it paused, or that of an earlier
# test, which ends a moment after it was told to) and the parent takes the
# watchdog up again.
_watchdog = {}
# How long fork() waits for the other threads to end.
FORK_WAIT = 10


def watch(seconds, file):
    """Ends the run after `seconds`, the stacks of every thread written to
    `file`, unless unwatch() comes first."""
    _watchdog.update(deadline=time.monotonic() + seconds, file=file)
    faulthandler.dump_traceback_later(seconds, exit=True, file=file)


def unwatch():
    _watchdog.clear()
    faulthandler.cancel_dump_traceback_later()


def _rewatch(watched):
    if watched:
        faulthandler.dump_traceback_later(max(watched["deadline"] - time.monotonic(), 1), exit=True,
                                          file=watched["file"])


def fork():
    """os.fork() with this thread alone running, the watchdog paused across
    it and kept by the parent alone. RuntimeError, naming them, where other
    threads still run after FORK_WAIT seconds."""
    watched = dict(_watchdog)
    if watched:
        faulthandler.cancel_dump_traceback_later()
    waited = time.monotonic() + FORK_WAIT
    while len(os.listdir("/proc/self/task")) > 1:
        if time.monotonic() > waited:
            others, named = [], {thread.native_id: thread.name for thread in threading.enumerate()}
            for task in map(int, os.listdir("/proc/self/task")):
                if task != threading.get_native_id():
                    with open(f"/proc/self/task/{task}/comm") as comm:
                        others.append(named.get(task) or comm.read().strip())
            _rewatch(watched)
            raise RuntimeError(f"a fork with other threads running ({', '.join(others)}), still there after "
                               f"{FORK_WAIT} s: a child forked so may hang on a lock one of them held")
        time.sleep(0.0001)
    pid = os.fork()
    if pid == 0:
        _watchdog.clear()
    else:
        _rewatch(watched)
    return pid


def isolated(test):
    """Runs the test in a forked child; its traceback, a signal that ended it
    or a hang (the time limit of every test) fails the test. For tests that register classes (which
    changes the type table for the rest of the process) or whose fault could
    crash the interpreter. The child frees what the test made through the
    helpers above before it ends; what it prints reaches the test's output.
    A child that outlives the limit writes the stacks of its threads before
    it is ended (its fault handler, on SIGABRT), which the failure shows."""
    @functools.wraps(test)
    def run(*args, **kwargs):
        sys.stdout.flush()
        sys.stderr.flush()
        _libc.fflush(None)  # the child must not print the parent's buffered output again
        read_end, write_end = os.pipe()
        pid = fork()
        if pid == 0:
            os.close(read_end)
            # The stacks go where the report goes, should the parent end the
            # child for its time limit; the abort leaves no core file.
            faulthandler.enable(file=write_end, all_threads=True)
            resource.setrlimit(resource.RLIMIT_CORE, (0, resource.getrlimit(resource.RLIMIT_CORE)[1]))
            status = 0
            # Results the stubs do not admit (stub_check.py), which the child
            # records: they fail the test as in the parent.
            checked = sys.modules.get("stub_check")
            seen = len(checked.faults) if checked else 0
            try:
                test(*args, **kwargs)
                end_test()
                gc.collect()
                if checked and checked.faults[seen:]:
                    os.write(write_end, ("results that the stubs do not admit (tests/stub_check.py):\n" +
                                         "\n".join(dict.fromkeys(checked.faults[seen:]))).encode())
                    status = 1
            except BaseException:
                os.write(write_end, traceback.format_exc().encode())
                status = 1
            sys.stdout.flush()
            _libc.fflush(None)
            os._exit(status)
        os.close(write_end)
        # The child runs as long as the test's time limit lets it (pytest.ini):
        # where the limit interrupts the wait, the child is ended with it,
        # its stacks shown first. Its report is read as it comes, so that a
        # long one never fills the pipe.
        status = None
        try:
            report = _read_until_closed(read_end).decode(errors="replace")
            _, status = os.waitpid(pid, 0)
        finally:
            if status is None:
                os.kill(pid, signal.SIGABRT)
                stacks = _read_until_closed(read_end, time.monotonic() + _HUNG_CHILD_STACKS_SECONDS)
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
                sys.stderr.write(f"the test's forked child (pid {pid}){HUNG_CHILD}{stacks.decode(errors='replace')}")
            os.close(read_end)
        if os.WIFSIGNALED(status):
            pytest.fail(f"the test crashed: {signal.Signals(os.WTERMSIG(status)).name}\n{report}", pytrace=False)
        if os.WEXITSTATUS(status) != 0:
            pytest.fail(report, pytrace=False)
    return run


# What a test's output says before the stacks of its forked child that hung
# (which tests/conftest.py finds there).
HUNG_CHILD = " hung; its threads when it was ended:\n"

# How long a hung child may take to write its stacks once told to.
_HUNG_CHILD_STACKS_SECONDS = 5


def _read_until_closed(fd, deadline=None):
    """What `fd` gives until its writers close it (or `deadline`, of
    time.monotonic(), passes)."""
    chunks = []
    while True:
        if deadline is not None:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                break
        chunk = os.read(fd, 1 << 16)
        if not chunk:
            break
        chunks.append(chunk)
    return b"".join(chunks)


# A Python class gives a buffer (__buffer__) from CPython 3.12 on.
needs_buffer_protocol = pytest.mark.skipif(sys.version_info < (3, 12),
                                           reason="a Python class gives a buffer from CPython 3.12 on (__buffer__)")


class Source:
    """A bytes-like object whose __buffer__ runs `during` first: Python code
    that runs while a binding converts its arguments (memmove's source)."""

    def __init__(self, data, during):
        self.data, self.during = data, during

    def __buffer__(self, flags):
        self.during()
        return memoryview(self.data)


class _Mallinfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in
                ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks", "fordblks",
                 "keepcost")]


# Empties the interpreter's type attribute cache (3.13 names it anew).
_clear_type_cache = getattr(sys, "_clear_internal_caches", None) or sys._clear_type_cache


def c_heap_in_use():
    """Bytes the C heap has handed out: under the sanitizers' allocator (the
    runtime scripts/test.sh --sanitize preloads) its own count, else glibc's
    (mallinfo2), the blocks it maps one by one (a large block) with the
    rest; None where neither tells.

    The interpreter's type attribute cache is emptied first, so that what it
    holds is never counted. Each of its 4096 entries keeps the name of a
    recent attribute look-up alive, in the entry that the name's address
    picks: a look-up by a name made afresh (the runtime's "__new__" and
    "__swig_destroy__" of a registration, a getattr with a name built in
    Python) keeps that str in some entry, until another name takes the
    entry. Over thousands of calls the cache fills with such strs, up to
    some 300 KB: where the interpreter's small-object allocator holds them
    (its arenas are no blocks of the C heap) nothing of it is seen, but
    under PYTHONMALLOC=malloc (the sanitizer run) they are blocks of the C
    heap, which a measurement would take for growth."""
    _clear_type_cache()
    if hasattr(_libc, "__sanitizer_get_current_allocated_bytes"):
        _libc.__sanitizer_get_current_allocated_bytes.restype = ctypes.c_size_t
        return _libc.__sanitizer_get_current_allocated_bytes()
    if not hasattr(_libc, "mallinfo2"):
        return None
    _libc.mallinfo2.restype = _Mallinfo2
    info = _libc.mallinfo2()
    return (info.uordblks + info.hblkhd) or None


def drained(capfd):
    """Collects what earlier tests left and drops the output so far."""
    gc.collect()
    c_stdout(capfd)


def trovix_port(trovix, signals=None):
    """The Trovix interface (controller 2 of the simulated device), its
    stack initialised through `trovix` (_qx_api_trovix) and, where given,
    the signals of the text configured: its port handle."""
    import _qx_api
    info = new_record(_qx_api, "Qx_InterfaceInfo_t", Type=_qx_api.QX_INTERFACE_TYPE__TROVIX)
    _qx_api.Qx_InterfaceInfo_t_Parameters_ControllerNumber_set(_qx_api.Qx_InterfaceInfo_t_Parameters_get(info), 2)
    port = _qx_api.Qx_OpenInterface(info)
    trovix.Qx_Trovix_InitInterface(port, 0)
    if signals:
        trovix.Qx_Trovix_Signal_Config(port, signals)
    return port


def frees_itself_silently(capfd, make):
    """Asserts that objects `make()` returns, collected, free their storage
    and print nothing: 20000 of them made and dropped leave the C heap as it
    was (where the heap tells; 20000 objects kept would hold hundreds of
    kilobytes)."""
    drained(capfd)
    for _ in range(200):
        make()  # warm-up: the allocator's free lists settle
    before = c_heap_in_use()
    for _ in range(20000):
        make()
    after = c_heap_in_use()
    gc.collect()
    assert c_stdout(capfd) == ""
    if before is not None:
        assert after - before < 4096


# ---- scripts as a user runs them ------------------------------------------------

LEAK_WARNING = "swig/python detected a memory leak"


def system_modules(source, filename="<script>"):
    """The modules of the system that Python code imports: the extension
    modules (_qx_api, ...) by their names, SWIG's proxy modules (qx_api, ...)
    by the names of the modules under them."""
    names = set()
    for node in ast.walk(ast.parse(source, filename)):
        if isinstance(node, ast.Import):
            names.update(alias.name for alias in node.names)
        elif isinstance(node, ast.ImportFrom) and node.module:
            names.add(node.module)
    found = {"_" + name.lstrip("_") for name in names if name.lstrip("_").startswith("qx_")}
    for name in set(names) | found:
        found |= set(PLAIN_NEEDS.get(name.lstrip("_").split(".")[0], ()))
    # the plain modules are no extension modules of their own
    return sorted(found - {"_" + plain for plain in PLAIN_NEEDS})


# The extension modules the package's plain modules (and python-can, through
# the interface qx) import.
PLAIN_NEEDS = {
    "qx_can": ("_qx_api", "_qx_api_common", "_qx_api_can", "_qx_storage"),
    "can": ("_qx_api", "_qx_api_common", "_qx_api_can", "_qx_storage"),
    "qx_sim": ("_qx_api", "_qx_api_can"),
    "qx_profile": (),
    "qx_sim_profile": (),
}


def run_script(path, cwd, env=None):
    """Runs the Python script `path` in an interpreter of its own (this one's
    executable) from `cwd`, in `env` (default: this environment, which passes
    on QX_BUILD_DIR and, in the sanitizer run, the preloaded runtimes and their
    options). Returns its stdout and what was wrong with the run: a status
    other than 0, anything on stderr, a leak warning."""
    done = subprocess.run([sys.executable, path], cwd=cwd, env=env, capture_output=True, text=True, timeout=120)
    faults = []
    if done.returncode != 0:
        faults.append(f"ended with status {done.returncode}")
    if done.stderr:
        faults.append("printed on stderr:\n" + done.stderr)
    leaks = [line for line in done.stdout.splitlines() if LEAK_WARNING in line]
    if leaks:
        faults.append("let records go unfreed:\n" + "\n".join(leaks))
    return done.stdout, faults


# What scripts import besides the system: python-can (Debian's python3-can,
# which imports under Debian's python3 but not under CPython 3.12 and later)
# and canmatrix.
THIRD_PARTY = ("can", "canmatrix")


def third_party(source):
    """The modules of THIRD_PARTY that `source` imports, in THIRD_PARTY's order."""
    names = set()
    for node in ast.walk(ast.parse(source)):
        if isinstance(node, ast.Import):
            names.update(alias.name.split(".")[0] for alias in node.names)
        elif isinstance(node, ast.ImportFrom) and node.module:
            names.add(node.module.split(".")[0])
    return [name for name in THIRD_PARTY if name in names]


def unimportable(source):
    """The first module of THIRD_PARTY that `source` imports and that does
    not import under this interpreter, with why ("can (TypeError: ...)"),
    or None."""
    for name in third_party(source):
        try:
            module = importlib.import_module(name)
        except Exception as error:
            return f"{name} ({type(error).__name__}: {error})"
        if getattr(module, "__file__", None) is None:  # a folder of that name (tests/can/), not the package
            return f"{name} (not installed)"
    return None


def run_as_user(code, folder, name="script.py"):
    """Runs the Python source `code` as a user runs a script of their own:
    saved as `name` in `folder` (a pathlib folder), in a fresh interpreter
    (this one's executable) from that folder, with the build's one folder of
    modules on PYTHONPATH and no other path or variable of the build. Skips
    the test where the code imports a module the build leaves out. Returns
    run_script's (stdout, faults)."""
    left_out = [module for module in system_modules(code) if module in left_out_modules()]
    if left_out:
        pytest.skip(f"{name} imports {', '.join(left_out)}, left out of this build (QX_SKIP_LIBRARIES)")
    absent = unimportable(code)
    if absent:
        pytest.skip(f"{name} imports {absent}, which does not import under this interpreter")
    script = folder / name
    script.write_text(code)
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "QX_BUILD_DIR")}
    env["PYTHONPATH"] = proxy_folder()
    if "can" in third_party(code):
        # python-can 4.1 reads its interfaces through a form of
        # importlib.metadata that Python 3.11 deprecates, and warns so as it
        # is imported: a warning that python3-dbg, which shows every
        # warning, prints for any script on python-can
        env["PYTHONWARNINGS"] = "ignore::DeprecationWarning:can.interfaces"
    return run_script(str(script), folder, env)


# ---- interpreters ---------------------------------------------------------------

def pyenv_interpreters():
    """{(major, minor): interpreter} of the CPythons 3 that pyenv has, the
    newest release of each, in version order."""
    versions = os.path.join(os.environ.get("PYENV_ROOT", os.path.expanduser("~/.pyenv")), "versions")
    found = {}
    for folder in glob.glob(os.path.join(versions, "3.*.*")):
        release = os.path.basename(folder).split(".")
        if len(release) != 3 or not all(part.isdigit() for part in release):
            continue
        major, minor, patch = map(int, release)
        python = os.path.join(folder, "bin", f"python{major}.{minor}")
        if os.access(python, os.X_OK) and patch >= found.get((major, minor), (-1, None))[0]:
            found[(major, minor)] = patch, python
    return {version: python for version, (_, python) in sorted(found.items())}


def python_version(python):
    """The version of an interpreter, as platform gives it ("3.10.13")."""
    return subprocess.run([python, "-c", "import platform; print(platform.python_version())"],
                          capture_output=True, text=True, check=True, timeout=60).stdout.strip()


def make_venv(folder):
    """A virtual environment of this interpreter, without pip, in `folder`
    (a pathlib.Path): its interpreter."""
    subprocess.run([sys.executable, "-m", "venv", "--without-pip", str(folder)],
                   capture_output=True, check=True, timeout=120)
    return str(folder / "bin" / "python")
