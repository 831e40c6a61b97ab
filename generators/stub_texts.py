"""The text the docstrings say of each name, the one text that the stubs,
the proxy modules at run time (help(), inspect) and the site pages show: a
function's native declaration and what it returns in order, a record
class's native size, a member's declaration and its place. The writers
only place it.
"""
import re
import textwrap

from pycparser import c_ast, c_generator

from purpose_table import plain
from stub_tables import StubError, split_union

GENERATE = c_generator.CGenerator()


def docstring(sig):
    """A function's docstring: what it is for (its line of the purpose
    table), its parameters' meanings and what the call returns in order as
    a field list (the site's Parameters and Returns), its native
    declaration as a C block, and the record classes it takes and gives.
    The exceptions every binding raises (a failed status, a refused
    argument) are the module's docstring's and the site page's, once."""
    head = [wrapped(plain(sig.purpose.text))] if sig.purpose else []
    fields = parameter_fields(sig)
    returns = returns_text(sig)
    if returns:
        returned = returns[len("Returns "):]
        if sig.purpose and sig.purpose.returns:
            # the table says what the call returns
            returned = plain(sig.purpose.returns).rstrip(".") + "."
        elif returned.rstrip(".") in meanings(sig):
            # one output, the whole result: what it is
            returned = outputs_text(sig).strip()
        else:
            returned += outputs_text(sig)
        repeated = repeats(sig, returned)
        if repeated:
            raise StubError(f"{sig.purpose.where}: what the call returns would repeat what its parameter "
                            f"{repeated} means (an argument whose bytes come back): say what is returned "
                            "in a last field 'returns: ...'")
        fields.append(field("returns", returned))
    prose = [wrapped(part) for part in (records_text(sig),) if part]
    return "\n\n".join(head + (["\n".join(fields)] if fields else []) + [declaration_block(sig.declaration)] + prose)


def repeats(sig, returned):
    """The Python argument whose meaning the Returns text `returned`
    repeats (a capacity or a buffer that the binding also returns, its
    meaning said of the argument, not of what comes back), or None."""
    said = " ".join(returned.split())
    for name, _ in sig.arguments:
        meaning = meanings(sig).get(name)
        if meaning and " ".join(plain(meaning).rstrip(".").split()) in said:
            return name
    return None


def wrapped(text):
    """A paragraph in lines of at most 76 characters, as help() shows it (a
    reference such as :class:`Qx_Can_Data_t` is never cut)."""
    return textwrap.fill(text, 76, break_long_words=False, break_on_hyphens=False)


def field(name, text):
    """A field of a field list, its lines wrapped under its name."""
    return textwrap.fill(f":{name}: {text}", 76, subsequent_indent="   ", break_long_words=False,
                         break_on_hyphens=False)


def meanings(sig):
    return dict(sig.purpose.params) if sig.purpose else {}


def parameter_fields(sig):
    """`:param name: meaning` of each Python argument the purpose table
    gives a meaning."""
    meaning = meanings(sig)
    return [field(f"param {name}", plain(meaning[name])) for name, _ in sig.arguments if meaning.get(name)]


def outputs_text(sig):
    """What each output is, where the purpose table says: " ``count``:
    filled with the item count."."""
    meaning = meanings(sig)
    said = [f"``{name}``: {plain(meaning[name]).rstrip('.')}." for name in sig.outputs if meaning.get(name)]
    return "".join(" " + text for text in said)


def declaration_block(declaration):
    """The native declaration as a C code block, which the site shows as C
    (a `*` in it is no emphasis) and help() as it is. The directive stands
    between the first line and the block, so that the block keeps its
    indentation once a docstring's lines are dedented (inspect.cleandoc)."""
    return f"C declaration:\n\n.. code-block:: c\n\n    {declaration}"


def returns_text(sig):
    """The names of what the call returns in order, as fold_outputs() puts
    them: the outputs alone where the function returns nothing (a status),
    else its own value first, and the outputs alone where that value is
    None (a NULL text)."""
    outputs = sig.outputs
    if not outputs:
        return None
    spelled = lambda names: f"[{', '.join(names)}]" if len(names) > 1 else names[0]
    if sig.value == "None":
        return f"Returns {spelled(outputs)}."
    members = split_union(sig.value)
    what = "text" if "str" in members else "result"
    text = (f"Returns [{what}, {', '.join(outputs)}]: the {'text' if what == 'text' else 'value'} the "
            f"function returns, then {' and '.join(outputs) if len(outputs) < 3 else 'its outputs'}")
    if "None" in members:
        text += f"; {spelled(outputs)} alone where the {what} is NULL"
    return text + "."


def class_role(name):
    """A record class as a cross-reference the site resolves (another
    module's qualified by it) and help() reads as its name."""
    return f":class:`{name}`"


def records_text(sig):
    """The record classes the function takes and those it gives."""
    parts = []
    if sig.takes:
        parts.append("Takes " + ", ".join(map(class_role, sig.takes)))
    if sig.gives:
        parts.append(("gives " if parts else "Gives ") + ", ".join(map(class_role, sig.gives)))
    return "; ".join(parts) + "." if parts else None


# What every function of a library module raises, said once (the module's
# docstring, each API page): Exception with the library's last-error text
# where a status says the native call failed (QX_STATUS_CHECK of
# bindings/shared/qx_scalars.i); where an argument is refused before the
# call, TypeError (not of its type), OverflowError (an int outside the range
# its rule takes, which is wider than most C types: QX_UNSIGNED_SCALAR takes
# 0 to 2**32 - 1 and stores the value cut to its type's width, SWIG's
# enumerations, the capacities and the byte lists' items a signed 32-bit
# int, QX_U64_SCALAR and QX_SIZE_SCALAR 0 to 2**64 - 1) and ValueError (a
# record or list refused; a negative capacity; a count too large for its
# type), as the rules of bindings/shared raise them. The numbers are
# literals: reStructuredText would read 2**32 ... 2** as emphasis.
RAISES_TEXT = ("Where the native function returns a failure status, the call raises the built-in Exception "
               "with the library's last-error text. Where an argument is refused before the call, it raises "
               "TypeError (an argument not of its type), OverflowError (an int outside the range the argument "
               "takes: ``0`` to ``2**32 - 1`` for an unsigned type of up to 32 bits, ``0`` to ``2**64 - 1`` "
               "for a ``u64_t`` or ``size_t``, ``-2**31`` to ``2**31 - 1`` for an enumeration, a capacity and "
               "the items of a byte list) or ValueError (a record or list refused: None where one is needed, "
               "too few items; a negative capacity; a count too large for its type). A number in its range "
               "is not refused: an unsigned argument is stored cut to its declared width, as C converts it "
               "(``300`` given for a ``u8_t`` passes ``44``), and a byte list's item as its low 8 bits.")


def size_text(size):
    """A size or offset of the layout tables as the docstrings spell it:
    `16 + 2 * sizeof(void*)` (a pointer's width a term of its own; no
    space before the `*`, which reStructuredText would read as emphasis)."""
    return size.c().replace("sizeof(void *)", "sizeof(void*)")


def bytes_text(size):
    text = size_text(size)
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
        text += f"; offset {size_text(offset)}, {bytes_text(size)}"
    return text


def property_text(python_type, text, meaning=None):
    """A member property's docstring: its Python type beside its native
    declaration and place (member_text), "int: u32_t Id; offset 8, 4
    bytes.", then what the purpose table says it means."""
    doc = f"{python_type}: {text}."
    if meaning:
        doc += "\n\n" + wrapped(plain(meaning[:1].upper() + meaning[1:]).rstrip(".") + ".")
    return doc


def class_text(kind, name, size):
    """"The native struct R, 28 bytes." (its size where the layout tables
    give it)."""
    return f"The native {kind} {name}" + (f", {bytes_text(size)}." if size is not None else ".")


def module_text(module, summary):
    """A proxy module's docstring, from what its interface says the module
    is (`summary`)."""
    summary = summary[:1].upper() + summary[1:]
    if module == "qx_storage":
        what = ("The proxy module over the extension module _qx_storage: its functions and its array classes, "
                "with their Python types.")
    else:
        what = (f"The proxy module over the extension module _{module}: its functions with their Python types, "
                "its records as classes. Each function's docstring gives what it is for, its parameters, what it "
                "returns and its native declaration; each record class its native size, and each member "
                "property its Python type, native declaration, offset and bytes.")
        return "\n\n".join(textwrap.fill(paragraph, 76) for paragraph in (summary, what, RAISES_TEXT))
    return "\n\n".join(textwrap.fill(paragraph, 76) for paragraph in (summary, what))
