#!/usr/bin/env python3
"""Writes the type stubs of a module: <module>.pyi beside SWIG's proxy module
and _<module>.pyi beside the extension module, for type checkers and
editors.

    gen_stubs.py --header api/can/qx_api_can.h ... --include api ...
                 --table api/can/params.txt --interface bindings/can/qx_api_can.i
                 --proxy build/python/qx_api_can.py --module qx_api_can
                 --library base=qx_api --library can=qx_api_can ... --out build/python
    gen_stubs.py --storage --interface bindings/storage/qx_storage.i
                 --proxy build/python/qx_storage.py --records params/can/qx_api_can_storage.i ...
                 --library ... --out build/python

What each Python name is, and so its type, comes from the tables the
bindings come from:
  - the header walk (header_walk.py): the functions, their parameters in
    native order, the records and their members, the typedefs;
  - the parameter table (api/<key>/params.txt, read by gen_params.py) and the
    kinds of the module (bindings/<key>/kinds.txt): which parameters a rule
    turns into a list, a capacity or an output, and which outputs the binding
    appends to its result, in native order (KIND_SHAPES below says what each
    kind is in Python);
  - the module's table of rules (bindings/<key>/*.i, the top-level lines such
    as QX_UNSIGNED_SCALAR(u32_t)): which native type is an int, a float, a
    status, a pointer object (TYPE_RULES below);
  - SWIG's proxy module of the same build, for the names alone: the Python
    arguments of each function in order, the classes and their properties
    (read-only where SWIG wrote no setter), the constants, and every flat
    function it calls.
Nothing is written by hand for a library: its registry line and its folders
give it its stubs.

Types:
  - an integer, an enumeration, a handle: int; a double: float; a text: str;
  - a record: the proxy class of the module that declares it, in the proxy
    stubs (the module registered it); in the flat stubs a record returned
    is `Ref[Literal["R"]]`: SWIG's pointer object, or an instance of
    whatever class is registered for R;
  - a value or a cell the module takes through a pointer object:
    `Pointer[Literal["T"]]`, SWIG's pointer object of the C type T as its
    repr names it (so that a checker refuses a cell of another type, as the
    binding does); an argument takes such an object or any object holding
    one (`Ref[Literal["T", ...]]`, with the pointer classes of T);
  - a list argument: what the list rules read (qx_read_ints and qx_seq_open
    of bindings/shared/qx_convert.h, qx_pointees_from_sequence of
    qx_lists.i): an object of the sequence protocol, not a dict, whose
    items are ints, or records of R. So `Sequence[int]` or one of the
    storage module's arrays whose items are ints (`qx_storage.u8_array`,
    ...; a float array's items are refused), and `Sequence[Ref[...]]` or
    the storage module's array of R where it makes one (its items are views
    of R). The arrays are named in a union rather than met by a protocol of
    `__len__` and `__getitem__`, which a dict meets too; nor are they made
    Sequences, whose other methods they lack. A returned list: list[int] or
    list[R];
  - several outputs: the list the binding returns, in native order, its
    items the union of their types; the docstring names them in order.
Docstrings: a function's native declaration and what it returns in order;
a record class's native size and each member's declaration, offset and
bytes, from the layout tables (api/<key>/layout.txt, layout_table.py).
`Pointer`, `Holds`, `Ref` and `AnyRef` are declared once, in _qx_storage.pyi
(the storage module is in every build), for type checkers alone.
"""
import argparse
import ast
import os
import re
import sys
import tempfile
from collections import namedtuple

from pycparser import c_ast, c_generator

import gen_params
import header_walk
import layout_table
import repr_shapes

GENERATE = c_generator.CGenerator()

# ---------------------------------------------------------------------------
# What each kind of the parameter tables is in Python: for each placeholder
# of the kind's pairs, the Python argument it stands for (`-`: none, `=`: the
# parameter's own rule) and the output the binding appends for it (`-`:
# none). `{*P}` is the type placeholder P points to, `{T}` the kind's
# argument. A kind a module declares in its kinds.txt needs its line here.
# ---------------------------------------------------------------------------
KIND_SHAPES_TEXT = """\
# kind                      placeholder: argument -> output, ...
heap_bytes                  DATA: ints -> -, LENGTH: - -> -
heap_bytes_count_first      LENGTH: ints -> -, DATA: - -> -
stack_bytes                 PARAM: ints -> -
stack_bytes_length          COUNT: = -> -, PARAM: = -> -
record_list                 COUNT: records(*ARRAY) -> -, ARRAY: - -> -
pointer_list                COUNT: records(*ARRAY) -> -, ARRAY: - -> -
capacity_bytes              BUFFER: int -> ints, COUNT: - -> -
capacity_record_list        COUNT: int -> -, BLOCK: - -> records(*BLOCK), SIZE: - -> -
capacity_record_array       COUNT: int -> -, BLOCK: - -> records(*BLOCK)
array_arg                   PARAM: ints -> ints
array_in                    PARAM: ints -> -
text_out                    TEXT: - -> str
text_out_size_first         SIZE: - -> -, TEXT: - -> str
text_out_size_last          TEXT: - -> str, SIZE: - -> -
scalar_out                  PARAM: - -> int
record_out                  PARAM: - -> record(*PARAM)
records_beside_count        COUNT: = -> -, RECORDS: = -> -
records_beside_count_cell   CELL: = -> -, RECORDS: = -> -
records_beside_count_member HOLDER: = -> -, RECORDS: = -> -
reach                       PARAM: = -> -
journal                     PARAM: = -> -
terminated                  PARAM: = -> -
unchecked                   PARAM: = -> -
single                      PARAM: = -> -
reach_member                HOLDER: = -> -
# _qx_api_common (bindings/common/kinds.txt)
ip_address_in               PARAM: address -> -
ip_address_out              PARAM: - -> ints
# _qx_api_trovix (bindings/trovix/kinds.txt)
count_out_beside_records    CELL: - -> int, RECORDS: = -> -
# Rules that a module's interface applies itself (QX_IN_OUT_SCALAR,
# QX_RECORD_LIST of bindings/shared and bindings/<key>).
in_out_scalar               PARAM: in_out(T) -> in_out(T)
"""

Shape = namedtuple("Shape", "argument output")


def read_kind_shapes(text):
    shapes = {}
    for raw in text.splitlines():
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        kind, rest = line.split(None, 1)
        places = {}
        for item in rest.split(","):
            place, shape = item.split(":", 1)
            argument, output = (s.strip() for s in shape.split("->"))
            places[place.strip()] = Shape(argument, output)
        shapes[kind] = places
    return shapes


KIND_SHAPES = read_kind_shapes(KIND_SHAPES_TEXT)

# ---------------------------------------------------------------------------
# The module's table of rules: which macro of bindings/shared makes a native
# type what in Python, for values in (arguments, setters) and out (results,
# getters). A type no rule names keeps SWIG's default: a pointer object of
# the type (a value the module has no conversion for).
# ---------------------------------------------------------------------------
TYPE_RULES = {
    "QX_UNSIGNED_SCALAR": ("int", "int"),
    "QX_U64_SCALAR": ("int", "int"),
    "QX_SIZE_SCALAR": ("int", "int"),
    "QX_CHECKED_UNSIGNED": ("int", "int"),
    "QX_CHECKED_SIGNED": ("int", "int"),
    "QX_CHECKED_ENUM": ("int", "int"),
    "QX_DOUBLE_IN": ("float", None),
    "QX_CHECKED_FLOAT": ("float", "float"),
    "QX_STATUS_CHECK": (None, "None"),
    "QX_OPAQUE_VALUE": (None, "pointer"),
}

# The macros a module's interface may apply that leave every native type
# what it is in Python (they check, or size what the native side reads),
# each with the module whose own rules define it. Every other macro of an
# interface is one of TYPE_RULES or one read_rules() reads: a macro in none
# of them fails the generation, so that a rule whose Python types the stubs
# do not know (a module's own macro expanding to QX_UNSIGNED_SCALAR, say)
# cannot leave them saying the type SWIG would make by default.
RULES_WITHOUT_TYPES = {
    # _qx_api_trovix (bindings/trovix/qx_trovix_rules.i): the user bytes of a
    # checksum mode, checked against the mode.
    "QX_CHECKSUM_USER_BYTES",
}

# C types SWIG converts itself (its own typemaps), by the last word.
C_NUMBERS = {"int": "int", "unsigned": "int", "long": "int", "short": "int", "signed": "int", "char": "str",
             "_Bool": "bool", "double": "float", "float": "float"}


class StubError(Exception):
    pass


Rules = namedtuple("Rules", "scalar_in scalar_out list_out list_in char_arrays view_lists any_pointers "
                            "imports lines pointer_classes declarations")


def macro_calls(text):
    """(macro, [arguments]) of the top-level macro applications of an
    interface file (outside %define bodies, %{ %} blocks and comments)."""
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    text = re.sub(r"%\{.*?%\}", "", text, flags=re.S)
    text = re.sub(r"%define.*?%enddef", "", text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    for m in re.finditer(r"^\s*(QX_[A-Z0-9_]+)\s*\(([^;]*?)\)\s*$", text, flags=re.M):
        yield m.group(1), [a.strip() for a in m.group(2).split(",")]
    for m in re.finditer(r'^\s*%(import|include)\s+"([^"]+)"', text, flags=re.M):
        yield "%" + m.group(1), [m.group(2)]
    # C functions the interface declares itself (a diagnostic function).
    for m in re.finditer(r"^[A-Za-z_][\w \t*]*\b\w+\s*\([^;{}%]*\)\s*;", text, flags=re.M):
        yield "declaration", [m.group(0)]


def shown(path, root):
    """A path in a message: from the project's root where it lies inside it."""
    relative = os.path.relpath(path, root)
    return path if relative.startswith("..") else relative


def read_rules(path, kinds, library, root):
    """The module's table of rules, from its interface file and the files of
    its own folder that it %includes. `library` names the library in
    messages. A macro it does not know fails (RULES_WITHOUT_TYPES)."""
    folder = os.path.dirname(path)
    scalar_in, scalar_out, list_out, list_in = {}, {}, set(), set()
    char_arrays, view_lists, any_pointers, imports, lines = set(), set(), set(), [], []
    pointer_classes, declarations = {}, []
    todo, seen = [path], set()
    while todo:
        current = todo.pop(0)
        if current in seen:
            continue
        seen.add(current)
        with open(current) as f:
            text = f.read()
        where = shown(current, root)
        for macro, args in macro_calls(text):
            if macro == "%include":
                if os.path.exists(os.path.join(folder, args[0])) and args[0].endswith(".i"):
                    todo.append(os.path.join(folder, args[0]))
            elif macro == "%import":
                imports.append(args[0])
            elif macro in TYPE_RULES:
                into, out = TYPE_RULES[macro]
                if into:
                    scalar_in[args[0]] = into
                if out:
                    scalar_out[args[0]] = out
            elif macro == "QX_ARRAY_TO_LIST":
                list_out.add(args[0])
            elif macro == "QX_ARRAY_FROM_LIST":
                list_in.add(args[0])
            elif macro == "QX_CHAR_ARRAY_MEMBER":
                char_arrays.add(args[0])
            elif macro == "QX_RECORD_ARRAY_TO_VIEW_LIST":
                view_lists.add(args[0])
            elif macro == "QX_ANY_POINTER_IN":
                any_pointers.add(gen_params.pair_key(args[0] + " x", where)[:3])
            elif macro == "QX_IN_OUT_SCALAR":
                lines.append(gen_params.Line(where, kinds["in_out_scalar"], args[0], args[1:],
                                             [gen_params.pair_key(a, where) for a in args[1:]]))
            elif macro == "QX_POINTER_CLASS":
                pointer_classes[args[1]] = args[0]
            elif macro == "declaration":
                declarations.append(args[0])
            elif macro == "QX_RECORD_LIST":
                lines.append(gen_params.Line(where, kinds["record_list"], None, args[1:],
                                             [gen_params.pair_key(a, where) for a in args[1:]]))
            elif macro.startswith("QX_") and macro not in RULES_WITHOUT_TYPES:
                raise StubError(unknown_macro(where, macro, args, library))
    return Rules(scalar_in, scalar_out, list_out, list_in, char_arrays, view_lists, any_pointers,
                 imports, lines, pointer_classes, declarations)


def unknown_macro(where, macro, args, library):
    return (f"{where}: {macro}({', '.join(args)}) of {library} is a rule macro gen_stubs.py does not know, so it "
            "cannot tell what the rule makes of the types it names: give the macro its line in gen_stubs.py, in "
            "TYPE_RULES (what a type becomes in Python) or in RULES_WITHOUT_TYPES (a check)")


# ---------------------------------------------------------------------------
# SWIG's proxy module, for names and order.
# ---------------------------------------------------------------------------
Proxy = namedtuple("Proxy", "constants functions classes flat")
ProxyClass = namedtuple("ProxyClass", "name properties")


def read_proxy(path, flat):
    """The constants, functions (name -> argument names), classes and flat
    functions (every `_<module>.<name>` it calls) of a SWIG proxy module."""
    with open(path) as f:
        text = f.read()
    constants = re.findall(rf"^(\w+) = {flat}\.\1$", text, flags=re.M)
    functions = {m.group(1): [a.strip() for a in m.group(2).split(",") if a.strip()]
                 for m in re.finditer(r"^def ([A-Za-z]\w*)\(([^)]*)\):", text, flags=re.M)}
    classes = {}
    for m in re.finditer(r"^class ([A-Za-z]\w*)\(\w+\):\n((?:(?:    .*)?\n)*)", text, flags=re.M):
        name, body = m.groups()
        properties = {}
        for p in re.finditer(rf"^    (\w+) = property\({flat}\.(\w+)(?:, {flat}\.(\w+))?\)", body, flags=re.M):
            properties[p.group(1)] = (p.group(2), p.group(3))
        classes[name] = ProxyClass(name, properties)
    names = list(dict.fromkeys(re.findall(rf"\b{flat}\.(\w+)", text)))
    return Proxy(constants, functions, classes, [n for n in names if n not in constants])


# ---------------------------------------------------------------------------
# Types
# ---------------------------------------------------------------------------
def union(*types):
    """`A | B`, each once, None last."""
    items = []
    for t in types:
        for part in split_union(t):
            if part not in items:
                items.append(part)
    if "None" in items:
        items.remove("None")
        items.append("None")
    return " | ".join(items)


def swig_spelling(node):
    """A type as SWIG's pointer objects spell it: qualifiers after the type,
    `void (*)(u32_t const,u8_t *)` for a function pointer."""
    if isinstance(node, c_ast.PtrDecl):
        if isinstance(node.type, c_ast.FuncDecl):
            func = node.type
            params = [swig_spelling(p.type) for p in (func.args.params if func.args else [])
                      if not (isinstance(p.type, c_ast.TypeDecl) and getattr(p.type.type, "names", None) == ["void"])]
            return f"{swig_spelling(func.type)} (*)({','.join(params)})"
        return f"{swig_spelling(node.type)} *" + "".join(node.quals)
    if isinstance(node, c_ast.TypeDecl):
        return " ".join(list(getattr(node.type, "names", [getattr(node.type, "name", "")])) + node.quals)
    return GENERATE.visit(node)


def split_union(text):
    members, depth, start = [], 0, 0
    for i, ch in enumerate(text):
        depth += ch == "["
        depth -= ch == "]"
        if ch == "|" and depth == 0:
            members.append(text[start:i].strip())
            start = i + 1
    members.append(text[start:].strip())
    return members


class Model:
    """The Python types of one module's names."""

    def __init__(self, library, rules, classes, visible, arrays):
        self.library, self.rules, self.types = library, rules, library.types
        self.classes = classes      # the proxy module's record classes
        self.visible = visible      # typedef names SWIG sees in this module
        self.arrays = arrays        # the storage module's arrays (StorageArrays)
        self.uses_storage = False   # a type names a class of qx_storage
        self.flat_context = False   # writing the flat stub
        self.output_mode = False    # typing an output, not an argument
        self.aliases = {}           # C type -> other types taken for it (alias())
        self.owners = {}            # record -> the proxy module declaring it (owned())
        self.module = None
        self.imports = set()        # proxy modules whose classes the proxy stub names

    # -- names -------------------------------------------------------------
    def own_class(self, name):
        """Whether record `name` is a class of this module's proxy module
        (registered when it is imported)."""
        return not self.flat_context and name in self.classes

    def label(self, ctype):
        """C type `ctype` as SWIG's pointer objects name it (their repr, less
        `struct`, `union` or `enum`): a typedef of a tagged record or
        enumeration is its tag, a function pointer SWIG's spelling of it."""
        node = self.types.typedefs.get(ctype)
        if isinstance(node, c_ast.TypeDecl) and isinstance(node.type, (c_ast.Struct, c_ast.Union, c_ast.Enum)) \
                and node.type.name:
            return node.type.name
        if isinstance(node, c_ast.PtrDecl) and isinstance(node.type, c_ast.FuncDecl):
            return swig_spelling(node)
        return ctype

    def pointer(self, ctype):
        """SWIG's pointer object of C type `ctype`."""
        return f'Pointer[Literal["{self.label(ctype)}"]]'

    def ref(self, ctype):
        """What a pointer argument of type `ctype *` takes: a pointer object
        of the type or of one the module takes for it (a typedef of the same
        type that another module makes cells of, a pointer class such as
        int_p), or an object holding one (a proxy instance, a storage array);
        in the proxy stubs the record's class is named first."""
        names = ", ".join(f'"{self.label(n)}"' for n in [ctype] + self.aliases.get(ctype, []))
        text = f"Ref[Literal[{names}]]"
        return f"{ctype} | {text}" if self.own_class(ctype) else text

    def owned(self, module, libraries):
        """Notes the proxy module of each record the parse declares: the
        module of the library whose api/<key>/ folder holds its typedef
        (`libraries`: key -> module, those built)."""
        self.module = module
        for node in self.library.ast.ext:
            if isinstance(node, c_ast.Typedef) and node.coord is not None and \
                    isinstance(node.type, c_ast.TypeDecl) and isinstance(node.type.type, (c_ast.Struct, c_ast.Union)):
                key = os.path.basename(os.path.dirname(os.path.realpath(node.coord.file)))
                if key in libraries:
                    self.owners[node.name] = libraries[key]

    def alias(self, made):
        """Notes the C types that other modules make pointer objects of
        (`made`: C type -> the type its objects stand for, such as int_p ->
        u32_t), under the type this module reduces each to."""
        self.aliases = {}
        for name, stands in made.items():
            node = c_ast.TypeDecl(stands, [], None, c_ast.IdentifierType([stands]))
            reduced = self.pointee_name(node)
            if reduced != name:
                self.aliases.setdefault(reduced, []).append(name)

    def int_list(self):
        """What a list of ints takes (the rules read it with qx_read_ints):
        a sequence of ints, or a storage array whose items are ints."""
        if self.arrays.ints:
            self.uses_storage = True
        return union("Sequence[int]", *(f"qx_storage.{name}" for name in self.arrays.ints))

    def record_list(self, record):
        """What a list of records R takes (qx_pointees_from_sequence): a
        sequence of them, or the storage module's array of R, whose items are
        views of R."""
        text = f"Sequence[{self.ref(record)}]"
        if record in self.arrays.records:
            self.uses_storage = True
            text = union(text, f"qx_storage.{self.arrays.records[record]}")
        return text

    def returned_record(self, name, own_view):
        """A record the binding returns: in the proxy stubs an instance of
        its class where this module registers it, or of the class of the
        module that declares it, once that module is imported (else a
        pointer object); in the flat stubs whatever class is registered for
        it or a pointer object."""
        if self.own_class(name):
            return name
        owner = self.owners.get(name)
        if owner and owner != self.module and not self.flat_context:
            self.imports.add(owner)
            return f"{owner}.{name} | {self.pointer(name)}"
        return f'Ref[Literal["{self.label(name)}"]]'

    # -- typedefs SWIG sees --------------------------------------------------
    def chain(self, node):
        """The names a type node goes through as SWIG reduces it (typedefs it
        sees), then the node it ends at."""
        names = []
        while isinstance(node, c_ast.TypeDecl) and isinstance(node.type, c_ast.IdentifierType):
            name = node.type.names[-1]
            names.append(name)
            if name in self.visible and len(names) < 50:
                node = self.types.typedefs[name]
            else:
                break
        return names, node

    def rule(self, node, table):
        names, end = self.chain(node)
        for name in names:
            if name in table:
                return table[name], name
        return None, names[-1] if names else None

    def record_name(self, node):
        """The typedef name of the record a type node stands for, else None
        (also a record this module knows by name only)."""
        names, end = self.chain(node)
        full = self.types.resolve(end)
        if names and isinstance(full, c_ast.TypeDecl) and isinstance(full.type, (c_ast.Struct, c_ast.Union)):
            return names[-1]
        return None

    def pointee_name(self, node):
        """The C type a pointer object of the pointee `node` is of: the last
        name SWIG reduces it to."""
        names, end = self.chain(node)
        record = self.record_name(node)
        if record:
            return record
        if names:
            return names[-1]
        if isinstance(end, c_ast.PtrDecl):
            return self.label(self.pointee_name(end.type)) + " *"
        return GENERATE.visit(end).strip()

    # -- values ------------------------------------------------------------
    def value_in(self, node):
        """The Python type a by-value argument or setter value of C type
        `node` takes."""
        found, name = self.rule(node, self.rules.scalar_in)
        if found:
            return found
        names, end = self.chain(node)
        record = self.record_name(node)
        if record:
            return self.ref(record)
        if self.is_enum(end):
            return "int"
        if isinstance(end, c_ast.TypeDecl) and isinstance(end.type, c_ast.IdentifierType) and \
                self.builtin(end.type.names):
            return C_NUMBERS[end.type.names[-1]]
        return self.ref(name or GENERATE.visit(end))

    def value_out(self, node, own_view=False):
        """The Python type a result or getter of C type `node` gives."""
        found, name = self.rule(node, self.rules.scalar_out)
        names, end = self.chain(node)
        if found == "pointer":
            return self.pointer(name)
        if found:
            return found
        record = self.record_name(node)
        if record:
            return self.returned_record(record, own_view)
        if self.is_enum(end):
            return "int"
        if isinstance(end, c_ast.TypeDecl) and isinstance(end.type, c_ast.IdentifierType):
            words = end.type.names
            if words == ["void"]:
                return "None"
            if self.builtin(words):
                return C_NUMBERS[words[-1]]
        if isinstance(end, c_ast.PtrDecl):
            return self.pointer_out(end)
        return self.pointer(name or GENERATE.visit(end))

    def pointer_out(self, ptr):
        """A pointer result: a text, or an object at the address."""
        if self.types.is_char(ptr.type):
            return "str | None"
        record = self.record_name(ptr.type)
        if record:
            return union(self.returned_record(record, True), "None")
        return union(self.pointer(self.pointee_name(ptr.type)), "None")

    def builtin(self, words):
        """Whether type words are a C type SWIG converts itself (C_NUMBERS),
        not a typedef name."""
        return words[-1] in C_NUMBERS and words[-1] not in self.types.typedefs

    def is_enum(self, end):
        return isinstance(end, c_ast.TypeDecl) and isinstance(end.type, c_ast.Enum)

    def pointer_in(self, node):
        """What a pointer argument of type `node` takes (no kind names it)."""
        ptr = self.types.resolve(node) if not isinstance(node, c_ast.PtrDecl) else node
        key = gen_params.node_key(c_ast.Decl("x", [], [], [], [], node, None, None))
        if key and key[:3] in gen_params.TYPE_RULE_KEYS:
            return union("str", self.ref("char"), "None")
        if key and key[:3] in self.rules.any_pointers:
            return "AnyRef | None"
        target = self.types.resolve(ptr.type)
        if isinstance(target, c_ast.FuncDecl):
            names, _ = self.chain(node)
            return union(self.pointer(names[0] if names else "function"), "None")
        if self.types.is_void(ptr.type):
            return "AnyRef | None"
        return union(self.ref(self.pointee_name(ptr.type)), "None")

    def argument(self, node):
        """What an argument of C type `node` takes where no kind names it:
        a pointer (as SWIG sees its type) or a value."""
        pointer = isinstance(self.chain(node)[1], c_ast.PtrDecl)
        return self.pointer_in(node) if pointer else self.value_in(node)

    def result(self, node):
        """What a function whose result is of C type `node` returns, before
        its outputs are appended."""
        end = self.chain(node)[1]
        return self.pointer_out(end) if isinstance(end, c_ast.PtrDecl) else self.value_out(node)

    def in_out(self, ctype):
        """(argument, output) of each way an argument read and written back
        goes (QX_IN_OUT_SCALAR): an int comes back as an int, storage of the
        type as a view of it, None as None."""
        return [("int", "int"), (self.ref(ctype), self.pointer(ctype)), ("None", "None")]

    # -- kinds ---------------------------------------------------------------
    def shape_type(self, shape, line, place_types):
        """A KIND_SHAPES argument or output spelled as a Python type."""
        m = re.fullmatch(r"(\w+)(?:\((\*?)(\w+)\))?", shape)
        what, star, place = m.groups()
        record = None
        if place and star:
            record = gen_params.pointee(place_types[place])
        if what == "ints":
            return self.int_list() if not self.output_mode else "list[int]"
        if what == "int":
            return "int"
        if what == "str":
            return "str"
        if what == "address":
            return "tuple[int, int, int, int]"
        if what == "records":
            if self.output_mode:
                return f"list[{self.returned_record(record, True)}]"
            return self.record_list(record)
        if what == "record":
            return self.returned_record(record, True)
        if what == "in_out":
            return union(*(out if self.output_mode else into for into, out in self.in_out(line.arg)))
        raise StubError(f"{line.where}: no Python type for `{shape}`")


# ---------------------------------------------------------------------------
# Functions
# ---------------------------------------------------------------------------
# overloads: [(arguments, result)] where the result follows an argument's
# type (an argument read and written back), else None; value: what the
# function itself returns, before its outputs are appended.
Signature = namedtuple("Signature", "arguments result outputs declaration overloads value")


NO_SHAPE = Shape("=", "-")


def function_shapes(function, lines):
    """For each parameter index of `function`: (line, placeholder, width) of
    the line whose rule makes it what it is in Python (the first pair of a
    `...` line only). As in SWIG, a rule of more parameters takes a
    parameter from a rule of fewer; a line whose kind only checks
    (`stack_bytes_length`, `reach`, ...) leaves it to the rule that converts
    it."""
    params = [gen_params.node_key(p.decl) for p in function.params]
    covered = {}
    for line in lines:
        at = gen_params.match(line, params)
        if at is None:
            continue
        places = line.kind.pairs if line.kind.mode != "anywhere" else line.kind.pairs[:1]
        width = len(at) if line.kind.mode == "adjacent" else 0
        shapes = KIND_SHAPES.get(line.kind.name, {})
        for place, index in zip(places, at):
            if index in covered:
                held, held_place, held_width = covered[index]
                shaped = shapes.get(place, NO_SHAPE) != NO_SHAPE
                held_shaped = KIND_SHAPES.get(held.kind.name, {}).get(held_place, NO_SHAPE) != NO_SHAPE
                if (held_shaped and not shaped) or (held_shaped == shaped and held_width >= width):
                    continue
            covered[index] = (line, place, width)
    return covered


def signature(model, function, lines, python_args):
    """The Python arguments (name -> type), the result type and the output
    names of one binding."""
    covered = function_shapes(function, lines)
    arguments, outputs, in_outs = {}, [], []
    for index, param in enumerate(function.params):
        line, place, _ = covered.get(index, (None, None, 0))
        if line is None:
            shape = NO_SHAPE
        else:
            shape = KIND_SHAPES[line.kind.name][place]
            place_types = dict(zip(line.kind.pairs, line.keys))
        if shape.argument.startswith("in_out"):
            in_outs.append((param.name, model.in_out(line.arg)))
        if shape.argument == "=":
            arguments[param.name] = model.argument(param.type)
        elif shape.argument != "-":
            model.output_mode = False
            arguments[param.name] = model.shape_type(shape.argument, line, place_types)
        if shape.output != "-":
            model.output_mode = True
            outputs.append((param.name, model.shape_type(shape.output, line, place_types)))
            model.output_mode = False
    missing = [a for a in python_args if a not in arguments]
    extra = [a for a in arguments if a not in python_args]
    if missing or extra:
        raise StubError(f"{function.name}: the proxy module's arguments {python_args} are not those of the "
                        f"declaration and its rules ({list(arguments)})")
    result = model.result(function.result)
    overloads = None
    if in_outs:
        # One overload for each way of the (one) argument read and written back.
        name, ways = in_outs[0]
        overloads = [([(a, into if a == name else arguments[a]) for a in python_args],
                      fold_outputs(result, [out if n == name else t for n, t in outputs]))
                     for into, out in ways]
    return Signature([(a, arguments[a]) for a in python_args], fold_outputs(result, [t for _, t in outputs]),
                     [n for n, _ in outputs], declaration(function), overloads, result)


def fold_outputs(result, outputs):
    """The result once the outputs are appended to it as the binding
    appends them (qx_append_output): the first replaces None, the next
    makes a list of both, unless the result is a list already, into which
    it goes. A result that may be None (a text result) gives either."""
    members = split_union(result)
    if outputs and "None" in members and len(members) > 1:
        rest = union(*(p for p in members if p != "None"))
        return union(fold_outputs(rest, outputs), fold_outputs("None", outputs))
    items = None
    for out in outputs:
        if items is None:
            if result == "None":
                result = out
                continue
            inner = re.fullmatch(r"list\[(.*)\]", result)
            items = [inner.group(1)] if inner else [result]
        items.append(out)
    return result if items is None else f"list[{union(*items)}]"


def declaration(function):
    text = GENERATE.visit(function.decl)
    return re.sub(r"\s+", " ", text).strip()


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


# ---------------------------------------------------------------------------
# Records
# ---------------------------------------------------------------------------
def record_nodes(library):
    """Every class SWIG makes for the library's records: name -> struct or
    union node (records declared in place named R_M, inward)."""
    found = {}

    def walk(name, node):
        found[name] = node
        for decl in node.decls or []:
            inner = decl.type
            while isinstance(inner, c_ast.ArrayDecl):
                inner = inner.type
            if isinstance(inner, c_ast.TypeDecl) and isinstance(inner.type, (c_ast.Struct, c_ast.Union)) \
                    and inner.type.decls is not None:
                walk(f"{name}_{decl.name}", inner.type)

    for record in library.records:
        if record.complete:
            walk(record.name, record.node)
    return found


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


# The layout of one class of a record as the layout tables
# (api/<key>/layout.txt) give it: its size, and for each member its offset
# from the class's start and its bytes (Size objects of layout_table, in
# which a pointer's or size_t's width is a term of its own).
ClassLayout = namedtuple("ClassLayout", "size members")


def record_layouts(library, tables):
    """Class name -> ClassLayout of every class record_nodes() makes whose
    record is in the tables: a record declared in place has the size the
    table gives it, and its members the offsets from its own start (the
    first element's, for an array of them)."""
    found = {}

    def walk(name, node, table, prefix, base, size):
        members = {}
        for decl in node.decls or []:
            field = table.fields.get(prefix + decl.name)
            if field is None:
                continue
            offset = field.offset + base * -1  # from the class's start (Size has no subtraction)
            members[decl.name] = (offset, layout_table.element_size(field, tables) * (field.count or 1))
            inner = decl.type
            while isinstance(inner, c_ast.ArrayDecl):
                inner = inner.type
            if isinstance(inner, c_ast.TypeDecl) and isinstance(inner.type, (c_ast.Struct, c_ast.Union)) \
                    and inner.type.decls is not None and field.nested_size is not None:
                walk(f"{name}_{decl.name}", inner.type, table, prefix + decl.name + ".", field.offset,
                     field.nested_size)
        found[name] = ClassLayout(size, members)

    for record in library.records:
        if record.complete and record.name in tables:
            walk(record.name, record.node, tables[record.name], "", layout_table.Size(), tables[record.name].size)
    return found


def bytes_text(size):
    text = size.c()
    return "1 byte" if text == "1" else f"{text} bytes"


def member_types(model, record, decl):
    """(getter type, setter type) of member `decl` of class `record`."""
    rules = model.rules
    node = decl.type
    if isinstance(node, c_ast.ArrayDecl):
        element = node.type
        if isinstance(element, c_ast.TypeDecl) and isinstance(element.type, (c_ast.Struct, c_ast.Union)):
            inner = f"{record}_{decl.name}"
            if inner in rules.view_lists:
                return f"list[{model.returned_record(inner, True)}]", None
            return model.returned_record(inner, True), model.ref(inner)
        names, _ = model.chain(element)
        dim = GENERATE.visit(node.dim)
        if names and names[-1] == "char" and dim in rules.char_arrays:
            return "str", union("str", model.ref("char"), "None")
        getter = "list[int]" if any(n in rules.list_out for n in names) else None
        setter = model.int_list() if any(n in rules.list_in for n in names) else None
        cell = model.pointee_name(element)
        if model.record_name(element):
            # A view of the first record (an instance of its class where one
            # is registered), set from a record array.
            return model.returned_record(cell, True), model.ref(cell)
        return getter or model.pointer(cell), setter or model.ref(cell)
    if isinstance(node, c_ast.TypeDecl) and isinstance(node.type, (c_ast.Struct, c_ast.Union)):
        inner = f"{record}_{decl.name}"
        return model.returned_record(inner, True), model.ref(inner)
    end = model.chain(node)[1]
    if isinstance(end, c_ast.PtrDecl):
        target = model.types.resolve(end.type)
        if isinstance(target, c_ast.FuncDecl):
            names, _ = model.chain(node)
            cell = union(model.pointer(names[0] if names else "function"), "None")
            return cell, cell
        if model.types.is_char(end.type):
            return "str | None", "str | None"
        return model.pointer_out(end), model.pointer_in(node)
    return model.value_out(node, True), model.value_in(node)


# ---------------------------------------------------------------------------
# Writing
# ---------------------------------------------------------------------------
HEADER = '''\
# The types of {what}, for type checkers and editors; never imported.
# Generated by generators/gen_stubs.py from the declarations, the parameter
# table and the module's rules ({source}).
'''

SHARED = '''\
from typing import Any, Callable, Generic, Literal, Protocol, TypeVar, Union

_T_co = TypeVar("_T_co", covariant=True)


# The names below exist for type checkers only (the module has no such
# attributes): Pointer is the type of SWIG's pointer object, which has no
# name of its own in the modules. A script names them under
# `if typing.TYPE_CHECKING:`.
class Pointer(Generic[_T_co]):
    """SWIG's pointer object (SwigPyObject) holding the address of a C object
    of the type that _T_co names (Pointer[Literal["u8_t"]]); the modules
    accept it where they take that type."""

    def own(self, value: bool = ..., /) -> bool:
        """Whether the object owns its storage; sets it when given."""
    def acquire(self) -> None:
        """Takes the ownership of the storage back."""
    def disown(self) -> None:
        """Gives the ownership of the storage away."""
    def append(self, obj: Any, /) -> None:
        """Appends another pointer object to the object's chain."""
    def next(self) -> Pointer[Any] | None:
        """The next pointer object of the chain."""
    def __int__(self) -> int: ...


class Holds(Protocol[_T_co]):
    """An object whose `this` is such a pointer object: a proxy class's
    instance, a storage array, an instance of a class a script registered."""

    @property
    def this(self) -> Pointer[_T_co]: ...


# What a pointer argument takes: a pointer object of the type, or an object
# holding one (Ref[Literal["Qx_IpAddress_t"]]).
Ref = Union[Pointer[_T_co], Holds[_T_co]]
# What a `void *` argument takes: a pointer object of any type.
AnyRef = Union[Pointer[object], Holds[object]]
'''


def function_lines(name, sig, positional=False):
    """The stub lines of a binding: one def, or its overloads."""
    if not sig.overloads:
        return [""] + def_lines(name, sig.arguments, sig.result, docstring(sig), positional=positional)
    out = []
    for arguments, result in sig.overloads:
        out += ["", "@overload"] + def_lines(name, arguments, result, docstring(sig), positional=positional)
    return out


def quoted_doc(text, indent):
    text = text.replace("\\", "\\\\").replace('"""', '\\"\\"\\"')
    lines = text.split("\n")
    pad = " " * indent
    if len(lines) == 1:
        return [f'{pad}"""{text}"""']
    return [f'{pad}"""{lines[0]}'] + [f"{pad}{l}" if l else "" for l in lines[1:]] + [f'{pad}"""']


def def_lines(name, arguments, result, doc=None, indent=0, positional=False):
    """A def; `positional`: its arguments are positional-only (a flat
    function, a builtin of METH_O or METH_VARARGS: none takes keywords, the
    one-argument getters and destructors no more than the others). SWIG's
    proxy functions and methods are Python functions, which take them."""
    pad = " " * indent
    args = [f"{a}: {t}" if t else a for a, t in arguments]
    if positional and arguments:
        args.append("/")
    head = [f"{pad}def {name}({', '.join(args)}) -> {result}:"]
    if doc:
        return head + quoted_doc(doc, indent + 4)
    head[-1] += " ..."
    return head



def visible_typedefs(library, rules):
    """The typedef names SWIG sees in the module: those of the library's own
    headers and of the headers its interface %imports (never qx_types.h)."""
    own = {os.path.realpath(h) for h in library.headers}
    imported = {os.path.basename(h) for h in rules.imports}
    names = set()
    for node in library.ast.ext:
        if isinstance(node, c_ast.Typedef) and node.coord is not None:
            path = os.path.realpath(node.coord.file)
            if path in own or os.path.basename(path) in imported:
                names.add(node.name)
    return names


class LibraryStubs:
    """The two stubs of one library's module."""

    def __init__(self, library, rules, lines, proxy, module, made, libraries, arrays, tables):
        self.library, self.rules, self.lines, self.proxy, self.module = library, rules, lines, proxy, module
        self.flat = "_" + module
        self.nodes = record_nodes(library)
        self.layouts = record_layouts(library, tables)
        self.model = Model(library, rules, set(proxy.classes) & set(self.nodes), visible_typedefs(library, rules),
                           arrays)
        self.model.alias(made)
        self.model.owned(module, libraries)
        self.functions = {f.name: f for f in library.functions}

    def with_context(self, flat):
        self.model.flat_context = flat
        return self.model

    def function(self, name, flat):
        model = self.with_context(flat)
        return signature(model, self.functions[name], self.lines + self.rules.lines, self.proxy.functions[name])

    def member(self, cls, member, flat):
        """(getter type, setter type) of a property."""
        model = self.with_context(flat)
        node = self.nodes[cls]
        decl = next(d for d in node.decls if d.name == member)
        return member_types(model, cls, decl)

    def member_doc(self, cls, member):
        """A member's native declaration, and where the layout tables place
        it: "u8_t Key[16]; offset 8, 16 bytes"."""
        decl = next(d for d in self.nodes[cls].decls if d.name == member)
        text = member_declaration(decl)
        layout = self.layouts.get(cls)
        if layout and member in layout.members:
            offset, size = layout.members[member]
            text += f"; offset {offset.c()}, {bytes_text(size)}"
        return text

    def class_doc(self, cls):
        """"The native struct R, 28 bytes." (its size where the layout
        tables give it)."""
        kind = "union" if isinstance(self.nodes[cls], c_ast.Union) else "struct"
        layout = self.layouts.get(cls)
        return f"The native {kind} {cls}" + (f", {bytes_text(layout.size)}." if layout else ".")

    # -- the proxy stub ------------------------------------------------------
    def proxy_stub(self, source):
        out = [HEADER.format(source=source, what=f"SWIG's proxy module {self.module}"), SHARED_IMPORT,
               ""]
        self.model.uses_storage = False
        body = [f"{name}: int" for name in self.proxy.constants] + [""]
        for cls in self.proxy.classes.values():
            body += self.proxy_class(cls)
        for name in self.proxy.functions:
            if name not in self.functions:
                raise StubError(f"{self.module}.{name}: no declaration of it in the headers or the interface")
            body += function_lines(name, self.function(name, False))
        imports = self.model.imports | ({"qx_storage"} if self.model.uses_storage else set())
        out += [f"import {m}" for m in sorted(imports)] + [""]
        return "\n".join(out + body) + "\n"

    def proxy_class(self, cls):
        out = ["", ""]
        if cls.name in self.nodes:
            out += [f"class {cls.name}:", f'    """{self.class_doc(cls.name)}"""', ""]
            out += [f'    this: Pointer[Literal["{cls.name}"]]',
                    "    thisown: bool",
                    f"    __swig_destroy__: Callable[[Ref[Literal[\"{cls.name}\"]] | None], None]"]
            for member, (getter, setter) in cls.properties.items():
                get_type, set_type = self.member(cls.name, member, False)
                out += ["", "    @property"] + def_lines(member, [("self", None)], get_type,
                                                        self.member_doc(cls.name, member) + ".", indent=4)
                if setter:
                    out += [f"    @{member}.setter"] + def_lines(member, [("self", None), ("value", set_type)],
                                                                 "None", indent=4)
            out += [""] + def_lines("__init__", [("self", None)], "None", indent=4)
            return out
        if cls.name in self.rules.pointer_classes:
            return out + self.pointer_class(cls)
        raise StubError(f"{self.module}.{cls.name}: a class that is no record and no pointer class")

    def pointer_class(self, cls):
        ctype = self.rules.pointer_classes[cls.name]
        model = self.with_context(False)
        value = c_ast.TypeDecl("value", [], None, c_ast.IdentifierType([ctype]))
        value_in = "str | int" if ctype == "char" else model.value_in(value)
        value_out = model.value_out(value)
        cast = "str" if ctype == "char" else model.pointer(model.pointee_name(value))
        out = [f"class {cls.name}:", f'    """A cell of one {ctype} (SWIG\'s pointer class)."""', "",
               f'    this: Pointer[Literal["{cls.name}"]]', "    thisown: bool",
               f"    __swig_destroy__: Callable[[Ref[Literal[\"{cls.name}\"]] | None], None]", ""]
        out += def_lines("__init__", [("self", None)], "None", indent=4)
        out += def_lines("assign", [("self", None), ("value", value_in)], "None", indent=4)
        out += def_lines("value", [("self", None)], value_out, indent=4)
        out += def_lines("cast", [("self", None)], cast, indent=4)
        out += ["    @staticmethod"] + def_lines("frompointer", [("t", model.ref(ctype) + " | None")],
                                                  f"{cls.name} | None", indent=4)
        return out

    # -- the flat stub ---------------------------------------------------------
    def flat_signatures(self):
        """(name, arguments, result, doc) of every flat function of the
        module, in the order SWIG's proxy module calls them."""
        getters, setters = {}, {}
        for cls in self.proxy.classes.values():
            for member, (getter, setter) in cls.properties.items():
                getters[getter] = (cls.name, member)
                if setter:
                    setters[setter] = (cls.name, member)
        model = self.with_context(True)
        found = [("SWIG_PyInstanceMethod_New", [("func", "Callable[..., Any]")], "Any",
                  "An instance method calling `func` (its `__func__`).")]
        for name in self.proxy.flat:
            record = next((r for r in self.nodes if name in (f"new_{r}", f"delete_{r}", f"{r}_swigregister",
                                                             f"{r}_swiginit")), None)
            pclass = next((c for c in self.rules.pointer_classes
                           if name.startswith(("new_" + c, "delete_" + c, c + "_"))), None)
            if name in self.functions:
                found.append((name, self.function(name, True)))
            elif name in getters:
                cls, member = getters[name]
                get_type, _ = self.member(cls, member, True)
                found.append((name, [("self", model.ref(cls))], get_type,
                              f"The member {member} of {cls}: {self.member_doc(cls, member)}."))
            elif name in setters:
                cls, member = setters[name]
                _, set_type = self.member(cls, member, True)
                found.append((name, [("self", model.ref(cls) + " | None"), ("value", set_type)], "None",
                              f"Sets the member {member} of {cls}: {self.member_doc(cls, member)}."))
            elif record or pclass:
                found.append(self.lifecycle(name, record or pclass))
            else:
                raise StubError(f"{self.flat}.{name}: a flat function that no table explains")
        return found

    def lifecycle(self, name, owner):
        """new_R, delete_R, R_swigregister, R_swiginit and the pointer class
        functions of NAME."""
        model = self.with_context(True)
        this = model.pointer(owner)
        mine = model.ref(owner)
        if name == f"new_{owner}":
            return name, [], this, f"A zeroed {owner}, owned: freed by delete_{owner}."
        if name == f"delete_{owner}":
            return name, [("self", mine + " | None")], "None", "Frees the storage the object owns."
        if name == f"{owner}_swigregister":
            return name, [("cls", "type")], "None", f"Registers the class of {owner}."
        if name == f"{owner}_swiginit":
            return name, [("obj", "object"), ("this", this)], "None", "Gives an instance its pointer object."
        ctype = self.rules.pointer_classes[owner]
        value = c_ast.TypeDecl("value", [], None, c_ast.IdentifierType([ctype]))
        value_in = "str | int" if ctype == "char" else model.value_in(value)
        cell = mine + " | None"
        table = {
            f"{owner}_assign": ([("self", mine), ("value", value_in)], "None"),
            f"{owner}_value": ([("self", mine)], model.value_out(value)),
            f"{owner}_cast": ([("self", cell)], "str" if ctype == "char" else
                              union(model.pointer(model.pointee_name(value)), "None")),
            # A view: an instance of the class registered for NAME (the
            # proxy module's), else a pointer object.
            f"{owner}_frompointer": ([("t", model.ref(ctype) + " | None")], union(mine, "None")),
        }
        if name not in table:
            raise StubError(f"{self.flat}.{name}: a flat function that no table explains")
        return (name,) + table[name] + (None,)

    def flat_stub(self, source):
        out = [HEADER.format(source=source, what=f"the extension module {self.flat}"), SHARED_IMPORT, ""]
        self.model.uses_storage = False
        body = [f"{name}: int" for name in self.proxy.constants] + [""]
        for name, *sig in self.flat_signatures():
            if len(sig) == 1:
                body += function_lines(name, sig[0], positional=True)
            else:
                body += [""] + def_lines(name, *sig, positional=True)
        if self.model.uses_storage:
            out += ["import qx_storage", ""]
        return "\n".join(out + body) + "\n"


SHARED_IMPORT = "from typing import Any, Callable, Literal, Sequence, overload\n\nfrom _qx_storage import AnyRef, Pointer, Ref"


def made_types(interfaces):
    """Pointer class -> the C type it stands for (int_p -> u32_t), of the
    pointer classes of every module built: the shared type table takes a
    cell of the class wherever a pointer to its type goes. (A cell of a
    typedef name, such as the storage module's Qx_Error_p, is a type of its
    own: the other modules' typedefs do not reach it.)"""
    made = {}
    for path in interfaces:
        with open(path) as f:
            for macro, args in macro_calls(f.read()):
                if macro == "QX_POINTER_CLASS":
                    made[args[1]] = args[0]
    return made


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def read_table(path, kinds, library, root):
    """The lines of a library's parameter table, each (and each refusal of
    the table) placed by the table's path, which gen_params gives by its
    name alone (params.txt:12), and the library."""
    if not path:
        return []
    name, place = os.path.basename(path), shown(path, root)
    try:
        lines = gen_params.read_table(path, kinds)
    except gen_params.TableError as error:
        text = str(error)
        raise StubError(f"{place}{text[len(name):]} ({library})" if text.startswith(name + ":") else
                        f"{place}: {text} ({library})") from None
    for line in lines:
        line.where = place + line.where[len(name):]
    return lines


def library_main(args):
    kinds = gen_params.load_kinds(args.kinds)
    kinds["in_out_scalar"] = gen_params.Kind("in_out_scalar", "T", ("PARAM",), "adjacent", None, None, None,
                                             "gen_stubs.py")
    libraries = dict(item.split("=", 1) for item in args.library)
    key = next((k for k, module in libraries.items() if module == args.module),
               os.path.basename(os.path.dirname(os.path.abspath(args.interface))))
    named = f"library {key} ({args.module})"
    rules = read_rules(args.interface, kinds, named, args.root)
    lines = read_table(args.table, kinds, named, args.root)
    for line in lines + rules.lines:
        if line.kind.name not in KIND_SHAPES:
            raise StubError(f"{line.where}: kind {line.kind.name} of {named} has no Python shape: its line goes in "
                            "gen_stubs.py's KIND_SHAPES")
    with tempfile.TemporaryDirectory() as folder:
        # The functions the interface declares itself, read with the headers.
        headers = list(args.header)
        if rules.declarations:
            headers.append(os.path.join(folder, f"{args.module}_interface.h"))
            write(headers[-1], "".join(f'#include "{os.path.basename(h)}"\n' for h in args.header) +
                  "\n".join(rules.declarations) + "\n")
        library = header_walk.read(headers, args.include + [os.path.dirname(h) for h in args.header], args.stub)
    proxy = read_proxy(args.proxy, "_" + args.module)
    arrays = storage_arrays(args.storage_interface, args.records, args.root) if args.storage_interface else NO_ARRAYS
    tables = layout_table.load(args.layouts or os.path.join(args.root, "api"))
    stubs = LibraryStubs(library, rules, lines, proxy, args.module,
                         made_types(args.shared_interface), libraries, arrays, tables)
    source = ", ".join(os.path.relpath(p, args.root) for p in [args.interface] + ([args.table] if args.table else []))
    proxy_text, flat_text = stubs.proxy_stub(source), stubs.flat_stub(source)
    write(os.path.join(args.out, f"{args.module}.pyi"), proxy_text)
    write(os.path.join(args.out, f"_{args.module}.pyi"), flat_text)
    if args.proxy_out:
        reprs = {name: "_qx_union_repr" if isinstance(node, c_ast.Union) else "_qx_record_repr"
                 for name, node in stubs.nodes.items() if name in proxy.classes}
        write_proxy(args.proxy, args.proxy_out, proxy_text, args.module, reprs)
        repr_shapes.append(args.proxy_out, repr_shapes.shapes(
            stubs.nodes, tables, {name: list(proxy.classes[name].properties) for name in reprs}))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--module", required=True, help="the proxy module (qx_api_can)")
    ap.add_argument("--interface", required=True, help="the module's interface file")
    ap.add_argument("--proxy", required=True, help="SWIG's proxy module of the same build")
    ap.add_argument("--out", required=True, help="the folder the stubs go into")
    ap.add_argument("--proxy-out", help="writes the proxy module as installed here: SWIG's (--proxy) with the "
                                        "stub's docstrings and annotations")
    ap.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    ap.add_argument("--storage", action="store_true", help="the storage module")
    ap.add_argument("--records", action="append", default=[],
                    help="a library's <lib>_storage.i: the storage module's arrays of its records")
    ap.add_argument("--layouts", help="the folder of the layout tables, <key>/layout.txt (default: api/)")
    ap.add_argument("--storage-interface",
                    help="the storage module's interface, for its arrays that a library's list argument takes")
    ap.add_argument("--header", action="append", default=[])
    ap.add_argument("--include", action="append", default=[])
    ap.add_argument("--stub", default=header_walk.STUB)
    ap.add_argument("--table")
    ap.add_argument("--kinds", action="append", default=[])
    ap.add_argument("--shared-interface", action="append", default=[],
                    help="the interface of every module built (their pointer classes)")
    ap.add_argument("--library", action="append", default=[],
                    help="KEY=MODULE of every library built: the proxy module of the records of api/KEY/")
    args = ap.parse_args()
    try:
        if args.storage:
            storage_main(args)
        else:
            library_main(args)
    except (StubError, gen_params.TableError, header_walk.WalkError, layout_table.LayoutError) as e:
        print(f"gen_stubs: {e}", file=sys.stderr)
        return 1
    return 0


# ---------------------------------------------------------------------------
# The proxy module as the build installs it: SWIG's, with the stub's text.
# ---------------------------------------------------------------------------
# Each function and method of SWIG's proxy module that its stub declares
# takes the stub's parameters with their annotations, as string literals of
# the stub's text (nothing is evaluated at import, inspect.signature shows the
# text; a literal costs the compiler less than an expression that
# `from __future__ import annotations` would parse and turn back into text),
# and its docstring; each class its docstring, each member property its
# getter's docstring. A record class's repr lists its members
# (bindings/shared/qx_proxy.i). The docstrings are constants of the module's
# code, shared by every object.


class StubText:
    """What a proxy stub says of each name: `functions` name -> its defs (an
    overloaded one has several), `classes` name -> (docstring, methods name ->
    defs, properties name -> docstring)."""

    def __init__(self, text):
        self.functions, self.classes = {}, {}
        for node in ast.parse(text).body:
            if isinstance(node, ast.FunctionDef):
                self.functions.setdefault(node.name, []).append(node)
            elif isinstance(node, ast.ClassDef):
                methods, properties = {}, {}
                for item in node.body:
                    if not isinstance(item, ast.FunctionDef):
                        continue
                    decorators = [ast.unparse(d) for d in item.decorator_list]
                    if "property" in decorators:
                        properties[item.name] = ast.get_docstring(item)
                    elif not any(d.endswith(".setter") for d in decorators):
                        methods.setdefault(item.name, []).append(item)
                self.classes[node.name] = (ast.get_docstring(node), methods, properties)


def annotation_text(nodes):
    """One annotation for the same place in each def (the union of an
    overloaded function's), as a literal of its text (ast.unparse), or
    None."""
    texts = [ast.unparse(n) for n in nodes if n is not None]
    return repr(union(*texts)) if texts else None


def annotated_head(indent, name, python_args, defs, where):
    """`def name(a: T, ...) -> R:` for the proxy's def of `python_args`,
    with the stub's annotations."""
    params = defs[0].args.args
    names = [p.arg for p in params]
    if names != python_args:
        raise StubError(f"{where}: the stub's parameters {names} are not the proxy module's {python_args}")
    args = []
    for at, name_ in enumerate(names):
        text = annotation_text([d.args.args[at].annotation for d in defs])
        args.append(f"{name_}: {text}" if text else name_)
    result = annotation_text([d.returns for d in defs])
    return f"{indent}def {name}({', '.join(args)})" + (f" -> {result}:" if result else ":")


# SWIG's `thisown` of every proxy class: two lambdas compiled anew in each
# class. The proxy module's classes share one such property instead
# (_qx_thisown, bindings/shared/qx_proxy.i), the same getter and setter.
SWIG_THISOWN = '    thisown = property(lambda x: x.this.own(), lambda x, v: x.this.own(v), doc="The membership flag")'


def proxy_module(raw, stub_text, module, reprs):
    """SWIG's proxy module text `raw` with what its stub says
    (`stub_text`); `reprs`: class name -> the repr function of its
    instances."""
    stub = StubText(stub_text)
    lines = raw.split("\n")
    out, current = [], None
    for line in lines:
        if line == SWIG_THISOWN:
            out.append("    thisown = _qx_thisown")
            continue
        m = re.fullmatch(r"def (\w+)\(([^)]*)\):", line)
        if m and m.group(1) in stub.functions:
            current = None
            name = m.group(1)
            defs = stub.functions[name]
            out.append(annotated_head("", name, split_args(m.group(2)), defs, f"{module}.{name}"))
            doc = next((d for d in map(ast_doc, defs) if d), None)
            if doc:
                out.append(f"    {doc_literal(doc)}")
            continue
        m = re.fullmatch(r"class (\w+)\((.*)\):", line)
        if m:
            current = stub.classes.get(m.group(1))
            cname = m.group(1)
            out.append(line)
            if current and current[0]:
                out.append(f"    {doc_literal(current[0])}")
            continue
        if line and not line[0].isspace():
            current = None
        if current is not None:
            _, methods, properties = current
            m = re.fullmatch(r"    def (\w+)\(([^)]*)\):", line)
            if m and m.group(1) in methods:
                defs = methods[m.group(1)]
                out.append(annotated_head("    ", m.group(1), split_args(m.group(2)), defs,
                                          f"{module}.{cname}.{m.group(1)}"))
                doc = next((d for d in map(ast_doc, defs) if d), None)
                if doc:
                    out.append(f"        {doc_literal(doc)}")
                continue
            m = re.fullmatch(r"    (\w+) = property\((.*)\)", line)
            if m and properties.get(m.group(1)):
                # the docstring as property's fourth positional argument: a
                # keyword costs the compiler more, in every property
                accessors = [a.strip() for a in m.group(2).split(",")]
                if len(accessors) <= 3:
                    accessors += ["None"] * (3 - len(accessors))
                    out.append(f"    {m.group(1)} = property({', '.join(accessors)}, "
                               f"{doc_literal(properties[m.group(1)])})")
                    continue
            if line == "    __repr__ = _swig_repr" and cname in reprs:
                out.append(f"    __repr__ = {reprs[cname]}")
                continue
        out.append(line)
    return "\n".join(out)


def write_proxy(raw_path, path, stub_text, module, reprs):
    with open(raw_path) as f:
        raw = f.read()
    write(path, proxy_module(raw, stub_text, module, reprs))


def split_args(text):
    return [a.strip() for a in text.split(",") if a.strip()]


def ast_doc(node):
    return ast.get_docstring(node)


def doc_literal(text):
    """A docstring as a Python literal on one line."""
    return repr(text)


# ---------------------------------------------------------------------------
# The storage module: its kinds are the macros of bindings/storage/, each a
# set of flat functions (STORAGE_KINDS, `{N}` the kind's name, `{T}` the
# element type, `{V}` its Python value, `{R}` a record) and, for an array,
# a class of the proxy module.
# ---------------------------------------------------------------------------
STORAGE_KINDS = {
    "QX_STORAGE_ARRAY": [
        ("new_{N}", [("nelements", "int")], "{P}", "A zeroed array of nelements {T}, owned."),
        ("delete_{N}", [("ary", "{A} | None")], "None", "Frees the array's storage if the object owns it."),
        ("{N}_getitem", [("ary", "{A}"), ("index", "int")], "{V}", "Element index."),
        ("{N}_setitem", [("ary", "{A}"), ("index", "int"), ("value", "{V}")], "None", "Sets element index."),
    ],
    "QX_STORAGE_CELL": [
        ("new_{N}", [], "{P}", "A zeroed {T} cell, owned."),
        ("copy_{N}", [("value", "{V}")], "{P}", "A {T} cell holding value, owned."),
        ("delete_{N}", [("obj", "{A} | None")], "None", "Frees the cell's storage if the object owns it."),
        ("{N}_assign", [("obj", "{A}"), ("value", "{V}")], "None", "Stores value in the cell."),
        ("{N}_value", [("obj", "{A}")], "{V}", "The cell's value."),
    ],
    "QX_STORAGE_RECORD_ARRAY": [
        ("new_{N}", [("nelements", "int")], "{P}", "A zeroed array of nelements {T} records, owned."),
        ("delete_{N}", [("ary", "{A} | None")], "None", "Frees the array's storage if the object owns it."),
        ("{N}_getitem", [("ary", "{A}"), ("index", "int")], "{I}", "A view of record index."),
        ("{N}_setitem", [("ary", "{A}"), ("index", "int"), ("value", "{A}")], "None",
         "Copies a record into record index."),
    ],
    "QX_STORAGE_ADDRESS_CELL": [
        ("new_{N}", [], "{P}", "A zeroed cell of the address of a {T}, owned."),
        ("delete_{N}", [("obj", "{A} | None")], "None", "Frees the cell (not the object it holds)."),
        ("{N}_value", [("obj", "{A}")], "{O} | None", "The object at the address the cell holds."),
    ],
    "QX_STORAGE_BYTES": [
        ("cdata", [("ptr", "AnyRef"), ("nbytes", "int")], "bytes", "nbytes bytes of the object's storage."),
        ("memmove", [("data", "AnyRef"), ("indata", "bytes | bytearray | memoryview")], "None",
         "Copies a bytes-like object into the object's storage."),
    ],
}


class StorageStubs:
    def __init__(self, rules_path, records, root):
        with open(rules_path) as f:
            text = f.read()
        self.calls = list(macro_calls(text))
        for macro, args in self.calls:
            if macro.startswith("QX_") and macro not in TYPE_RULES and macro not in STORAGE_KINDS and \
                    macro not in RULES_WITHOUT_TYPES:
                raise StubError(unknown_macro(shown(rules_path, root), macro, args, "the storage module"))
        # Types the interface declares itself (`typedef struct Tag Name;`):
        # SWIG's pointer objects name them by the tag.
        self.labels = {name: tag for tag, name in
                       re.findall(r"^typedef\s+(?:struct|union|enum)\s+(\w+)\s+(\w+)\s*;", text, flags=re.M)}
        self.values = {}
        for macro, args in self.calls:
            if macro in TYPE_RULES and TYPE_RULES[macro][0]:
                self.values[args[0]] = TYPE_RULES[macro][0]
        self.kinds = [(m, a) for m, a in self.calls if m in STORAGE_KINDS and m != "QX_STORAGE_RECORD_ARRAY"]
        for path in records:
            with open(path) as f:
                self.kinds += [(m, a) for m, a in macro_calls(f.read()) if m == "QX_STORAGE_RECORD_ARRAY"]
        self.kinds += [("QX_STORAGE_BYTES", [])]

    def fields(self, macro, args, proxy):
        """The placeholders of one kind's line."""
        if macro == "QX_STORAGE_BYTES":
            return {}
        ctype = args[0]
        name = args[1] if macro != "QX_STORAGE_RECORD_ARRAY" else f"{ctype}_array"
        label = self.labels.get(ctype, ctype)
        cell = f"{label} *" if macro == "QX_STORAGE_ADDRESS_CELL" else label
        item = f'Ref[Literal["{ctype}"]]'
        if macro == "QX_STORAGE_RECORD_ARRAY" and proxy:
            item = f"{args[1]}.{ctype}"
        return {"N": name, "T": ctype, "P": f'Pointer[Literal["{cell}"]]', "A": f'Ref[Literal["{cell}"]]',
                "V": self.values.get(ctype, "int"), "I": item, "O": f'Pointer[Literal["{label}"]]'}

    def functions(self, proxy):
        for macro, args in self.kinds:
            values = self.fields(macro, args, proxy)
            for name, arguments, result, doc in STORAGE_KINDS[macro]:
                fill = lambda text: re.sub(r"\{(\w)\}", lambda m: values[m.group(1)], text)
                yield (fill(name), [(a, fill(t)) for a, t in arguments], fill(result), fill(doc))

    def flat_stub(self, source):
        out = [HEADER.format(source=source, what="the extension module _qx_storage"), SHARED, ""]
        out += def_lines("SWIG_PyInstanceMethod_New", [("func", "Callable[..., Any]")], "Any",
                         "An instance method calling `func` (its `__func__`).", positional=True)
        for name, arguments, result, doc in self.functions(False):
            out += [""] + def_lines(name, arguments, result, doc, positional=True)
        return "\n".join(out) + "\n"

    def proxy_stub(self, source, proxy):
        modules = sorted({args[1] for macro, args in self.kinds if macro == "QX_STORAGE_RECORD_ARRAY"})
        out = [HEADER.format(source=source, what="SWIG's proxy module qx_storage"),
               "from typing import Iterable, Iterator, Literal, overload", "",
               "from _qx_storage import AnyRef, Pointer, Ref"] + [f"import {m}" for m in modules] + [""]
        for name, arguments, result, doc in self.functions(True):
            if name not in proxy.functions:
                raise StubError(f"qx_storage.{name}: not in SWIG's proxy module")
            names = proxy.functions[name]
            out += [""] + def_lines(name, list(zip(names, (t for _, t in arguments))), result, doc)
        for macro, args in self.kinds:
            if macro in ("QX_STORAGE_ARRAY", "QX_STORAGE_RECORD_ARRAY"):
                out += self.array_class(self.fields(macro, args, True), macro == "QX_STORAGE_RECORD_ARRAY")
        return "\n".join(out) + "\n"

    def array_class(self, f, records):
        item = f["I"] if records else f["V"]
        value = f["A"] if records else f["V"]
        what = f"records {f['T']}, each item a view into it" if records else f"{f['T']} elements"
        return ["", "", f"class {f['N']}:",
                f'    """An array of zeroed {what}, freed when collected; a fixed-length sequence."""', "",
                f"    this: {f['P']}", "",
                f"    def __init__(self, count: int) -> None: ...",
                f"    def __len__(self) -> int: ...",
                "    @overload",
                f"    def __getitem__(self, index: int) -> {item}: ...",
                "    @overload",
                f"    def __getitem__(self, index: slice) -> list[{item}]: ...",
                "    @overload",
                f"    def __setitem__(self, index: int, value: {value}) -> None: ...",
                "    @overload",
                f"    def __setitem__(self, index: slice, value: Iterable[{value}]) -> None: ...",
                f"    def __iter__(self) -> Iterator[{item}]: ...",
                f"    def cast(self) -> {f['P']}: ..."]


# The storage module's arrays that a list argument takes: those whose items
# are ints (`ints`, class names) and the arrays of records (`records`: record
# -> class name).
StorageArrays = namedtuple("StorageArrays", "ints records")
NO_ARRAYS = StorageArrays([], {})


def storage_arrays(interface, records, root):
    stubs = StorageStubs(interface, records, root)
    ints, arrays = [], {}
    for macro, args in stubs.kinds:
        values = stubs.fields(macro, args, True)
        if macro == "QX_STORAGE_ARRAY" and values["V"] == "int":
            ints.append(values["N"])
        elif macro == "QX_STORAGE_RECORD_ARRAY":
            arrays[args[0]] = values["N"]
    return StorageArrays(ints, arrays)


def storage_main(args):
    stubs = StorageStubs(args.interface, args.records, args.root)
    proxy = read_proxy(args.proxy, "_qx_storage")
    source = os.path.relpath(args.interface, args.root)
    write(os.path.join(args.out, "_qx_storage.pyi"), stubs.flat_stub(source))
    proxy_text = stubs.proxy_stub(source, proxy)
    write(os.path.join(args.out, "qx_storage.pyi"), proxy_text)
    if args.proxy_out:
        write_proxy(args.proxy, args.proxy_out, proxy_text, "qx_storage", {})


if __name__ == "__main__":
    sys.exit(main())
