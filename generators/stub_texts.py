"""The text the docstrings say of each name, the one text that the stubs,
the proxy modules at run time (help(), inspect) and the site pages show: a
function's native declaration and what it returns in order, a record
class's native size, a member's declaration and its place. The writers
only place it.
"""
import re

from pycparser import c_ast, c_generator

from stub_tables import split_union

GENERATE = c_generator.CGenerator()


def docstring(sig):
    """The native declaration, and the names of what the call returns in
    order, as fold_outputs() puts them: the outputs alone where the function
    returns nothing (a status), else its own value first, and the outputs
    alone where that value is None (a NULL text)."""
    text = sig.declaration
    outputs = sig.outputs
    if not outputs:
        return text
    spelled = lambda names: f"[{', '.join(names)}]" if len(names) > 1 else names[0]
    if sig.value == "None":
        return text + f"\n\nReturns {spelled(outputs)}."
    members = split_union(sig.value)
    what = "text" if "str" in members else "result"
    text += (f"\n\nReturns [{what}, {', '.join(outputs)}]: the {'text' if what == 'text' else 'value'} the "
             f"function returns, then {' and '.join(outputs) if len(outputs) < 3 else 'its outputs'}")
    if "None" in members:
        text += f"; {spelled(outputs)} alone where the {what} is NULL"
    return text + "."


def bytes_text(size):
    text = size.c()
    return "1 byte" if text == "1" else f"{text} bytes"




def member_declaration(decl):
    """A member's native declaration as the header spells it, a record
    declared in place shortened to its kind: `u8_t Key[16]`,
    `struct { ... } Interfaces[512]`."""
    node, dims = decl.type, ""
    while isinstance(node, c_ast.ArrayDecl):
        dims += f"[{GENERATE.visit(node.dim)}]"
        node = node.type
    if isinstance(node, c_ast.TypeDecl) and isinstance(node.type, (c_ast.Struct, c_ast.Union)) \
            and node.type.decls is not None:
        kind = "union" if isinstance(node.type, c_ast.Union) else "struct"
        return f"{kind} {{ ... }} {decl.name}{dims}"
    return re.sub(r"\s+", " ", GENERATE.visit(decl)).strip()


def member_text(decl, place):
    """A member's native declaration, and where the layout tables place it
    (`place`: (offset, size) or None): "u8_t Key[16]; offset 8, 16 bytes"."""
    text = member_declaration(decl)
    if place:
        offset, size = place
        text += f"; offset {offset.c()}, {bytes_text(size)}"
    return text


def class_text(kind, name, size):
    """"The native struct R, 28 bytes." (its size where the layout tables
    give it)."""
    return f"The native {kind} {name}" + (f", {bytes_text(size)}." if size is not None else ".")
