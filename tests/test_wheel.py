"""The package: `pip wheel .` (the project's backend, backend/qx_backend.py)
writes one wheel tagged for the interpreter it runs under, which pip
installs into a fresh virtual environment of it with no package index, and
which pip then lists, shows, upgrades and uninstalls leaving nothing behind;
its version tells a build against the simulated device (1.0.0+sim) from one
against the native libraries (1.0.0+target), pip replaces one with the
other, and each pip command of the installing page's table installs what
it says from a folder or an index holding both; CMake options reach the
build through CMAKE_ARGS, and a kept build folder takes those of each build
alone; two builds of one source in two folders give the same files; pip
learns the metadata with nothing built, which the project table's usual
keys give as the core metadata says; the sdist holds the tracked sources
and nothing built, the same file twice; what cannot serve (a tool, a
SOURCE_DATE_EPOCH, a key of the project table) stops the build in one
line before it starts. The wheels here are of the base
and CAN libraries, or the base library alone (QX_SKIP_LIBRARIES through
CMAKE_ARGS), which keeps their builds short."""
import base64
import csv
import gc
import hashlib
import importlib.util
import io
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import sysconfig
import tarfile
import tempfile
import time
import warnings
import zipfile

import pytest

import qxtest
import test_install
from qxsim import mapped_files

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(ROOT, "backend"))
import qx_backend  # noqa: E402

pytestmark = pytest.mark.skipif(test_install.UNDER_SANITIZER, reason="builds anew, without the sanitizers")

with open(os.path.join(ROOT, "pyproject.toml")) as _f:
    VERSION = re.search(r'^version = "([^"]+)"$', _f.read(), re.M).group(1)
# The two builds' versions: the native one sorts above the simulated one.
SIM_VERSION, NATIVE_VERSION = f"{VERSION}+sim", f"{VERSION}+target"
# The interpreter's ABI as its extension suffix names it (cpython-312-...,
# cpython-311d-... for a debug build), and its platform.
ABI = "cp" + sysconfig.get_config_var("SOABI").split("-")[1]
TAG = f"cp{sys.version_info[0]}{sys.version_info[1]}-{ABI}-{sysconfig.get_platform().replace('-', '_')}"
SUFFIX = sysconfig.get_config_var("EXT_SUFFIX")
# The package's folder of the simulated device's libraries, beside the modules.
LIBS = "qx_python.libs"
# pip with no package index, as on a machine with no network.
PIP_ENV = {"PIP_NO_INDEX": "1", "PIP_DISABLE_PIP_VERSION_CHECK": "1", "PIP_NO_CACHE_DIR": "1"}
# The libraries of the build under test stand for the native ones.
NATIVE = os.path.join(os.environ["QX_BUILD_DIR"], "lib")


def run(*command, **kwargs):
    return test_install.run(*command, **kwargs)


def pip_env(**variables):
    env = {k: v for k, v in qxtest.tool_env().items() if k not in ("PYTHONPATH", "QX_BUILD_DIR", "CMAKE_ARGS")}
    return dict(env, **PIP_ENV, **variables)


def venv(folder):
    """A fresh virtual environment of this interpreter, with pip: its
    interpreter."""
    subprocess.run([sys.executable, "-m", "venv", str(folder)], capture_output=True, check=True, timeout=300)
    return str(folder / "bin" / "python")


def build_wheel(python, folder, cmake_args, build=None):
    """`pip wheel -v .` of the checkout under `python` into folder/dist, its
    build folder kept in `build` (default folder/build): (the wheel's path,
    what pip printed)."""
    done = subprocess.run([python, "-m", "pip", "wheel", "-v", "--no-deps", "-w", str(folder / "dist"),
                           "--config-settings", f"build-dir={build or folder / 'build'}", ROOT],
                          env=pip_env(CMAKE_ARGS=cmake_args), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, timeout=1200)
    said = done.stdout
    assert done.returncode == 0, said[-6000:]
    wheels = os.listdir(folder / "dist")
    assert len(wheels) == 1, wheels
    return str(folder / "dist" / wheels[0]), said


@pytest.fixture(scope="module")
def builder(tmp_path_factory):
    return venv(tmp_path_factory.mktemp("builder") / "venv")


@pytest.fixture(scope="module")
def wheel(builder, tmp_path_factory):
    """The base and CAN libraries against the simulated device: (path, what
    pip printed)."""
    return build_wheel(builder, tmp_path_factory.mktemp("wheel"), qxtest.only_libraries("base", "can"))


@pytest.fixture(scope="module")
def kept(tmp_path_factory):
    """A build folder that two builds share."""
    return tmp_path_factory.mktemp("kept") / "build"


@pytest.fixture(scope="module")
def native_wheel(builder, kept, tmp_path_factory):
    """The base library against the native ones, built in the kept folder."""
    return build_wheel(builder, tmp_path_factory.mktemp("native"),
                       f"-DQX_NATIVE_LIB_DIR={NATIVE} {qxtest.only_libraries('base')}", kept)[0]


@pytest.fixture(scope="module")
def rebuilt_wheel(builder, kept, native_wheel, tmp_path_factory):
    """The base library against the simulated device, built next in the
    kept folder, with no QX_NATIVE_LIB_DIR: (path, what pip printed)."""
    return build_wheel(builder, tmp_path_factory.mktemp("rebuilt"), qxtest.only_libraries("base"), kept)


def files_below(folder):
    return {os.path.relpath(os.path.join(top, name), folder)
            for top, _, names in os.walk(folder) for name in names}


def wheel_files(wheel):
    with zipfile.ZipFile(wheel) as archive:
        return {name: archive.read(name) for name in archive.namelist()}


def runpath(path):
    said = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, check=True).stdout
    return re.findall(r"\(RUNPATH\)\s+Library runpath: \[(.*)\]", said)


def test_the_wheel_is_tagged_for_this_interpreter_and_holds_the_modules_their_stubs_and_the_device(
        wheel, tmp_path, monkeypatch):
    path, said = wheel
    assert os.path.basename(path) == f"qx_python-{SIM_VERSION}-{TAG}.whl"
    dist_info = f"qx_python-{SIM_VERSION}.dist-info"
    modules = ["_qx_api", "_qx_api_can", "_qx_storage"]
    # the proxy modules' byte code for -O and -OO, which pip uninstall then
    # takes away with them (pip compiles the plain level's as it installs)
    byte_code = {importlib.util.cache_from_source(m[1:] + ".py", optimization=level)
                 for m in modules for level in (1, 2)}
    # the package's plain modules (pylib/, and the simulated device's profile), with theirs
    plain = qxtest.plain_modules()
    byte_code |= {importlib.util.cache_from_source(m + ".py", optimization=level) for m in plain for level in (1, 2)}
    files = wheel_files(path)
    assert set(files) == ({m + SUFFIX for m in modules} | {m[1:] + ".py" for m in modules} | byte_code
                          | {m + ".py" for m in plain}
                          | {f"{m}-stubs/__init__.pyi" for m in modules + [m[1:] for m in modules] + plain}
                          | {f"{LIBS}/libqx_api.so", f"{LIBS}/libqx_api_can.so"}
                          | {f"{dist_info}/{name}" for name in ("METADATA", "WHEEL", "RECORD", "entry_points.txt")})
    # python-can's interface qx, by the entry point pyproject.toml declares
    assert files[f"{dist_info}/entry_points.txt"] == b"[can.interface]\nqx = qx_can:QxBus\n\n"
    # RECORD: every other file with its hash and size
    record = list(csv.reader(io.StringIO(files[f"{dist_info}/RECORD"].decode())))
    assert sorted(row[0] for row in record) == sorted(files)
    for name, digest, size in record:
        if name != f"{dist_info}/RECORD":
            expected = base64.urlsafe_b64encode(hashlib.sha256(files[name]).digest()).rstrip(b"=").decode()
            assert (digest, size) == (f"sha256={expected}", str(len(files[name]))), name
    wheel_file = files[f"{dist_info}/WHEEL"].decode().splitlines()
    assert {"Wheel-Version: 1.0", "Root-Is-Purelib: false", f"Tag: {TAG}"} <= set(wheel_file)
    metadata = files[f"{dist_info}/METADATA"].decode()
    head = metadata.split("\n\n", 1)[0].splitlines()
    assert {"Metadata-Version: 2.1", "Name: qx-python", f"Version: {SIM_VERSION}", "Requires-Python: >=3.11",
            "Description-Content-Type: text/markdown"} <= set(head)
    with open(os.path.join(ROOT, "README.md")) as readme:
        assert metadata.split("\n\n", 1)[1] == readme.read()
    # what pip learns before it builds is what the wheel holds
    monkeypatch.setenv("CMAKE_ARGS", qxtest.only_libraries("base", "can"))
    assert qx_backend.prepare_metadata_for_build_wheel(str(tmp_path)) == dist_info
    assert (tmp_path / dist_info / "METADATA").read_text() == metadata
    # `pip wheel -v` shows the steps, in order
    steps = [line.split(":")[1].strip() for line in said.splitlines() if line.strip().startswith("qx-python: ")]
    assert [step for step in dict.fromkeys(steps) if not step.startswith(("qx-python", "writing"))] == [
        "configuring", "building", "installing into a staging folder"], steps
    assert re.search(rf"building: cmake --build \S+ -j{len(os.sched_getaffinity(0))}\n", said), said
    # nothing of the test suite's is built (the helper module, and SWIG's
    # warning of its interface)
    assert "testhelpers" not in said and "Warning 451" not in said, said


def test_pip_installs_lists_shows_and_uninstalls_the_wheel_leaving_nothing(wheel, sim, tmp_path):
    path, _ = wheel
    python = venv(tmp_path / "env")
    site = test_install.site_packages(python)
    # imports under -O and -OO below, by an interpreter that writes byte code
    # where it finds none; what starting so writes of the environment's own
    # (the byte code of a .pth file's module) is there before the package
    writes = {k: v for k, v in pip_env().items() if k != "PYTHONDONTWRITEBYTECODE"}
    for option in ("-O", "-OO"):
        run(python, option, "-c", "pass", env=writes)
    before = files_below(tmp_path / "env")
    said = run(python, "-m", "pip", "install", path, env=pip_env())
    assert f"Successfully installed qx-python-{SIM_VERSION}" in said
    listed = json.loads(run(python, "-m", "pip", "list", "--format=json", env=pip_env()))
    assert {"name": "qx-python", "version": SIM_VERSION} in listed
    shown = run(python, "-m", "pip", "show", "-f", "qx-python", env=pip_env())
    assert f"Version: {SIM_VERSION}" in shown.splitlines()
    assert {line.strip() for line in shown.split("Files:")[1].splitlines()} >= set(wheel_files(path))
    # RECORD lists each installed file once, with the hash of the file as it
    # is on disk (the byte code pip compiled too)
    dist_info = os.path.join(site, f"qx_python-{SIM_VERSION}.dist-info")
    with open(os.path.join(dist_info, "RECORD")) as f:
        record = list(csv.reader(f))
    listed = [row[0] for row in record]
    assert len(listed) == len(set(listed)), sorted(listed)
    assert "__pycache__/qx_api.cpython-%d%d.pyc" % sys.version_info[:2] in listed
    for name, digest, size in record:
        if digest:
            with open(os.path.join(site, name), "rb") as f:
                data = f.read()
            expected = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
            assert (digest, size) == (f"sha256={expected}", str(len(data))), name
    # and every file the install wrote is listed
    assert {os.path.relpath(os.path.join(site, name), tmp_path / "env") for name in listed} == (
        files_below(tmp_path / "env") - before)
    assert run(python, "-c", "import importlib.metadata as m; print(m.version('qx-python'))",
               env=pip_env()).strip() == SIM_VERSION
    # the modules and the device answer from the environment, no path given:
    # the modules from site-packages, the device from the package's folder
    answer, storage, maps = run(python, "-c", test_install.SCRIPT, env=pip_env(), cwd=tmp_path).split("\n", 2)
    assert (answer, storage) == (test_install.expected_device_answer(), repr(bytes(2)))
    loaded = set(mapped_files(maps.splitlines()))
    assert {os.path.dirname(p) for p in loaded if "/_qx_" in p} == {os.path.realpath(site)}
    assert {os.path.dirname(p) for p in loaded if "/libqx_" in p} == {os.path.realpath(os.path.join(site, LIBS))}
    assert not [name for name in os.listdir(site) if name.startswith("lib")]
    # imported under -O and -OO too
    for option in ("-O", "-OO"):
        run(python, option, "-c", "import qx_api, qx_api_can, qx_storage", env=writes, cwd=tmp_path)
    run(python, "-m", "pip", "uninstall", "-y", "qx-python", env=pip_env())
    assert files_below(tmp_path / "env") == before


def older(wheel, folder):
    """The wheel as an older version that held one more module: the same
    files, named and recorded as version 0.0.1, with qx_old.py."""
    old = folder / f"qx_python-0.0.1-{TAG}.whl"
    dist_info = f"qx_python-{SIM_VERSION}.dist-info"
    with zipfile.ZipFile(wheel) as new, zipfile.ZipFile(old, "w") as archive:
        files = {name.replace(dist_info, "qx_python-0.0.1.dist-info"): new.read(name) for name in new.namelist()
                 if not name.endswith("/RECORD")}
        files["qx_old.py"] = b"OLD = True\n"
        metadata = "qx_python-0.0.1.dist-info/METADATA"
        files[metadata] = files[metadata].replace(f"Version: {SIM_VERSION}".encode(), b"Version: 0.0.1")
        for name, data in files.items():
            archive.writestr(name, data)
        archive.writestr("qx_python-0.0.1.dist-info/RECORD",
                         "".join(f"{name},," + "\n" for name in files) + "qx_python-0.0.1.dist-info/RECORD,,\n")
    return str(old)


def test_a_newer_build_installed_over_an_older_one_replaces_it(wheel, tmp_path):
    python = venv(tmp_path / "env")
    site = test_install.site_packages(python)
    run(python, "-m", "pip", "install", older(wheel[0], tmp_path), env=pip_env())
    assert os.path.exists(os.path.join(site, "qx_old.py"))
    said = run(python, "-m", "pip", "install", wheel[0], env=pip_env())
    assert ("Successfully uninstalled qx-python-0.0.1" in said
            and f"Successfully installed qx-python-{SIM_VERSION}" in said)
    assert not os.path.exists(os.path.join(site, "qx_old.py"))
    assert not [name for name in os.listdir(site) if name.startswith("qx_python-0.0.1")]


def test_a_wheel_for_native_libraries_holds_no_simulated_device_and_replaces_the_simulated_one(
        wheel, native_wheel, sim, tmp_path):
    assert os.path.basename(native_wheel) == f"qx_python-{NATIVE_VERSION}-{TAG}.whl"
    names = set(wheel_files(native_wheel))
    assert not [name for name in names if "/lib" in name or name.startswith(("lib", LIBS))], names
    assert "_qx_api" + SUFFIX in names and "qx_api_can.py" not in names
    # installed over the simulated build: pip tells the two apart, and the
    # native build replaces it, files and version
    python = venv(tmp_path / "env")
    site = test_install.site_packages(python)
    run(python, "-m", "pip", "install", wheel[0], env=pip_env())
    said = run(python, "-m", "pip", "install", native_wheel, env=pip_env())
    assert (f"Successfully uninstalled qx-python-{SIM_VERSION}" in said
            and f"Successfully installed qx-python-{NATIVE_VERSION}" in said), said
    assert f"Version: {NATIVE_VERSION}" in run(python, "-m", "pip", "show", "qx-python", env=pip_env()).splitlines()
    assert not os.path.exists(os.path.join(site, LIBS)) and not os.path.exists(os.path.join(site, "qx_api_can.py"))
    assert runpath(os.path.join(site, "_qx_api" + SUFFIX)) == [NATIVE]
    script = ("import qx_api\ninfo = qx_api.Qx_InterfaceInfo_t()\ninfo.Type = qx_api.QX_INTERFACE_TYPE__CAN\n"
              "print(qx_api.Qx_OpenInterface(info))\nprint(open('/proc/self/maps').read())")
    port, maps = run(python, "-c", script, env=pip_env(), cwd=tmp_path).split("\n", 1)
    assert int(port) > 0
    libraries = {path for path in mapped_files(maps.splitlines()) if os.path.basename(path) == "libqx_api.so"}
    assert libraries == {os.path.join(os.path.realpath(NATIVE), "libqx_api.so")}


def installing_recipes():
    """The installing page's table of what each pip command installs from a
    folder holding both builds: [(command, {environment: the version it
    installs, or "kept"})], the environments being one without the package
    and ones holding the native or the simulated build."""
    with open(os.path.join(ROOT, "docs", "installing.md")) as f:
        lines = [line.strip() for line in f if line.startswith("| ")]
    rows = [[cell.strip().strip("`") for cell in line.strip("|").split("|")] for line in lines]
    assert rows[0] == ["Command", "Into an environment without the package", "Over the native build",
                       "Over the simulated build"], rows[0]
    return [(row[0], dict(zip(("none", "native", "simulated"), row[1:]))) for row in rows[2:]]


RECIPES = installing_recipes()
assert "pip install --upgrade qx-python" in dict(RECIPES), RECIPES


@pytest.fixture(scope="module")
def both(wheel, native_wheel, tmp_path_factory):
    """A folder holding both builds, which is an index too (simple/, as a
    package index lays it out)."""
    folder = tmp_path_factory.mktemp("both")
    links = ""
    for path in (wheel[0], native_wheel):
        shutil.copy(path, folder)
        links += f'<a href="../../{os.path.basename(path)}">{os.path.basename(path)}</a>\n'
    (folder / "simple" / "qx-python").mkdir(parents=True)
    (folder / "simple" / "qx-python" / "index.html").write_text(
        f"<!DOCTYPE html>\n<html><body>\n{links}</body></html>\n")
    return folder


@pytest.fixture(scope="module")
def environments(builder, wheel, native_wheel, tmp_path_factory):
    """{"none": an environment without the package, "native": one holding
    the native build, "simulated": one holding the simulated build}: their
    interpreters."""
    found = {"none": builder}
    for name, path in (("native", native_wheel), ("simulated", wheel[0])):
        found[name] = venv(tmp_path_factory.mktemp(name) / "env")
        run(found[name], "-m", "pip", "install", path, env=pip_env())
    return found


@pytest.mark.parametrize("over, source", [("none", "folder"), ("native", "folder"), ("native", "index"),
                                          ("simulated", "folder")])
@pytest.mark.parametrize("command, installs", RECIPES, ids=[command for command, _ in RECIPES])
def test_each_pip_command_of_the_installing_page_installs_what_it_says_from_where_both_builds_are(
        environments, both, command, installs, over, source):
    # Of the two builds of a release, pip takes the native one unless the
    # simulated one is pinned: no upgrade replaces a native build with it.
    expected = installs[over]
    assert expected in ("kept", SIM_VERSION, NATIVE_VERSION), f"{command}: {expected}, of version {VERSION}?"
    env = pip_env()
    if source == "folder":
        where = ["--find-links", str(both)]
    else:
        where = ["--index-url", (both / "simple").as_uri() + "/"]
        del env["PIP_NO_INDEX"]
    words = shlex.split(command)
    assert words[:2] == ["pip", "install"], command
    said = run(environments[over], "-m", "pip", "install", "--dry-run", "--no-deps", *where, *words[2:], env=env)
    if expected == "kept":
        assert "Would install" not in said and "Requirement already satisfied: qx-python" in said, said
    else:
        assert f"Would install qx-python-{expected}\n" in said, said


def test_a_kept_build_folder_builds_with_the_options_of_this_build_alone(rebuilt_wheel, kept):
    # Built against the native libraries in that folder first: now, with
    # QX_NATIVE_LIB_DIR not given, against the simulated device. (It is the
    # wheel the sdist's build is compared with, below.)
    path, said = rebuilt_wheel
    assert f"{kept} was configured before" in said
    assert os.path.basename(path) == f"qx_python-{SIM_VERSION}-{TAG}.whl"
    files = wheel_files(path)
    assert f"{LIBS}/libqx_api.so" in files and "_qx_api" + SUFFIX in files
    assert "QX_NATIVE_LIB_DIR:PATH=\n" in (kept / "CMakeCache.txt").read_text()


def test_the_sdist_installs_by_name_from_a_folder_and_builds_the_wheel_the_checkout_builds(
        rebuilt_wheel, tmp_path):
    # The sdist in a folder, installed by name as from a local index: pip
    # takes the version from the file's name and checks it against the
    # metadata the sdist's build gives. pip unpacks it into a folder of its
    # own below TMPDIR and the backend builds it in another: paths of other
    # lengths than the checkout's and the kept build folder's, which the
    # wheel, kept in pip's cache, does not show.
    sdists, cache, temporary = tmp_path / "sdists", tmp_path / "cache", tmp_path / "temporary"
    sdists.mkdir()
    temporary.mkdir()
    qx_backend.build_sdist(str(sdists))
    python = venv(tmp_path / "env")
    env = pip_env(CMAKE_ARGS=qxtest.only_libraries("base"), PIP_CACHE_DIR=str(cache), TMPDIR=str(temporary))
    del env["PIP_NO_CACHE_DIR"]
    done = subprocess.run([python, "-m", "pip", "install", "-v", "--find-links", str(sdists), "qx-python"], env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=1200)
    said = done.stdout
    assert done.returncode == 0 and f"Successfully installed qx-python-{SIM_VERSION}" in said, said[-6000:]
    source = re.search(r"qx-python: qx-python \S+: building (.+) for ", said).group(1)
    assert source.startswith(str(temporary)) and len(source) != len(ROOT), source
    built = [os.path.join(top, name) for top, _, names in os.walk(cache) for name in names if name.endswith(".whl")]
    assert [os.path.basename(wheel) for wheel in built] == [f"qx_python-{SIM_VERSION}-{TAG}.whl"], built
    path = built[0]
    first, second = wheel_files(rebuilt_wheel[0]), wheel_files(path)
    assert set(first) == set(second)
    assert [name for name in first if first[name] != second[name]] == []
    with open(rebuilt_wheel[0], "rb") as one, open(path, "rb") as other:
        assert one.read() == other.read()
    # relative RUNPATHs: the modules find the device in the package's folder,
    # the device's libraries each other
    with zipfile.ZipFile(path) as archive:
        archive.extractall(tmp_path / "unpacked")
    assert runpath(str(tmp_path / "unpacked" / ("_qx_api" + SUFFIX))) == [f"$ORIGIN/{LIBS}"]
    assert runpath(str(tmp_path / "unpacked" / LIBS / "libqx_api.so")) == ["$ORIGIN"]


@pytest.mark.parametrize("what, cmake_args, version", [
    ("the checkout", "", SIM_VERSION),
    ("the checkout", f"-DQX_NATIVE_LIB_DIR={NATIVE}", NATIVE_VERSION),
    ("the sdist by name", "", SIM_VERSION),
    ("the sdist by its path", "", SIM_VERSION),
    ("the sdist by its path", f"-DQX_NATIVE_LIB_DIR={NATIVE}", NATIVE_VERSION),
    # its name says the version of the build with no options: pip refuses
    # another by name, as the README says
    ("the sdist by name", f"-DQX_NATIVE_LIB_DIR={NATIVE}", None),
])
def test_pip_learns_the_version_with_nothing_built(builder, tmp_path, what, cmake_args, version):
    if what == "the checkout":
        requirement = ROOT
    else:
        (tmp_path / "dist").mkdir()
        name = qx_backend.build_sdist(str(tmp_path / "dist"))
        requirement = "qx-python" if what == "the sdist by name" else str(tmp_path / "dist" / name)
    done = subprocess.run([builder, "-m", "pip", "install", "--dry-run", "--no-deps", "--find-links",
                           str(tmp_path / "dist"), "--config-settings", f"build-dir={tmp_path / 'build'}",
                           requirement], env=pip_env(CMAKE_ARGS=cmake_args), capture_output=True, text=True,
                          timeout=300)
    if version:
        assert done.returncode == 0 and f"Would install qx-python-{version}\n" in done.stdout, done
    else:
        assert done.returncode != 0 and "inconsistent version" in done.stdout + done.stderr, done
    assert not (tmp_path / "build").exists()


@pytest.mark.parametrize("cmake_args, native", [
    ("", False),
    ("-DQX_SKIP_LIBRARIES=trovix", False),
    ("-DQX_NATIVE_LIB_DIR=/opt/qx/lib", True),
    ("-DQX_NATIVE_LIB_DIR:PATH=/opt/qx/lib", True),
    ("-D QX_NATIVE_LIB_DIR=/opt/qx/lib", True),
    ("'-DQX_NATIVE_LIB_DIR=/opt/my qx/lib' -DQX_SKIP_LIBRARIES=trovix", True),
    ("-DQX_NATIVE_LIB_DIR=", False),
    ("-DQX_NATIVE_LIB_DIR=/opt/qx/lib -DQX_NATIVE_LIB_DIR=", False),  # the last one counts, as in CMake
    ("-DQX_NATIVE_LIB_DIR_OLD=/opt/qx/lib", False),
])
def test_the_version_says_whether_the_build_is_against_native_libraries(cmake_args, native):
    assert qx_backend.build_version(qx_backend.project(), cmake_args) == (NATIVE_VERSION if native else SIM_VERSION)


def test_a_build_step_shows_its_output_as_it_comes_and_says_it_still_runs_when_quiet(capfd, monkeypatch):
    monkeypatch.setattr(qx_backend, "HEARTBEAT", 0.3)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always", ResourceWarning)
        qx_backend.run("sh", "-c", "echo one; sleep 1; echo two >&2", step="testing")
        gc.collect()
    assert not [str(warning.message) for warning in caught if warning.category is ResourceWarning]  # pipe closed
    lines = capfd.readouterr().out.splitlines()
    assert lines[:2] == ["qx-python: testing: sh -c 'echo one; sleep 1; echo two >&2'", "one"], lines
    assert lines[-1] == "two" and len(lines) >= 4, lines
    assert all(re.fullmatch(r"qx-python: testing: still running \(\d s\)", line) for line in lines[2:-1]), lines
    with pytest.raises(SystemExit) as failed:
        qx_backend.run("sh", "-c", "exit 3", step="testing")
    assert str(failed.value) == "qx-python: testing failed (sh exited with status 3; its output is above)"


@pytest.mark.parametrize("tools, headers, says", [
    ([], True, "qx-python: there is no cmake on PATH, which the build needs: install the Debian package cmake "
               "(bash scripts/setup.sh installs every package the build needs)"),
    (["cmake"], True, "qx-python: there is no swig on PATH, which the build needs: install the Debian package swig "
                      "(bash scripts/setup.sh installs every package the build needs)"),
    (["cmake", "swig"], True, "qx-python: there is no C compiler (cc, gcc or clang) on PATH, which the build needs: "
                              "install the Debian package gcc (bash scripts/setup.sh installs every package the "
                              "build needs)"),
    (["cmake", "swig", "gcc:CC=/nonexistent/gcc -m64"], True,
     "qx-python: CC=/nonexistent/gcc -m64 names no C compiler on PATH, which the build needs: name one that is "
     "there, or install the Debian package gcc (bash scripts/setup.sh installs every package the build needs)"),
    (["cmake", "swig"], False, f"qx-python: {sys.executable} has no development headers (no Python.h in <folder>), "
                               "which the build needs: install them (python3-dev for Debian's python3, python3-dbg for "
                               "its debug interpreter; bash scripts/setup.sh installs every package the build needs)"),
], ids=["no cmake", "no swig", "no C compiler", "CC names none", "no Python.h"])
def test_a_missing_tool_or_header_stops_the_build_before_it_starts_saying_what_to_install(
        tmp_path, monkeypatch, tools, headers, says):
    (tmp_path / "bin").mkdir()
    monkeypatch.delenv("CC", raising=False)
    for tool in tools:
        tool, _, compiler = tool.partition(":CC=")
        os.symlink(shutil.which(tool), tmp_path / "bin" / tool)
        if compiler:
            monkeypatch.setenv("CC", compiler)
    monkeypatch.setenv("PATH", str(tmp_path / "bin"))
    if not headers:
        include = sysconfig.get_path
        monkeypatch.setattr(sysconfig, "get_path", lambda name, *args: str(tmp_path) if name == "include"
                            else include(name, *args))
    with pytest.raises(SystemExit) as stopped:
        qx_backend.build_wheel(str(tmp_path), {"build-dir": str(tmp_path / "build")})
    assert str(stopped.value) == says.replace("<folder>", str(tmp_path))
    assert not (tmp_path / "build").exists() and os.listdir(tmp_path) == ["bin"]


@pytest.mark.parametrize("cmake_args, cc, says", [
    ("-DCMAKE_C_COMPILER=my-gcc", "", None),
    ("-DCMAKE_C_COMPILER:FILEPATH=<tmp>/bin/my-gcc", "", None),
    ("'-DCMAKE_C_COMPILER=my-gcc' -DQX_SKIP_LIBRARIES=trovix", "/nonexistent/cc", None),  # over $CC, as in CMake
    ("-DCMAKE_TOOLCHAIN_FILE=<tmp>/toolchain.cmake", "", None),  # which names its compiler
    ("-DCMAKE_C_COMPILER=/nonexistent/gcc", "",
     "qx-python: CMAKE_C_COMPILER=/nonexistent/gcc (CMAKE_ARGS) names no C compiler on PATH, which the build "
     "needs: name one that is there, or install the Debian package gcc (bash scripts/setup.sh installs every "
     "package the build needs)"),
], ids=["a name", "a path", "over CC", "a toolchain file", "none there"])
def test_the_check_of_the_tools_takes_the_c_compiler_that_cmake_is_told_of(tmp_path, monkeypatch, cmake_args, cc,
                                                                             says):
    # PATH holds a compiler of a name CMake does not look for, and none of
    # those it does (cc, gcc, clang).
    (tmp_path / "bin").mkdir()
    for tool, name in (("cmake", "cmake"), ("swig", "swig"), ("gcc", "my-gcc")):
        os.symlink(shutil.which(tool), tmp_path / "bin" / name)
    monkeypatch.setenv("PATH", str(tmp_path / "bin"))
    monkeypatch.setenv("CMAKE_ARGS", cmake_args.replace("<tmp>", str(tmp_path)))
    monkeypatch.delenv("CMAKE_TOOLCHAIN_FILE", raising=False)
    if cc:
        monkeypatch.setenv("CC", cc)
    else:
        monkeypatch.delenv("CC", raising=False)
    if says is None:
        qx_backend.check_build_tools()
    else:
        with pytest.raises(SystemExit) as stopped:
            qx_backend.check_build_tools()
        assert str(stopped.value) == says


@pytest.mark.parametrize("given, libraries, says", [
    ("<tmp>/libs", ["libqx_api.so"], "QX_NATIVE_LIB_DIR=<tmp>/libs does not hold libqx_api_can.so, which the modules "
                                     "link against"),
    ("<tmp>/no such folder", [], "QX_NATIVE_LIB_DIR=<tmp>/no such folder: there is no such folder"),
    ("native/lib", [], "QX_NATIVE_LIB_DIR=native/lib is a relative path: name the folder of the native libraries by "
                       "its full path"),
], ids=["a library missing", "no such folder", "relative"])
def test_a_native_folder_that_cannot_serve_stops_the_build_in_one_line_pointing_at_nothing_removed(
        tmp_path, monkeypatch, capfd, given, libraries, says):
    (tmp_path / "libs").mkdir()
    for library in libraries:
        shutil.copy(os.path.join(NATIVE, library), tmp_path / "libs")
    given, says = (text.replace("<tmp>", str(tmp_path)) for text in (given, says))
    monkeypatch.setenv("CMAKE_ARGS", f"'-DQX_NATIVE_LIB_DIR={given}' {qxtest.only_libraries('base', 'can')}")
    monkeypatch.setattr(tempfile, "tempdir", str(tmp_path))  # the backend's temporary build folder here
    with pytest.raises(SystemExit) as stopped:
        qx_backend.build_wheel(str(tmp_path))
    assert str(stopped.value) == f"qx-python: {says}"
    shown = capfd.readouterr().out
    assert "CMake Error" not in shown and "Call Stack" not in shown and "See also" not in shown, shown
    assert "-- Configuring incomplete, errors occurred!" in shown, shown
    assert sorted(os.listdir(tmp_path)) == ["libs"]  # the temporary build folder removed


def test_the_build_runs_as_many_jobs_as_the_process_has_cpus():
    done = subprocess.run(["taskset", "-c", "0", sys.executable, "-c", "import qx_backend; print(qx_backend.jobs())"],
                          env=qxtest.child_env(os.path.join(ROOT, "backend")), capture_output=True, text=True,
                          check=True)
    assert done.stdout == "1\n"


def unpack(sdist, folder):
    with tarfile.open(sdist) as archive:
        archive.extractall(folder, **({"filter": "data"} if hasattr(tarfile, "data_filter") else {}))


def sdist_members(sdist):
    with tarfile.open(sdist) as archive:
        return [member.name for member in archive.getmembers()]


def test_the_sdist_holds_the_tracked_sources_and_nothing_built(tmp_path):
    name = qx_backend.build_sdist(str(tmp_path))
    # named and versioned as what it builds with no options
    assert name == f"qx_python-{SIM_VERSION}.tar.gz"
    listed = subprocess.run(["git", "-C", ROOT, "ls-files", "-z"], capture_output=True, text=True,
                            check=True).stdout.split("\0")
    sources = {path for path in listed if path and os.path.isfile(os.path.join(ROOT, path))}
    members = sdist_members(tmp_path / name)
    with tarfile.open(tmp_path / name) as sdist:
        info = sdist.extractfile(f"qx_python-{SIM_VERSION}/PKG-INFO").read().decode()
    assert sorted(members) == sorted(f"qx_python-{SIM_VERSION}/{path}" for path in sources | {"PKG-INFO"})
    assert {"pyproject.toml", "CMakeLists.txt", "backend/qx_backend.py", "README.md"} <= sources
    assert f"Version: {SIM_VERSION}" in info.splitlines()


def test_an_sdist_never_takes_an_untracked_file_and_an_unpacked_one_packs_the_same(tmp_path):
    # A checkout of the backend and what it reads, holding beside its
    # tracked files an untracked one, a wheel in dist/ and an unpacked sdist.
    project = tmp_path / "project"
    for path in ("backend/qx_backend.py", "pyproject.toml", "README.md", ".gitignore"):
        (project / path).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy(os.path.join(ROOT, path), project / path)
    git = ["git", "-C", str(project), "-c", "user.name=qx", "-c", "user.email=qx@example.invalid"]
    for command in (["init", "-q"], ["add", "-A"], ["commit", "-q", "-m", "sources"]):
        subprocess.run(git + command, check=True, capture_output=True)
    tracked = ["pyproject.toml", "README.md", ".gitignore", "backend/qx_backend.py"]
    (project / "secrets.txt").write_text("a file of the user's\n")
    (project / "dist").mkdir()
    (project / "dist" / f"qx_python-{SIM_VERSION}-{TAG}.whl").write_bytes(b"a wheel")

    def sdist(checkout, out):
        said = run(sys.executable, str(checkout / "backend" / "qx_backend.py"), "sdist", str(out),
                   env=qxtest.tool_env())
        return out / said.split()[-1]

    base = f"qx_python-{SIM_VERSION}"
    first = sdist(project, tmp_path / "first")
    unpack(first, project)  # in the checkout, untracked
    unpack(first, tmp_path / "unpacked")
    assert sorted(sdist_members(first)) == sorted(f"{base}/{path}" for path in tracked + ["PKG-INFO"])
    assert sorted(sdist_members(sdist(project, tmp_path / "second"))) == sorted(sdist_members(first))
    # packed again from the unpacked sdist, after tools ran there: the same
    # files, PKG-INFO once, none of the tools' caches
    for cache in (".pytest_cache/v/cache/lastfailed", "backend/__pycache__/qx_backend.cpython-312.pyc",
                  ".hypothesis/examples/0/1", ".mypy_cache/3.12/qx_backend.json", "backend/qx_backend.pyc"):
        (tmp_path / "unpacked" / base / cache).parent.mkdir(parents=True, exist_ok=True)
        (tmp_path / "unpacked" / base / cache).write_text("cached\n")
    again = sdist(tmp_path / "unpacked" / base, tmp_path / "again")
    assert sorted(sdist_members(again)) == sorted(sdist_members(first))
    assert again.read_bytes() == first.read_bytes()


def small_project(folder, pyproject=None, files=()):
    """A project of the backend (a copy of it), pyproject.toml (the
    checkout's, or the text given), README.md and `files` ({path: text}),
    as a git checkout that tracks them: its folder."""
    (folder / "backend").mkdir(parents=True)
    shutil.copy(os.path.join(ROOT, "backend", "qx_backend.py"), folder / "backend")
    shutil.copy(os.path.join(ROOT, "README.md"), folder)
    if pyproject is None:
        shutil.copy(os.path.join(ROOT, "pyproject.toml"), folder)
    else:
        (folder / "pyproject.toml").write_text(pyproject)
    for path, text in dict(files).items():
        (folder / path).parent.mkdir(parents=True, exist_ok=True)
        (folder / path).write_text(text)
    git = ["git", "-C", str(folder), "-c", "user.name=qx", "-c", "user.email=qx@example.invalid"]
    for command in (["init", "-q"], ["add", "-A"], ["commit", "-q", "-m", "sources"]):
        subprocess.run(git + command, check=True, capture_output=True)
    return folder


def backend_command(project, command, out, **variables):
    """`python3 backend/qx_backend.py <command> <out>` of `project`:
    (its status, what it wrote on stdout, on stderr)."""
    env = {k: v for k, v in qxtest.tool_env().items() if k not in ("SOURCE_DATE_EPOCH", "CMAKE_ARGS")}
    done = subprocess.run([sys.executable, str(project / "backend" / "qx_backend.py"), command, str(out)],
                          env=dict(env, **variables), capture_output=True, text=True, timeout=300)
    return done.returncode, done.stdout, done.stderr


@pytest.mark.parametrize("epoch", [None, "1700000000", str(qx_backend.LATEST_DATE)])
def test_two_sdists_of_one_source_are_the_same_file_whatever_the_dates_owners_and_modes_of_its_files(
        tmp_path, epoch):
    one = small_project(tmp_path / "one", files={"scripts/run.sh": "#!/bin/sh\n", "docs/a.md": "a\n"})
    os.chmod(one / "scripts" / "run.sh", 0o755)
    # another checkout of it, at another path, its files of another date,
    # owner and mode (a group that may write them, another umask), packed
    # a second later
    other = tmp_path / "a" / "longer" / "path" / "to" / "the" / "other"
    shutil.copytree(one, other)
    for top, _, names in os.walk(other):
        for name in names:
            path = os.path.join(top, name)
            os.utime(path, (1_000_000_000, 1_000_000_000))
            os.chmod(path, 0o775 if name == "run.sh" else 0o664)
            if os.geteuid() == 0 and "/.git/" not in path:
                os.chown(path, 1234, 1234)  # files alone: git refuses a checkout of another owner
    variables = {"SOURCE_DATE_EPOCH": epoch} if epoch else {}
    sdists = []
    for project in (one, other):
        status, said, _ = backend_command(project, "sdist", project / "dist", **variables)
        assert status == 0
        sdists.append(project / "dist" / said.split()[-1])
        time.sleep(1.1)
    assert sdists[0].read_bytes() == sdists[1].read_bytes()
    # the gzip header: no date (four bytes of 0), no file name (flag 8 unset)
    header = sdists[0].read_bytes()[:10]
    assert header[4:8] == bytes(4) and not header[3] & 8, header
    date = int(epoch or qx_backend.EARLIEST_DATE)
    with tarfile.open(sdists[0]) as archive:
        members = archive.getmembers()
    assert [m.name for m in members] == sorted(m.name for m in members)
    assert {(m.mtime, m.uid, m.gid, m.uname, m.gname) for m in members} == {(date, 0, 0, "", "")}
    modes = {m.name.split("/", 1)[1]: m.mode for m in members}
    assert modes["scripts/run.sh"] == 0o755 and set(modes.values()) == {0o644, 0o755}
    assert modes["PKG-INFO"] == 0o644


@pytest.mark.parametrize("given, says", [
    ("1.7e9", "not a date"),
    ("1_700_000_000", "not a date"),
    ("yesterday", "not a date"),
    ("4354819200", "outside"),  # 2108-01-01
    ("315532799", "outside"),  # 1979-12-31 23:59:59
    ("-1", "outside"),
])
@pytest.mark.parametrize("command", ["wheel", "sdist"])
def test_a_source_date_that_is_no_whole_number_or_that_a_zip_file_cannot_hold_stops_the_build_in_one_line(
        tmp_path, given, says, command):
    project = small_project(tmp_path / "project")
    (tmp_path / "bin").mkdir()  # no cmake there: a build that went on would stop at once, saying so
    status, said, stderr = backend_command(project, command, tmp_path / "out", SOURCE_DATE_EPOCH=given,
                                           PATH=str(tmp_path / "bin"))
    expected = {
        "not a date": f"qx-python: SOURCE_DATE_EPOCH={given} is not a date the build can give its files: a whole "
                      "number of seconds since 1970-01-01 UTC is (as date +%s prints it)",
        "outside": f"qx-python: SOURCE_DATE_EPOCH={given} lies outside the dates a wheel's zip members can carry, "
                   "1980-01-01 to 2107-12-31 UTC: give one from 315532800 to 4354819199"}[says]
    assert (status, said, stderr) == (1, "", expected + "\n")
    assert os.listdir(tmp_path / "out") == []


def test_the_wheel_carries_the_earliest_and_the_latest_date_a_zip_file_holds(tmp_path):
    table = qx_backend.project()
    site = tmp_path / "site"
    site.mkdir()
    (site / "qx_demo.py").write_text("")
    for epoch, date in ((qx_backend.EARLIEST_DATE, (1980, 1, 1, 0, 0, 0)),
                        (qx_backend.LATEST_DATE, (2107, 12, 31, 23, 59, 58))):  # two seconds a step
        (tmp_path / str(epoch)).mkdir()
        name = qx_backend.write_wheel(str(tmp_path / str(epoch)), table, SIM_VERSION, str(site),
                                      qx_backend.dist_info_files(table, SIM_VERSION), epoch)
        with zipfile.ZipFile(tmp_path / str(epoch) / name) as wheel:
            assert {info.date_time for info in wheel.infolist()} == {date}


def test_what_the_readme_recipes_write_into_the_checkout_is_ignored():
    written = ["dist/qx_python-1.0.0-cp312-cp312-linux_x86_64.whl", "dist/qx_python-1.0.0.tar.gz",
               "build/wheel/CMakeCache.txt", "build/cpython-3.12.1/python/qx_api.py", "bench/build/x/CMakeCache.txt",
               "tools/node/node_modules/.bin/pyright", "examples/__pycache__/can_send.cpython-312.pyc"]
    done = subprocess.run(["git", "-C", ROOT, "check-ignore", "--no-index", *written], capture_output=True,
                          text=True)
    assert sorted(done.stdout.split()) == sorted(written)


def test_the_interpreters_the_package_claims_are_those_ci_tests():
    table = qx_backend.project()
    claimed = [c.rsplit(" :: ", 1)[1] for c in table["classifiers"] if re.fullmatch(r".* :: 3\.\d+", c)]
    with open(os.path.join(ROOT, ".ci", "run")) as ci:
        script = ci.read()
    tested = set(re.findall(r"qx_pyenv_python (3\.\d+)\)", script))
    if '"/usr/bin/python3|"' in script:  # Debian's python3
        tested.add(subprocess.run(["/usr/bin/python3", "-c", "import sys; print('%d.%d' % sys.version_info[:2])"],
                                  capture_output=True, text=True, check=True).stdout.strip())
    def version(text):
        return tuple(int(part) for part in text.split("."))

    assert sorted(claimed, key=version) == sorted(tested, key=version)
    assert table["requires-python"] == f">={min(tested, key=version)}"


# A project table with every usual key, and what the core metadata says of
# each (its fields in the order the backend writes them).
RICH_PROJECT = """\
[build-system]
requires = []
build-backend = "qx_backend"
backend-path = ["backend"]

[project]
name = "qx-python"
version = "1.0.0"
description = "Bindings"
readme = "README.md"
requires-python = ">=3.11"
license = "MIT OR (Apache-2.0 WITH LLVM-exception)"
license-files = ["LICEN[CS]E*", "docs/**/*.txt"]
authors = [{name = "Jane Doe", email = "jane@example.org"}, {name = "The Team"}, {email = "dev@example.org"}]
maintainers = [{name = "J. R. Maintainer", email = "jr@example.org"}]
keywords = ["CAN", "LIN"]
classifiers = ["Programming Language :: C"]
dependencies = ["typing-extensions>=4; python_version < '3.12'"]

[project.optional-dependencies]
Plot_Tools = ["matplotlib>=3", "pandas; sys_platform == 'linux'"]

[project.urls]
Homepage = "https://example.org"
"Bug Tracker" = "https://example.org/issues"

[project.scripts]
qx-demo = "qx_demo:main"

[project.entry-points."qx.plugins"]
can = "qx_demo:plugin"
"""
RICH_FILES = {"LICENSE": "MIT License\r\n\r\nText\r\n", "docs/notices/NOTICE.txt": "a notice\n",
              "docs/readme.md": "not matched\n"}
RICH_FIELDS = [
    "Metadata-Version: 2.4", "Name: qx-python", f"Version: {SIM_VERSION}", "Summary: Bindings",
    "Keywords: CAN,LIN", "Author: The Team", "Author-email: Jane Doe <jane@example.org>, dev@example.org",
    'Maintainer-email: "J. R. Maintainer" <jr@example.org>',
    "License-Expression: MIT OR (Apache-2.0 WITH LLVM-exception)", "License-File: LICENSE",
    "License-File: docs/notices/NOTICE.txt", "Classifier: Programming Language :: C",
    "Requires-Dist: typing-extensions>=4; python_version < '3.12'", "Requires-Python: >=3.11",
    "Project-URL: Homepage, https://example.org", "Project-URL: Bug Tracker, https://example.org/issues",
    "Provides-Extra: plot-tools", 'Requires-Dist: matplotlib>=3; extra == "plot-tools"',
    "Requires-Dist: pandas; (sys_platform == 'linux') and extra == \"plot-tools\"",
    "Description-Content-Type: text/markdown"]


@pytest.fixture
def rich_project(tmp_path):
    return small_project(tmp_path / "project", RICH_PROJECT, RICH_FILES)


def test_the_usual_keys_of_the_project_table_are_written_as_the_core_metadata_says(rich_project, tmp_path):
    table = qx_backend.project(str(rich_project))
    files = qx_backend.dist_info_files(table, SIM_VERSION, str(rich_project))
    head, body = files["METADATA"].split("\n\n", 1)
    assert head.splitlines() == RICH_FIELDS
    assert body == (rich_project / "README.md").read_text()
    assert files["entry_points.txt"] == ("[console_scripts]\nqx-demo = qx_demo:main\n\n"
                                         "[qx.plugins]\ncan = qx_demo:plugin\n\n")
    assert files["licenses/LICENSE"] == RICH_FILES["LICENSE"].encode()  # byte for byte
    assert set(files) == {"METADATA", "entry_points.txt", "licenses/LICENSE", "licenses/docs/notices/NOTICE.txt"}
    # the sdist's PKG-INFO is the same text
    status, said, _ = backend_command(rich_project, "sdist", tmp_path / "dist")
    with tarfile.open(tmp_path / "dist" / said.split()[-1]) as sdist:
        assert sdist.extractfile(f"qx_python-{SIM_VERSION}/PKG-INFO").read().decode() == files["METADATA"]


def test_pip_reads_the_metadata_the_project_table_gives_with_nothing_built(rich_project, builder, tmp_path):
    report = tmp_path / "report.json"
    run(builder, "-m", "pip", "install", "--dry-run", "--no-deps", "--report", str(report), str(rich_project),
        env=pip_env())
    with open(report) as f:
        metadata = json.load(f)["install"][0]["metadata"]
    assert (metadata["version"], metadata["keywords"], metadata["author"], metadata["requires_python"]) == (
        SIM_VERSION, ["CAN", "LIN"], "The Team", ">=3.11")
    assert metadata["author_email"] == "Jane Doe <jane@example.org>, dev@example.org"
    assert metadata["project_url"] == ["Homepage, https://example.org", "Bug Tracker, https://example.org/issues"]
    assert metadata["provides_extra"] == ["plot-tools"]
    assert len(metadata["requires_dist"]) == 3


def test_the_wheel_holds_the_entry_points_and_license_files_and_pip_installs_and_takes_them_away(
        rich_project, tmp_path):
    table = qx_backend.project(str(rich_project))
    site = tmp_path / "site"
    site.mkdir()
    (site / "qx_demo.py").write_text("def main():\n    print('the demo')\n\n\ndef plugin():\n    pass\n")
    files = qx_backend.dist_info_files(table, SIM_VERSION, str(rich_project))
    name = qx_backend.write_wheel(str(tmp_path), table, SIM_VERSION, str(site), files, qx_backend.EARLIEST_DATE)
    python = venv(tmp_path / "env")
    before = files_below(tmp_path / "env")
    run(python, "-m", "pip", "install", "--no-deps", str(tmp_path / name), env=pip_env())
    assert run(str(tmp_path / "env" / "bin" / "qx-demo"), env=pip_env()) == "the demo\n"
    script = ("import importlib.metadata as m\nd = m.distribution('qx-python')\n"
              "print([e.value for e in m.entry_points(group='qx.plugins')])\n"
              "print(d.metadata.get_all('License-File'), d.metadata['License-Expression'])\n"
              "print(repr(d.read_text('licenses/LICENSE')))")
    assert run(python, "-c", script, env=pip_env(), cwd=tmp_path).splitlines() == [
        "['qx_demo:plugin']", "['LICENSE', 'docs/notices/NOTICE.txt'] MIT OR (Apache-2.0 WITH LLVM-exception)",
        repr(RICH_FILES["LICENSE"].replace("\r\n", "\n"))]
    site_packages = test_install.site_packages(python)
    with open(os.path.join(site_packages, f"qx_python-{SIM_VERSION}.dist-info", "licenses", "LICENSE"), "rb") as f:
        assert f.read() == RICH_FILES["LICENSE"].encode()
    run(python, "-m", "pip", "uninstall", "-y", "qx-python", env=pip_env())
    assert files_below(tmp_path / "env") == before


# The forms of TOML a project table takes besides RICH_PROJECT's.
TOML_FORMS = r'''
[project]
"quoted key" = 'literal \n'  # a comment
dotted.key = 5_000
description = """
lines \
   joined, "quoted" \u00e9 \\ \t
"""
''' + r"""literal = '''
raw \n
'''
flags = [true, false, -3, [], {}]
authors = [
  {name = "Jane Doe", email = "jane@example.org"},  # the first
  { email = "x@example.org" },
]
[[project.more]]
a = 1
[[project.more]]
a = 2
[project.more.sub]
b = "c"
"""


@pytest.mark.skipif(sys.version_info < (3, 11), reason="compared with tomllib, from CPython 3.11 on")
@pytest.mark.parametrize("which", ["the checkout's", "every usual key", "other forms"])
def test_pyproject_is_read_below_3_11_as_tomllib_reads_it(monkeypatch, which):
    import tomllib
    with open(os.path.join(ROOT, "pyproject.toml")) as f:
        text = {"the checkout's": f.read(), "every usual key": RICH_PROJECT, "other forms": TOML_FORMS}[which]
    monkeypatch.setitem(sys.modules, "tomllib", None)  # as below 3.11: no tomllib to import
    assert qx_backend.read_toml(text) == tomllib.loads(text)


MINIMAL_PROJECT = '[project]\nname = "qx-python"\n'


@pytest.mark.parametrize("lines, key, says", [
    ('home-page = "https://example.org"', "home-page", "not a key of the project table that the backend knows"),
    ('dynamic = ["classifiers"]', "dynamic", "classifiers: the backend computes no key of the project table"),
    ('keywords = "CAN"', "keywords", "a list of strings expected, not 'CAN'"),
    ('version = "1.0.0+mine"', "version", "'1.0.0+mine' carries a local label, which the backend gives each build"),
    ('version = "one"', "version", "'one' is not a version pip reads"),
    ('description = """two\nlines"""', "description", "'two\\nlines'... spans lines"),
    ('readme = "README.txt"', "readme", "README.txt: the type of a file that is not .md or .rst must be given"),
    ('readme = {text = "<p>", content-type = "text/html"}', "readme",
     "content-type 'text/html': the core metadata takes text/plain, text/x-rst or text/markdown"),
    ('readme = "docs/missing.md"', "readme", "docs/missing.md: there is no such file beside pyproject.toml"),
    ('readme = "../README.md"', "readme", "../README.md is outside the project"),
    ('authors = [{name = "Jane", url = "https://example.org"}]', "authors",
     "each entry is a table of a name, an email address or both"),
    ('authors = [{name = "Doe, Jane", email = "jane@example.org"}]', "authors", "a name cannot hold a comma"),
    ('maintainers = [{email = "jane at example.org"}]', "maintainers", "'jane at example.org' is not an email address"),
    ('keywords = ["CAN, LIN"]', "keywords", "a keyword cannot hold a comma"),
    ('license = "MIT or"', "license", "'MIT or' is not a license expression"),
    ('license = {text = "MIT", file = "LICENSE"}', "license", "a table of a text or of a file, one of them"),
    ('license = {text = "MIT"}\nlicense-files = ["LICENSE"]', "license-files",
     "go with a license expression (license = \"MIT\"), not with the license table"),
    ('license = "MIT"\nclassifiers = ["License :: OSI Approved :: MIT License"]', "classifiers",
     "License :: classifiers cannot stand beside a license expression"),
    ('license = "MIT"\nlicense-files = ["COPYING*"]', "license-files", "'COPYING*' matches no file of the project"),
    ('license = "MIT"\nlicense-files = ["../LICENSE"]', "license-files", "'../LICENSE': a glob relative to"),
    ('license = "MIT"\nlicense-files = ["untracked.txt"]', "license-files", "'untracked.txt' matches no file"),
    ('urls = {"A label of more than thirty-two letters" = "https://example.org"}', "urls",
     "a label of 32 characters at most"),
    ('optional-dependencies = {"plot tools!" = ["matplotlib"]}', "optional-dependencies", "'plot tools!': a name"),
    ('entry-points = {console_scripts = {qx = "qx_demo:main"}}', "entry-points",
     "console_scripts: a group other than console_scripts and gui_scripts"),
    ('scripts = {qx = 1}', "scripts", "qx: a string expected, not 1"),
])
def test_a_key_of_the_project_table_the_backend_cannot_honour_stops_the_build_in_one_line_naming_it(
        tmp_path, lines, key, says):
    text = MINIMAL_PROJECT + ("" if lines.startswith("version") else 'version = "1.0.0"\n') + lines + "\n"
    project = small_project(tmp_path / "project", text, {"LICENSE": "MIT\n"})
    (project / "untracked.txt").write_text("not git's\n")
    (tmp_path / "bin").mkdir()  # git, and no cmake: a build that went on would stop at once, saying so
    os.symlink(shutil.which("git"), tmp_path / "bin" / "git")
    for command in ("sdist", "wheel"):
        status, said, stderr = backend_command(project, command, tmp_path / "out", PATH=str(tmp_path / "bin"))
        assert status == 1 and said == "" and stderr.count("\n") == 1, stderr
        assert stderr.startswith(f"qx-python: pyproject.toml: [project] {key}: ") and says in stderr, stderr
        assert os.listdir(tmp_path / "out") == []


def test_an_sdist_holds_the_files_its_metadata_reads(tmp_path):
    project = small_project(tmp_path / "project", MINIMAL_PROJECT + 'version = "1.0.0"\nreadme = "NOTES.md"\n')
    (project / "NOTES.md").write_text("untracked notes\n")
    status, said, stderr = backend_command(project, "sdist", tmp_path / "out")
    assert (status, stderr) == (1, "qx-python: pyproject.toml: [project] readme: NOTES.md is not among the project's "
                                   "sources (the files git tracks), which the sdist holds: add it to git\n")
