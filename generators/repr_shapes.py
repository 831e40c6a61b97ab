"""What a proxy module's repr of a record reads: the shape of each record
class, from the layout tables (api/<key>/layout.txt) and the declarations.

    shapes(nodes, tables, properties)  ->  {class name: shape text}

`nodes`: class name -> struct or union node (gen_stubs.record_nodes);
`tables`: layout_table.load(); `properties`: class name -> the names of the
class's member properties in the proxy module, in their order. A class gets
a shape when every member property it has lies in the tables, in the same
order, and so do the records it holds; the records it holds or points to
get theirs too, under their own class names, whichever module makes them.

A shape text is `<kind>|<size>|<member>;<member>;...`, kind `s` (struct)
or `u` (union), each member `<name>,<code>,<offset>,<count>,<argument>`:
  - code: u1 u2 u4 u8 s4 s8 f8 (little-endian scalars), z (a size_t),
    c (a char array, a text), r (a record: argument its class name),
    p (a pointer: argument `<pointed class or empty>,<native type>`);
  - count: the items of an array, empty for one item;
  - offsets and sizes: a byte count, or `<bytes>.<pointers>.<size_ts>` where
    the host's pointer and size_t widths are terms of it.
bindings/shared/qx_repr.i reads the texts (on a class's first repr,
bindings/shared/qx_proxy.i) and prints a record from them.
"""
import re

from pycparser import c_ast, c_generator

import layout_table

SCALAR_CODES = {"u8": "u1", "u16": "u2", "u32": "u4", "u64": "u8", "s32": "s4", "s64": "s8", "f64": "f8"}
GENERATE = c_generator.CGenerator()


def size_text(size):
    if size.pointers or size.sizes:
        return f"{size.const}.{size.pointers}.{size.sizes}"
    return str(size.const)


def element_type(decl):
    node = decl.type
    while isinstance(node, c_ast.ArrayDecl):
        node = node.type
    return node


def named(node):
    """The typedef name a type node spells, else None."""
    if isinstance(node, c_ast.TypeDecl) and isinstance(node.type, c_ast.IdentifierType):
        return node.type.names[-1]
    return None


def pointer_type(decl):
    """The native type of a pointer member, as declared: `u8_t *`."""
    return re.sub(r"\s+", " ", GENERATE.visit(decl.type)).strip()


def shapes(nodes, tables, properties):
    found, failed = {}, set()

    def walk(name, node, table, prefix, base, size):
        if name in found or name in failed:
            return name in found
        found[name] = None  # in progress: a pointer back to it is fine
        members, ok = [], True
        if node is not None:
            kind = "u" if isinstance(node, c_ast.Union) else "s"
            decls = [(d.name, element_type(d), d) for d in node.decls or []]
        else:  # a record of another library's headers: its table alone
            kind = "u" if (table.fields[prefix[:-1]].type if prefix else table.kind) == "union" else "s"
            decls = [(path[len(prefix):], None, None) for path in table.fields
                     if path.startswith(prefix) and "." not in path[len(prefix):]]
        if name in properties and list(properties[name]) != [d[0] for d in decls]:
            ok = False
        for member, inner, decl in decls if ok else []:
            field = table.fields.get(prefix + member)
            if field is None:
                ok = False
                break
            offset = size_text(field.offset + base * -1)
            count = "" if field.count is None else str(field.count)
            if field.type in SCALAR_CODES:
                code, argument = SCALAR_CODES[field.type], ""
            elif field.type == "char" and field.count is not None:
                code, argument = "c", ""
            elif field.type in layout_table.HOST_SCALARS:
                code, argument = "z", ""
            elif field.type == layout_table.POINTER:
                target = named(inner.type) if isinstance(inner, c_ast.PtrDecl) else None
                if target not in tables or not record(target):
                    target = ""
                code, argument = "p", f"{target},{pointer_type(decl) if decl else 'void *'}"
            elif field.type in layout_table.NESTED and (inner is None or isinstance(inner, c_ast.TypeDecl)
                                                         and isinstance(inner.type, (c_ast.Struct, c_ast.Union))):
                code, argument = "r", f"{name}_{member}"
                ok = walk(argument, inner.type if inner else None, table, prefix + member + ".", field.offset,
                          field.nested_size)
            elif field.type in tables and (inner is None or named(inner)) and record(field.type):
                code, argument = "r", field.type
            else:
                ok = False
            if not ok:
                break
            members.append(f"{member},{code},{offset},{count},{argument}")
        if not ok:
            del found[name]
            failed.add(name)
            return False
        found[name] = f"{kind}|{size_text(size)}|{';'.join(members)}"
        return True

    def record(name):
        """Whether the named record has a shape (made on the way)."""
        return name in tables and walk(name, nodes.get(name), tables[name], "", layout_table.Size(),
                                       tables[name].size)

    for name in properties:
        if name in tables:
            record(name)
    # nested classes are reached from their record
    return {name: text for name, text in found.items() if text is not None}


def append(path, found):
    """Appends the shapes to the proxy module at `path`, into `_qx_shapes`
    (read on a class's first repr, so that importing costs one dict of
    texts; the dict the repr holds, bindings/shared/qx_proxy.i, filled in
    place)."""
    with open(path, "a") as f:
        f.write("\n_qx_shapes.update({\n" + "".join(f"    {name!r}: {text!r},\n" for name, text in sorted(found.items()))
                + "})\n")
