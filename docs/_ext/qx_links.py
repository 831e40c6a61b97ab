"""The guides link the reference's names they mention.

A guide writes a function, record, member, constant or module of the proxy
modules in code font (`Qx_Can_Monitor_BufferMode_Start`,
`qx_api.Qx_InterfaceInfo_t`, `Qx_Command(portHandle, command, data)`,
`qx_storage`): when the pages are written, each such literal whose text
(or, for a call, the name before its parenthesis) is a documented Python
object becomes a link to that object's entry, in the code font it had. A
name is found as written, dotted in full, or by its own name where one
object alone bears it. A literal that names an example script
(`examples/can_tour.py`, `can_tour.py`) links the example's page. Other
literals (a value, a C type, a shell command) stay as they are, and so do
those already in a link or a heading. The API pages are left alone: their
own text links what it names."""
import re

from docutils import nodes
from sphinx import addnodes

NAME = re.compile(r"[A-Za-z_][\w.]*")
EXAMPLE = re.compile(r"(?:examples/)?(\w+)\.py")


def names(env):
    """{text: (docname, anchor)} of every documented Python object, by its
    full name and, where it is the only one so named, by its own name and
    by its name within its module (a record's member `R.Field`)."""
    cached = getattr(env, "qx_link_names", None)
    objects = env.get_domain("py").objects
    if cached is not None and cached[0] == len(objects):
        return cached[1]
    found, short = {}, {}
    modules = {name for name, entry in objects.items() if entry.objtype == "module"}
    for fullname, entry in objects.items():
        if getattr(entry, "aliased", False):
            continue
        target = (entry.docname, entry.node_id)
        found[fullname] = target
        if entry.objtype == "module":
            continue
        # a module's object by its own name, a record's member by
        # `Record.Member` (a member's own name, `Id`, `Data`, is too common)
        module, _, within = fullname.partition(".")
        if module in modules:
            short.setdefault(within, set()).add(target)
        elif within and "." not in within:
            # a method of the stubs' type names (`Pointer.acquire`) by its own name
            short.setdefault(within, set()).add(target)
    for name, targets in short.items():
        if len(targets) == 1 and name not in found:
            found[name] = next(iter(targets))
    if "Pointer.own" in found:
        found.setdefault("thisown", found["Pointer.own"])
    env.qx_link_names = (len(objects), found)
    return found


def link_names(app, doctree, docname):
    if docname.startswith("api/") or app.builder.format != "html":
        return
    known = names(app.env)
    examples = getattr(app.env, "qx_examples", {})
    for literal in list(doctree.findall(nodes.literal)):
        if isinstance(literal.parent, (nodes.reference, nodes.title, addnodes.pending_xref)) or \
                any(isinstance(up, (nodes.reference, nodes.title)) for up in ancestors(literal)):
            continue
        text = literal.astext().strip()
        target = None
        example = EXAMPLE.fullmatch(text)
        if example and example.group(1) in examples:
            target = app.builder.get_relative_uri(docname, f"examples/{example.group(1)}")
        else:
            name = NAME.match(text)
            if name and (name.end() == len(text) or text[name.end()] == "("):
                found = known.get(name.group())
                if not found and "." in name.group():
                    # behind a variable or an alias: `a.acquire()`, `can.Qx_...`
                    found = known.get(name.group().split(".", 1)[1])
                if found:
                    target = app.builder.get_relative_uri(docname, found[0]) + "#" + found[1]
        if target:
            reference = nodes.reference("", "", internal=True, refuri=target, classes=["qx-name"])
            literal.replace_self(reference)
            reference += literal


def ancestors(node):
    node = node.parent
    while node is not None:
        yield node
        node = node.parent


def setup(app):
    app.connect("doctree-resolved", link_names)
    return {"parallel_read_safe": True, "parallel_write_safe": True}
