"""The simulated device's profile on the site.

The guide on the simulated device holds the line ``<!-- the profile -->``:
when the page is read, it becomes the profile's table (sim/profile.toml, the
one source the simulated device's C code and the module qx_sim_profile are
written from), a section by section, each led by its key and labelled
``profile-<section>`` (``profile-can-filter-mode``), each entry a row: its
key, value, constant of qx_sim_profile (its name there) and meaning.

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


def table(data):
    out = []
    for key, entries in sections(data):
        # a labelled paragraph, not a heading: the search ranks the reference's
        # topic pages, not this table, first for a word such as "cyclic"
        out += [f"({anchor(key)})=", f"**`{key}`**", "",
                "| Entry | Value | Constant of `qx_sim_profile` | On the simulated device |", "|---|---|---|---|"]
        for name, (value, means) in entries.items():
            shown = f"`{value:#x}`" if isinstance(value, int) and "flags" in key else f"`{value}`"
            constant = f"{key}.{name}".replace(".", "_").upper()
            out.append(f"| `{name}` | {shown} | `{constant}` | {means.replace('|', '/')} |")
        out.append("")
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


def setup(app):
    app.connect("source-read", source_read)
    app.connect("doctree-resolved", link_profile)
    return {"parallel_read_safe": True, "parallel_write_safe": True}
