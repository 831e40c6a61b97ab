"""Search lists each object once, and a topic's page and main functions
first for a word that names the topic.

Sphinx's search finds an object twice: by the object index (its entry, with
its kind and page) and by the index entry its directive adds
("Name() (in module m)"), which points at the same anchor under the page's
title. The general index reads the index entries the pages had when they
were read, and the search index those the written pages still hold: the
objects' own index entries are taken out of the pages as they are written,
so the general index keeps them and search lists each object by its entry
alone.

A purpose table's `>>` line names a topic by words (`cyclic`, `receive`,
`fd`) and its main functions; the generator writes them, with the pages and
entries they find, into api/<module>/search.json. Each page they find gets,
as it is written, an index entry of each word pointing at the page itself
or at the function's entry: the search index holds them (Sphinx's search
lists an index entry that the query names), the general index does not.
The scorer (search_scorer.js) ranks them: the pages first, then the
functions, each listed once under its own name."""
import json
import os

from sphinx import addnodes


def drop_object_index_entries(app, doctree, docname):
    for desc in list(doctree.findall(addnodes.desc)):
        parent = desc.parent
        at = parent.index(desc)
        if at and isinstance(parent[at - 1], addnodes.index):
            parent.remove(parent[at - 1])


def topic_targets(app, module):
    """[[words, [[page key, anchor]]]] of a module's search.json."""
    path = os.path.join(app.srcdir, "api", module, "search.json")
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return json.load(f)


def add_topic_entries(app, doctree, docname):
    parts = docname.split("/")
    if len(parts) != 3 or parts[0] != "api" or app.builder.format != "html":
        return
    entries = [("single", word, anchor, "", None)
               for words, targets in topic_targets(app, parts[1])
               for page, anchor in targets if page == parts[2] for word in words]
    if entries:
        doctree += addnodes.index(entries=entries)


def setup(app):
    app.connect("doctree-resolved", drop_object_index_entries)
    app.connect("doctree-resolved", add_topic_entries)
    return {"parallel_read_safe": True, "parallel_write_safe": True}
