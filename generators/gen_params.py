#!/usr/bin/env python3
"""Generates a library's parameter-shape rules from its table.

The TABLE (api/<key>/params.txt) holds one rule a line: a rule kind, with its
argument in parentheses where it takes one, then the exact `type name` pairs
of the parameters the rule covers, separated by commas:

    heap_bytes          u8_t const *const data, u32_t const dataLength
    text_out(256)       char *const text
    journal(relays)     u8_t const *const relayStates, u16_t const relays

A kind is the name of the rule it applies: kind `heap_bytes` is the macro
QX_HEAP_BYTES of bindings/shared/, written out with the line's pairs. The
kinds every module shares are KINDS below; a module's own rules are declared
in bindings/<key>/kinds.txt beside their macros and given with --kinds. How
a rule words its messages is the module's setting, not a kind (see
bindings/shared/qx_lists.i).

Every function that the library's headers declare with a line's pairs
follows the line (consecutive and in order, as SWIG matches a rule of
several parameters, unless the kind says otherwise). A line that matches no
function, a pair that matches a parameter only up to its top-level
qualifiers (SWIG would apply the rule there too), and two lines sizing the
same pointer are errors, except that a rule of more parameters takes a
parameter from one of fewer, as in SWIG.

Writes
  --out-rules  the module's interface lines: the rule applications, one
               QX_NESTED_MEMBER_BY_COPY(R) for every named record of the
               library's own headers that is a member of one of its records
               (a record declared elsewhere is known to the module by name
               only and keeps SWIG's default), and one
               QX_POINTER_MEMBER(T, NAME) for every data pointer member
               `T *NAME` of its records (see "Pointer members" below), and
               the member that each accessor of its records reads or
               writes (see "Accessors" below), the pointer arguments of
               one element (see "One element" below) and the counts
               checked as given (see "Counts" below);
  --out-sizes  the journal sizes (lines `Function parameter C-expression`)
               that sim/gen_journal.py takes, derived from each rule;
  --out-storage  the storage module's arrays of the library's records
               that a script passes several of: one
               QX_STORAGE_RECORD_ARRAY(R, MODULE) for the record type of
               every pair a kind names RECORDS (caller-made storage of
               several records beside a count) and of every record an
               `unchecked` row passes (as many as the library makes of it),
               each a record of the library's own headers, with those
               headers (MODULE: --module, the library's proxy module).

A kinds table (KINDS, bindings/<key>/kinds.txt) holds one kind a line, three
columns parted by `|`:

    name[(ARG)]  pairs  |  macro arguments  |  journal size

  name        the kind, and QX_<NAME> its macro; (ARG) when a table line
              gives it an argument in parentheses
  pairs       placeholders of the pairs a table line gives: `A, B` consecutive
              parameters in this order; `A .. B` B anywhere after A; `A ...`
              A anywhere, followed by any further pairs that name the
              parameters the argument uses (those of a `...` kind bind no
              rule: they may overlap a rule's pair and reach parameters that
              differ only in their qualifiers). The placeholder RECORDS
              marks storage of several records that the caller makes: the
              storage module makes arrays of its record type
  macro       the macro's arguments: a placeholder stands for its pair as the
              table line spells it, `*A` for the type A points to, ARG for
              the line's argument; empty: the kind has no rule
  journal     `A: C expression`, the bytes the stand-in journals for pair A's
              pointer, a placeholder standing for its parameter's name and ARG
              for the argument; empty: the pointee's size (the default). For
              storage the native side writes, this is its room (the bytes the
              call may write, taken at call entry), which also bounds what
              the simulated device writes into it from a script

`reach` has the binding refuse a pointer object known to reach fewer than
EXPR bytes: for every function it covers, the rules file also defines
QX_REACH_BYTES_<function>_<PARAM> as EXPR over the wrapper's arguments
(arg1, arg2, ...), which QX_REACH's check reads. `terminated` has the
binding refuse a pointer object known to reach no zero byte, for storage
that the native side reads up to one (the journal holds the bytes up to
it). `journal` only sizes the journal (opaque handles). `unchecked` does
the same for the caller's storage that the native side reads or writes but
that no binding can size (data whose layout only the library knows, storage
whose count cell the library gives its meaning): the binding passes it
unchecked, EXPR is also what the stand-in reads or writes there, and the
guides name every binding with such a line. Either EXPR may call a lookup
of the stand-in, declared in sim/<key>/journal_sizes.h.

`single` names a pointer through which the native side reads or writes one
element of its type (a byte cell, the cell of a handle): the journal takes
the pointee's size, as for a pointer no row names.

Every pointer argument is accounted for. A pointer argument that no row
names is taken to reach one element of the type it points to (the
stand-in journals that many bytes), which is right for a record, a u32_t
cell or an enumeration: the type tells. Where the type tells nothing of
how far the native side reads or writes through the pointer, a row must
name the argument, or a rule that every module applies by type must
convert it (TYPE_RULES: the text rule of `char const *`). Such a pointee
is, through typedefs,
  - a byte (char, signed or unsigned: u8_t and the types defined as it),
    the unit of byte buffers, whose extent stands beside them or nowhere,
    and of byte cells alike;
  - void, which has no size;
  - a pointer: a pointer to pointers reaches one cell or an array of them.
A function pointer points at code and needs no row. A row names the
arguments of its pairs in every function it matches (a `...` kind only
its first pair: the further ones name what its argument reads); where
such a pointer does point at one element, a `single` row says so. A
pointer that needs a row and has none fails the generation, naming the
function and the argument at its line in the header.

Pointer members: every data pointer member gets QX_POINTER_MEMBER(T, NAME)
(bindings/shared/qx_records.i), so that its getter follows what its setter
noted. T is the pointee as a type name spells it, qualifiers kept: a
typedef name, `struct Tag`, `union Tag` or `enum Tag`; a member declared
through a typedef of a pointer gives the type that pointer points to,
which SWIG's typemap search reaches through the typedef. Aside stay
function pointers (code) and pointers to `char` (through typedefs), whose
members follow SWIG's own string member rule (a str in, a copy the record
holds, a str out). A member that the macro cannot serve fails the
generation, naming the record and the member: a pointer to pointers (SWIG's
setter of one keeps the object given its storage, where every other
pointer member's setter gives it to the record) and a pointee that no type
name spells (an array, a record or enumeration without a name).

Accessors: every member M of a record R, and of the records declared in
place inside it (which SWIG names R_M, and so on inward), has the define
QX_ACCESSOR_MEMBER_R_M_set and QX_ACCESSOR_MEMBER_R_M_get, standing for M:
the record argument of each accessor must reach the end of that member
(bindings/shared/qx_records.i, %qx_self).

One element: every pointer argument through which the native side reads
or writes one element of a type that has a size (a record the parse
declares with its members, a number, an enumeration, the cell of an
address), that no line names as its own (the first pair of a `...` line,
every pair of another line) and that no rule of TYPE_RULES converts, has
the define QX_ONE_ELEMENT_<function>_<parameter>: the pointer rule refuses
an object known to reach less than that element (bindings/shared/
qx_records.i, PointerArg). A `single` row's pair, the cell of
`records_beside_count_cell` and the record of `records_beside_count_member`
and `reach_member` stay the pointer rule's, and are named too
(ONE_ELEMENT_PAIRS).

`reach_member(MEMBER: COUNT)` has the binding refuse a record whose pointer
member MEMBER is known to reach fewer than COUNT of what it points to
(COUNT a member of the record, or a number): the rules file defines, for
each record type, qx_members_short_<R>(record) over all its lines, and
applies QX_REACH_MEMBERS(<pair>, R) to the record's pair. A member count
that counts records of the library brings their array to the storage
module (--out-storage), as a RECORDS pair does.

Counts: a count that a rule checks storage or a bound against is checked
as the caller gives it, never cut to its type first (qx_scalars.i): the
rules file defines QX_CHECKED_COUNT_<binding>_<parameter> for each, read
by the unsigned rules, which convert it as every unsigned argument (its
TypeError and OverflowError) and then refuse a value the conversion took
but the count's type cannot hold. They are the COUNT of
`records_beside_count` and `stack_bytes_length`, the arguments a `reach`
EXPR reads, and the members it reads through a record argument
(`cmd->CodeSize`: the binding is the member's setter,
`<record>_<member>_set`, whose parameter is named after the member), the
MEMBER of `records_beside_count_member` and the count member of
`reach_member`. A count a binding takes from a list (the LENGTH and COUNT
that a list fills in) is the list's length, which its rule checks itself.
"""
import argparse
import os
import re
import sys
from collections import namedtuple

from pycparser import c_ast, c_generator

import header_walk

KINDS_TEXT = """\
# Lists (bindings/shared/qx_lists.i)
heap_bytes               DATA, LENGTH           | DATA, LENGTH                     | DATA: (size_t)(LENGTH) * sizeof *DATA
heap_bytes_count_first   LENGTH, DATA           | LENGTH, DATA                     | DATA: (size_t)(LENGTH) * sizeof *DATA
stack_bytes              PARAM                  | PARAM                            | PARAM: QX_BUFFER_BYTES
stack_bytes_length       COUNT, PARAM           | COUNT, PARAM                     |
record_list              COUNT, ARRAY           | *ARRAY, COUNT, ARRAY             | ARRAY: (size_t)(COUNT) * sizeof *ARRAY
capacity_bytes           BUFFER, COUNT          | BUFFER, COUNT                    | BUFFER: (size_t)(COUNT ? *COUNT : 0) * sizeof *BUFFER
capacity_record_list     COUNT, BLOCK, SIZE     | *BLOCK, COUNT, BLOCK, SIZE       | BLOCK: (size_t)(COUNT ? *COUNT : 0) * SIZE
capacity_record_array    COUNT, BLOCK           | *BLOCK, COUNT, BLOCK             | BLOCK: (size_t)(COUNT ? *COUNT : 0) * sizeof *BLOCK
array_arg(N)             PARAM                  | *PARAM, PARAM, N                 | PARAM: (size_t)(N) * sizeof *PARAM
array_in(N)              PARAM                  | *PARAM, PARAM, N                 | PARAM: (size_t)(N) * sizeof *PARAM
# A list of pointer objects whose pointees are copied; its length must fit
# the count's type.
pointer_list             COUNT, ARRAY           | *ARRAY, COUNT, ARRAY             | ARRAY: (size_t)(COUNT) * sizeof *ARRAY
# Texts (qx_texts.i)
text_out(N)              TEXT                   | TEXT, N                          | TEXT: N
text_out_size_first(N)   SIZE, TEXT             | SIZE, TEXT, N                    | TEXT: (size_t)(SIZE ? *SIZE : 0)
text_out_size_last(N)    TEXT, SIZE             | TEXT, SIZE, N                    | TEXT: (size_t)(SIZE ? *SIZE : 0)
# Outputs (qx_outputs.i)
scalar_out(T)            PARAM                  | T, PARAM                         |
record_out               PARAM                  | *PARAM, PARAM                    |
# Record pointers beside their count: an earlier parameter, the caller's
# cell, a member of an earlier record argument (qx_records.i).
records_beside_count     COUNT .. RECORDS       | *RECORDS, COUNT, RECORDS         | RECORDS: (size_t)(COUNT) * sizeof *RECORDS
records_beside_count_cell  CELL .. RECORDS      | *RECORDS, CELL, RECORDS          | RECORDS: (size_t)(CELL ? *CELL : 0) * sizeof *RECORDS
records_beside_count_member(MEMBER)  HOLDER .. RECORDS  | *RECORDS, HOLDER, MEMBER, RECORDS  | RECORDS: (size_t)(HOLDER ? HOLDER->MEMBER : 0) * sizeof *RECORDS
# Pointer objects through which the native side reads or writes EXPR bytes,
# EXPR being C over the function's parameter names (qx_records.i).
reach(EXPR)              PARAM ...              | PARAM                            | PARAM: EXPR
journal(EXPR)            PARAM ...              |                                  | PARAM: EXPR
# A timeout the call waits up to: given other than 0, the call runs with the
# interpreter's lock released (qx_waits.i, QX_WAITING_CALL per function).
waits                    PARAM ...              |                                  |
# Storage the native side reads up to its zero byte (a file name given as
# bytes): refused when it is known to hold none (qx_records.i).
terminated               PARAM ...              | PARAM                            | PARAM: PARAM ? __builtin_strlen((const char *)PARAM) + 1 : 0
# Caller's storage that no binding can size, passed unchecked: EXPR is what
# the stand-in reads or writes there (the guides name every such binding).
unchecked(EXPR)          PARAM ...              |                                  | PARAM: EXPR
# A pointer through which the native side reads or writes one element, of a
# type that says nothing of it otherwise (a byte cell, a handle's cell): the
# default made explicit.
single                   PARAM ...              |                                  | PARAM: sizeof *PARAM
# A record argument with a pointer member and, beside it, the count of what
# the member points to: MEMBER: COUNT, COUNT a member of the record or a
# number (qx_records.i, QX_REACH_MEMBERS).
reach_member(MEMBER)     HOLDER ...             |                                  |
"""


class TableError(Exception):
    pass


# One kind of a kinds table.
#   pairs    placeholders of the pairs a line gives (the first of a `...`
#            kind; further ones are the line's own)
#   mode     "adjacent", "ordered" or "anywhere" (a `...` kind)
#   macro    the macro's argument items, None: no rule
#   sized    the placeholder whose pointer `size` sizes, else None
Kind = namedtuple("Kind", "name arg pairs mode macro sized size where")

PLACEHOLDER = r"[A-Z][A-Z0-9_]*"


def read_kinds(text, source, known=None):
    """The kinds of a kinds table, by name; `known` holds those already
    declared (a table may add kinds, never change one)."""
    kinds = {}
    known = known or {}
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        where = f"{source}:{number}"
        columns = [c.strip() for c in line.split("|", 2)]
        m = re.fullmatch(rf"([a-z][a-z0-9_]*)(?:\(({PLACEHOLDER})\))?\s+(.+)", columns[0])
        if len(columns) != 3 or not m:
            raise TableError(f"{where}: a kind is `name[(ARG)] pairs | macro arguments | journal size`")
        name, arg, pairs_text = m.groups()
        if name in known or name in kinds:
            raise TableError(f"{where}: kind {name} is declared already")
        if pairs_text.endswith("..."):
            mode, pairs = "anywhere", [pairs_text[:-3].strip()]
        elif ".." in pairs_text:
            mode, pairs = "ordered", [p.strip() for p in pairs_text.split("..")]
        else:
            mode, pairs = "adjacent", [p.strip() for p in pairs_text.split(",")]
        if not all(re.fullmatch(PLACEHOLDER, p) for p in pairs) or len(set(pairs + [arg])) != len(pairs) + 1:
            raise TableError(f"{where}: the pairs of {name} are distinct placeholders (A, B or A .. B or A ...)")
        macro = None
        if columns[1]:
            macro = [item.strip() for item in columns[1].split(",")]
            for item in macro:
                if item.lstrip("*") not in pairs and (item != arg or arg is None):
                    raise TableError(f"{where}: macro argument `{item}` of {name} is no pair or argument")
        sized = size = None
        if columns[2]:
            m = re.fullmatch(rf"({PLACEHOLDER})\s*:\s*(.+)", columns[2])
            if not m or m.group(1) not in pairs:
                raise TableError(f"{where}: the journal size of {name} is `PAIR: C expression`")
            sized, size = m.groups()
        kinds[name] = Kind(name, arg, tuple(pairs), mode, macro, sized, size, where)
    return kinds


KINDS = read_kinds(KINDS_TEXT, "gen_params.py")

QUALIFIERS = {"const", "volatile", "restrict"}


def pair_key(text, where):
    """Canonical form of a `type name` pair as the table spells it:
    (type words, base qualifiers, qualifiers of each pointer from the inside
    out, name)."""
    tokens = re.findall(r"\*|[A-Za-z_]\w*|\S", text)
    if len(tokens) < 2 or not re.fullmatch(r"[A-Za-z_]\w*", tokens[-1]) or tokens[-1] in QUALIFIERS:
        raise TableError(f"{where}: `{text}` is not a `type name` pair")
    name, tokens = tokens[-1], tokens[:-1]
    words, quals, pointers = [], set(), []
    for token in tokens:
        if token == "*":
            pointers.append(set())
        elif token in QUALIFIERS:
            (pointers[-1] if pointers else quals).add(token)
        elif re.fullmatch(r"[A-Za-z_]\w*", token) and not pointers:
            words.append(token)
        else:
            raise TableError(f"{where}: `{text}` is not a `type name` pair")
    if not words:
        raise TableError(f"{where}: `{text}` names no type")
    return (tuple(words), frozenset(quals), tuple(frozenset(p) for p in pointers), name)


def node_key(decl):
    """Canonical form of a parameter declaration, None for shapes that no
    table line can name (function pointers, arrays, inline records)."""
    node, pointers = decl.type, []
    while isinstance(node, c_ast.PtrDecl):
        pointers.append(frozenset(node.quals))
        node = node.type
    if not (isinstance(node, c_ast.TypeDecl) and isinstance(node.type, c_ast.IdentifierType)):
        return None
    return (tuple(node.type.names), frozenset(node.quals), tuple(reversed(pointers)), decl.name)


def strip_top(key):
    """The key without its top-level qualifiers (those of the outermost
    pointer, or of the type itself)."""
    words, quals, pointers, name = key
    if pointers:
        return (words, quals, pointers[:-1] + (frozenset(),), name)
    return (words, frozenset(), pointers, name)


def pointee(key):
    """Name of the type a pointer pair points to, else of the pair's type."""
    return key[0][-1]


def pair_text(key):
    """A key spelled as a table spells its pair: `u8_t const *const data`."""
    words, quals, pointers, name = key
    stars = "".join("*" + "".join(q + " " for q in sorted(level)) for level in pointers)
    text = " ".join(list(words) + sorted(quals)) + (" " + stars if stars else "")
    return text + name if text.endswith("*") else f"{text.rstrip()} {name}"


def place(node):
    """`header:line` of a declaration node (or of the first node below it
    that has a place)."""
    while node.coord is None and hasattr(node, "type"):
        node = node.type
    return f"{os.path.basename(node.coord.file)}:{node.coord.line}"


# Pointer types that a rule of bindings/shared/ converts by type in every
# module, whatever the parameter's name, and the rule's file.
TYPE_RULES = {
    "char const *": "qx_texts.i",
    "char const *const": "qx_texts.i",
}
TYPE_RULE_KEYS = {pair_key(f"{spelled} name", "gen_params.py")[:3] for spelled in TYPE_RULES}


def unsized_pointee(types, node):
    """What a parameter of type `node` points to where that type says
    nothing of how far the native side reads or writes through it ("bytes",
    "void", "pointers"), else None: no data pointer, or one whose pointee
    sizes it."""
    ptr = types.resolve(node)
    if not isinstance(ptr, c_ast.PtrDecl):
        return None
    target = types.resolve(ptr.type)
    if isinstance(target, c_ast.PtrDecl):
        return "pointers"
    if isinstance(target, c_ast.TypeDecl) and isinstance(target.type, c_ast.IdentifierType):
        if target.type.names == ["void"]:
            return "void"
        if "char" in target.type.names:
            return "bytes"
    return None


def pointers_needing_rows(library):
    """(function, parameter index, parameter, pointee) of every pointer
    parameter whose pointee says nothing of its extent (unsized_pointee)
    and that no rule of TYPE_RULES converts: each needs a row."""
    for function in library.functions:
        for index, param in enumerate(function.params):
            what = unsized_pointee(library.types, param.type)
            key = node_key(param.decl)
            if what is not None and not (key and key[:3] in TYPE_RULE_KEYS):
                yield function, index, param, what


def unnamed_pointers(library, named):
    """One error line for every pointer parameter that needs a row and
    that no row names (`named` holds (function, parameter index) pairs)."""
    found = []
    for function, index, param, what in pointers_needing_rows(library):
        if (function.name, index) in named:
            continue
        key = node_key(param.decl)
        spelled = pair_text(key) if key else c_generator.CGenerator().visit(param.decl)
        found.append(f"{place(param.decl)}: {function.name} argument {index + 1}, `{spelled}`, points to {what}: "
                     "no rule sizes it and no row of the table names it (`single` where it points at one)")
    return found


class Line:
    def __init__(self, where, kind, arg, texts, keys):
        self.where, self.kind, self.arg, self.texts, self.keys = where, kind, arg, texts, keys


def load_kinds(paths):
    """The shared kinds and those of the modules' kinds tables at `paths`."""
    kinds = dict(KINDS)
    for path in paths:
        with open(path) as table:
            kinds.update(read_kinds(table.read(), os.path.relpath(path), kinds))
    return kinds


def read_table(path, kinds):
    lines = []
    if not path or not os.path.exists(path):
        return lines
    with open(path) as table:
        raws = table.readlines()
    for number, raw in enumerate(raws, 1):
        text = raw.split("#", 1)[0].strip()
        if not text:
            continue
        where = f"{os.path.basename(path)}:{number}"
        match = re.match(r"([a-z_]+)", text)
        if not match or match.group(1) not in kinds:
            raise TableError(f"{where}: unknown rule kind in `{text}`")
        name, rest, arg = match.group(1), text[match.end():], None
        if rest.startswith("("):
            depth = 0
            for i, ch in enumerate(rest):
                depth += ch == "("
                depth -= ch == ")"
                if depth == 0:
                    break
            if depth:
                raise TableError(f"{where}: unbalanced parentheses")
            arg, rest = rest[1:i].strip(), rest[i + 1:]
        kind = kinds[name]
        if kind.arg and arg is None:
            raise TableError(f"{where}: {name} needs its argument in parentheses")
        if not kind.arg and arg is not None:
            raise TableError(f"{where}: {name} takes no argument")
        texts = [t.strip() for t in rest.split(",")]
        if not all(texts) or len(texts) < len(kind.pairs) or (kind.mode != "anywhere" and len(texts) > len(kind.pairs)):
            many = f"{len(kind.pairs)} or more" if kind.mode == "anywhere" else len(kind.pairs)
            raise TableError(f"{where}: {name} takes {many} `type name` pairs")
        lines.append(Line(where, kind, arg, texts, [pair_key(t, where) for t in texts]))
    return lines


def declarations(library):
    """(name, [parameter keys], [parameter names]) of every function the
    library declares."""
    return [(f.name, [node_key(p.decl) for p in f.params], [p.name for p in f.params]) for f in library.functions]


def wrapper_expression(expr, names):
    """EXPR over a function's parameter names, as the wrapper spells its
    converted arguments (arg1, arg2, ...)."""
    index = {name: i + 1 for i, name in enumerate(names) if name}
    def argument(m):
        return f"arg{index[m.group(1)]}" if m.group(1) in index else m.group(1)
    return re.sub(r"(?<![\w.>])([A-Za-z_]\w*)", argument, expr)


def match(line, params):
    """Indices of the line's pairs in one function's parameters, or None."""
    mode = line.kind.mode
    if mode == "adjacent":
        n = len(line.keys)
        for start in range(len(params) - n + 1):
            if all(params[start + i] == key for i, key in enumerate(line.keys)):
                return list(range(start, start + n))
        return None
    indices = []
    for key in line.keys:
        if key not in params:
            return None
        indices.append(params.index(key))
    if mode == "ordered" and indices != sorted(indices):
        return None
    return indices


def check_loose(line, funcs):
    """A binding rule whose pair would reach a parameter SWIG matches only
    after dropping its qualifiers: the journal and the module would differ."""
    if line.kind.mode == "anywhere":
        return
    for key in line.keys:
        for name, params in funcs:
            for p in params:
                if p is not None and p != key and strip_top(p) == key:
                    raise TableError(f"{line.where}: `{', '.join(line.texts)}` also reaches a parameter of {name} "
                                     "declared with more qualifiers; spell the pair exactly as declared")


def substitute(text, values):
    """`text` with each placeholder of `values` replaced by its value."""
    return re.sub(rf"\b{PLACEHOLDER}\b", lambda m: values.get(m.group(0), m.group(0)), text)


def rule_text(line):
    """The line's macro application, None for a kind without a rule."""
    kind = line.kind
    if kind.macro is None:
        return None
    texts = dict(zip(kind.pairs, line.texts))
    items = []
    for item in kind.macro:
        if item == kind.arg:
            items.append(line.arg)
        elif item.startswith("*"):
            items.append(pointee(line.keys[kind.pairs.index(item[1:])]))
        else:
            items.append(texts[item])
    return f"QX_{kind.name.upper()}({', '.join(items)})"


def size_text(line):
    """The journal size the line gives its sized pointer, in the function's
    parameter names."""
    kind = line.kind
    values = {p: key[3] for p, key in zip(kind.pairs, line.keys)}
    if kind.arg:
        values[kind.arg] = line.arg
    return substitute(kind.size, values)


def nested_records(library):
    """Named records of the library that are members of its records, in
    order of first use."""
    records = {r.name for r in library.records}
    found = []
    for record in library.records:
        for member in record.members:
            t = member.type
            if isinstance(t, c_ast.TypeDecl) and isinstance(t.type, c_ast.IdentifierType):
                name = t.type.names[-1]
                if name in records and name not in found:
                    found.append(name)
    return found


def spell(node):
    """A type node as a macro argument spells it (`Item_t const`,
    `struct Node`), None where no type name can (a pointer, an array, a
    record or enumeration without a name)."""
    if not isinstance(node, c_ast.TypeDecl):
        return None
    t = node.type
    if isinstance(t, c_ast.IdentifierType):
        words = list(t.names)
    elif isinstance(t, (c_ast.Struct, c_ast.Union, c_ast.Enum)) and t.name:
        words = [{c_ast.Struct: "struct", c_ast.Union: "union", c_ast.Enum: "enum"}[type(t)], t.name]
    else:
        return None
    return " ".join(words + node.quals)


def pointer_members(library):
    """`TYPE, NAME` of every data pointer member of the library's records,
    each pair once, in order of first use (see "Pointer members" above):
    function pointers and pointers to char aside; a member that
    QX_POINTER_MEMBER cannot serve is an error naming the record and the
    member."""
    types, found = library.types, []
    for record in library.records:
        for member in record.members:
            ptr = types.resolve(member.type)
            if not isinstance(ptr, c_ast.PtrDecl):
                continue
            target, spelled, inner = types.resolve(ptr.type), spell(ptr.type), getattr(ptr.type, "type", None)
            if isinstance(target, c_ast.FuncDecl) or types.is_char(ptr.type):
                continue
            if isinstance(target, c_ast.PtrDecl):
                why = (f"`{c_generator.CGenerator().visit(ptr.type)}`, a pointer: SWIG's setter of a pointer to "
                       "pointers keeps the object given its storage, which every other pointer member gives to "
                       "the record")
            elif spelled is None and isinstance(inner, (c_ast.Struct, c_ast.Union, c_ast.Enum)):
                why = f"`{type(inner).__name__.lower()}` without a name, which no type name spells"
            elif spelled is None:
                why = f"`{c_generator.CGenerator().visit(ptr.type)}`, which no type name spells"
            else:
                if f"{spelled}, {member.name}" not in found:
                    found.append(f"{spelled}, {member.name}")
                continue
            raise TableError(f"{place(member.type)}: member {member.name} of {record.name} points to {why}; "
                             "QX_POINTER_MEMBER cannot serve it")
    return found


def accessor_members(library):
    """(R_M, M) for every member M of every record of the library, R being
    SWIG's name of the record holding it: the typedef name, or for a record
    declared in place (an array of them included) the holder's name, `_`
    and the member's name. In declaration order, holders first."""
    found = []

    def walk(name, node):
        for decl in node.decls or []:
            accessor = f"{name}_{decl.name}"
            found.append((accessor, decl.name))
            inner = decl.type
            while isinstance(inner, c_ast.ArrayDecl):
                inner = inner.type
            if (isinstance(inner, c_ast.TypeDecl) and isinstance(inner.type, (c_ast.Struct, c_ast.Union))
                    and inner.type.decls is not None):
                walk(accessor, inner.type)

    for record in library.records:
        walk(record.name, record.node)
    return found


MEMBER_REACH = re.compile(r"([A-Za-z_]\w*)\s*:\s*([A-Za-z_]\w*|\d+)")


def member_reach(line, library):
    """(record, member, count, pointee) of a `reach_member` line: the count
    a member name or a number, the pointee the name of the type the member
    points to."""
    m = MEMBER_REACH.fullmatch(line.arg)
    if not m:
        raise TableError(f"{line.where}: reach_member takes `MEMBER: COUNT`, a member and a member or a number")
    member, count = m.groups()
    record = pointee(line.keys[0])
    found = next((r for r in library.records if r.name == record), None)
    if not found:
        raise TableError(f"{line.where}: {record} is no record of the library")
    members = {mem.name: mem.type for mem in found.members}
    kind = members.get(member)
    if not isinstance(kind, c_ast.PtrDecl):
        raise TableError(f"{line.where}: {member} is no pointer member of {record}")
    if not count.isdigit() and count not in members:
        raise TableError(f"{line.where}: {count} is no member of {record}")
    target = kind.type
    names = target.type.names if isinstance(target, c_ast.TypeDecl) and isinstance(target.type, c_ast.IdentifierType) \
        else [None]
    return record, member, count, names[-1]


def storage_records(lines, library):
    """Record types of the pairs that kinds name RECORDS (caller-made
    storage of several records), of the records a `reach_member` count
    counts, and of the records an `unchecked` row passes (storage of as
    many records as the library makes of it), in table order. A record
    that another library declares is that library's to bring: the storage
    module makes each array once, with the classes of the record's own
    proxy module."""
    found = []
    records = {r.name for r in library.records}
    for line in lines:
        record = None
        if "RECORDS" in line.kind.pairs:
            record = pointee(line.keys[line.kind.pairs.index("RECORDS")])
        elif line.kind.name == "reach_member":
            _, _, count, target = member_reach(line, library)
            if not count.isdigit():
                record = target
        elif line.kind.name == "unchecked":
            record = pointee(line.keys[0])
        if record in records and record not in found:
            found.append(record)
    return found


def member_checks(lines, library):
    """The checks of the `reach_member` lines: the C functions, one per
    record type, and the rule applications, one per pair."""
    counts, pairs = {}, []
    for line in lines:
        if line.kind.name != "reach_member":
            continue
        record, member, count, _ = member_reach(line, library)
        size = count if count.isdigit() else f"record->{count}"
        counts.setdefault(record, []).append(
            f"qx_member_short(&record->{member}, record->{member}, "
            f"(unsigned long long)({size}) * sizeof *record->{member})")
        rule = f"QX_REACH_MEMBERS({line.texts[0]}, {record})"
        if rule not in pairs:
            pairs.append(rule)
    if not counts:
        return []
    functions = "".join(f"SWIGINTERN int qx_members_short_{record}(const {record} *record) {{\n"
                        f"  return {(chr(10) + '      || ').join(checks)};\n}}\n"
                        for record, checks in counts.items())
    return ["/* Pointer members beside the counts of what they point to. */\n%{\n" + functions + "%}"] + pairs


# Counts checked as the caller gives them (see "Counts" above): the
# placeholder of the count in each kind whose rule checks storage or a bound
# against an argument's value.
COUNT_PLACEHOLDERS = {"records_beside_count": "COUNT", "stack_bytes_length": "COUNT"}

# A member read through a record argument in a `reach` EXPR: `cmd->CodeSize`.
MEMBER_READ = re.compile(r"\b([A-Za-z_]\w*)\s*->\s*([A-Za-z_]\w*)")


def setter(record, member):
    """The binding that sets a record's member: the setter's parameter is
    named after the member."""
    return f"{record}_{member}_set"


def line_counts(line, params, names, fname):
    """(binding, parameter) of the counts that the line's rule checks in
    function `fname` (its parameter keys and names)."""
    kind = line.kind
    if kind.name in COUNT_PLACEHOLDERS:
        return [(fname, line.keys[kind.pairs.index(COUNT_PLACEHOLDERS[kind.name])][3])]
    if kind.name == "records_beside_count_member":
        return [(setter(pointee(line.keys[0]), line.arg), line.arg)]
    if kind.name != "reach":
        return []
    found, holders = [], set()
    for m in MEMBER_READ.finditer(line.arg):
        if m.group(1) in names:
            holders.add(m.group(1))
            found.append((setter(pointee(params[names.index(m.group(1))]), m.group(2)), m.group(2)))
    for m in re.finditer(r"(?<![\w.>])([A-Za-z_]\w*)", line.arg):
        if m.group(1) in names and m.group(1) not in holders:
            found.append((fname, m.group(1)))
    return found


def checked_counts(library, lines):
    """(binding, parameter) of every count the lines' rules check, in table
    order, each once."""
    found = []
    for line in lines:
        if line.kind.name == "reach_member":
            record, _, count, _ = member_reach(line, library)
            if not count.isdigit():
                found.append((setter(record, count), count))
            continue
        for fname, params, names in declarations(library):
            if match(line, params) is not None:
                found.extend(line_counts(line, params, names, fname))
    return list(dict.fromkeys(found))


# The pairs of a kind's line that its rule leaves to the pointer rule
# (PointerArg converts them) and that point at one element: a `single`
# row's, the cell holding a count, the record holding a count member or a
# pointer member checked against one.
ONE_ELEMENT_PAIRS = {"single": "PARAM", "records_beside_count_cell": "CELL",
                     "records_beside_count_member": "HOLDER", "reach_member": "HOLDER"}


def complete_records(library):
    """Tags and typedef names of the records whose members some header of
    the parse declares (a record declared without them has no size)."""
    tags, named = set(), set()
    for node in c_ast_walk(library.ast):
        if isinstance(node, (c_ast.Struct, c_ast.Union)) and node.decls is not None and node.name:
            tags.add(node.name)
    for name, node in library.types.typedefs.items():
        if isinstance(node, c_ast.TypeDecl) and isinstance(node.type, (c_ast.Struct, c_ast.Union)):
            if node.type.decls is not None or node.type.name in tags:
                named.add(name)
    return tags, named


def c_ast_walk(node):
    yield node
    for _, child in node.children():
        yield from c_ast_walk(child)


def sized_pointee(library, node, complete):
    """Whether a parameter of type `node` is a data pointer to one element
    of a known size: a record the parse declares with its members, a
    number or enumeration, a pointer (the cell of an address). Not a
    function pointer, a `void` pointer, or a pointer to a record declared
    without its members (an object only the library knows)."""
    types = library.types
    ptr = types.resolve(node)
    if not isinstance(ptr, c_ast.PtrDecl):
        return False
    inner, target = ptr.type, types.resolve(ptr.type)
    if isinstance(target, c_ast.PtrDecl):
        return True
    if not isinstance(target, c_ast.TypeDecl):
        return False
    if isinstance(target.type, (c_ast.Struct, c_ast.Union)):
        tags, named = complete
        spelled = inner.type.names[-1] if isinstance(inner, c_ast.TypeDecl) and \
            isinstance(inner.type, c_ast.IdentifierType) else None
        return target.type.decls is not None or target.type.name in tags or spelled in named
    if isinstance(target.type, c_ast.IdentifierType):
        return target.type.names != ["void"]
    return isinstance(target.type, c_ast.Enum)


def one_element_pointers(library, lines):
    """(function, parameter) of every pointer argument through which the
    native side reads or writes one element of its sized pointee and that
    the pointer rule converts with no other check: one that no line names
    as its own (a `...` line owns its first pair only; `single` and the
    pairs of ONE_ELEMENT_PAIRS stay the pointer rule's), that no rule of
    TYPE_RULES converts, and whose pointee has a size (sized_pointee)."""
    owned = set()
    for line in lines:
        kind = line.kind
        for fname, params, _ in declarations(library):
            at = match(line, params)
            if at is None:
                continue
            for place, index in zip(kind.pairs, at):  # a `...` kind: its first pair
                if ONE_ELEMENT_PAIRS.get(kind.name) != place:
                    owned.add((fname, index))
    complete = complete_records(library)
    found = []
    for function in library.functions:
        for index, param in enumerate(function.params):
            key = node_key(param.decl)
            if (function.name, index) in owned or (key and key[:3] in TYPE_RULE_KEYS):
                continue
            if param.name and sized_pointee(library, param.type, complete):
                found.append((function.name, param.name))
    return found


def generate(library, lines):
    decls = declarations(library)
    funcs = [(name, params) for name, params, _ in decls]
    names_of = {name: names for name, _, names in decls}
    rules, sizes, reaches, waits, named = [], {}, [], [], set()
    for line in lines:
        kind = line.kind
        check_loose(line, funcs)
        hits = 0
        for fname, params in funcs:
            at = match(line, params)
            if at is None:
                continue
            hits += 1
            named.update((fname, index) for index in (at[:1] if kind.mode == "anywhere" else at))
            if kind.name == "reach":
                reaches.append((fname, line.keys[0][3], wrapper_expression(line.arg, names_of[fname])))
            if kind.name == "waits":
                waits.append((fname, at[0] + 1))
            if kind.sized is None:
                continue
            # As SWIG does, a rule of more parameters takes a parameter from
            # a rule of fewer; a `...` line never overlaps a binding rule.
            width = 0 if kind.mode == "anywhere" else len(line.keys)
            param = line.keys[kind.pairs.index(kind.sized)][3]
            if (fname, param) in sizes:
                _, where, other = sizes[(fname, param)]
                if width == other or not (width and other):
                    raise TableError(f"{line.where}: {fname} {param} is sized by {where} already")
                if width < other:
                    continue
            sizes[(fname, param)] = (size_text(line), line.where, width)
        if not hits:
            raise TableError(f"{line.where}: `{', '.join(line.texts)}` matches no function")
        if kind.name == "reach_member":
            member_reach(line, library)
        text = rule_text(line)
        if text is not None and text not in rules:
            rules.append(text)
    unnamed = unnamed_pointers(library, named)
    if unnamed:
        raise TableError("\n".join(unnamed))
    rules.extend(member_checks(lines, library))
    order = [name for name, _ in funcs]
    size_lines = sorted(((f, p, e) for (f, p), (e, _, _) in sizes.items()), key=lambda s: order.index(s[0]))
    if reaches:
        defines = "".join(f"#define QX_REACH_BYTES_{f}_{p} ((unsigned long long)({e}))\n"
                          for f, p, e in sorted(reaches, key=lambda r: order.index(r[0])))
        rules.append("/* Bytes each function reads or writes through its pointer object. */\n%{\n" + defines + "%}")
    if waits:
        rules.append("/* Calls that wait up to the timeout they are given: the interpreter's lock released\n"
                     " * meanwhile (qx_waits.i). */\n"
                     + "".join(f"QX_WAITING_CALL({f}, arg{n})\n" for f, n in sorted(waits, key=lambda w: order.index(w[0]))))
    elements = one_element_pointers(library, lines)
    if elements:
        defines = "".join(f"#define QX_ONE_ELEMENT_{f}_{p} 1\n" for f, p in elements)
        rules.append("/* Pointer arguments through which the native side reads or writes one element: an object\n"
                     " * known to reach less is refused (qx_records.i, PointerArg). */\n%{\n" + defines + "%}")
    counts = checked_counts(library, lines)
    if counts:
        defines = "".join(f"#define QX_CHECKED_COUNT_{binding}_{param} 1\n" for binding, param in counts)
        rules.append("/* Counts checked as the caller gives them: a value their type cannot hold is refused\n"
                     " * (qx_scalars.i). */\n%{\n" + defines + "%}")
    return rules, size_lines


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    header_walk.add_arguments(ap)
    ap.add_argument("--table")
    ap.add_argument("--kinds", action="append", default=[], help="a module's own kinds table (repeatable)")
    ap.add_argument("--out-rules", required=True)
    ap.add_argument("--out-sizes", required=True)
    ap.add_argument("--out-storage")
    ap.add_argument("--module", help="the library's proxy module (qx_api_common), for --out-storage")
    args = ap.parse_args()

    try:
        kinds = load_kinds(args.kinds)
        lines = read_table(args.table, kinds)
        library = header_walk.read_arguments(args)
        rules, sizes = generate(library, lines)
        nested, pointers = nested_records(library), pointer_members(library)
        accessors = accessor_members(library)
    except (TableError, header_walk.WalkError) as e:
        print(f"gen_params: {e}", file=sys.stderr)
        return 1
    source = os.path.basename(args.table) if args.table else "no table"
    bases = ", ".join(os.path.basename(h) for h in args.header)
    with open(args.out_rules, "w") as out:
        out.write(f"/* Generated from {source} and {bases}: parameter shapes and record members. */\n\n")
        if nested:
            out.write("\n/* Members whose type is a record of this module: copied in whole. */\n")
            out.write("".join(f"QX_NESTED_MEMBER_BY_COPY({r})\n" for r in nested))
        if pointers:
            out.write("\n/* Data pointer members: what each getter returns follows what its setter noted. */\n")
            out.write("".join(f"QX_POINTER_MEMBER({p})\n" for p in pointers))
        if accessors:
            out.write("\n/* The member each accessor reads or writes: its record argument must reach the "
                      "member's end. */\n%{\n")
            out.write("".join(f"#define QX_ACCESSOR_MEMBER_{a}_{suffix} {m}\n"
                              for a, m in accessors for suffix in ("set", "get")))
            out.write("%}\n")
        if rules:
            out.write(f"\n/* Parameter shapes ({source}). */\n")
            out.write("".join(f"{r}\n" for r in rules))
    with open(args.out_sizes, "w") as out:
        out.write(f"# Generated from {source}: journaled byte counts of pointer arguments.\n")
        out.write("".join(f"{f} {p} {e}\n" for f, p, e in sizes))
    if args.out_storage:
        records = storage_records(lines, library)
        with open(args.out_storage, "w") as out:
            out.write(f"/* Generated from {source}: arrays of the records that the bindings of {args.module} "
                      "take several of. */\n")
            if records:
                out.write("%{\n" + "".join(f'#include "{os.path.basename(h)}"\n' for h in args.header) + "%}\n")
                out.write("".join(f"QX_STORAGE_RECORD_ARRAY({r}, {args.module})\n" for r in records))
    return 0


if __name__ == "__main__":
    sys.exit(main())
