"""The simulated device's profile on the site.

The guide on the simulated device holds the line ``<!-- the profile -->``:
when the page is read, it becomes the profile's table (sim/profile.toml, the
one source the simulated device's C code and the module qx_sim_profile are
written from), a section by section, each led by its key and labelled
``profile-<section>`` (``profile-can-filter-mode``), each entry a row: its
key, value (flags in hex, shifts and other numbers in decimal), constant of
qx_sim_profile (its name there) and meaning.

The reference's texts name those constants in code font
(``qx_sim_profile.CAN_FILTER_MODE_*``, ``qx_sim_profile.CAN_UNITS_TIMEOUT``;
``qx_sim_profile`` alone where the device gives a value no meaning): each
such literal on any page becomes a link to its section of that table.
"""
import os
import re
import sys

from docutils import nodes
from sphinx import addnodes

from qx_links import ancestors

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "generators"))
import gen_profile  # noqa: E402

try:
    import tomllib
except ImportError:  # the site is built under Python 3.11 or later
    tomllib = None

MARKER = "<!-- the profile -->"
PAGE = "simulated-device"
LITERAL = re.compile(r"qx_sim_profile(?:\.([A-Z][A-Z0-9_]*?)_?\*?)?")


def profile(app):
    path = os.path.join(app.confdir, "..", "sim", "profile.toml")
    root = os.environ.get("QX_ROOT")
    if root:
        path = os.path.join(root, "sim", "profile.toml")
    with open(path, "rb") as f:
        return tomllib.load(f)


def sections(data):
    """[(key, {name: (value, means)})] of every section, in file order: the
    entries the profile's generator reads (generators/gen_profile.py)."""
    found = {}
    for path, key, value, means in gen_profile.entries(data):
        found.setdefault(".".join(path), {})[key] = (value, means)
    return list(found.items())


def anchor(key):
    return "profile-" + key.replace(".", "-").replace("_", "-")


def shown(key, name, value):
    """An entry's value as the table prints it: a flag in hex, a shift (a
    key ending in _shift, a count of bits) and every other number in
    decimal, a unit by its name."""
    return f"{value:#x}" if isinstance(value, int) and "flags" in key and not name.endswith("_shift") else f"{value}"


def table(data):
    """The profile's sections as MyST, each a list table of class
    qx-profile (which site.css lays out as a list at a phone's width, its
    meaning in view)."""
    out = []
    for key, entries in sections(data):
        # a labelled paragraph, not a heading: the search ranks the reference's
        # topic pages, not this table, first for a word such as "cyclic"
        out += [f"({anchor(key)})=", f"**`{key}`**", "", "```{list-table}", ":header-rows: 1", ":widths: auto", ":class: qx-profile", "",
                "* - Entry", "  - Value", "  - Constant of `qx_sim_profile`", "  - On the simulated device"]
        for name, (value, means) in entries.items():
            constant = f"{key}.{name}".replace(".", "_").upper()
            out += [f"* - `{name}`", f"  - `{shown(key, name, value)}`", f"  - `{constant}`", f"  - {means}"]
        out += ["```", ""]
    return "\n".join(out)


def source_read(app, docname, source):
    if docname == PAGE and MARKER in source[0]:
        source[0] = source[0].replace(MARKER, table(profile(app)))


def link_profile(app, doctree, docname):
    """Each literal naming the profile's constants, as a link to its
    section of the guide's table."""
    if app.builder.format != "html":
        return
    keys = [key for key, _ in sections(profile(app))]
    for literal in list(doctree.findall(nodes.literal)):
        found = LITERAL.fullmatch(literal.astext())
        if not found or any(isinstance(up, (nodes.reference, nodes.title, addnodes.desc_signature))
                            for up in ancestors(literal)):
            continue
        constant = (found.group(1) or "").lower()
        section = max((k for k in keys if constant == k.replace(".", "_") or
                       constant.startswith(k.replace(".", "_") + "_")), key=len, default=None)
        target = anchor(section) if section else "the-profile"
        uri = (app.builder.get_relative_uri(docname, PAGE) if docname != PAGE else "") + "#" + target
        literal.replace_self(nodes.reference("", "", literal.deepcopy(), internal=True, refuri=uri))


def read_again(app, env, added, changed, removed):
    """The guide, whose table is the profile's, is read on every build:
    Sphinx reads again only the sources that changed, and the profile is
    not one of its sources."""
    return [PAGE] if PAGE in env.found_docs else []


def setup(app):
    app.connect("env-get-outdated", read_again)
    app.connect("source-read", source_read)
    app.connect("doctree-resolved", link_profile)
    return {"parallel_read_safe": True, "parallel_write_safe": True}
