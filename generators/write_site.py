"""The writer of the site's API pages (reStructuredText for Sphinx), from
the same names and texts as the stubs:

    <site>/<module>/index.rst   the module: its docstring and a table of its
                                pages
    <site>/<module>/<page>.rst  one page per group of functions of the
                                library's purpose table (purpose_table.py), in
                                its order, titled by the group, opening with
                                its paragraph, its example and what every
                                function raises; then the records they use and
                                the constants of the enumerations they and the
                                records use
    <site>/<module>/enumerations.json
                                each enumeration's label and constants, which
                                the site's extension (docs/_ext/qx_api_pages.py)
                                links a text's ``PREFIX*`` to
    <site>/<module>/search.json the words that name a topic (the purpose
                                table's `>>` lines) with the pages and
                                entries they find (docs/_ext/qx_search.py)
    <site>/types.rst            the stubs' type names (Pointer, Holds, Ref,
                                AnyRef), written by the storage module's run

Owns the pages' grouping and layout alone. Each function, record class and
constant of a module is documented once, on one page: a function through
autodoc (its run-time docstring and signature, which the stubs' generator
wrote), a record class through autodoc and a table of its members (name and
meaning, Python type, C declaration, offset, size), a constant as data with
its value (an enumerator's, or a macro's as its header defines it) under
its enumeration's heading, which has an anchor and says which functions and
members take it. A group that would run past PAGE_LINES is split at its
topics, each page titled by its topic. Functions the purpose table has no
line for are grouped by the subsystem their names give, after the table's
groups.
"""
import ast
import json
import os
import re
import shutil
from collections import namedtuple

from pycparser import c_ast

from stub_names import STORAGE_KINDS
from purpose_table import PREFIX, SAID, plain, profile_constant, profile_entry
from stub_tables import StubError
from stub_texts import RAISES_TEXT, bytes_text, docstring, member_declaration, size_text
from write_stubs import SHARED

# The estimated height a page may have, in lines of text of about 90
# characters as a 1,400 x 1,000 window shows them (some 40 a screen): ten
# screens less a margin for headings and spacing.
PAGE_LINES = 300
# What each entry costs in such lines beside its text: the space around
# a function's or a class's entry, a table's heading, a constant's line.
ENTRY_LINES = 2
TABLE_LINES = 3
CONSTANT_LINES = 1.6
ROW_LINES = 1.6
LINE_CHARS = 90

# opening: the reST lines a page opens with (its group's paragraph and
# example, what its functions raise).
# group: the title of the group the page is one of (None: a page of its own).
Page = namedtuple("Page", "key title functions records constants classes opening group", defaults=((), None))
# The heading of the constants of no enumeration (the headers' macros).
OTHER_CONSTANTS = "Constants outside the enumerations"
# A run of a module's functions that become pages together: its slug, title,
# paragraph and example (None: a group by name), and its topics, [(title,
# paragraph, functions, example)] (title None: the group's own; example: the
# topic's own lines, empty where it has none).
Section = namedtuple("Section", "slug title paragraph example topics")


# ---------------------------------------------------------------------------
# Grouping
# ---------------------------------------------------------------------------
def group_key(name, prefix):
    """The subsystem a function's name gives: the word after the module's
    prefix where more words follow it (Qx_Can_Ccp_Connect: Ccp), else
    None (the module's general functions: Qx_Common_GetTemperature)."""
    if not name.startswith(prefix):
        return None
    words = name[len(prefix):].split("_")
    return words[0] if len(words) > 1 and words[0] else None


def function_prefix(functions):
    """The prefix the module's function names share up to a word
    (Qx_Can_), of the names that have one."""
    common = os.path.commonprefix([n for n in functions if n.startswith("Qx_")])
    return common[:common.rfind("_") + 1] if "_" in common else ""


def groups(functions, prefix):
    """[(key, [functions])] in the order of the functions: a subsystem of
    two or more functions is a group, the others go to the general group
    (key None), first."""
    keyed = {}
    for name in functions:
        keyed.setdefault(group_key(name, prefix), []).append(name)
    general = [n for key, names in keyed.items() if key is None or len(names) < 2 for n in names]
    found = [(None, general)] if general else []
    found += [(key, names) for key, names in keyed.items() if key is not None and len(names) >= 2]
    return found


def type_names(text):
    """The names a Python type text refers to (not those quoted in a
    Literal)."""
    text = re.sub(r'"[^"]*"', "", text)
    return re.findall(r"[A-Za-z_][\w.]*", text)


# ---------------------------------------------------------------------------
# Enumerations
# ---------------------------------------------------------------------------
def enumerations(library):
    """[(name, [(constant, value)])] of every enumeration the library's own
    headers declare, its typedef name (else its tag, else None), values
    evaluated as C gives them."""
    own = {os.path.realpath(h) for h in library.headers}
    found = []
    for node in library.ast.ext:
        if node.coord is None or os.path.realpath(node.coord.file) not in own:
            continue
        enum, name = None, None
        if isinstance(node, c_ast.Typedef) and isinstance(node.type, c_ast.TypeDecl) and \
                isinstance(node.type.type, c_ast.Enum):
            enum, name = node.type.type, node.name
        elif isinstance(node, c_ast.Decl) and isinstance(node.type, c_ast.Enum):
            enum, name = node.type, node.type.name
        if enum is None or enum.values is None:
            continue
        values, last = {}, -1
        for item in enum.values.enumerators:
            last = evaluate(item.value, values) if item.value is not None else last + 1
            values[item.name] = last
        found.append((name, list(values.items())))
    return found


def evaluate(node, known):
    """The value of an enumerator's constant expression."""
    if isinstance(node, c_ast.Constant):
        text = node.value.rstrip("uUlL")
        if text.startswith("'"):
            return ord(ast.literal_eval(text))
        return int(text, 0) if not re.fullmatch(r"0\d+", text) else int(text, 8)
    if isinstance(node, c_ast.ID):
        return known[node.name]
    if isinstance(node, c_ast.UnaryOp):
        value = evaluate(node.expr, known)
        return {"-": -value, "+": value, "~": ~value}[node.op]
    if isinstance(node, c_ast.Cast):
        return evaluate(node.expr, known)
    if isinstance(node, c_ast.BinaryOp):
        a, b = evaluate(node.left, known), evaluate(node.right, known)
        return {"+": a + b, "-": a - b, "*": a * b, "<<": a << b, ">>": a >> b, "|": a | b, "&": a & b,
                "^": a ^ b}[node.op]
    raise ValueError(f"an enumerator whose value the pages cannot evaluate: {node}")


# ---------------------------------------------------------------------------
# Text
# ---------------------------------------------------------------------------
def heading(text, char):
    return [text, char * len(text), ""]


def literal(text):
    """Inline literal text (a C declaration or a Python type in a table
    cell)."""
    return f"``{text}``" if text else ""


def table(header, rows, widths, css=None):
    """A list-table (`css`: its class, which site.css lays out by)."""
    out = [".. list-table::", "   :header-rows: 1", f"   :widths: {' '.join(map(str, widths))}"]
    out += [f"   :class: {css}", ""] if css else [""]
    for row in [header] + rows:
        out.append(f"   * - {row[0]}")
        out += [f"     - {cell}" for cell in row[1:]]
    return out + [""]


def text_lines(text):
    return sum(1 + len(line) // LINE_CHARS for line in text.split("\n"))


def split(slug, title, entries, cost):
    """(slug, title, entries) of the pages of a run of entries: in order, a
    page closed before the entry that would take it past PAGE_LINES (`cost`:
    entry -> its lines); a page after the first is titled, and named, by
    what it holds ("Event definitions: Can and Lin records and constants",
    event-definitions-can-and-lin-records-and-constants), never by a
    number, and by its first entry's name too where an earlier page holds
    the same."""
    parts, current, used = [], [], 0
    for entry in entries:
        lines = cost(entry)
        if current and used + lines > PAGE_LINES:
            parts.append(current)
            current, used = [], 0
        current.append(entry)
        used += lines
    if current:
        parts.append(current)
    named = {slug}
    for at, part in enumerate(parts):
        if not at:
            yield slug, title, part
            continue
        held = holdings(part)
        if f"{slug}-{slugify(held)}" in named:
            held += f" from {entry_name(part[0])}"
        named.add(f"{slug}-{slugify(held)}")
        yield f"{slug}-{slugify(held)}", f"{title}: {held}", part


def entry_name(entry):
    """The name of a page's entry: a function's, a record's, a cell
    class's, or an enumeration's (its first constant's where it has
    none)."""
    kind, what = entry
    if kind == "constants":
        enum, values = what[1]
        return enum or values[0][0]
    return what


def holdings(part):
    """What a page after a group's first holds, for its title, where the
    group has no topics to split at: its functions' or records' names told
    apart (what follows the prefix they share, the first word of each:
    "Nm, Transceiver and FlexRay records"), and its constants."""
    said = []
    for kind, noun in (("function", "functions"), ("record", "records")):
        names = [what for k, what in part if k == kind]
        if len(names) == 1:
            said.append(f"{names[0]} {noun[:-1]}")
        elif names:
            shared = os.path.commonprefix(names)
            shared = shared[:shared.rfind("_") + 1]
            words = list(dict.fromkeys(n[len(shared):].split("_")[0] or n for n in names))
            said.append(f"{', '.join(words[:-1])} and {words[-1]} {noun}" if len(words) > 1 else f"{words[0]} {noun}")
    if any(k == "constants" for k, _ in part):
        said.append("constants")
    if any(k == "cell" for k, _ in part):
        said.append("cells")
    return ", ".join(said[:-1]) + (" and " if len(said) > 1 else "") + said[-1] if said else "more"


def slugify(text):
    return re.sub(r"[^a-z0-9]+", "-", text.lower()).strip("-") or "group"


def macro_values(library):
    """{name: value} of the integer macros the library's own headers
    define (`#define QX_..._SIZE 512`)."""
    found = {}
    for header in filter(os.path.exists, library.headers):
        with open(header) as f:
            for name, value in re.findall(r"^\s*#\s*define\s+(\w+)\s+\(?\s*(-?(?:0[xX][0-9a-fA-F]+|\d+))[uUlL]*\s*\)?\s*$",
                                          f.read(), re.M):
                found[name] = int(value, 16) if value.lower().startswith(("0x", "-0x")) else int(value, 10) \
                    if not re.fullmatch(r"-?0\d+", value) else int(value, 8)
    return found


def label(module, enum):
    """The anchor of an enumeration's heading (`enum`: its name, or its
    first constant's where it has none)."""
    return f"{module}-enum-{enum}".lower()


def enumeration_of(prefix, enums):
    """The index of the enumeration (`enums`: [(name, [(constant, value)])])
    most of whose constants begin with `prefix`, or None."""
    counts = [sum(c.startswith(prefix) for c, _ in values) for _, values in enums]
    best = max(range(len(enums)), key=lambda at: counts[at], default=None)
    return best if best is not None and counts[best] else None


def write_pages(folder, module, pages):
    """Writes <folder>/<module>/: index.rst and one file per Page
    (`pages`: [(Page, lines)]); the index lists a group of several pages
    under its title. A file whose text is unchanged is left as it was (Sphinx
    reads again only the pages that changed); a file of no page goes."""
    target = os.path.join(folder, module)
    os.makedirs(target, exist_ok=True)
    index = [f".. Generated by generators/gen_stubs.py: the API pages of {module}.", ""]
    index += heading(module, "=")
    index += [f".. automodule:: {module}", "   :no-members:", ""]
    runs = []  # [(caption or None, [page keys])]: a group of several pages, or pages of their own
    for page, _ in pages:
        group = page.group if sum(p.group == page.group for p, _ in pages) > 1 else None
        if runs and runs[-1][0] == group:
            runs[-1][1].append(page.key)
        else:
            runs.append((group, [page.key]))
    for group, keys in runs:
        index += [".. toctree::", "   :maxdepth: 1"] + ([f"   :caption: {group}"] if group else []) + [""]
        index += [f"   {key}" for key in keys] + [""]
    files = {"index.rst": "\n".join(index)}
    files.update((f"{page.key}.rst", "\n".join(lines) + "\n") for page, lines in pages)
    for name in os.listdir(target):
        if name not in files and name.endswith(".rst"):
            os.remove(os.path.join(target, name))
    for name, text in files.items():
        path = os.path.join(target, name)
        if not os.path.exists(path) or open(path).read() != text:
            write(path, text)


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


# ---------------------------------------------------------------------------
# A library's module
# ---------------------------------------------------------------------------
class LibraryPages:
    """The pages of a library's module, from its LibraryNames."""

    def __init__(self, names):
        self.names = names
        self.module = names.module
        self.records = [c for c in names.proxy.classes if c in names.nodes]
        self.pointer_classes = [c for c in names.proxy.classes if c in names.rules.pointer_classes]
        self.signatures = {name: names.function(name, False) for name in names.proxy.functions}

    # -- what uses what --------------------------------------------------------
    def member_rows(self, record):
        """(name, Python type, C declaration, offset, size, meaning) of each
        member of a record class."""
        rows = []
        layout = self.names.layouts.get(record)
        decls = {d.name: d for d in self.names.nodes[record].decls}
        for member in self.names.proxy.classes[record].properties:
            get_type, _ = self.names.member(record, member, False)
            offset, size = (layout.members[member] if layout and member in layout.members else (None, None))
            rows.append((member, get_type, member_declaration(decls[member]),
                         literal(size_text(offset)) if offset is not None else "",
                         literal(bytes_text(size)) if size is not None else "",
                         plain(self.names.member_meaning(record, member) or "")))
        return rows

    def records_of(self, types):
        """The module's record classes that type texts name, and those their
        members name in turn, in the order met."""
        found, todo = [], [n for t in types for n in type_names(t)]
        while todo:
            name = todo.pop(0)
            if name in self.records and name not in found:
                found.append(name)
                todo += [n for row in self.member_rows(name) for n in type_names(row[1])]
                # records declared in place: R_M, documented beside R
                todo += [c for c in self.records if c.startswith(name + "_") and c[len(name) + 1:] in
                         {d.name for d in self.names.nodes[name].decls}]
        return found

    def function_types(self, name):
        sig = self.signatures[name]
        types = [t for _, t in sig.arguments] + [sig.result]
        for arguments, result in sig.overloads or []:
            types += [t for _, t in arguments] + [result]
        return types

    # -- the pages -------------------------------------------------------------
    def sections(self):
        """The module's Sections: the purpose table's groups in order (the
        functions the module binds), then the functions it has no line for,
        by the subsystem their names give."""
        names, purpose = self.names, self.names.purpose
        bound = list(names.proxy.functions)
        found, placed = [], set()
        for group in purpose.groups:
            topics = [(t.title, t.paragraph, [f for f in t.functions if f in names.proxy.functions], t.example)
                      for t in group.topics]
            topics = [t for t in topics if t[2]]
            if topics:
                found.append(Section(slugify(group.title), group.title, group.paragraph, group.example, topics))
                placed.update(f for t in topics for f in t[2])
        for key, functions in groups([f for f in bound if f not in placed], function_prefix(bound)):
            title = key or "General functions"
            if purpose.groups:
                title = f"{title} (functions not yet described)"
            found.append(Section((key or "general").lower(), title, None, None, [(None, None, functions, ())]))
        taken = set()
        for at, section in enumerate(found):
            slug = section.slug
            while slug in taken or slug in ("index", "other"):
                slug += "-x"
            taken.add(slug)
            found[at] = section._replace(slug=slug)
        return found

    def enumerations(self):
        """[(name, [(constant, value)])] of the module's constants: its
        enumerations, then a family of macros for each `{PREFIX}` of the
        purpose table that names macros alone, then the other constants
        (macros, with their values)."""
        names = self.names
        enums = [(e, [(c, v) for c, v in values if c in names.proxy.constants])
                 for e, values in enumerations(names.library)]
        enums = [(e or values[0][0], values) for e, values in enums if values]
        placed = {c for _, values in enums for c, _ in values}
        macros = macro_values(names.library)
        others = [(c, macros.get(c)) for c in names.proxy.constants if c not in placed]
        for prefix in sorted(names.purpose.prefixes(), key=len):
            if enumeration_of(prefix, enums) is None:
                family = [(c, v) for c, v in others if c.startswith(prefix)]
                if family:
                    enums.append((f"{prefix}*", family))
                    others = [item for item in others if item not in family]
        if others:
            enums.append((OTHER_CONSTANTS, others))
        return enums

    def takers(self, enums):
        """{enumeration index: [reST references]}: the functions and record
        members whose purpose texts link it."""
        found = {}
        for prefix, users in self.names.purpose.prefixes().items():
            at = enumeration_of(prefix, enums)
            if at is None:
                continue
            for name, param in users:
                if "." in name:
                    record, member = name.split(".", 1)
                    ref = f":class:`{record}.{member} <{self.module}.{record}>`"
                else:
                    ref = f":func:`{self.module}.{name}` ({param})"
                if ref not in found.setdefault(at, []):
                    found[at].append(ref)
        return found

    def pages(self):
        """The module's Pages: a section's functions in order, each followed
        by the records it is the first to use and the enumerations whose
        type it or those records are the first to name (or whose constants
        its purpose text links); then what no function uses (records,
        enumerations, other constants, the pointer classes)."""
        names = self.names
        sections = self.sections()
        enums = self.enumerations()
        self.enums = enums
        self.enum_takers = self.takers(enums)
        ordered = [f for section in sections for _, _, functions, _ in section.topics for f in functions]
        record_home, enum_home = {}, {}
        for name in ordered:
            for record in self.records_of(self.function_types(name)):
                record_home.setdefault(record, name)
        declarations = {name: self.signatures[name].declaration for name in names.proxy.functions}
        for record, home in record_home.items():
            declarations[home] += "".join(f" {row[2]}" for row in self.member_rows(record))
        linked = {}
        for prefix, users in names.purpose.prefixes().items():
            at = enumeration_of(prefix, enums)
            for name, _ in users:
                home = record_home.get(name.split(".")[0]) if "." in name else name
                if at is not None and home in declarations:
                    linked.setdefault(at, []).append(home)
        prefix = function_prefix(names.proxy.functions)
        for at, (enum, values) in enumerate(enums):
            home = next((n for n in ordered if re.search(rf"\b{re.escape(enum)}\b", declarations[n])), None)
            if home is None and at in linked:
                home = min(linked[at], key=ordered.index)
            if home is None and values[0][1] is not None and enum != OTHER_CONSTANTS:
                # by the subsystem the constants' names give (QX_CAN__NODE__...: Node)
                words = set(values[0][0].split("__"))
                home = next((n for n in ordered if group_key(n, prefix) and
                             re.sub(r"(?<=[a-z0-9])(?=[A-Z])", "_", group_key(n, prefix)).upper() in words), None)
            if home:
                enum_home[at] = home

        def entries(functions):
            for name in functions:
                yield "function", name
                yield from (("record", r) for r, home in record_home.items() if home == name)
                yield from (("constants", (at, enums[at])) for at, home in sorted(enum_home.items()) if home == name)

        out = []
        for section in sections:
            opening = lambda example, *topic: self.opening(section, *topic, example=example)
            whole = [entry for _, _, functions, _ in section.topics for entry in entries(functions)]
            if sum(map(self.cost, whole)) + text_lines("\n".join(opening(section.example))) <= PAGE_LINES:
                out += self.paged(section.slug, section.title, whole, opening, section.example, section.title)
                continue
            for title, paragraph, functions, example in section.topics:
                slug = section.slug if title is None else f"{section.slug}-{slugify(title)}"
                out += self.paged(slug, title or section.title, list(entries(functions)),
                                  lambda shown, t=title, p=paragraph: opening(shown, t, p),
                                  example or section.example, section.title)
        rest = [("record", r) for r in self.records if r not in record_home]
        rest += [("constants", (at, item)) for at, item in enumerate(enums) if at not in enum_home]
        rest += [("cell", c) for c in self.pointer_classes]
        if rest:
            out += self.paged("other", f"{self.module}: records, constants and cells outside the signatures", rest,
                              lambda example: [f"The records, constants and pointer cells of ``{self.module}`` that no function's "
                               "declaration names: records a script fills or reads through another record or the "
                               "storage module, constants a script compares or passes as plain numbers.", ""])
        return out

    def opening(self, section, topic=None, paragraph=None, example=None):
        """The lines a page of `section` opens with: the group's paragraph
        (and the topic's), the example (`example`: lines, the topic's or the
        group's; none on a page of no function) as a code block, and what
        every function raises."""
        out = []
        if section.paragraph:
            out += [plain(section.paragraph), ""]
        if topic and paragraph:
            out += [f"**{topic}.** {plain(paragraph)}", ""]
        if example:
            out += [".. code-block:: python", ""] + ["   " + line if line else "" for line in example] + [""]
        out += [".. rubric:: Errors", "",
                RAISES_TEXT.replace("Exception", "``Exception``", 1).replace("TypeError", "``TypeError``", 1)
                .replace("OverflowError", "``OverflowError``", 1).replace("ValueError", "``ValueError``", 1)
                + " See :ref:`errors`.", ""]
        return out

    def paged(self, key, title, entries, opening, example=(), group=None):
        """The Pages of one group's entries (`opening`: example -> the
        lines a page opens with); a page of no function, after a split,
        shows no example, whose calls it would not document."""
        pages = []
        for slug, page_title, part in split(key, title, entries, self.cost):
            chosen = lambda kind: [what for k, what in part if k == kind]
            functions = chosen("function")
            pages.append(Page(slug, page_title, functions, chosen("record"), chosen("constants"),
                              chosen("cell"), tuple(opening(example if functions else ())), group or title))
        return pages

    def cost(self, entry):
        """An entry's estimated lines on a page."""
        kind, what = entry
        if kind == "function":
            sig = self.signatures[what]
            return ENTRY_LINES + text_lines(self.signature_text(what)) + text_lines(docstring(sig))
        if kind == "record":
            return ENTRY_LINES + TABLE_LINES + 2 + sum(ROW_LINES + max(len(r[1]), len(r[2]) * 1.5, len(r[5]) * 0.8)
                                                       // 40 for r in self.member_rows(what))
        if kind == "constants":
            return 3 + CONSTANT_LINES * len(what[1][1]) + len(self.enum_takers.get(what[0], [])) * 0.3
        return 8

    def constant_text(self, constant, value):
        """The lines under a constant's entry: what the simulated device
        does with its value, where the profile has an entry of its name
        (purpose_table.profile_entry), whose value must be the constant's."""
        found = profile_entry(self.names.purpose.profile, constant)
        if found is None:
            return []
        key, profiled, means = found
        if profiled != value:
            raise StubError(f"sim/profile.toml: {key} is {profiled}, but {self.module}.{constant} is {value}: the "
                            "profile says what the device does with the constant's value")
        return [f"   {SAID}: {plain(means)} (``{profile_constant(key)}``).", ""]

    def signature_text(self, name):
        sig = self.signatures[name]
        return f"{name}({', '.join(f'{a}: {t}' for a, t in sig.arguments)}) -> {sig.result}"

    def page_lines(self, page):
        m = self.module
        out = [f".. Generated by generators/gen_stubs.py: a page of the API of {m}.", ""]
        out += heading(page.title, "=") + [f".. currentmodule:: {m}", ""] + list(page.opening)
        if page.functions:
            out += heading("Functions", "-")
            for name in page.functions:
                out += [f".. autofunction:: {m}.{name}", ""]
        if page.records:
            out += heading("Records", "-")
            for record in page.records:
                out += [f".. autoclass:: {m}.{record}", ""]
                rows = [(f"``{r[0]}``" + (f": {r[5]}" if r[5] else ""), literal(r[1]), literal(r[2]), r[3], r[4])
                        for r in self.member_rows(record)]
                if rows:
                    out += ["   " + line if line else "" for line in
                            table(("Member", "Python type", "C declaration", "Offset", "Size"), rows,
                                  (24, 26, 30, 8, 12), "qx-members")]
        if page.constants:
            out += heading("Constants", "-")
            for at, (enum, values) in page.constants:
                out += [f".. _`{label(m, enum)}`:", "", f".. rubric:: {enum}", ""]
                takers = self.enum_takers.get(at)
                if takers:
                    out += ["Taken by " + ", ".join(takers) + ".", ""]
                for constant, value in values:
                    out += [f".. data:: {constant}"] + ([f"   :value: {value}"] if value is not None else []) + [""]
                    out += self.constant_text(constant, value)
        if page.classes:
            out += heading("Cells", "-")
            for cls in page.classes:
                out += [f".. autoclass:: {m}.{cls}", "   :members:", ""]
        return out


def search_targets(module, purpose, pages):
    """[[words, [[page key, anchor]]]] of the purpose table's `>>` lines:
    the page of the line's topic (of its group's first function, for a
    line before the first topic; anchor "": the page itself), then the
    entry of each main function, where the module documents them."""
    home = {name: page.key for page in pages for name in page.functions}
    found = []
    for group in purpose.groups:
        everything = [f for t in group.topics for f in t.functions if f in home]
        for topic in group.topics:
            if not topic.search:
                continue
            own = [f for f in topic.functions if f in home] or everything
            targets = [[home[own[0]], ""]] if own else []
            targets += [[home[f], f"{module}.{f}"] for f in topic.search.functions if f in home]
            if targets:
                found.append([topic.search.words, targets])
    return found


def write_library_pages(folder, names):
    pages = LibraryPages(names)
    found = pages.pages()
    write_pages(folder, names.module, [(page, pages.page_lines(page)) for page in found])
    # the words a search names a topic by (docs/_ext/qx_search.py)
    write(os.path.join(folder, names.module, "search.json"),
          json.dumps(search_targets(names.module, names.purpose, found)))
    # what the site's extension links a text's ``PREFIX*`` to
    write(os.path.join(folder, names.module, "enumerations.json"),
          json.dumps([[label(names.module, enum), [c for c, _ in values]] for enum, values in pages.enums]))


# ---------------------------------------------------------------------------
# The storage module
# ---------------------------------------------------------------------------
STORAGE_GROUPS = {
    "QX_STORAGE_CELL": ("cells", "Cells of one value"),
    "QX_STORAGE_ADDRESS_CELL": ("cells", "Cells of one value"),
    "QX_STORAGE_ARRAY": ("arrays", "Arrays of values"),
    "QX_STORAGE_BYTES": ("bytes", "Bytes of any object"),
    "QX_STORAGE_RECORD_ARRAY": ("records-{M}", "Arrays of the records of {M}"),
}
# The paragraph each page of the storage module opens with, by its slug
# (`records-` for the arrays of a library's records, {M} the library's
# module): what the page's storage is for and how a script uses it.
STORAGE_PARAGRAPHS = {
    "cells": "A cell holds one value of a native type: the storage an output parameter of the four modules "
             "writes (``u8_t *``, ``u16_t *``, ``u64_t *``, ``float *``), or a value of a type a module has no "
             "number conversion for. ``new_u8_p()`` makes a zeroed cell, ``copy_u8_p(value)`` one holding a "
             "value, ``u8_p_value(p)`` reads it, ``u8_p_assign(p, value)`` writes it and ``delete_u8_p(p)`` "
             "frees it; each element type has its five functions, named after the type without ``_t``. A value "
             "is checked against the cell's own type and never cut to it: 256 for a ``u8_t`` raises "
             "``OverflowError``. The cells of an address hold a record's address, which their ``_value`` "
             "function gives back as the record.",
    "arrays": "An array holds a number of values of one native type, fixed when it is made: the byte buffers "
              "and array members that the four modules' bindings read or fill through a pointer. "
              "``new_u8_array(count)`` makes one of zeroed elements, ``u8_array_getitem(a, i)`` and "
              "``u8_array_setitem(a, i, value)`` read and write an element and ``delete_u8_array(a)`` frees "
              "it; the classes (``u8_array(count)``) index and slice the same storage. An index outside the "
              "array raises ``IndexError``, and a value is checked against the element type, never cut to it.",
    "bytes": "The bytes of any pointer object's storage, whatever its type: ``cdata(obj, count)`` returns "
             "``count`` of them as ``bytes``, and ``memmove(obj, data)`` copies a bytes-like object into it. "
             "Where the modules know the storage's extent (what they made), neither reaches past it: a count "
             "beyond raises ``ValueError`` and nothing is read or written.",
    "records-": "The arrays of the records of ``{M}`` that its bindings take several of, or through a pointer "
                "they do not check: ``new_R_array(count)`` makes ``count`` zeroed records in one block, "
                "``R_array_getitem(a, i)`` gives a view of record ``i`` (a record of ``{M}``'s class that "
                "keeps the array alive), ``R_array_setitem(a, i, record)`` copies a record into it and "
                "``delete_R_array(a)`` frees the block; each class (``R_array(count)``) indexes the same "
                "storage. A binding that takes several of these records takes the array itself.",
}


def write_storage_pages(folder, storage, proxy):
    """The storage module's pages, a page per kind of its interface (the
    arrays of each library's records on a page of their own), and
    types.rst."""
    found = {}
    for macro, args in storage.kinds:
        fields = storage.fields(macro, args, True)
        fill = lambda text: re.sub(r"\{(\w)\}", lambda m: fields[m.group(1)], text)
        slug, title = STORAGE_GROUPS[macro]
        module = args[1] if macro == "QX_STORAGE_RECORD_ARRAY" else ""
        slug, title = slug.replace("{M}", module), title.replace("{M}", module)
        page = found.setdefault(slug, Page(slug, title, [], [], [], []))
        page.functions.extend(fill(name) for name, *_ in STORAGE_KINDS[macro] if fill(name) in proxy.functions)
        if fields.get("N") in proxy.classes:
            page.classes.append(fields["N"])
    pages = []
    for page in found.values():
        out = [".. Generated by generators/gen_stubs.py: a page of the API of qx_storage.", ""]
        out += heading(page.title, "=") + [".. currentmodule:: qx_storage", ""]
        module = page.key[len("records-"):] if page.key.startswith("records-") else ""
        paragraph = STORAGE_PARAGRAPHS["records-" if module else page.key]
        out += [paragraph.replace("{M}", module), ""]
        if page.classes:
            out += heading("Classes", "-")
            out += [line for cls in page.classes for line in (f".. autoclass:: qx_storage.{cls}", "")]
        out += heading("Functions", "-")
        out += [line for name in page.functions for line in (f".. autofunction:: qx_storage.{name}", "")]
        pages.append((page, out))
    write_pages(folder, "qx_storage", pages)
    write(os.path.join(folder, "types.rst"), "\n".join(types_page()) + "\n")


def types_page():
    """types.rst: the type names the stubs declare for type checkers
    (write_stubs.SHARED), each with its docstring or the comment above
    it."""
    tree = ast.parse(SHARED)
    lines = SHARED.split("\n")
    out = [".. Generated by generators/gen_stubs.py: the stubs' type names.", ""]
    out += heading("The stubs' type names", "=")
    out += [".. currentmodule:: None", "",
            "The signatures name these types, which the stubs (``_qx_storage.pyi``) declare for type checkers "
            "alone: the modules have no such attributes. A script names them under "
            "``if typing.TYPE_CHECKING:`` (``from _qx_storage import Pointer, Ref``).", ""]
    for node in tree.body:
        if isinstance(node, ast.ClassDef) and node.name in ("Pointer", "Holds"):
            out += index_entry(node.name) + [f".. py:class:: {node.name}", "   :noindexentry:", ""]
            out += ["   " + line if line else "" for line in literals(ast.get_docstring(node)).split("\n")] + [""]
            for item in node.body:
                if isinstance(item, ast.FunctionDef) and ast.get_docstring(item):
                    kind = "py:property" if any(ast.unparse(d) == "property" for d in item.decorator_list) \
                        else "py:method"
                    params = ", ".join(a.arg for a in item.args.posonlyargs + item.args.args if a.arg != "self")
                    out += [f"   .. {kind}:: {item.name}" + (f"({params})" if kind == "py:method" else ""), "",
                            f"      {literals(ast.get_docstring(item))}", ""]
        elif isinstance(node, ast.Assign) and node.targets[0].id in ("Ref", "AnyRef"):
            comment, at = [], node.lineno - 2
            while at >= 0 and lines[at].startswith("#"):
                comment.insert(0, lines[at].lstrip("# "))
                at -= 1
            out += index_entry(node.targets[0].id) + [f".. py:class:: {node.targets[0].id}", "   :noindexentry:", "",
                                                      f"   Alias of ``{ast.unparse(node.value)}``.", "",
                    "   " + literals(" ".join(comment)), ""]
    return out


def index_entry(name):
    """The general index's entry of a type name: a class of the stubs
    (``_qx_storage.pyi``), not of Python (Sphinx calls a class outside any
    module "built-in")."""
    return [f".. index:: single: {name} (type name of the stubs, _qx_storage.pyi)", ""]


def literals(text):
    """The stubs' `code` spelt as reStructuredText's inline literal."""
    return re.sub(r"(?<!`)`([^`]+)`(?!`)", r"``\1``", text)
