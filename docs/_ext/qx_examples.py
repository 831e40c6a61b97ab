"""The examples' pages, and the links to them from the API reference.

Each script of the folder `qx_examples_dir` (examples/) gets a page of its
own, examples/<name>, written into the source folder when the build starts:
its title is the script's file name, its first line the first paragraph of
the script's docstring (what it shows), then how to run it, then the script
itself. Each page of
the API reference (api/...) that documents a name an example uses (a
function, a record class or a constant, found as a whole word in the
script) gets, under its title, a line linking every such example."""
import ast
import os
import re

from docutils import nodes
from sphinx import addnodes
from sphinx.util import logging

logger = logging.getLogger(__name__)

PAGES = "examples"
# How to run the example, on its page under what it shows.
RUN = ("To run it, copy it anywhere and run it with the interpreter the package is installed for "
       "(``python {script}``); from a checkout, put the build's folder of modules on ``PYTHONPATH`` "
       "(``PYTHONPATH=build/cpython-3.12.1/python python3.12 {script}``, :doc:`/first-script`). "
       "It imports nothing but the modules and Python's own{also}.")
# What an example imports beyond them, by the module's name.
ALSO = {"can": " and python-can (Debian's ``python3-can``), through which it reaches the modules"}


def also(source):
    """What the script imports beyond the modules and Python's own."""
    imported = {alias.name.split(".")[0] for node in ast.walk(ast.parse(source))
                if isinstance(node, ast.Import) for alias in node.names}
    imported |= {node.module.split(".")[0] for node in ast.walk(ast.parse(source))
                 if isinstance(node, ast.ImportFrom) and node.module}
    return "".join(text for module, text in ALSO.items() if module in imported)


def examples(app):
    """{name: (path, the first paragraph of its docstring as one line, source)}
    of every example."""
    folder = app.config.qx_examples_dir
    found = {}
    for entry in sorted(os.listdir(folder)):
        if not entry.endswith(".py"):
            continue
        path = os.path.join(folder, entry)
        with open(path) as f:
            source = f.read()
        doc = ast.get_docstring(ast.parse(source)) or ""
        line = " ".join(doc.strip().split("\n\n")[0].split())
        if not line:
            logger.warning("%s has no docstring to say what it shows", path)
        found[entry[:-3]] = (path, line, source)
    return found


def write_pages(app):
    """Writes examples/<name>.rst for each example, and no other page there."""
    found = examples(app)
    # The API pages link the examples: an example changed, they are read again.
    app.env.qx_examples_changed = getattr(app.env, "qx_examples", None) != found
    app.env.qx_examples = found
    folder = os.path.join(app.srcdir, PAGES)
    os.makedirs(folder, exist_ok=True)
    for entry in os.listdir(folder):
        if entry.endswith(".rst") and entry[:-4] not in found:
            os.remove(os.path.join(folder, entry))
    for name, (path, line, source) in found.items():
        title = f"{name}.py"
        text = f"{title}\n{'=' * len(title)}\n\n{line}\n\n{RUN.format(script=title, also=also(source))}\n\n" \
               f".. literalinclude:: {os.path.relpath(path, folder)}\n   :language: python\n"
        page = os.path.join(folder, f"{name}.rst")
        # An unchanged page keeps its time, so that Sphinx reads it again only when it changed.
        if not os.path.exists(page) or open(page).read() != text:
            with open(page, "w") as f:
                f.write(text)


def documented_names(doctree):
    """The names of the module-level objects the page documents (functions,
    classes, constants): a class's own members (a record's fields, a
    pointer's methods such as `next`) have names too common to search
    the examples for."""
    return {signature["fullname"] for signature in doctree.findall(addnodes.desc_signature)
            if signature.get("fullname") and "." not in signature["fullname"]}


def link_examples(app, doctree):
    """Under the title of an API page, a line linking each example that uses
    a name the page documents."""
    docname = app.env.docname
    if not docname.startswith("api/"):
        return
    names = documented_names(doctree)
    if not names:
        return
    users = []
    for name, (_, _, source) in app.env.qx_examples.items():
        words = set(re.findall(r"\w+", source))
        if names & words:
            users.append(name)
    if not users:
        return
    line = nodes.paragraph(classes=["qx-examples"])
    line += nodes.Text("Examples that use this page's names: ")
    for n, name in enumerate(users):
        if n:
            line += nodes.Text(", ")
        ref = addnodes.pending_xref("", refdomain="std", reftype="doc", reftarget=f"/{PAGES}/{name}",
                                    refexplicit=True, refdoc=docname, refwarn=True)
        ref += nodes.inline("", f"{name}.py")
        line += ref
    section = next(iter(doctree.findall(nodes.section)), None)
    if section is None:
        doctree.insert(0, line)
        return
    title = next(iter(section.findall(nodes.title)))
    section.insert(section.index(title) + 1, line)


def outdated(app, env, added, changed, removed):
    """The API pages, when an example changed since the last build."""
    if not env.qx_examples_changed:
        return []
    return [docname for docname in env.found_docs if docname.startswith("api/")]


def setup(app):
    app.add_config_value("qx_examples_dir", "", "env")
    app.connect("builder-inited", write_pages)
    app.connect("env-get-outdated", outdated)
    app.connect("doctree-read", link_examples)
    return {"parallel_read_safe": True, "parallel_write_safe": True, "env_version": 1}
