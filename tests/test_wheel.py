"""The package: `pip wheel .` (the project's backend, backend/qx_backend.py)
writes one wheel tagged for the interpreter it runs under, which pip
installs into a fresh virtual environment of it with no package index, and
which pip then lists, shows, upgrades and uninstalls leaving nothing behind;
CMake options reach the build through CMAKE_ARGS; the sdist holds the
sources and nothing built. The wheels here are of the base and CAN libraries
(QX_SKIP_LIBRARIES through CMAKE_ARGS), which keeps their builds short."""
import base64
import csv
import hashlib
import io
import json
import os
import re
import subprocess
import sys
import sysconfig
import tarfile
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
# The interpreter's ABI as its extension suffix names it (cpython-312-...,
# cpython-311d-... for a debug build), and its platform.
ABI = "cp" + sysconfig.get_config_var("SOABI").split("-")[1]
TAG = f"cp{sys.version_info[0]}{sys.version_info[1]}-{ABI}-{sysconfig.get_platform().replace('-', '_')}"
# pip with no package index, as on a machine with no network.
PIP_ENV = {"PIP_NO_INDEX": "1", "PIP_DISABLE_PIP_VERSION_CHECK": "1", "PIP_NO_CACHE_DIR": "1"}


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


def build_wheel(python, folder, cmake_args):
    """`pip wheel .` of the checkout under `python`, its build folder kept in
    folder/build: the wheel's path."""
    run(python, "-m", "pip", "wheel", "--no-deps", "-w", str(folder / "dist"), "--config-settings",
        f"build-dir={folder / 'build'}", ROOT, env=pip_env(CMAKE_ARGS=cmake_args))
    wheels = os.listdir(folder / "dist")
    assert len(wheels) == 1, wheels
    return str(folder / "dist" / wheels[0])


@pytest.fixture(scope="module")
def builder(tmp_path_factory):
    return venv(tmp_path_factory.mktemp("builder") / "venv")


@pytest.fixture(scope="module")
def wheel(builder, tmp_path_factory):
    others = [key for key in qxtest.registry() if key not in ("base", "can")]
    return build_wheel(builder, tmp_path_factory.mktemp("wheel"), f"-DQX_SKIP_LIBRARIES={';'.join(others)}")


def files_below(folder):
    return {os.path.relpath(os.path.join(top, name), folder)
            for top, _, names in os.walk(folder) for name in names}


def test_the_wheel_is_tagged_for_this_interpreter_and_holds_the_modules_their_stubs_and_the_device(wheel):
    assert os.path.basename(wheel) == f"qx_python-{VERSION}-{TAG}.whl"
    suffix = sysconfig.get_config_var("EXT_SUFFIX")
    dist_info = f"qx_python-{VERSION}.dist-info"
    with zipfile.ZipFile(wheel) as archive:
        names = set(archive.namelist())
        modules = ["_qx_api", "_qx_api_can", "_qx_storage"]
        assert names == ({m + suffix for m in modules} | {m[1:] + ".py" for m in modules}
                         | {f"{m}-stubs/__init__.pyi" for m in modules + [m[1:] for m in modules]}
                         | {"libqx_api.so", "libqx_api_can.so"}
                         | {f"{dist_info}/{name}" for name in ("METADATA", "WHEEL", "RECORD")})
        # RECORD: every other file with its hash and size
        record = list(csv.reader(io.StringIO(archive.read(f"{dist_info}/RECORD").decode())))
        assert sorted(row[0] for row in record) == sorted(names)
        for path, digest, size in record:
            if path != f"{dist_info}/RECORD":
                data = archive.read(path)
                expected = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
                assert (digest, size) == (f"sha256={expected}", str(len(data))), path
        wheel_file = archive.read(f"{dist_info}/WHEEL").decode().splitlines()
        assert {"Wheel-Version: 1.0", "Root-Is-Purelib: false", f"Tag: {TAG}"} <= set(wheel_file)
        metadata = archive.read(f"{dist_info}/METADATA").decode()
    head = metadata.split("\n\n", 1)[0].splitlines()
    assert {"Metadata-Version: 2.1", "Name: qx-python", f"Version: {VERSION}", "Requires-Python: >=3.9",
            "Description-Content-Type: text/markdown"} <= set(head)
    with open(os.path.join(ROOT, "README.md")) as readme:
        assert metadata.split("\n\n", 1)[1] == readme.read()


def test_pip_installs_lists_shows_and_uninstalls_the_wheel_leaving_nothing(wheel, sim, tmp_path):
    python = venv(tmp_path / "env")
    site = test_install.site_packages(python)
    before = files_below(tmp_path / "env")
    said = run(python, "-m", "pip", "install", wheel, env=pip_env())
    assert f"Successfully installed qx-python-{VERSION}" in said
    listed = json.loads(run(python, "-m", "pip", "list", "--format=json", env=pip_env()))
    assert {"name": "qx-python", "version": VERSION} in listed
    shown = run(python, "-m", "pip", "show", "-f", "qx-python", env=pip_env())
    with zipfile.ZipFile(wheel) as archive:
        assert {line.strip() for line in shown.split("Files:")[1].splitlines()} >= set(archive.namelist())
    assert run(python, "-c", "import importlib.metadata as m; print(m.version('qx-python'))",
               env=pip_env()).strip() == VERSION
    # the modules and the device answer from the environment, no path given
    answer, storage, maps = run(python, "-c", test_install.SCRIPT, env=pip_env(), cwd=tmp_path).split("\n", 2)
    assert (answer, storage) == (test_install.expected_device_answer(), repr(bytes(2)))
    assert {os.path.dirname(path) for path in mapped_files(maps.splitlines())} == {os.path.realpath(site)}
    run(python, "-m", "pip", "uninstall", "-y", "qx-python", env=pip_env())
    assert files_below(tmp_path / "env") == before


def older(wheel, folder):
    """The wheel as an older version that held one more module: the same
    files, named and recorded as version 0.0.1, with qx_old.py."""
    old = folder / f"qx_python-0.0.1-{TAG}.whl"
    dist_info = f"qx_python-{VERSION}.dist-info"
    with zipfile.ZipFile(wheel) as new, zipfile.ZipFile(old, "w") as archive:
        files = {name.replace(dist_info, "qx_python-0.0.1.dist-info"): new.read(name) for name in new.namelist()
                 if not name.endswith("/RECORD")}
        files["qx_old.py"] = b"OLD = True\n"
        metadata = "qx_python-0.0.1.dist-info/METADATA"
        files[metadata] = files[metadata].replace(f"Version: {VERSION}".encode(), b"Version: 0.0.1")
        for name, data in files.items():
            archive.writestr(name, data)
        archive.writestr("qx_python-0.0.1.dist-info/RECORD",
                         "".join(f"{name},," + "\n" for name in files) + "qx_python-0.0.1.dist-info/RECORD,,\n")
    return str(old)


def test_a_newer_build_installed_over_an_older_one_replaces_it(wheel, tmp_path):
    python = venv(tmp_path / "env")
    site = test_install.site_packages(python)
    run(python, "-m", "pip", "install", older(wheel, tmp_path), env=pip_env())
    assert os.path.exists(os.path.join(site, "qx_old.py"))
    said = run(python, "-m", "pip", "install", wheel, env=pip_env())
    assert "Successfully uninstalled qx-python-0.0.1" in said and f"Successfully installed qx-python-{VERSION}" in said
    assert not os.path.exists(os.path.join(site, "qx_old.py"))
    assert not [name for name in os.listdir(site) if name.startswith("qx_python-0.0.1")]


def test_cmake_args_reach_the_build_and_a_wheel_for_native_libraries_holds_no_simulated_device(
        builder, sim, tmp_path):
    # The libraries of the build under test stand for the native ones.
    native = os.path.join(os.environ["QX_BUILD_DIR"], "lib")
    others = [key for key in qxtest.registry() if key != "base"]
    wheel = build_wheel(builder, tmp_path, f"-DQX_NATIVE_LIB_DIR={native} -DQX_SKIP_LIBRARIES={';'.join(others)}")
    with zipfile.ZipFile(wheel) as archive:
        names = archive.namelist()
    assert not [name for name in names if name.startswith("lib")], names
    assert "_qx_api" + sysconfig.get_config_var("EXT_SUFFIX") in names and "qx_api_can.py" not in names
    python = venv(tmp_path / "env")
    run(python, "-m", "pip", "install", wheel, env=pip_env())
    script = ("import qx_api\ninfo = qx_api.Qx_InterfaceInfo_t()\ninfo.Type = qx_api.QX_INTERFACE_TYPE__CAN\n"
              "print(qx_api.Qx_OpenInterface(info))\nprint(open('/proc/self/maps').read())")
    port, maps = run(python, "-c", script, env=pip_env(), cwd=tmp_path).split("\n", 1)
    assert int(port) > 0
    libraries = {path for path in mapped_files(maps.splitlines()) if os.path.basename(path) == "libqx_api.so"}
    assert libraries == {os.path.join(os.path.realpath(native), "libqx_api.so")}


def test_the_sdist_holds_the_sources_and_nothing_built(tmp_path):
    name = qx_backend.build_sdist(str(tmp_path))
    assert name == f"qx_python-{VERSION}.tar.gz"
    listed = subprocess.run(["git", "-C", ROOT, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            capture_output=True, text=True, check=True).stdout.split("\0")
    sources = {path for path in listed if path and os.path.isfile(os.path.join(ROOT, path))}
    with tarfile.open(tmp_path / name) as sdist:
        members = {member.name for member in sdist.getmembers()}
        info = sdist.extractfile(f"qx_python-{VERSION}/PKG-INFO").read().decode()
    assert members == {f"qx_python-{VERSION}/{path}" for path in sources | {"PKG-INFO"}}
    assert {"pyproject.toml", "CMakeLists.txt", "backend/qx_backend.py", "README.md"} <= sources
    assert not [path for path in sources if path.startswith(("build", "tools/")) or "__pycache__" in path]
    assert f"Version: {VERSION}" in info.splitlines()


@pytest.mark.skipif(sys.version_info < (3, 11), reason="compared with tomllib, from CPython 3.11 on")
def test_pyproject_is_read_below_3_11_as_tomllib_reads_it(monkeypatch):
    import tomllib
    with open(os.path.join(ROOT, "pyproject.toml")) as f:
        text = f.read()
    monkeypatch.setitem(sys.modules, "tomllib", None)  # as below 3.11: no tomllib to import
    assert qx_backend.read_toml(text) == tomllib.loads(text)
