"""The model: what each Python name of a module is, read from the tables
the bindings come from (stub_tables): its Python type, and for a function
its arguments, result and outputs in native order (signature), for a
record class its members' getter and setter types (member_types) and its
layout (record_layouts). LibraryNames holds them for a library's module,
StorageNames for the storage module. The writers (write_stubs,
write_proxy, write_site) read them; the sentences the docstrings say are
stub_texts'.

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
`Pointer`, `Holds`, `Ref` and `AnyRef` are declared once, in _qx_storage.pyi
(the storage module is in every build), for type checkers alone.
"""
import os
import re
from collections import namedtuple

from pycparser import c_ast, c_generator

import gen_params
import layout_table
from stub_tables import (KIND_SHAPES, RULES_WITHOUT_TYPES, TYPE_RULES, C_NUMBERS, Shape, StubError, macro_calls,
                         shown, split_union, union, unknown_macro, visible_typedefs)
from stub_texts import class_text, member_text
from purpose_table import PurposeTable

GENERATE = c_generator.CGenerator()


# ---------------------------------------------------------------------------
# Types
# ---------------------------------------------------------------------------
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
# status: the function's result is a status the binding raises on; takes,
# gives: the record classes of its arguments, and of its result and outputs
# (another module's qualified by it), each once.
# purpose: the function's line of the purpose table (purpose_table.Purpose),
# or None.
Signature = namedtuple("Signature", "arguments result outputs declaration overloads value status takes gives "
                       "purpose", defaults=(None,))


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
    takes, gives = [], [record_class(model, function.result)]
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
            takes.append(record_class(model, param.type))
        elif shape.argument != "-":
            model.output_mode = False
            arguments[param.name] = model.shape_type(shape.argument, line, place_types)
            takes.append(shape_record(model, shape.argument, place_types))
        if shape.output != "-":
            model.output_mode = True
            outputs.append((param.name, model.shape_type(shape.output, line, place_types)))
            model.output_mode = False
            gives.append(shape_record(model, shape.output, place_types))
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
    status = model.rule(function.result, model.rules.scalar_out)[0] == "None"
    return Signature([(a, arguments[a]) for a in python_args], fold_outputs(result, [t for _, t in outputs]),
                     [n for n, _ in outputs], declaration(function), overloads, result, status,
                     list(dict.fromkeys(c for c in takes if c)), list(dict.fromkeys(c for c in gives if c)))


def record_class(model, node):
    """The record class of a parameter or result of C type `node` (the
    record itself, or what a pointer or array of it points to): its name
    where this module's proxy module makes it, qualified by the module that
    declares it otherwise; None where it is no record with a class."""
    end = model.chain(node)[1]
    while isinstance(end, (c_ast.PtrDecl, c_ast.ArrayDecl)):
        node = end.type
        end = model.chain(node)[1]
    return qualified_class(model, model.record_name(node))


def shape_record(model, shape, place_types):
    """The record class of a KIND_SHAPES argument or output that is a
    record or a list of them (`records(*ARRAY)`), else None."""
    m = re.fullmatch(r"\w+\(\*(\w+)\)", shape)
    return qualified_class(model, gen_params.pointee(place_types[m.group(1)])) if m else None


def qualified_class(model, record):
    """Record `record`'s class: its name where this module's proxy module
    makes it, qualified by the module that declares it otherwise; None where
    it has no class (or is no record)."""
    if record in model.classes:
        return record
    owner = model.owners.get(record)
    return f"{owner}.{record}" if record and owner and owner != model.module else None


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
# A library's module
# ---------------------------------------------------------------------------
class LibraryNames:
    """What each name of one library's module is (its proxy module's and
    its extension module's)."""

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
        self.purpose = PurposeTable()

    def with_context(self, flat):
        self.model.flat_context = flat
        return self.model

    def function(self, name, flat):
        model = self.with_context(flat)
        sig = signature(model, self.functions[name], self.lines + self.rules.lines, self.proxy.functions[name])
        return sig._replace(purpose=self.purpose.functions.get(name))

    def member(self, cls, member, flat):
        """(getter type, setter type) of a property."""
        model = self.with_context(flat)
        node = self.nodes[cls]
        decl = next(d for d in node.decls if d.name == member)
        return member_types(model, cls, decl)

    def member_doc(self, cls, member):
        """A member's native declaration, and where the layout tables place
        it (stub_texts.member_text)."""
        decl = next(d for d in self.nodes[cls].decls if d.name == member)
        layout = self.layouts.get(cls)
        return member_text(decl, layout.members.get(member) if layout else None)

    def member_meaning(self, cls, member):
        """What the purpose table says a member means, or None: a member of
        a record declared in place (class R_P) is named by its outer
        record's name (R.Member)."""
        found = self.purpose.members.get((cls, member))
        while found is None and "_" in cls:
            cls = cls.rsplit("_", 1)[0]
            found = self.purpose.members.get((cls, member))
        return found

    def class_doc(self, cls):
        """The record's kind, name and size (stub_texts.class_text)."""
        kind = "union" if isinstance(self.nodes[cls], c_ast.Union) else "struct"
        layout = self.layouts.get(cls)
        return class_text(kind, cls, layout.size if layout else None)

    def pointer_class(self, name):
        """(C type, value taken, value given, cast, frompointer's argument) of
        pointer class `name`, in the proxy stub."""
        ctype = self.rules.pointer_classes[name]
        model = self.with_context(False)
        value = c_ast.TypeDecl("value", [], None, c_ast.IdentifierType([ctype]))
        value_in = "str | int" if ctype == "char" else model.value_in(value)
        value_out = model.value_out(value)
        cast = "str" if ctype == "char" else model.pointer(model.pointee_name(value))
        return ctype, value_in, value_out, cast, model.ref(ctype) + " | None"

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


class StorageNames:
    """What each name of the storage module is: the flat functions and the
    array classes of its kinds (STORAGE_KINDS)."""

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


# The storage module's arrays that a list argument takes: those whose items
# are ints (`ints`, class names) and the arrays of records (`records`: record
# -> class name).
StorageArrays = namedtuple("StorageArrays", "ints records")
NO_ARRAYS = StorageArrays([], {})


def storage_arrays(interface, records, root):
    stubs = StorageNames(interface, records, root)
    ints, arrays = [], {}
    for macro, args in stubs.kinds:
        values = stubs.fields(macro, args, True)
        if macro == "QX_STORAGE_ARRAY" and values["V"] == "int":
            ints.append(values["N"])
        elif macro == "QX_STORAGE_RECORD_ARRAY":
            arrays[args[0]] = values["N"]
    return StorageArrays(ints, arrays)
