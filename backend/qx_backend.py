"""The project's build backend (PEP 517, named by pyproject.toml), which pip
runs for `pip install .` and `pip wheel .`, and whose build_sdist writes the
source distribution.

build_wheel configures and builds the project with CMake for the interpreter
running it (the one pip installs for), installs the build into a staging
folder (`cmake --install --strip`) and writes what landed in the
interpreter's site-packages folder there as a wheel: the five modules, SWIG's
proxy modules, their stub packages and, for a build against the simulated
device, its libraries. The wheel is tagged for that interpreter's ABI and
platform (cp312-cp312-linux_x86_64; cp311-cp311d for a debug interpreter).
CMake options come from the environment variable CMAKE_ARGS
(CMAKE_ARGS="-DQX_NATIVE_LIB_DIR=/opt/..."), as the CMake-driven backends
take them. The build folder is a temporary one, removed after the wheel is
written, unless the config setting build-dir names one to keep
(`pip wheel . -C build-dir=build/wheel`), which a later build then reuses.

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
import hashlib
import io
import os
import shlex
import shutil
import subprocess
import sys
import sysconfig
import tarfile
import tempfile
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


def distribution_name(table):
    """The name as the files of the distribution carry it (qx_python)."""
    return "".join(c if c.isalnum() else "_" for c in table["name"]).lower()


def metadata(table):
    """The core metadata (PKG-INFO, METADATA) of the [project] table."""
    lines = [("Metadata-Version", "2.1"), ("Name", table["name"]), ("Version", table["version"]),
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
        raise RuntimeError(f"the modules build for CPython only, not {sys.implementation.name}")
    version = f"{sys.version_info[0]}{sys.version_info[1]}"
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return f"cp{version}-cp{version}{sys.abiflags}-{platform}"


def run(*command, cwd=None):
    """Runs a build step, its output shown (pip shows it with -v, or on a
    failure). PYTHONPATH is left out: pip's build environment sets it to hide
    site-packages, which the build's tools interpreter (with its pycparser)
    must see."""
    print("+", " ".join(shlex.quote(str(part)) for part in command), flush=True)
    env = {key: value for key, value in os.environ.items() if key != "PYTHONPATH"}
    subprocess.run(command, cwd=cwd, env=env, check=True)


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


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    table = project()
    settings = config_settings or {}
    kept = settings.get("build-dir")
    work = tempfile.mkdtemp(prefix="qx-wheel-")
    try:
        build = os.path.abspath(kept) if kept else os.path.join(work, "build")
        stage = os.path.join(work, "stage")
        print(f"{table['name']} {table['version']}: building for {sys.executable} ({wheel_tag()}) in {build}",
              flush=True)
        # The scripts' build type, with which the suite runs; CMAKE_ARGS may
        # choose another, but not the interpreter, which the wheel is for.
        run("cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
            *shlex.split(os.environ.get("CMAKE_ARGS", "")), f"-DPython3_EXECUTABLE={sys.executable}")
        parallel = [] if os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") else [f"-j{os.cpu_count() or 1}"]
        run("cmake", "--build", build, *parallel)
        run("cmake", "--install", build, "--prefix", stage, "--strip")
        # `cmake --install` puts everything into the interpreter's
        # site-packages folder below the prefix (cmake/QxModule.cmake): the
        # wheel's root.
        site = os.path.join(stage, os.path.relpath(sysconfig.get_path("platlib"), sys.prefix))
        outside = [path for path in build_folder_files(stage)
                   if not os.path.join(stage, path).startswith(site + os.sep)]
        if outside or not os.path.isdir(site):
            raise RuntimeError(f"cmake --install wrote outside {site}: {outside}")
        return write_wheel(wheel_directory, table, site)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def write_wheel(wheel_directory, table, site):
    name, version, tag = distribution_name(table), table["version"], wheel_tag()
    dist_info = f"{name}-{version}.dist-info"
    wheel_name = f"{name}-{version}-{tag}.whl"
    generated = {
        f"{dist_info}/METADATA": metadata(table),
        f"{dist_info}/WHEEL": ("Wheel-Version: 1.0\nGenerator: qx_backend\nRoot-Is-Purelib: false\n"
                               f"Tag: {tag}\n"),
    }
    record = []
    with zipfile.ZipFile(os.path.join(wheel_directory, wheel_name), "w", zipfile.ZIP_DEFLATED) as wheel:
        for path in build_folder_files(site):
            with open(os.path.join(site, path), "rb") as f:
                data = f.read()
            wheel.write(os.path.join(site, path), path)  # with the file's mode, as installed
            record.append(record_line(path, data))
        for path, text in generated.items():
            wheel.writestr(path, text)
            record.append(record_line(path, text.encode()))
        record.append(f"{dist_info}/RECORD,,\n")
        wheel.writestr(f"{dist_info}/RECORD", "".join(record))
    return wheel_name


def source_files():
    """The project's sources, relative to the checkout: in a git checkout the
    files git tracks or would (new and not ignored), else (an unpacked sdist)
    every file but build folders and caches."""
    if os.path.exists(os.path.join(ROOT, ".git")):
        listed = subprocess.run(["git", "-C", ROOT, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                                capture_output=True, text=True, check=True)
        return sorted(name for name in set(listed.stdout.split("\0"))
                      if name and os.path.isfile(os.path.join(ROOT, name)))
    return [path for path in build_folder_files(ROOT)
            if not path.startswith(("build", "dist/", "tools/", "bench/build/"))
            and "__pycache__/" not in path and not path.endswith(".pyc")]


def build_sdist(sdist_directory, config_settings=None):
    table = project()
    base = f"{distribution_name(table)}-{table['version']}"
    with tarfile.open(os.path.join(sdist_directory, base + ".tar.gz"), "w:gz", format=tarfile.PAX_FORMAT) as sdist:
        for path in source_files():
            sdist.add(os.path.join(ROOT, path), f"{base}/{path}", recursive=False)
        info = metadata(table).encode()
        entry = tarfile.TarInfo(f"{base}/PKG-INFO")
        entry.size, entry.mode = len(info), 0o644
        sdist.addfile(entry, io.BytesIO(info))
    return base + ".tar.gz"


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("sdist", "wheel"):
        sys.exit(__doc__.split("\n\n")[-1])
    os.makedirs(sys.argv[2], exist_ok=True)
    print({"sdist": build_sdist, "wheel": build_wheel}[sys.argv[1]](sys.argv[2]))
