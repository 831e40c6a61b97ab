"""The project's build backend (PEP 517, named by pyproject.toml), which pip
runs for `pip install .` and `pip wheel .`, and whose build_sdist writes the
source distribution.

build_wheel configures and builds the project with CMake for the interpreter
running it (the one pip installs for), installs the build into a staging
folder (`cmake --install --strip`), compiles the proxy modules' byte code for
every optimisation level and writes what landed in the interpreter's
site-packages folder there as a wheel: the five modules, SWIG's proxy
modules, their stub packages and, for a build against the simulated device,
its libraries in qx_python.libs/. The wheel is tagged for that interpreter's
ABI and platform (cp312-cp312-linux_x86_64; cp311-cp311d for a debug
interpreter); its version is pyproject.toml's with a local label that says
what the modules link against: +target for the native libraries (1.0.0+target),
+sim for the simulated device (1.0.0+sim), the native one sorting above
(build_version). prepare_metadata_for_build_wheel gives the same metadata
with nothing built. The sdist is named and versioned as what it builds
with no options (qx_python-1.0.0+sim.tar.gz), and two sdists of one source
are the same file. CMake options come from the
environment variable CMAKE_ARGS (CMAKE_ARGS="-DQX_NATIVE_LIB_DIR=/opt/..."),
as the CMake-driven backends take them. The build folder is a temporary one, removed after the
wheel is written, unless the config setting build-dir names one to keep
(`pip wheel . -C build-dir=build/wheel`), which a later build reuses: it is
configured anew with that build's options alone, and what they leave
unchanged is not built again.

It is the project's own rather than a packaged backend because none builds
here with no package index for every interpreter the modules are tested
on: scikit-build-core and its dependencies are not packaged for this
distribution, and Debian's setuptools fails under other interpreters than
Debian's own. It imports nothing outside the standard library, so pip needs
nothing installed to run it.

    python3 backend/qx_backend.py sdist <folder>   writes the sdist into <folder>
    python3 backend/qx_backend.py wheel <folder>   writes the wheel (as pip wheel)
"""
import ast
import base64
import gzip
import hashlib
import importlib.util
import io
import os
import py_compile
import re
import shlex
import shutil
import stat
import subprocess
import sys
import sysconfig
import tarfile
import tempfile
import threading
import time
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The [project] keys written into the core metadata; any other key of the
# table fails the build rather than go missing from the package.
KNOWN_KEYS = {"name", "version", "description", "readme", "requires-python", "license", "keywords",
              "classifiers"}


def read_toml(text):
    """pyproject.toml as a dict. tomllib from CPython 3.11 on; below that, a
    reader of the forms this project's file uses: [table] headers and
    key = value lines whose value is a string, true or false, or an array of
    strings (over several lines too)."""
    try:
        import tomllib
    except ImportError:
        pass
    else:
        return tomllib.loads(text)
    document, table = {}, {}
    document_lines = iter(text.splitlines())
    for line in document_lines:
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        if line.startswith("["):
            table = document
            for part in line.strip("[]").split("."):
                table = table.setdefault(part.strip(), {})
            continue
        key, _, value = (part.strip() for part in line.partition("="))
        while value.count("[") > value.count("]"):
            value += " " + next(document_lines).split("#")[0].strip()
        constants = {"true": True, "false": False}
        table[key.strip('"')] = constants[value] if value in constants else ast.literal_eval(value)
    return document


def project():
    with open(os.path.join(ROOT, "pyproject.toml"), encoding="utf-8") as f:
        table = read_toml(f.read())["project"]
    unknown = sorted(set(table) - KNOWN_KEYS)
    if unknown:
        raise RuntimeError(f"pyproject.toml: the backend writes no metadata for {', '.join(unknown)}")
    return table


# The local label of a build against the native libraries, and of one
# against the simulated device. pip takes the highest version a requirement
# matches, a public version (qx-python==1.0.0, or none) matching the same
# version with any local label, and local labels compare as text: "target"
# sorts above "sim", so that, of the two builds of a release in one folder or
# index, a requirement that does not pin the simulated one picks the native
# one, and --upgrade never replaces a native build with the simulated one
# of its release. ("native" would sort below "sim".)
NATIVE_LABEL, SIMULATED_LABEL = "target", "sim"


def distribution_name(table):
    """The name as the files of the distribution carry it (qx_python)."""
    return "".join(c if c.isalnum() else "_" for c in table["name"]).lower()


def cmake_definitions(cmake_args):
    """The cache entries that CMAKE_ARGS defines, {name: value}: its
    -D<name>[:<type>]=<value> (or -D <name>=<value>) options, the last of a
    name winning, as CMake takes them."""
    words = shlex.split(cmake_args)
    found = {}
    for word, following in zip(words, words[1:] + [""]):
        if word == "-D":
            definition = following
        elif word.startswith("-D"):
            definition = word[2:]
        else:
            continue
        name, equals, value = definition.partition("=")
        if equals:
            found[name.partition(":")[0]] = value
    return found


def build_version(table, cmake_args):
    """The version of a wheel built with `cmake_args`: pyproject.toml's with
    the local label of what its modules link against, the native libraries
    (QX_NATIVE_LIB_DIR: 1.0.0+target) or the simulated device (1.0.0+sim),
    so that the two are told apart by their names and by pip, which
    replaces one with the other, and the native one sorts above."""
    native = cmake_definitions(cmake_args).get("QX_NATIVE_LIB_DIR")
    return f"{table['version']}+{NATIVE_LABEL if native else SIMULATED_LABEL}"


def metadata(table, version):
    """The core metadata (PKG-INFO, METADATA) of the [project] table."""
    lines = [("Metadata-Version", "2.1"), ("Name", table["name"]), ("Version", version),
             ("Summary", table["description"]), ("Requires-Python", table["requires-python"]),
             ("License", table["license"]["text"])]
    if table.get("keywords"):
        lines.append(("Keywords", ",".join(table["keywords"])))
    lines += [("Classifier", classifier) for classifier in table.get("classifiers", [])]
    lines.append(("Description-Content-Type", "text/markdown"))
    with open(os.path.join(ROOT, table["readme"]), encoding="utf-8") as f:
        readme = f.read()
    return "".join(f"{key}: {value}\n" for key, value in lines) + "\n" + readme


def wheel_tag():
    """This interpreter's tag: CPython's version, its ABI flags (d for a debug
    build) and the platform."""
    if sys.implementation.name != "cpython":
        raise SystemExit(f"qx-python: the modules build for CPython only, not {sys.implementation.name}")
    version = f"{sys.version_info[0]}{sys.version_info[1]}"
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return f"cp{version}-cp{version}{sys.abiflags}-{platform}"


def wheel_file(tag):
    return f"Wheel-Version: 1.0\nGenerator: qx_backend\nRoot-Is-Purelib: false\nTag: {tag}\n"


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    """The wheel's .dist-info folder (METADATA, WHEEL) from pyproject.toml and
    CMAKE_ARGS alone, with nothing built: what pip asks before it builds
    (`pip install --dry-run .` builds nothing)."""
    source_date_epoch()
    table = project()
    version = build_version(table, os.environ.get("CMAKE_ARGS", ""))
    dist_info = f"{distribution_name(table)}-{version}.dist-info"
    os.makedirs(os.path.join(metadata_directory, dist_info), exist_ok=True)
    for name, text in (("METADATA", metadata(table, version)), ("WHEEL", wheel_file(wheel_tag()))):
        with open(os.path.join(metadata_directory, dist_info, name), "w", encoding="utf-8") as f:
            f.write(text)
    return dist_info


def check_build_tools():
    """Stops, with one line saying what to install, where a tool or the
    interpreter's headers that the build needs are missing: before CMake
    runs, which would fail later and at length, or not at all."""
    setup = "bash scripts/setup.sh installs every package the build needs"
    for tool in ("cmake", "swig"):
        if not shutil.which(tool):
            raise SystemExit(f"qx-python: there is no {tool} on PATH, which the build needs: install the Debian "
                             f"package {tool} ({setup})")
    include = sysconfig.get_path("include")
    if not os.path.isfile(os.path.join(include, "Python.h")):
        raise SystemExit(f"qx-python: {sys.executable} has no development headers (no Python.h in {include}), which "
                         "the build needs: install them (python3-dev for Debian's python3, python3-dbg for its debug "
                         f"interpreter; {setup})")
    # The C compiler CMake takes: the one CMAKE_ARGS names (CMAKE_C_COMPILER,
    # a name on PATH or a path), else $CC, else the first of its names on
    # PATH. A toolchain file names one too, which is CMake's to find.
    definitions = cmake_definitions(os.environ.get("CMAKE_ARGS", ""))
    told = definitions.get("CMAKE_C_COMPILER", "").strip()
    compiler = os.environ.get("CC", "").strip()
    if definitions.get("CMAKE_TOOLCHAIN_FILE") or os.environ.get("CMAKE_TOOLCHAIN_FILE"):
        pass
    elif told:
        if not shutil.which(told):
            raise SystemExit(f"qx-python: CMAKE_C_COMPILER={told} (CMAKE_ARGS) names no C compiler on PATH, which "
                             f"the build needs: name one that is there, or install the Debian package gcc ({setup})")
    elif compiler:
        if not shutil.which(shlex.split(compiler)[0]):
            raise SystemExit(f"qx-python: CC={compiler} names no C compiler on PATH, which the build needs: name "
                             f"one that is there, or install the Debian package gcc ({setup})")
    elif not any(shutil.which(name) for name in ("cc", "gcc", "clang")):
        raise SystemExit(f"qx-python: there is no C compiler (cc, gcc or clang) on PATH, which the build needs: "
                         f"install the Debian package gcc ({setup})")


def jobs():
    """The CPUs this process may run on (taskset, a container's CPU set), as
    nproc counts them, rather than all the machine has."""
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


# A step that prints nothing for this long says that it still runs: pip's
# spinner moves with every line, and `pip install -v` shows the steps.
HEARTBEAT = 5.0


def run(*command, step, cwd=None, env=None, shown=None):
    """Runs a build step, its output shown as it comes (pip shows it with -v,
    or on a failure), with a line every HEARTBEAT seconds that it prints
    nothing; `shown`, where given, is asked of each line whether to show it.
    A step that fails stops the build with one line naming it.
    PYTHONPATH is left out: pip's build environment sets it to hide
    site-packages, which the build's tools interpreter (with its pycparser)
    must see."""
    say(f"{step}: " + " ".join(shlex.quote(str(part)) for part in command))
    environment = {key: value for key, value in (env or os.environ).items() if key != "PYTHONPATH"}
    process = subprocess.Popen(command, cwd=cwd, env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    started = last = time.monotonic()
    lock = threading.Lock()

    def forward():
        nonlocal last
        for line in process.stdout:
            with lock:
                last = time.monotonic()
                text = line.decode(errors="replace")
                if shown is None or shown(text):
                    sys.stdout.write(text)
                    sys.stdout.flush()

    reader = threading.Thread(target=forward, daemon=True)
    reader.start()
    while True:
        with lock:
            quiet_until = last + HEARTBEAT
        try:
            process.wait(timeout=max(quiet_until - time.monotonic(), 0.01))
            break
        except subprocess.TimeoutExpired:
            with lock:
                if time.monotonic() >= last + HEARTBEAT:
                    last = time.monotonic()
                    say(f"{step}: still running ({last - started:.0f} s)")
    reader.join()
    process.stdout.close()
    if process.returncode != 0:
        raise SystemExit(f"qx-python: {step} failed ({command[0]} exited with status {process.returncode}; its "
                         "output is above)")


class ConfigureErrors:
    """What configuring said of the project's own errors (a message of
    FATAL_ERROR from its CMake files, written to be read as one line),
    which the backend says in one line where configuring fails: such a
    block of CMake's (its message, wrapped, and its call stack) is not
    shown, nor the line that points at the log of a temporary build folder,
    which is removed. CMake's own errors (a compiler that fails its
    checks, with the compiler's output) are shown as CMake writes them."""

    def __init__(self, source, temporary):
        self.source, self.temporary = source, temporary
        self.messages, self.block = [], None

    def shown(self, line):
        text = line.rstrip("\n")
        if self.block is not None:
            if text.startswith("  ") and not self.block["stack"]:
                if text.strip():
                    self.block["words"].append(text.strip())
                return False
            if text == "Call Stack (most recent call first):":
                self.block["stack"] = True
                return False
            if not text.strip() or (text.startswith("  ") and self.block["stack"]):
                return False
            self.messages.append(" ".join(self.block["words"]))
            self.block = None
        place = text[len("CMake Error at "):].partition(":")[0] if text.startswith("CMake Error at ") else ""
        if place and text.endswith(" (message):") and (not os.path.isabs(place)
                                                       or place.startswith(self.source + os.sep)):
            self.block = {"words": [], "stack": False}
            return False
        return not (self.temporary and text.startswith("See also ") and self.temporary in text)

    def said(self):
        """The project's errors, in order."""
        if self.block is not None:
            self.messages.append(" ".join(self.block["words"]))
            self.block = None
        return self.messages


def say(line):
    print(f"qx-python: {line}", flush=True)


def build_folder_files(folder):
    """The files below `folder`, as paths relative to it, with / between parts."""
    found = []
    for top, dirs, files in os.walk(folder):
        dirs.sort()
        found += sorted(os.path.relpath(os.path.join(top, name), folder).replace(os.sep, "/") for name in files)
    return found


def record_line(path, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{path},sha256={digest},{len(data)}\n"


def cache_entries(build):
    """The entries of a configured build folder's CMakeCache.txt, {name: value}."""
    entries = {}
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as lines:
        for line in lines:
            if line.startswith(("#", "//")) or "=" not in line:
                continue
            name, _, value = line.rstrip("\n").partition("=")
            entries[name.partition(":")[0]] = value
    return entries


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    # What would stop the build once it ran stops it before: a date the
    # wheel cannot carry, a missing tool.
    epoch = source_date_epoch()
    table = project()
    cmake_args = os.environ.get("CMAKE_ARGS", "")
    version = build_version(table, cmake_args)
    check_build_tools()
    settings = config_settings or {}
    kept = settings.get("build-dir")
    work = tempfile.mkdtemp(prefix="qx-wheel-")
    try:
        build = os.path.abspath(kept) if kept else os.path.join(work, "build")
        stage = os.path.join(work, "stage")
        say(f"{table['name']} {version}: building {ROOT} for {sys.executable} ({wheel_tag()}) in {build}")
        # A kept build folder is configured with this build's options alone:
        # what CMake cached for an earlier one (a QX_SKIP_LIBRARIES or
        # QX_NATIVE_LIB_DIR given then and not now) goes, and the options
        # not given now are back at their defaults. What is built stays, and
        # only what the options change is built again.
        if os.path.exists(os.path.join(build, "CMakeCache.txt")):
            say(f"{build} was configured before: its CMakeCache.txt is dropped, this build takes its own options "
                "alone")
            os.remove(os.path.join(build, "CMakeCache.txt"))
        # Fixed dates for what the compiler or the build may stamp, so that
        # two builds of one source give the same files.
        env = dict(os.environ, SOURCE_DATE_EPOCH=str(epoch))
        # The scripts' build type, with which the suite runs; CMAKE_ARGS may
        # choose another, but not the interpreter, which the wheel is for.
        # The test suite's helper module and harness (QX_BUILD_TESTS) are
        # not the package's, and are not built. Where the project's own
        # checks stop configuring, that is said in one line.
        errors = ConfigureErrors(ROOT, None if kept else work)
        try:
            run("cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DQX_BUILD_TESTS=OFF",
                *shlex.split(cmake_args), f"-DPython3_EXECUTABLE={sys.executable}", step="configuring", env=env,
                shown=errors.shown)
        except SystemExit:
            if errors.said():
                raise SystemExit("qx-python: " + " ".join(errors.said())) from None
            raise
        if bool(cache_entries(build).get("QX_NATIVE_LIB_DIR")) != (version != build_version(table, "")):
            raise SystemExit("qx-python: QX_NATIVE_LIB_DIR reached CMake other than as -DQX_NATIVE_LIB_DIR=<folder> "
                             "in CMAKE_ARGS, which names the wheel's version: give it there")
        parallel = [] if os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") else [f"-j{jobs()}"]
        run("cmake", "--build", build, *parallel, step="building", env=env)
        run("cmake", "--install", build, "--prefix", stage, "--strip", step="installing into a staging folder",
            env=env)
        # `cmake --install` puts everything into the interpreter's
        # site-packages folder below the prefix (cmake/QxModule.cmake): the
        # wheel's root.
        site = os.path.join(stage, os.path.relpath(sysconfig.get_path("platlib"), sys.prefix))
        outside = [path for path in build_folder_files(stage)
                   if not os.path.join(stage, path).startswith(site + os.sep)]
        if outside or not os.path.isdir(site):
            raise RuntimeError(f"cmake --install wrote outside {site}: {outside}")
        compile_modules(site)
        say("writing the wheel")
        return write_wheel(wheel_directory, table, version, site, epoch)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def compile_modules(site):
    """The proxy modules' byte code for the optimisation levels -O and -OO in
    __pycache__/, as the interpreter would write it on import: in the wheel,
    they are the package's files, which pip uninstall takes away with it.
    The plain level's is not: pip compiles it as it installs the wheel and
    lists it in RECORD (one the wheel held would be listed twice, with the
    hash of the one pip wrote over it). Checked against the source's hash
    rather than its date, which pip does not keep."""
    for path in build_folder_files(site):
        if path.endswith(".py") and "/" not in path:
            for optimization in (1, 2):
                source = os.path.join(site, path)
                py_compile.compile(source, dfile=path, optimize=optimization, doraise=True,
                                   cfile=importlib.util.cache_from_source(source, optimization=optimization),
                                   invalidation_mode=py_compile.PycInvalidationMode.CHECKED_HASH)


# The dates a zip file's members can carry (its DOS dates: 1980 to 2107),
# as seconds since 1970 (UTC): the wheel's members carry one of them.
EARLIEST_DATE, LATEST_DATE = 315532800, 4354819199


def source_date_epoch():
    """The date that every member of the wheel and of the sdist carries, and
    that the build's tools may stamp: SOURCE_DATE_EPOCH where the
    environment sets one, else the earliest a zip file holds (1980-01-01),
    so that two builds of one source give the same files. One that is not a
    whole number of seconds, or that a zip file cannot hold, stops the
    build in one line, before anything is built."""
    given = os.environ.get("SOURCE_DATE_EPOCH", "").strip()
    if not given:
        return EARLIEST_DATE
    quoted = given[:40] if given[:40].isprintable() else repr(given[:40])  # on one line
    if not re.fullmatch(r"-?[0-9]+", given):
        raise SystemExit(f"qx-python: SOURCE_DATE_EPOCH={quoted} is not a date the build can give its files: a "
                         "whole number of seconds since 1970-01-01 UTC is (as date +%s prints it)")
    if not EARLIEST_DATE <= int(given) <= LATEST_DATE:
        raise SystemExit(f"qx-python: SOURCE_DATE_EPOCH={quoted} lies outside the dates a wheel's zip members can "
                         f"carry, 1980-01-01 to 2107-12-31 UTC: give one from {EARLIEST_DATE} to {LATEST_DATE}")
    return int(given)


def write_wheel(wheel_directory, table, version, site, epoch):
    name, tag = distribution_name(table), wheel_tag()
    dist_info = f"{name}-{version}.dist-info"
    wheel_name = f"{name}-{version}-{tag}.whl"
    generated = {f"{dist_info}/METADATA": metadata(table, version), f"{dist_info}/WHEEL": wheel_file(tag)}
    # Every member with the same date: two builds of one source give the
    # same wheel.
    date = time.gmtime(epoch)[:6]

    def member(path, mode):
        info = zipfile.ZipInfo(path, date)
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = (stat.S_IFREG | mode) << 16
        return info

    record = []
    with zipfile.ZipFile(os.path.join(wheel_directory, wheel_name), "w", zipfile.ZIP_DEFLATED) as wheel:
        for path in build_folder_files(site):
            with open(os.path.join(site, path), "rb") as f:
                data = f.read()
            # with the file's mode, as installed
            wheel.writestr(member(path, stat.S_IMODE(os.stat(os.path.join(site, path)).st_mode)), data)
            record.append(record_line(path, data))
        for path, text in generated.items():
            wheel.writestr(member(path, 0o644), text)
            record.append(record_line(path, text.encode()))
        record.append(f"{dist_info}/RECORD,,\n")
        wheel.writestr(member(f"{dist_info}/RECORD", 0o644), "".join(record))
    return wheel_name


def cache_folder(name):
    """Whether a folder of this name holds what a tool keeps between runs:
    __pycache__, .pytest_cache, .mypy_cache, .ruff_cache, Hypothesis's
    .hypothesis."""
    return name in ("__pycache__", ".hypothesis") or (name.startswith(".") and name.endswith("_cache"))


def source_files():
    """The project's sources, relative to the checkout: in a git checkout the
    files git tracks (never an untracked or ignored one: a wheel in dist/,
    a file of the user's), else (an unpacked sdist) every file but build
    folders and caches. The sdist's PKG-INFO is written anew, never taken."""
    if os.path.exists(os.path.join(ROOT, ".git")):
        listed = subprocess.run(["git", "-C", ROOT, "ls-files", "-z", "--cached"],
                                capture_output=True, text=True, check=True).stdout.split("\0")
    else:
        listed = [path for path in build_folder_files(ROOT)
                  if not path.startswith(("build", "dist/", "tools/", "bench/build/"))
                  and not any(cache_folder(part) for part in path.split("/")[:-1]) and not path.endswith(".pyc")]
    return sorted(name for name in set(listed)
                  if name and name != "PKG-INFO" and os.path.isfile(os.path.join(ROOT, name)))


def build_sdist(sdist_directory, config_settings=None):
    """The sdist, named and versioned as what it builds with no options (the
    simulated device, 1.0.0+sim: qx_python-1.0.0+sim.tar.gz), so that pip,
    which takes the version from the file's name and checks it against the
    metadata it builds, installs it by name from a folder or an index.
    Two sdists of one source are the same file: the members in order, each
    with the date of source_date_epoch, owned by 0 with no owner's name,
    and the mode git gives a file (rw-r--r--, rwxr-xr-x where it may be
    run); the gzip header with no date and no file name, as `gzip -n`
    writes it (its four bytes of date end in 2106)."""
    epoch = source_date_epoch()
    table = project()
    version = build_version(table, "")
    info = metadata(table, version).encode()
    sources = source_files()
    base = f"{distribution_name(table)}-{version}"

    def member(name, mode, size):
        entry = tarfile.TarInfo(f"{base}/{name}")
        entry.size, entry.mtime, entry.mode = size, epoch, mode
        entry.uid = entry.gid = 0
        entry.uname = entry.gname = ""
        return entry

    with open(os.path.join(sdist_directory, base + ".tar.gz"), "wb") as raw, \
            gzip.GzipFile(filename="", mode="wb", fileobj=raw, mtime=0) as packed, \
            tarfile.open(fileobj=packed, mode="w", format=tarfile.PAX_FORMAT) as sdist:
        for path in sorted(sources + ["PKG-INFO"]):
            if path == "PKG-INFO":
                sdist.addfile(member(path, 0o644, len(info)), io.BytesIO(info))
                continue
            with open(os.path.join(ROOT, path), "rb") as f:
                data = f.read()
            runs = os.stat(os.path.join(ROOT, path)).st_mode & stat.S_IXUSR
            sdist.addfile(member(path, 0o755 if runs else 0o644, len(data)), io.BytesIO(data))
    return base + ".tar.gz"


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("sdist", "wheel"):
        sys.exit(__doc__.split("\n\n")[-1])
    os.makedirs(sys.argv[2], exist_ok=True)
    print({"sdist": build_sdist, "wheel": build_wheel}[sys.argv[1]](sys.argv[2]))
