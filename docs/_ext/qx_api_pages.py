"""The API pages' links to the enumerations.

A text of the purpose tables that takes an enumeration's values names its
constants' common prefix, which the docstrings (help(), the stubs) and the
generated pages spell ``PREFIX*``. The site links each such prefix to the
heading of the enumeration most of whose constants begin with it (the
module's own first, then any module's): the generator writes each module's
enumerations, their anchors and constants into api/<module>/enumerations.json
beside its pages (generators/write_site.py). A ``PREFIX*`` no enumeration
matches stays as it is.

The API pages' own texts (a group's paragraph, a function's purpose and
parameters, a member's meaning) write the names of functions, records,
members and constants in code font: each literal that is the name of a
documented Python object (the page's module's own first, then one that a
single module has) becomes a link to its entry, in its code font.

The storage module's cells of an enumeration's type (a socket
connection's state) name, below the docstrings of the functions that make
them, the enumeration's constants, linked alike.

The pages' paragraph on errors links the guides' section on them (the label
`errors`); where the guides have no such section yet, the reference is
left as text without a warning.
"""
import glob
import json
import os
import re

from docutils import nodes
from sphinx import addnodes

LITERAL = re.compile(r"``([A-Z][A-Z0-9_]*)\*``")


def load(app):
    """[(module, label, constants)] of every module's enumerations."""
    found = []
    for path in sorted(glob.glob(os.path.join(app.srcdir, "api", "*", "enumerations.json"))):
        module = os.path.basename(os.path.dirname(path))
        with open(path) as f:
            found += [(module, label, constants) for label, constants in json.load(f)]
    app.env.qx_enumerations = found


def resolve(app, prefix, module):
    """The anchor of the enumeration `prefix` links, or None."""
    cache = app.env.__dict__.setdefault("qx_prefix_labels", {})
    if (prefix, module) not in cache:
        best, count = None, 0
        for own in (True, False):
            for where, label, constants in app.env.qx_enumerations:
                if (where == module) != own:
                    continue
                n = sum(c.startswith(prefix) for c in constants)
                if n > count:
                    best, count = label, n
            if best:
                break
        cache[(prefix, module)] = best
    return cache[(prefix, module)]


def linked(app, text, module):
    def link(match):
        label = resolve(app, match.group(1), module)
        return f":ref:`{match.group(1)}* <{label}>`" if label else match.group(0)
    return LITERAL.sub(link, text)


def enumeration_cells(app, text):
    """The storage module's cells of an enumeration's type: each function
    that makes one (`new_T_p`, `copy_T_p`, where `T_t` is an enumeration a
    module documents) says, below its docstring, which constants its
    values are, linked to their heading."""
    labels = {label.split("-enum-", 1)[1]: (module, label, constants)
              for module, label, constants in app.env.qx_enumerations if "-enum-" in label}

    def said(match):
        found = labels.get(f"{match.group(2)}_t".lower())
        if not found:
            return match.group(0)
        module, label, constants = found
        prefix = os.path.commonprefix(constants)
        prefix = prefix[:prefix.rfind("__") + 2] if "__" in prefix else prefix
        return (f"{match.group(0)}\n\n   Its values are the constants of ``{module}``'s enumeration "
                f"``{match.group(2)}_t``: :ref:`{prefix}* <{label}>`.")
    return re.sub(r"^\.\. autofunction:: qx_storage\.(new|copy)_(\w+)_p$", said, text, flags=re.M)


def source_read(app, docname, source):
    if docname.startswith("api/") and docname.count("/") == 2:
        if docname.startswith("api/qx_storage/"):
            source[0] = enumeration_cells(app, source[0])
        source[0] = linked(app, source[0], docname.split("/")[1])


def process_docstring(app, what, name, obj, options, lines):
    module = name.split(".")[0]
    lines[:] = [linked(app, line, module) for line in lines]


def object_names(env):
    """{(module, name): (docname, anchor)} of the documented objects by
    their names within their modules (a record's member by Record.Member's
    record), and {name: (docname, anchor)} of those one module alone has."""
    objects = env.get_domain("py").objects
    cached = getattr(env, "qx_api_names", None)
    if cached is not None and cached[0] == len(objects):
        return cached[1], cached[2]
    own, anywhere = {}, {}
    for fullname, entry in objects.items():
        module, _, name = fullname.partition(".")
        if not name or getattr(entry, "aliased", False) or entry.objtype == "module":
            continue
        own[(module, name)] = (entry.docname, entry.node_id)
        anywhere.setdefault(name, set()).add((entry.docname, entry.node_id))
    unique = {name: next(iter(targets)) for name, targets in anywhere.items() if len(targets) == 1}
    env.qx_api_names = (len(objects), own, unique)
    return own, unique


def link_names(app, doctree, docname):
    """The literals of an API page that name a documented object, as links
    to it (not those in a signature, a link or a heading); the links to the
    enumerations in code font."""
    if not docname.startswith("api/") or docname.count("/") != 2 or app.builder.format != "html":
        return
    # an enumeration's link (``PREFIX*``) in the code font of the names
    for ref in list(doctree.findall(nodes.reference)):
        if len(ref.children) == 1 and isinstance(ref[0], nodes.inline) and \
                re.fullmatch(r"[A-Z][A-Z0-9_]*\*", ref.astext()):
            ref[0].replace_self(nodes.literal(ref.astext(), ref.astext()))
    own, unique = object_names(app.env)
    module = docname.split("/")[1]
    for literal in list(doctree.findall(nodes.literal)):
        text = literal.astext()
        name = text.split("(")[0].strip()
        if not re.fullmatch(r"[A-Za-z_]\w*(\.\w+)?", name):
            continue
        up, skip = literal.parent, False
        while up is not None:
            if isinstance(up, (nodes.reference, nodes.title, addnodes.desc_signature, addnodes.pending_xref,
                               nodes.literal_block)):
                skip = True
                break
            up = up.parent
        if skip:
            continue
        record = name.split(".")[0]
        target = own.get((module, name)) or own.get((module, record)) or unique.get(name) or unique.get(record)
        if name.startswith(module + "."):
            target = own.get((module, name[len(module) + 1:]))
        elif "." in name and name.split(".")[0] in ("qx_api", "qx_api_common", "qx_api_can", "qx_api_trovix",
                                                     "qx_storage"):
            target = own.get(tuple(name.split(".", 1)))
        if not target:
            continue
        page, anchor = target
        uri = (app.builder.get_relative_uri(docname, page) if page != docname else "") + "#" + anchor
        literal.replace_self(nodes.reference("", "", literal.deepcopy(), internal=True, refuri=uri))


def missing_reference(app, env, node, contnode):
    """The guides' section on errors, which the API pages link, where no
    guide has it: its text alone."""
    if node.get("reftype") == "ref" and node.get("reftarget") == "errors":
        return contnode
    return None


def setup(app):
    app.connect("builder-inited", load)
    app.connect("source-read", source_read)
    app.connect("autodoc-process-docstring", process_docstring)
    app.connect("missing-reference", missing_reference)
    app.connect("doctree-resolved", link_names)
    return {"parallel_read_safe": True, "parallel_write_safe": True}
