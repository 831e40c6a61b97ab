"""The site's API pages that the build writes beside the stubs
(generators/write_site.py, <build>/site/api/), which Sphinx's autodoc
fills from the modules' run-time docstrings and signatures:
  - every function, class and constant of each proxy module is documented
    on exactly one page (one entry each in the site's index and search),
    and every page is in its module's table of pages;
  - a constant's value on its page is the module's, and a constant the
    simulated device's profile has an entry of says what the device does
    with it;
  - each page's example (its topic's own, else its group's) calls a
    function the page documents, and a page of no function shows none;
  - every type name the stubs' signatures use is a builtin, a name of
    typing, a class of a proxy module or an entry of types.rst, so that
    each resolves to a page.
The site's own checks (nitpicky build, pages in a browser) are the site's.
"""
import ast
import glob
import inspect
import os
import re
import sys

import pytest

import qxtest
from test_stubs import import_proxies, unchecked

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
GENERATORS = os.path.join(ROOT, "generators")
PROFILE = os.path.join(ROOT, "sim", "profile.toml")  # the simulated device's
PYTHON_DIR = qxtest.proxy_folder()
SITE_API = os.path.join(os.path.dirname(PYTHON_DIR), "site", "api")
PROXIES = [m[1:] for m in qxtest.built_modules()]


def documented(module):
    """(kind, name) of every object the module's pages document, one item
    per entry, and the pages its index lists and those its folder holds."""
    folder = os.path.join(SITE_API, module)
    entries, listed = [], []
    with open(os.path.join(folder, "index.rst")) as f:
        index = f.read()
    listed = re.findall(r"^   (\S+)$", index.split(".. toctree::", 1)[1], flags=re.M)
    listed = [name for name in listed if not name.startswith(":")]
    pages = sorted(os.path.basename(p)[:-4] for p in glob.glob(os.path.join(folder, "*.rst")))
    for page in pages:
        with open(os.path.join(folder, page + ".rst")) as f:
            text = f.read()
        current = None
        for line in text.split("\n"):
            m = re.fullmatch(r"\.\. (?:py:)?currentmodule:: (\S+)", line)
            if m:
                current = m.group(1)
            m = re.fullmatch(r"\.\. (autofunction|autoclass|data|py:data)::\s+(\S+)", line)
            if m:
                name = m.group(2)
                qualified = name if "." in name else f"{current}.{name}"
                entries.append(({"autofunction": "function", "autoclass": "class"}.get(m.group(1), "constant"),
                                qualified, page))
    return entries, listed, [p for p in pages if p != "index"]


def module_objects(module):
    """(kind, qualified name) of every public function, class and int
    constant of a proxy module as imported (a function as the tests'
    result check wraps it: the module's own)."""
    found = []
    for name, value in vars(__import__(module)).items():
        if name.startswith("_"):
            continue
        if inspect.isfunction(unchecked(value)) and unchecked(value).__module__ == module:
            found.append(("function", f"{module}.{name}"))
        elif inspect.isclass(value) and value.__module__ == module:
            found.append(("class", f"{module}.{name}"))
        elif type(value) is int:
            found.append(("constant", f"{module}.{name}"))
    return found


@pytest.mark.parametrize("proxy", PROXIES)
@qxtest.isolated  # it imports the proxy modules, which register their classes
def test_every_function_class_and_constant_is_on_exactly_one_page(proxy):
    import_proxies()
    entries, listed, pages = documented(proxy)
    seen = {}
    for kind, name, page in entries:
        seen.setdefault((kind, name), []).append(page)
    expected = set(module_objects(proxy))
    missing = sorted(expected - set(seen))
    extra = sorted(set(seen) - expected)
    twice = {f"{kind} {name}": where for (kind, name), where in seen.items() if len(where) > 1}
    assert not missing, f"on no page ({len(missing)}): {missing[:20]}"
    assert not extra, f"on a page, not in the module: {extra[:20]}"
    assert not twice, f"on more than one page or twice: {dict(list(twice.items())[:20])}"
    assert sorted(listed) == pages, "the index's table of pages is not the folder's pages"


@pytest.mark.parametrize("proxy", [p for p in PROXIES if p != "qx_storage"])
@qxtest.isolated
def test_a_constants_value_on_its_page_is_the_modules(proxy):
    """The values are evaluated from the headers' enumerations (implicit
    values counted on, expressions of earlier constants); the module's are
    SWIG's, from the compiler."""
    import_proxies()
    module = __import__(proxy)
    wrong, entries = [], 0
    for path in glob.glob(os.path.join(SITE_API, proxy, "*.rst")):
        with open(path) as f:
            text = f.read()
        # a constant of an enumeration carries its value; a macro's line has none
        entries += len(re.findall(r"^\.\. data:: \w+$", text, flags=re.M))
        for name, value in re.findall(r"^\.\. data:: (\w+)\n   :value: (-?\d+)$", text, flags=re.M):
            if getattr(module, name) != int(value):
                wrong.append(f"{name}: {value} on {os.path.basename(path)}, {getattr(module, name)} in the module")
    assert entries and not wrong, wrong[:20]


@pytest.mark.parametrize("proxy", [p for p in PROXIES if p != "qx_storage"])
@qxtest.isolated
def test_a_constant_the_profile_names_says_what_the_simulated_device_does(proxy):
    """A constant whose name is an entry of the simulated device's profile
    (QX_CAN__FD_MODE__TX_FD_BRS, can.fd_mode.tx_fd_brs) says on its page
    what the device does with it, in the entry's words, and the entry's
    value is the module's; the FD modes are all such constants."""
    import tomllib
    sys.path.insert(0, GENERATORS)
    from purpose_table import plain, profile_entry
    import_proxies()
    module = __import__(proxy)
    with open(PROFILE, "rb") as f:
        profile = tomllib.load(f)
    named = {name: profile_entry(profile, name) for name, value in vars(module).items() if type(value) is int}
    named = {name: found for name, found in named.items() if found}
    said = {}
    for path in glob.glob(os.path.join(SITE_API, proxy, "*.rst")):
        with open(path) as f:
            said.update(re.findall(r"^\.\. data:: (\w+)\n   :value: -?\d+\n\n   On the simulated device: (.*)$",
                                   f.read(), flags=re.M))
    wrong = [name for name, (key, value, means) in named.items()
             if getattr(module, name) != value or not said.get(name, "").startswith(plain(means))]
    assert wrong == [] and sorted(said) == sorted(named)
    if proxy == "qx_api_can":
        assert sorted(named) == sorted(n for n in vars(module) if n.startswith("QX_CAN__FD_MODE__"))


def test_the_pages_refuse_a_profile_entry_whose_value_is_not_the_constants():
    """The text under a constant is the profile's entry of its name, whose
    value must be the constant's: a profile that gives another value stops
    the generation, naming both."""
    from types import SimpleNamespace
    sys.path.insert(0, GENERATORS)
    from stub_tables import StubError
    from write_site import LibraryPages
    profile = {"can": {"fd_mode": {"fd": {"value": 1, "means": "as each frame's flags say"}}}}
    pages = SimpleNamespace(module="qx_api_can", names=SimpleNamespace(purpose=SimpleNamespace(profile=profile)))
    assert LibraryPages.constant_text(pages, "QX_CAN__FD_MODE__FD", 1) == \
        ["   On the simulated device: as each frame's flags say (``qx_sim_profile.CAN_FD_MODE_FD``).", ""]
    assert LibraryPages.constant_text(pages, "QX_CAN__FD_MODE__NO_FD", 0) == []
    with pytest.raises(StubError, match=r"can\.fd_mode\.fd is 1, but qx_api_can\.QX_CAN__FD_MODE__FD is 2"):
        LibraryPages.constant_text(pages, "QX_CAN__FD_MODE__FD", 2)


TYPING = {"Any", "Callable", "Literal", "Sequence", "Iterable", "Iterator", "None"}


def test_every_type_name_of_the_signatures_has_a_page():
    """A stub's annotation names builtins, typing's names, the modules'
    classes (documented on their pages) and the stubs' own type names,
    which types.rst documents: a type name the stubs come to use that has
    no entry there would be a reference the site cannot resolve."""
    import builtins
    with open(os.path.join(SITE_API, "types.rst")) as f:
        pages = set(re.findall(r"^\.\. py:class:: (\w+)$", f.read(), flags=re.M))
    classes = set()
    for proxy in PROXIES:
        with open(os.path.join(PYTHON_DIR, f"{proxy}.pyi")) as f:
            tree = ast.parse(f.read())
        classes |= {f"{proxy}.{n.name}" for n in tree.body if isinstance(n, ast.ClassDef)}
        classes |= {n.name for n in tree.body if isinstance(n, ast.ClassDef)}
    unknown = {}
    for proxy in PROXIES:
        with open(os.path.join(PYTHON_DIR, f"{proxy}.pyi")) as f:
            tree = ast.parse(f.read())
        for node in ast.walk(tree):
            if not isinstance(node, ast.FunctionDef):
                continue
            for annotation in [a.annotation for a in node.args.args] + [node.returns]:
                if annotation is None:
                    continue
                text = re.sub(r"""(["'])[^"']*\1""", "", ast.unparse(annotation))
                for name in re.findall(r"[A-Za-z_][\w.]*", text):
                    if not (hasattr(builtins, name) or name in TYPING or name in classes or name in pages):
                        unknown.setdefault(name, f"{proxy}.{node.name}")
    assert {"Pointer", "Holds", "Ref", "AnyRef"} <= pages
    assert not unknown, f"type names with no page: {unknown}"


# Checks each docstring as reStructuredText with docutils (Sphinx's parser;
# the :class: role read as Sphinx reads it, a reference): a message of
# level 2 or more (a warning: an emphasis begun and not ended, a block
# that lost its indentation) is a fault the site would show.
RST_CHECK = r"""
import io, json, sys
from docutils import nodes
from docutils.core import publish_doctree
from docutils.parsers.rst import roles
roles.register_local_role("class", roles.GenericRole("class", nodes.literal))
faults = []
for where, text in json.load(sys.stdin):
    tree = publish_doctree(text, settings_overrides={"report_level": 5, "halt_level": 5,
                                                     "warning_stream": io.StringIO()})
    for message in tree.traverse(nodes.system_message):
        if message["level"] >= 2:
            faults.append(f"{where}: {message.astext()}")
print(json.dumps(faults))
"""
DOCUTILS_PYTHON = "/usr/bin/python3"  # Debian's, which builds the site


def test_the_docstrings_the_site_shows_are_sound_restructured_text():
    """The docstrings of the modules, functions and classes of the proxy
    stubs (those autodoc puts on the pages) parse without a warning: the
    native declarations' `*` stand in C code blocks, the sizes spell a
    pointer's width without a lone `*`."""
    import json
    import subprocess
    probe = subprocess.run([DOCUTILS_PYTHON, "-c", "import docutils"], capture_output=True)
    if probe.returncode:
        pytest.skip(f"{DOCUTILS_PYTHON} has no docutils (Debian's python3-docutils, which scripts/setup.sh "
                    "installs for the site)")
    docs = []
    for proxy in PROXIES:
        with open(os.path.join(PYTHON_DIR, f"{proxy}.pyi")) as f:
            tree = ast.parse(f.read())
        docs.append((proxy, ast.get_docstring(tree) or ""))
        docs += [(f"{proxy}.{node.name}", ast.get_docstring(node)) for node in tree.body
                 if isinstance(node, (ast.FunctionDef, ast.ClassDef)) and ast.get_docstring(node)]
    done = subprocess.run([DOCUTILS_PYTHON, "-c", RST_CHECK], input=json.dumps(docs), capture_output=True,
                          text=True, timeout=600)
    assert done.returncode == 0, done.stderr
    faults = json.loads(done.stdout)
    assert len(docs) > 100 and not faults, "\n".join(faults[:30]) + f"\n({len(faults)} in all)"


@pytest.mark.parametrize("proxy", [p for p in PROXIES if p != "qx_storage"])
def test_every_pages_example_calls_a_function_of_its_page(proxy):
    """A group split at its topics gives each topic's page the topic's own
    example where it has one: no page shows an example of another page's
    functions (the list mode's page the buffer mode's), and a page of
    records or constants alone shows none."""
    wrong, shown = [], 0
    for path in sorted(glob.glob(os.path.join(SITE_API, proxy, "*.rst"))):
        with open(path) as f:
            text = f.read()
        functions = re.findall(r"^\.\. autofunction:: [\w.]+\.(\w+)$", text, flags=re.M)
        example = re.search(r"^\.\. code-block:: python\n\n((?:   .*\n|\n)+)", text, flags=re.M)
        page = os.path.basename(path)
        if example and not functions:
            wrong.append((page, "an example on a page of no function"))
        elif functions and not example:
            wrong.append((page, "no example"))
        elif functions:
            shown += 1
            if not any(re.search(rf"\b{name}\(", example.group(1)) for name in functions):
                wrong.append((page, "its example calls none of", functions[:3]))
    assert shown and wrong == [], wrong


@pytest.mark.parametrize("proxy", PROXIES)
def test_every_page_opens_with_a_paragraph(proxy):
    """Under its title, before any heading or entry, each page says in a
    paragraph what it holds (the storage module's pages of cells, arrays,
    bytes and record arrays too)."""
    bare = []
    pages = [p for p in sorted(glob.glob(os.path.join(SITE_API, proxy, "*.rst"))) if not p.endswith("index.rst")]
    for path in pages:
        with open(path) as f:
            lines = f.read().split("\n")
        title = next(at for at, line in enumerate(lines) if re.fullmatch(r"=+", line)) + 1
        first = next(line for line in lines[title:] if line.strip() and not line.startswith(".. currentmodule::"))
        if first.startswith("..") or re.fullmatch(r"[-=~^]+", first) or len(first.split()) < 8:
            bare.append(os.path.basename(path))
    assert pages and bare == []
