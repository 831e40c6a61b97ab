"""Search lists each object once.

Sphinx's search finds an object twice: by the object index (its entry, with
its kind and page) and by the index entry its directive adds
("Name() (in module m)"), which points at the same anchor under the page's
title. The general index reads the index entries the pages had when they
were read, and the search index those the written pages still hold: the
objects' own index entries are taken out of the pages as they are written,
so the general index keeps them and search lists each object by its entry
alone."""
from sphinx import addnodes


def drop_object_index_entries(app, doctree, docname):
    for desc in list(doctree.findall(addnodes.desc)):
        parent = desc.parent
        at = parent.index(desc)
        if at and isinstance(parent[at - 1], addnodes.index):
            parent.remove(parent[at - 1])


def setup(app):
    app.connect("doctree-resolved", drop_object_index_entries)
    return {"parallel_read_safe": True, "parallel_write_safe": True}
