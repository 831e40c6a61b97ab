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
import base64
import glob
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
from email.headerregistry import Address

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class TomlSubset:
    """pyproject.toml's text as a dict where the interpreter has no tomllib
    (below CPython 3.11), so that pip still learns the package's metadata
    there, and that it needs 3.11 or newer: [table] and [[array of tables]]
    headers, key = value lines with bare, quoted or dotted keys, and values
    that are strings (basic and literal, on one line or several), integers,
    true or false, arrays (over several lines too) and inline tables of
    these. Floats and dates are not read: no key of the project table takes
    one. A form it does not read is a ValueError naming its line."""

    ESCAPES = {"b": "\b", "t": "\t", "n": "\n", "f": "\f", "r": "\r", '"': '"', "\\": "\\"}

    def __init__(self, text):
        self.text, self.at = text, 0

    def fail(self, what):
        raise ValueError(f"line {self.text.count(chr(10), 0, self.at) + 1}: {what}")

    def skip(self, lines=False):
        """Past blanks and comments, and past line ends too where `lines`."""
        while self.at < len(self.text):
            char = self.text[self.at]
            if char == "#":
                end = self.text.find("\n", self.at)
                self.at = len(self.text) if end < 0 else end
            elif char in " \t\r" or (lines and char == "\n"):
                self.at += 1
            else:
                break

    def take(self, token):
        self.skip()
        if not self.text.startswith(token, self.at):
            self.fail(f"{token!r} expected")
        self.at += len(token)

    def keys(self):
        """A key's dotted parts."""
        parts = []
        while True:
            self.skip()
            bare = re.compile(r"[A-Za-z0-9_-]+").match(self.text, self.at)
            if bare:
                parts.append(bare.group())
                self.at = bare.end()
            elif self.text.startswith(('"', "'"), self.at):
                parts.append(self.string())
            else:
                self.fail("a key expected")
            self.skip()
            if not self.text.startswith(".", self.at):
                return parts
            self.at += 1

    def string(self):
        quote = self.text[self.at]
        triple = self.text.startswith(quote * 3, self.at)
        self.at += 3 if triple else 1
        if triple and self.text.startswith("\n", self.at):
            self.at += 1  # the newline right after the opening quotes is not the string's
        found = []
        while True:
            if self.at >= len(self.text) or (not triple and self.text[self.at] == "\n"):
                self.fail("a string that does not end")
            if self.text.startswith(quote * 3 if triple else quote, self.at):
                self.at += 3 if triple else 1
                return "".join(found)
            char = self.text[self.at]
            if char == "\\" and quote == '"':
                escape = self.text[self.at + 1:self.at + 2]
                if escape in self.ESCAPES:
                    found.append(self.ESCAPES[escape])
                    self.at += 2
                elif escape in ("u", "U"):
                    digits = 4 if escape == "u" else 8
                    found.append(chr(int(self.text[self.at + 2:self.at + 2 + digits], 16)))
                    self.at += 2 + digits
                elif triple and re.compile(r"\\[ \t]*\n").match(self.text, self.at):
                    self.at += 1
                    self.skip(lines=True)  # a line-ending backslash joins the lines
                else:
                    self.fail(f"an unknown escape \\{escape}")
            else:
                found.append(char)
                self.at += 1

    def value(self):
        self.skip()
        char = self.text[self.at:self.at + 1]
        if char in ('"', "'"):
            return self.string()
        if char in ("[", "{"):
            closing, items = "]" if char == "[" else "}", [] if char == "[" else {}
            self.at += 1
            while True:
                self.skip(lines=True)
                if self.text.startswith(closing, self.at):
                    self.at += 1
                    return items
                if char == "[":
                    items.append(self.value())
                else:
                    keys = self.keys()
                    self.take("=")
                    self.table(items, keys[:-1])[keys[-1]] = self.value()
                self.skip(lines=True)
                if self.text.startswith(",", self.at):
                    self.at += 1
                elif not self.text.startswith(closing, self.at):
                    self.fail(f"',' or {closing!r} expected")
        word = re.compile(r"true|false|[+-]?[0-9][0-9_]*(?![0-9_.eE:-])").match(self.text, self.at)
        if not word:
            self.fail("a value this reader takes (a string, an integer, true, false, an array or an inline "
                      "table) expected")
        self.at = word.end()
        text = word.group()
        return text == "true" if text in ("true", "false") else int(text.replace("_", ""))

    @staticmethod
    def table(within, keys):
        for key in keys:
            within = within.setdefault(key, {})
            if isinstance(within, list):  # an array of tables: its last
                within = within[-1]
        return within

    def document(self):
        document = table = {}
        while True:
            self.skip(lines=True)
            if self.at >= len(self.text):
                return document
            if self.text.startswith("[[", self.at):
                self.at += 2
                keys = self.keys()
                self.take("]]")
                table = {}
                self.table(document, keys[:-1]).setdefault(keys[-1], []).append(table)
            elif self.text.startswith("[", self.at):
                self.at += 1
                keys = self.keys()
                self.take("]")
                table = self.table(document, keys)
            else:
                keys = self.keys()
                self.take("=")
                self.table(table, keys[:-1])[keys[-1]] = self.value()
            self.skip()
            if self.at < len(self.text) and self.text[self.at] != "\n":
                self.fail("the line goes on after its value")


def read_toml(text):
    """pyproject.toml as a dict: tomllib from CPython 3.11 on, below that the
    backend's own reader of the forms pyproject.toml takes (TomlSubset)."""
    try:
        import tomllib
    except ImportError:
        return TomlSubset(text).document()
    return tomllib.loads(text)


def refuse(key, why):
    """Stops, in one line naming the key of the project table."""
    raise SystemExit(f"qx-python: pyproject.toml: [project] {key}: {why}")


def shown(value):
    """A value of pyproject.toml as a message quotes it: on one line, and short."""
    text = repr(value)
    return text if len(text) <= 80 else text[:77] + "..."


def project(root=ROOT):
    """pyproject.toml's [project] table, read and its keys checked: each one
    the backend writes into the core metadata (dist_info_files), and any
    other stops the build in one line naming it, rather than go missing
    from the package."""
    try:
        with open(os.path.join(root, "pyproject.toml"), encoding="utf-8") as f:
            table = read_toml(f.read()).get("project")
    except ValueError as error:  # tomllib's TOMLDecodeError too
        raise SystemExit(f"qx-python: pyproject.toml cannot be read: {str(error).splitlines()[0]}") from None
    if not isinstance(table, dict):
        raise SystemExit("qx-python: pyproject.toml has no [project] table, which names the package")
    for key, value in table.items():
        if key not in PROJECT_KEYS:
            refuse(key, "not a key of the project table that the backend knows (pyproject.toml's standard "
                        f"names {', '.join(PROJECT_KEYS)}): it would write nothing of it into the package's metadata")
        if not KINDS[PROJECT_KEYS[key]](value):
            refuse(key, f"{PROJECT_KEYS[key]} expected, not {shown(value)}")
    for key in ("name", "version"):
        if key not in table:
            refuse(key, "missing: the package needs its name and version")
    if table.get("dynamic"):
        refuse("dynamic", f"{', '.join(table['dynamic'])}: the backend computes no key of the project table, give "
                          "each in the table itself")
    if not re.fullmatch(r"[A-Za-z0-9]([A-Za-z0-9._-]*[A-Za-z0-9])?", table["name"]):
        refuse("name", f"{shown(table['name'])} is not a package name (letters, digits and '.', '_' or '-' between "
                       "them)")
    if not re.fullmatch(PUBLIC_VERSION, table["version"], re.I | re.X):
        refuse("version", f"{shown(table['version'])} " + (
            "carries a local label, which the backend gives each build itself (+sim, +target)"
            if "+" in table["version"] else "is not a version pip reads (1.0.0, 1.0.0rc1, 1.0.0.post1: PEP 440)"))
    return table


# The project table's keys (pyproject.toml's standard), each with what
# its value must be: the backend writes every one into the core metadata.
PROJECT_KEYS = {
    "name": "a string", "version": "a string", "description": "a string", "readme": "a string or a table",
    "requires-python": "a string", "license": "a string or a table", "license-files": "a list of strings",
    "authors": "a list of tables", "maintainers": "a list of tables", "keywords": "a list of strings",
    "classifiers": "a list of strings", "urls": "a table", "dependencies": "a list of strings",
    "optional-dependencies": "a table", "scripts": "a table", "gui-scripts": "a table", "entry-points": "a table",
    "dynamic": "a list of strings"}
KINDS = {"a string": lambda v: isinstance(v, str), "a table": lambda v: isinstance(v, dict),
         "a string or a table": lambda v: isinstance(v, (str, dict)),
         "a list of strings": lambda v: isinstance(v, list) and all(isinstance(i, str) for i in v),
         "a list of tables": lambda v: isinstance(v, list) and all(isinstance(i, dict) for i in v)}

# A public version as PEP 440 writes it (packaging's pattern, with no local
# label).
PUBLIC_VERSION = r"""
    v?(?:(?:[0-9]+!)?[0-9]+(?:\.[0-9]+)*
    (?:[-_.]?(?:a|b|c|rc|alpha|beta|pre|preview)[-_.]?[0-9]*)?
    (?:-[0-9]+|[-_.]?(?:post|rev|r)[-_.]?[0-9]*)?
    (?:[-_.]?dev[-_.]?[0-9]*)?)"""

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
    return re.sub(r"[-_.]+", "_", table["name"]).lower()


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


# --- the core metadata ----------------------------------------------------------------
# What each key of the project table gives, as the core metadata's
# standard writes it: the fields of METADATA (PKG-INFO in the sdist),
# with the readme as its body, and the files beside it in .dist-info
# (entry_points.txt, the license files in licenses/). Metadata-Version is
# 2.1, the lowest that holds the fields written, and 2.4 where a license
# expression or license files are given.

README_TYPES = {".md": "text/markdown", ".rst": "text/x-rst"}


def one_line(key, text):
    if "\n" in text or "\r" in text:
        refuse(key, f"{text[:60]!r}... spans lines, which a field of the core metadata cannot")
    return text


def project_file(key, path, root, used):
    """The text of a file the project table names, relative to pyproject.toml
    and within the project; `used` collects its path (the sdist must hold
    it)."""
    relative = os.path.normpath(path).replace(os.sep, "/")
    if os.path.isabs(path) or relative.startswith("../") or relative == "..":
        refuse(key, f"{path} is outside the project: name a file of it, relative to pyproject.toml")
    try:
        with open(os.path.join(root, relative), encoding="utf-8") as f:
            text = f.read()
    except FileNotFoundError:
        refuse(key, f"{path}: there is no such file beside pyproject.toml")
    except UnicodeDecodeError:
        refuse(key, f"{path} is not UTF-8 text")
    used.append((key, relative))
    return text


def entries(key, value):
    """A table of the project table that maps names to strings."""
    for name, item in value.items():
        if not isinstance(item, str):
            refuse(key, f"{name}: a string expected, not {item!r}")
    return value


def people(key, value):
    """(the names without an address, the addresses with their names) of an
    authors or maintainers list, as the core metadata writes them."""
    names, addresses = [], []
    for person in value:
        if not person or set(person) - {"name", "email"} or not all(isinstance(v, str) for v in person.values()):
            refuse(key, f"{person!r}: each entry is a table of a name, an email address or both, strings")
        name, address = person.get("name"), person.get("email")
        if name is not None and ("," in name or "\n" in name):
            refuse(key, f"{name!r}: a name cannot hold a comma, which separates the people of the field")
        if address is None:
            names.append(name)
            continue
        try:
            addresses.append(str(Address(display_name=name or "", addr_spec=address)))
        except (ValueError, IndexError) as error:  # the email package's parse errors are ValueErrors
            refuse(key, f"{address!r} is not an email address ({error})")
    return names, addresses


def license_files(patterns, root, used):
    """The files the license-files globs match among the project's sources,
    each relative to pyproject.toml, in order."""
    sources, found = set(source_files(root)), []
    for pattern in patterns:
        parts = pattern.split("/")
        if os.path.isabs(pattern) or "\\" in pattern or ".." in parts or not pattern:
            refuse("license-files", f"{pattern!r}: a glob relative to pyproject.toml, with / between folders and "
                                    "no '..', expected")
        matched = sorted(path for path in (os.path.relpath(p, root).replace(os.sep, "/") for p in glob.glob(
            os.path.join(glob.escape(root), pattern), recursive=True)) if path in sources)
        if not matched:
            refuse("license-files", f"{pattern!r} matches no file of the project's sources (the files git tracks)")
        found += [path for path in matched if path not in found]
    used += [("license-files", path) for path in found]
    return found


def dist_info_files(table, version, root=ROOT, used=None):
    """{the path of each file of .dist-info the project table gives:
    its text, or bytes}: METADATA, and entry_points.txt and licenses/<file> where the
    table names any. `used` collects (key, path) of each project file read
    (the readme, the license's)."""
    used = [] if used is None else used
    fields = [("Name", table["name"]), ("Version", version)]
    if "description" in table:
        fields.append(("Summary", one_line("description", table["description"])))
    readme = table.get("readme")
    body, content_type = "", None
    if isinstance(readme, str):
        suffix = os.path.splitext(readme)[1].lower()
        if suffix not in README_TYPES:
            refuse("readme", f"{readme}: the type of a file that is not .md or .rst must be given (readme = "
                             "{file = ..., content-type = \"text/plain\"})")
        body, content_type = project_file("readme", readme, root, used), README_TYPES[suffix]
    elif readme is not None:
        if set(readme) - {"file", "text", "content-type"} or ("file" in readme) == ("text" in readme) or not \
                isinstance(readme.get("content-type"), str) or not all(isinstance(v, str) for v in readme.values()):
            refuse("readme", "a table of a file or a text, and their content-type, strings, expected")
        content_type = readme["content-type"]
        if content_type.split(";")[0].strip().lower() not in ("text/plain", "text/x-rst", "text/markdown"):
            refuse("readme", f"content-type {content_type!r}: the core metadata takes text/plain, text/x-rst or "
                             "text/markdown")
        body = readme["text"] if "text" in readme else project_file("readme", readme["file"], root, used)
    if "keywords" in table:
        if any("," in keyword for keyword in table["keywords"]):
            refuse("keywords", "a keyword cannot hold a comma, which separates them in the core metadata")
        fields.append(("Keywords", one_line("keywords", ",".join(table["keywords"]))))
    for key, field in (("authors", "Author"), ("maintainers", "Maintainer")):
        names, addresses = people(key, table.get(key, []))
        if names:
            fields.append((field, ", ".join(names)))
        if addresses:
            fields.append((f"{field}-email", ", ".join(addresses)))
    license, files = table.get("license"), table.get("license-files")
    if isinstance(license, str):
        expression = one_line("license", license.strip())
        if not re.fullmatch(r"\(*[A-Za-z0-9.+-]+(:[A-Za-z0-9.+-]+)?\+?\)*"
                            r"(\s+(AND|OR|WITH)\s+\(*[A-Za-z0-9.+-]+(:[A-Za-z0-9.+-]+)?\+?\)*)*", expression) \
                or expression.count("(") != expression.count(")"):
            refuse("license", f"{license!r} is not a license expression (SPDX identifiers with AND, OR, WITH and "
                              "parentheses: \"MIT\", \"Apache-2.0 OR MIT\"), nor is it a table {text = ...}")
        fields.append(("License-Expression", expression))
        if any(c.startswith("License ::") for c in table.get("classifiers", [])):
            refuse("classifiers", "License :: classifiers cannot stand beside a license expression (license = "
                                  f"{license!r}): the expression says it")
    elif license is not None:
        if set(license) not in ({"text"}, {"file"}) or not isinstance(next(iter(license.values())), str):
            refuse("license", "a table of a text or of a file, one of them, as a string expected (or a license "
                              "expression, license = \"MIT\")")
        if files is not None:
            refuse("license-files", "go with a license expression (license = \"MIT\"), not with the license table "
                                    "(license = {...}), the older form the files replace")
        text = license["text"] if "text" in license else project_file("license", license["file"], root, used)
        fields.append(("License", "\n        ".join(text.strip("\n").splitlines())))  # continuation lines
    licenses = license_files(files, root, used) if files else []
    fields += [("License-File", path) for path in licenses]
    fields += [("Classifier", one_line("classifiers", c)) for c in table.get("classifiers", [])]
    fields += [("Requires-Dist", one_line("dependencies", d)) for d in table.get("dependencies", [])]
    if "requires-python" in table:
        fields.append(("Requires-Python", one_line("requires-python", table["requires-python"])))
    for label, url in entries("urls", table.get("urls", {})).items():
        if len(label) > 32 or "," in label or not url or re.search(r"\s", url):
            refuse("urls", f"{label!r} = {url!r}: a label of 32 characters at most, with no comma, and a URL "
                           "expected")
        fields.append(("Project-URL", f"{label}, {url}"))
    for extra, requirements in table.get("optional-dependencies", {}).items():
        name = re.sub(r"[-_.]+", "-", extra).lower()
        if not re.fullmatch(r"[a-z0-9]+(-[a-z0-9]+)*", name) or not isinstance(requirements, list) or not all(
                isinstance(r, str) for r in requirements):
            refuse("optional-dependencies", f"{extra!r}: a name of letters, digits and '-', '_' or '.' between "
                                            "them, with a list of requirements, strings, expected")
        fields.append(("Provides-Extra", name))
        for requirement in requirements:
            what, _, marker = one_line("optional-dependencies", requirement).partition(";")
            marker = f"({marker.strip()}) and " if marker.strip() else ""
            fields.append(("Requires-Dist", f'{what.strip()}; {marker}extra == "{name}"'))
    if content_type:
        fields.append(("Description-Content-Type", content_type))
    expression_or_files = isinstance(license, str) or licenses
    head = [("Metadata-Version", "2.4" if expression_or_files else "2.1")] + fields
    found = {"METADATA": "".join(f"{key}: {value}\n" for key, value in head) + "\n" + body}
    groups = {}
    for key, group in (("scripts", "console_scripts"), ("gui-scripts", "gui_scripts")):
        if table.get(key):
            groups[group] = entries(key, table[key])
    for group, points in table.get("entry-points", {}).items():
        if group in ("console_scripts", "gui_scripts") or not isinstance(points, dict):
            refuse("entry-points", f"{group}: a group other than console_scripts and gui_scripts (the scripts and "
                                   "gui-scripts keys), as a table of names and object references, expected")
        groups[group] = entries("entry-points", points)
    if groups:
        found["entry_points.txt"] = "".join(
            f"[{group}]\n" + "".join(f"{name} = {one_line('entry-points', reference)}\n"
                                     for name, reference in points.items()) + "\n"
            for group, points in groups.items())
    for path in licenses:  # as they are, byte for byte
        with open(os.path.join(root, path), "rb") as f:
            found[f"licenses/{path}"] = f.read()
        try:
            found[f"licenses/{path}"].decode("utf-8")
        except UnicodeDecodeError:
            refuse("license-files", f"{path} is not UTF-8 text")
    return found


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
    """The wheel's .dist-info folder (METADATA, WHEEL and what else the
    project table gives) from pyproject.toml and CMAKE_ARGS alone, with
    nothing built: what pip asks before it builds (`pip install --dry-run .`
    builds nothing)."""
    source_date_epoch()
    table = project()
    version = build_version(table, os.environ.get("CMAKE_ARGS", ""))
    dist_info = f"{distribution_name(table)}-{version}.dist-info"
    files = dict(dist_info_files(table, version), WHEEL=wheel_file(wheel_tag()))
    for name, data in files.items():
        os.makedirs(os.path.dirname(os.path.join(metadata_directory, dist_info, name)), exist_ok=True)
        with open(os.path.join(metadata_directory, dist_info, name), "wb") as f:
            f.write(as_bytes(data))
    return dist_info


def as_bytes(data):
    return data.encode("utf-8") if isinstance(data, str) else data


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
    # wheel cannot carry, metadata it cannot write, a missing tool.
    epoch = source_date_epoch()
    table = project()
    cmake_args = os.environ.get("CMAKE_ARGS", "")
    version = build_version(table, cmake_args)
    dist_info = dist_info_files(table, version)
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
        return write_wheel(wheel_directory, table, version, site, dist_info, epoch)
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


def write_wheel(wheel_directory, table, version, site, files, epoch):
    """The wheel of what `site` holds, with the .dist-info `files` of
    dist_info_files, WHEEL and RECORD, each member dated `epoch`."""
    name, tag = distribution_name(table), wheel_tag()
    dist_info = f"{name}-{version}.dist-info"
    wheel_name = f"{name}-{version}-{tag}.whl"
    generated = {f"{dist_info}/{path}": data for path, data in dict(files, WHEEL=wheel_file(tag)).items()}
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
        for path, data in generated.items():
            wheel.writestr(member(path, 0o644), as_bytes(data))
            record.append(record_line(path, as_bytes(data)))
        record.append(f"{dist_info}/RECORD,,\n")
        wheel.writestr(member(f"{dist_info}/RECORD", 0o644), "".join(record))
    return wheel_name


def cache_folder(name):
    """Whether a folder of this name holds what a tool keeps between runs:
    __pycache__, .pytest_cache, .mypy_cache, .ruff_cache, Hypothesis's
    .hypothesis."""
    return name in ("__pycache__", ".hypothesis") or (name.startswith(".") and name.endswith("_cache"))


def source_files(root=ROOT):
    """The project's sources, relative to the checkout: in a git checkout the
    files git tracks (never an untracked or ignored one: a wheel in dist/,
    a file of the user's), else (an unpacked sdist) every file but build
    folders and caches. The sdist's PKG-INFO is written anew, never taken."""
    if os.path.exists(os.path.join(root, ".git")):
        listed = subprocess.run(["git", "-C", root, "ls-files", "-z", "--cached"],
                                capture_output=True, text=True, check=True).stdout.split("\0")
    else:
        listed = [path for path in build_folder_files(root)
                  if not path.startswith(("build", "dist/", "tools/", "bench/build/"))
                  and not any(cache_folder(part) for part in path.split("/")[:-1]) and not path.endswith(".pyc")]
    return sorted(name for name in set(listed)
                  if name and name != "PKG-INFO" and os.path.isfile(os.path.join(root, name)))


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
    used = []
    info = as_bytes(dist_info_files(table, version, used=used)["METADATA"])
    sources = source_files()
    for key, path in used:
        if path not in sources:
            refuse(key, f"{path} is not among the project's sources (the files git tracks), which the sdist holds: "
                        "add it to git")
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
