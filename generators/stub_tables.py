"""The tables the stubs, the proxy text and the site pages read, as the
bindings read them: what each kind of the parameter tables is in Python
(KIND_SHAPES), which rule macro makes a native type what (TYPE_RULES,
read_rules), SWIG's proxy module for the names and their order
(read_proxy), a library's parameter table (read_table), the pointer
classes of every module built (made_types) and the typedef names SWIG sees
in a module (visible_typedefs); and the union of Python type texts that
every writer spells (union, split_union).

Owns no text of its own but the refusals: a table a generator cannot read
fails the generation (StubError), naming the file and the library.
"""
import os
import re
from collections import namedtuple

from pycparser import c_ast

import gen_params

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
waits                       PARAM: = -> -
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


def interface_summary(path):
    """What a module's interface file says the module is, in its opening
    comment (`Module _qx_api_can: the CAN library (libqx_api_can).`): the
    text after the module's name, its lines joined."""
    with open(path) as f:
        m = re.match(r"\s*/\*(.*?)\*/", f.read(), flags=re.S)
    if not m:
        raise StubError(f"{path}: no opening comment saying what the module is")
    text = " ".join(line.strip().lstrip("*").strip() for line in m.group(1).split("\n")).strip()
    return re.sub(r"^Module \w+:\s*", "", text)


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
            "cannot tell what the rule makes of the types it names: give the macro its line in stub_tables.py, in "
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

