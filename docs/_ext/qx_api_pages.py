"""The API pages' links to the enumerations.

A text of the purpose tables that takes an enumeration's values names its
constants' common prefix, which the docstrings (help(), the stubs) and the
generated pages spell ``PREFIX*``. The site links each such prefix to the
heading of the enumeration most of whose constants begin with it (the
module's own first, then any module's): the generator writes each module's
enumerations, their anchors and constants into api/<module>/enumerations.json
beside its pages (generators/write_site.py). A ``PREFIX*`` no enumeration
matches stays as it is.

The pages' paragraph on errors links the guides' section on them (the label
`errors`); where the guides have no such section yet, the reference is
left as text without a warning.
"""
import glob
import json
import os
import re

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


def source_read(app, docname, source):
    if docname.startswith("api/") and docname.count("/") == 2:
        source[0] = linked(app, source[0], docname.split("/")[1])


def process_docstring(app, what, name, obj, options, lines):
    module = name.split(".")[0]
    lines[:] = [linked(app, line, module) for line in lines]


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
    return {"parallel_read_safe": True, "parallel_write_safe": True}
