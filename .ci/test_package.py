"""CI: the package, as a user installs it, outside the checkout.

The sdist is written through the backend's build_sdist and unpacked into a
temporary folder; from it, side by side, pip builds a wheel for CPython 3.12
and one for Debian's python3 (3.11), and installs the sdist itself into a
fresh virtual environment of CPython 3.12; the wheels go into fresh
environments of their interpreters. All with no package index. Then, in
each environment, with no PYTHONPATH and from outside the checkout:
  - pip lists and shows the package, importlib.metadata knows its version;
  - the examples (of the unpacked sdist) run and print what they print
    against the checkout's own build of CPython 3.12;
  - pyright in strict mode finds no error in the examples against the stubs
    installed in the 3.12 environment, and Debian's mypy none in the 3.11
    one beyond the limit of its version the guides name (an assignment to
    a member checked against the type its getter returns);
  - after the modules are imported under -O and -OO too, pip uninstall
    leaves nothing of the package behind.

    /usr/bin/python3 -m pytest .ci/test_package.py
"""
import ast
import json
import os
import re
import shutil
import subprocess
import tarfile
import tempfile

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PYRIGHT = os.path.join(ROOT, "tools", "node", "node_modules", ".bin", "pyright")
# The environments' fixture builds three times, side by side with CI's runs.
pytestmark = pytest.mark.timeout(1800)
PIP_ENV = {"PIP_NO_INDEX": "1", "PIP_DISABLE_PIP_VERSION_CHECK": "1", "PIP_NO_CACHE_DIR": "1"}
with open(os.path.join(ROOT, "pyproject.toml")) as _f:
    VERSION = re.search(r'^version = "([^"]+)"$', _f.read(), re.M).group(1)
# The builds are against the simulated device: their version says so.
BUILT = f"{VERSION}+sim"
PYTHON311 = "/usr/bin/python3"
PYTHON312 = os.path.join(subprocess.run(["pyenv", "prefix", "3.12"], capture_output=True, text=True).stdout.strip(),
                         "bin", "python3.12")


def env(**variables):
    clean = {k: v for k, v in os.environ.items()
             if k not in ("PYTHONPATH", "QX_BUILD_DIR", "CMAKE_ARGS", "LD_PRELOAD", "PYTHONMALLOC")}
    return dict(clean, **PIP_ENV, **variables)


def run(*command, **kwargs):
    done = subprocess.run(command, capture_output=True, text=True, timeout=1800, env=kwargs.pop("env", env()),
                          **kwargs)
    assert done.returncode == 0, f"{' '.join(command)}:\n{done.stdout[-4000:]}\n{done.stderr[-4000:]}"
    return done.stdout


def venv(python, folder):
    run(python, "-m", "venv", folder)
    return os.path.join(folder, "bin", "python")


def writing_bytecode():
    """The environment of an interpreter that writes byte code where it
    finds none."""
    return {k: v for k, v in env().items() if k != "PYTHONDONTWRITEBYTECODE"}


def files_below(folder):
    return {os.path.relpath(os.path.join(top, name), folder)
            for top, _, names in os.walk(folder) for name in names}


class Environment:
    """A fresh virtual environment, what it held before the package, and
    the package installed into it from `what`."""

    def __init__(self, python, folder, what):
        self.folder = folder
        self.python = venv(python, folder)
        # What starting under -O and -OO writes of the environment's own
        # (the byte code of a .pth file's module) is there before the package.
        for option in ("-O", "-OO"):
            run(self.python, option, "-c", "pass", env=writing_bytecode())
        self.before = files_below(folder)
        self.what = what

    def install(self):
        self.said = run(self.python, "-m", "pip", "install", self.what)


@pytest.fixture(scope="session")
def work():
    folder = tempfile.mkdtemp(prefix="qx-package-")
    yield folder
    shutil.rmtree(folder, ignore_errors=True)


@pytest.fixture(scope="session")
def source(work):
    """(the sdist, its sources unpacked outside the checkout)."""
    dist = os.path.join(work, "dist")
    name = run(PYTHON312, os.path.join(ROOT, "backend", "qx_backend.py"), "sdist", dist).split()[-1]
    sdist = os.path.join(dist, name)
    with tarfile.open(sdist) as archive:
        archive.extractall(work)
    return sdist, os.path.join(work, f"qx_python-{BUILT}")


@pytest.fixture(scope="session")
def environments(work, source):
    """{"wheel": ..., "sdist": ..., "wheel 3.11": ...}: the three builds of
    the sdist run side by side."""
    sdist, _ = source
    environments = {"wheel": Environment(PYTHON312, os.path.join(work, "env-wheel"), None),
                    "sdist": Environment(PYTHON312, os.path.join(work, "env-sdist"), sdist),
                    "wheel 3.11": Environment(PYTHON311, os.path.join(work, "env-wheel-3.11"), None)}
    builds = {}
    for name in ("wheel", "wheel 3.11"):
        builder = venv(PYTHON312 if name == "wheel" else PYTHON311, os.path.join(work, f"builder {name}"))
        out = os.path.join(work, f"wheels {name}")
        builds[name] = (out, subprocess.Popen([builder, "-m", "pip", "wheel", "--no-deps", "-w", out, sdist],
                                              env=env(), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True))
    builds["sdist"] = (None, subprocess.Popen([environments["sdist"].python, "-m", "pip", "install", sdist], env=env(),
                                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True))
    for name, (out, process) in builds.items():
        said = process.communicate(timeout=1800)[0]
        assert process.returncode == 0, f"{name}:\n{said[-4000:]}"
        if out:
            wheels = os.listdir(out)
            assert len(wheels) == 1, wheels
            environments[name].what = os.path.join(out, wheels[0])
            environments[name].install()
        else:
            environments[name].said = said
    return environments


def test_the_wheels_are_tagged_for_their_interpreters(environments):
    assert os.path.basename(environments["wheel"].what) == f"qx_python-{BUILT}-cp312-cp312-linux_x86_64.whl"
    assert os.path.basename(environments["wheel 3.11"].what) == f"qx_python-{BUILT}-cp311-cp311-linux_x86_64.whl"


@pytest.mark.parametrize("name", ["wheel", "sdist", "wheel 3.11"])
def test_pip_and_importlib_know_the_package(environments, name):
    python = environments[name].python
    assert f"Successfully installed qx-python-{BUILT}" in environments[name].said
    assert {"name": "qx-python", "version": BUILT} in json.loads(run(python, "-m", "pip", "list", "--format=json"))
    shown = run(python, "-m", "pip", "show", "-f", "qx-python")
    assert f"Version: {BUILT}" in shown and "qx_api-stubs/__init__.pyi" in shown and "qx_api.py" in shown
    assert "qx_python.libs/libqx_api.so" in shown
    assert run(python, "-c", "import importlib.metadata as m; print(m.version('qx-python'))").strip() == BUILT


def checkout_build_python_dir():
    """The folder of the modules of the checkout's build for CPython 3.12."""
    name = run(PYTHON312, os.path.join(ROOT, "scripts", "interpreter.py")).splitlines()[2]
    folder = os.path.join(ROOT, "build", name, "python")
    if not os.path.isdir(folder):
        pytest.fail(f"no build of the checkout for CPython 3.12 in {folder}: bash scripts/build.sh makes it")
    return folder


def on_python_can(path):
    """Whether the example at `path` imports python-can, which the fresh
    environments do not have (test_python_can_finds_the_interface_by_its_entry_point)."""
    with open(path) as f:
        return re.search(r"^import can$", f.read(), re.M) is not None


def examples(source, python_can=False):
    """The examples of the unpacked sdist: those on the package alone, or
    (python_can) those on python-can."""
    folder = os.path.join(source[1], "examples")
    return sorted(path for path in (os.path.join(folder, name) for name in os.listdir(folder) if name.endswith(".py"))
                  if on_python_can(path) == python_can)


@pytest.mark.parametrize("name", ["wheel", "sdist", "wheel 3.11"])
def test_the_examples_run_with_no_path_given(environments, source, work, name):
    for example in examples(source):
        done = subprocess.run([environments[name].python, example], capture_output=True, text=True, timeout=300,
                              cwd=work, env=env())
        assert (done.returncode, done.stderr) == (0, ""), f"{example}:\n{done.stdout}\n{done.stderr}"
        expected = subprocess.run([PYTHON312, example], capture_output=True, text=True, timeout=300, cwd=work,
                                  env=env(PYTHONPATH=checkout_build_python_dir()))
        assert done.stdout == expected.stdout and expected.stdout, example


def test_pyright_finds_no_error_in_the_examples_against_the_installed_stubs(environments, source):
    folder = source[1]
    with open(os.path.join(folder, "pyrightconfig.json"), "w") as config:
        json.dump({"typeCheckingMode": "strict"}, config)
    done = subprocess.run([PYRIGHT, "--outputjson", "--pythonpath", environments["wheel"].python,
                           *[os.path.relpath(path, folder) for path in examples(source)]],
                          cwd=folder, capture_output=True, text=True, timeout=600, env=env())
    report = json.loads(done.stdout)
    errors = [d for d in report["generalDiagnostics"] if d["severity"] == "error"]
    assert report["summary"]["filesAnalyzed"] == len(examples(source)) and not errors, errors


def member_assignments(path):
    """The lines of `path` that assign to an attribute (a record's member)."""
    with open(path) as f:
        tree = ast.parse(f.read())
    return {node.lineno for node in ast.walk(tree) if isinstance(node, ast.Assign)
            for target in node.targets for part in (target.elts if isinstance(target, ast.Tuple) else [target])
            if isinstance(part, ast.Attribute)}


def test_mypy_finds_nothing_in_the_examples_beyond_the_limit_of_its_version(environments, source, work):
    folder = source[1]
    done = subprocess.run([PYTHON311, "-m", "mypy", "--python-executable", environments["wheel 3.11"].python,
                           "--cache-dir", os.path.join(work, "mypy-cache"), "--show-error-codes", *examples(source)],
                          cwd=folder, capture_output=True, text=True, timeout=600,
                          env=env(MYPYPATH=os.path.join(folder, "scripts")))
    assert done.returncode in (0, 1) and not done.stderr, done.stdout + done.stderr
    errors = [re.match(r"^(.+?):(\d+): error: (.*)  \[([a-z-]+)\]$", line) for line in done.stdout.splitlines()
              if ": error: " in line]
    beyond = [m.group(0) for m in errors
              if not (m.group(4) == "assignment" and m.group(3).startswith("Incompatible types in assignment")
                      and int(m.group(2)) in member_assignments(os.path.join(folder, m.group(1))))]
    assert not beyond, "\n".join(beyond)


# Debian's python-can (python3-can), which imports under Debian's python3
# alone; the environments are fresh, so its folder is put on the path.
DEBIAN_PACKAGES = "/usr/lib/python3/dist-packages"
FINDS_QX = """
import can, qx_can
with can.Bus(interface="qx", channel="CAN1") as one, can.Bus(interface="qx", channel="CAN2") as two:
    one.send(can.Message(arbitration_id=0x123, data=[1, 2, 3], is_extended_id=False))
    msg = two.recv(1.0)
    print(type(one).__name__, qx_can.__file__, hex(msg.arbitration_id), list(msg.data))
"""


def test_python_can_finds_the_interface_by_its_entry_point(environments, source, work):
    environment = environments["wheel 3.11"]
    said = run(environment.python, "-c", FINDS_QX, cwd=work, env=env(PYTHONPATH=DEBIAN_PACKAGES)).split()
    assert said[0] == "QxBus" and said[1].startswith(environment.folder) and said[2:] == ["0x123", "[1,", "2,", "3]"]
    for example in examples(source, python_can=True):
        done = subprocess.run([environment.python, example], capture_output=True, text=True, timeout=300, cwd=work,
                              env=env(PYTHONPATH=DEBIAN_PACKAGES))
        assert (done.returncode, done.stderr) == (0, ""), f"{example}:\n{done.stdout}\n{done.stderr}"


@pytest.mark.parametrize("name", ["wheel", "sdist", "wheel 3.11"])
def test_pip_uninstall_leaves_nothing_behind(environments, work, name):
    environment = environments[name]
    for option in ("-O", "-OO"):
        run(environment.python, option, "-c", "import qx_api, qx_api_can, qx_api_common, qx_api_trovix, qx_storage",
            cwd=work, env=writing_bytecode())
    run(environment.python, "-m", "pip", "uninstall", "-y", "qx-python")
    assert files_below(environment.folder) == environment.before
