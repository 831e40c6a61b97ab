"""The table of parameter shapes: which functions a line reaches, the journal
sizes and rule lines derived from it, the lines refused because the module
and the journal would disagree, the kinds tables that name the rules, the
pointer arguments that need a row and the pointer members the rules serve
(generators/gen_params.py)."""
import glob
import os
import functools
import re
import subprocess
import sys

import pytest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
GENERATORS = os.path.join(ROOT, "generators")
GEN = os.path.join(GENERATORS, "gen_params.py")
sys.path.insert(0, GENERATORS)
import gen_params  # noqa: E402

RECORDS = """\
#include "qx_types.h"
typedef struct { u8_t b[4]; } Addr_t;
typedef struct { u32_t Id; Addr_t Own; } Item_t;
typedef struct { Item_t Inner; u8_t Len; } Wrap_t;
typedef struct { u8_t *Bytes; Item_t const *Items; void (*Done)(u32_t); u8_t *Again; } Holder_t;
typedef struct { u8_t *Bytes; } Other_t;
"""
SEND_REVERSED = "int SendReversed(u32_t const dataLength, u8_t const *const data);\n"
FILLS = """\
int Fill(u32_t *const filled, Item_t *const slots);
int FillLate(Item_t *const slots, u32_t *const filled);
"""
HEADER = RECORDS + "int Send(u8_t const *const data, u32_t const dataLength);\n" + SEND_REVERSED + """\
int SendItems(u32_t const itemCount, Item_t const *const items);
int Name(char *const text);
int NameSized(char *const text, u32_t *const textSize);
int Read(u8_t *const buffer, u32_t *const count);
int Loose(u8_t const *data, u32_t dataLength);
""" + FILLS


def generate(tmp_path, table, kinds=None, header=HEADER):
    """(error, rules, sizes) of the generator run on `header` with `table`:
    the error text where it fails, else the rules file and the size lines."""
    text, header = header, tmp_path / "lib.h"
    header.write_text(text)
    (tmp_path / "params.txt").write_text(table)
    rules, sizes = tmp_path / "rules.i", tmp_path / "sizes.txt"
    extra = []
    if kinds is not None:
        (tmp_path / "kinds.txt").write_text(kinds)
        extra = ["--kinds", str(tmp_path / "kinds.txt")]
    proc = subprocess.run([sys.executable, GEN, "--header", str(header), "--include", os.path.join(ROOT, "api"),
                           "--table", str(tmp_path / "params.txt"), "--out-rules", str(rules),
                           "--out-sizes", str(sizes)] + extra, capture_output=True, text=True)
    if proc.returncode:
        return proc.stderr, None, None
    lines = [line for line in sizes.read_text().splitlines() if not line.startswith("#")]
    return None, rules.read_text(), lines


def test_rules_and_sizes_follow_the_matching_functions(tmp_path):
    error, rules, sizes = generate(tmp_path, """\
heap_bytes                u8_t const *const data, u32_t const dataLength
heap_bytes_count_first    u32_t const dataLength, u8_t const *const data
record_list               u32_t const itemCount, Item_t const *const items
text_out(16)              char *const text
text_out_size_last(16)    char *const text, u32_t *const textSize
capacity_bytes            u8_t *const buffer, u32_t *const count
journal(dataLength)       u8_t const *data, u32_t dataLength
""")
    assert error is None
    # SendReversed holds both pairs of heap_bytes, but not in the order of
    # the rule: SWIG would not apply it, so neither does the journal, and it
    # follows the count-first line alone (both would size its data twice, an
    # error). Loose differs only in its qualifiers and follows its own
    # journal line.
    assert sizes == [
        "Send data (size_t)(dataLength) * sizeof *data",
        "SendReversed data (size_t)(dataLength) * sizeof *data",
        "SendItems items (size_t)(itemCount) * sizeof *items",
        "Name text 16",
        "NameSized text (size_t)(textSize ? *textSize : 0)",
        "Read buffer (size_t)(count ? *count : 0) * sizeof *buffer",
        "Loose data dataLength",
    ]
    # Each kind applies the macro of its own name.
    assert "QX_HEAP_BYTES(u8_t const *const data, u32_t const dataLength)\n" in rules
    assert "QX_RECORD_LIST(Item_t, u32_t const itemCount, Item_t const *const items)\n" in rules
    assert "QX_TEXT_OUT_SIZE_LAST(char *const text, u32_t *const textSize, 16)\n" in rules
    assert "QX_CAPACITY_BYTES(u8_t *const buffer, u32_t *const count)\n" in rules
    # Members of a record type of the headers are copied in whole, each
    # record once; a byte array member is no record.
    assert [line for line in rules.splitlines() if line.startswith("QX_NESTED")] == [
        "QX_NESTED_MEMBER_BY_COPY(Addr_t)", "QX_NESTED_MEMBER_BY_COPY(Item_t)"]
    # Every data pointer member's getter follows its setter's note, each
    # `type name` once; a function pointer member points at code.
    assert [line for line in rules.splitlines() if line.startswith("QX_POINTER")] == [
        "QX_POINTER_MEMBER(u8_t, Bytes)", "QX_POINTER_MEMBER(Item_t const, Items)", "QX_POINTER_MEMBER(u8_t, Again)"]


@pytest.mark.parametrize("table, message", [
    ("heap_bytes u8_t const *const data, u32_t const length\n", "matches no function"),
    ("heap_bytes u8_t const *data, u32_t dataLength\n", "more qualifiers"),
    ("stack_bytes u8_t const *const data\njournal(4) u8_t const *const data\n", "sized by params.txt:1 already"),
    ("text_out(16) char *const text\ntext_out(32) char *const text\n", "sized by params.txt:1 already"),
    ("byte_soup u8_t const *const data\n", "unknown rule kind"),
    ("heap_bytes u8_t const *const data\n", "takes 2"),
    ("text_out char *const text\n", "needs its argument"),
    ("stack_bytes(64) u8_t const *const data\n", "takes no argument"),
    ("journal((4) u8_t const *const data\n", "unbalanced"),
    # The wording of a module is its setting, never a kind of its own.
    ("capacity_bytes_fail_in u8_t *const buffer, u32_t *const count\n", "unknown rule kind"),
    # A module's own kind is unknown to a table that is not given its kinds.
    ("ip_address_in u8_t const *const data\n", "unknown rule kind"),
])
def test_lines_that_would_split_module_and_journal_are_refused(tmp_path, table, message):
    error, _, _ = generate(tmp_path, table)
    assert error is not None and message in error


def test_records_beside_a_count_follow_only_functions_with_the_count_first(tmp_path):
    # The rule's check reads the count before it checks the records: FillLate,
    # with the pair in the other order, does not follow the line.
    error, rules, sizes = generate(tmp_path, "records_beside_count_cell u32_t *const filled, Item_t *const slots\n",
                                   header=RECORDS + FILLS)
    assert error is None
    assert sizes == ["Fill slots (size_t)(filled ? *filled : 0) * sizeof *slots"]
    assert "QX_RECORDS_BESIDE_COUNT_CELL(Item_t, u32_t *const filled, Item_t *const slots)\n" in rules


def test_byte_list_with_its_count_first_sizes_the_journal_by_the_count(tmp_path):
    error, rules, sizes = generate(tmp_path, "heap_bytes_count_first u32_t const dataLength, "
                                             "u8_t const *const data\n", header=RECORDS + SEND_REVERSED)
    assert error is None
    assert sizes == ["SendReversed data (size_t)(dataLength) * sizeof *data"]
    assert "QX_HEAP_BYTES_COUNT_FIRST(u32_t const dataLength, u8_t const *const data)\n" in rules


COUNTED = RECORDS + """\
typedef struct { u8_t Count; Item_t const *Items; } Counted_t;
int PutItems(u16_t itemCount, Item_t const *const items);
int SendItems(u32_t const itemCount, Item_t const *const items);
int Command(u8_t size, u8_t const *const data);
int Filter(u8_t const *const filter, u8_t filterLength);
int Upload(Wrap_t const *const cmd, u8_t *const buffer);
int Monitor(Counted_t const *const config, Item_t const *const monitored);
int Listed(Counted_t const *const listed);
int Fill(u32_t *const filled, Item_t *const slots);
int Block(u8_t *const blockData, u32_t portHandle);
int Plain(u8_t size, u16_t itemCount);
"""


def test_the_counts_a_rule_checks_are_named_to_the_module_and_no_other(tmp_path):
    error, rules, _ = generate(tmp_path, """\
records_beside_count      u16_t itemCount, Item_t const *const items
record_list               u32_t const itemCount, Item_t const *const items
stack_bytes_length        u8_t size, u8_t const *const data
reach(filterLength)       u8_t const *const filter, u8_t filterLength
reach(cmd ? cmd->Len : 0) u8_t *const buffer, Wrap_t const *const cmd
records_beside_count_member(Count)  Counted_t const *const config, Item_t const *const monitored
reach_member(Items: Count)  Counted_t const *const listed
records_beside_count_cell u32_t *const filled, Item_t *const slots
unchecked(blockBytes(portHandle))  u8_t *const blockData, u32_t portHandle
""", header=COUNTED)
    assert error is None
    # The count of records beside it, the byte count of a bounded buffer,
    # a length a reach reads (standing after its buffer too), a member read
    # through a record argument and the count members of a command and of a
    # pointer member: their setters, named after the member. Not: a length
    # a list fills in, a cell, what an unchecked row reads, a function that
    # no rule covers (Plain, though its parameters are spelled alike), a
    # record argument read only for its member.
    assert re.findall(r"#define QX_CHECKED_COUNT_(\w+) 1", rules) == [
        "PutItems_itemCount", "Command_size", "Filter_filterLength", "Wrap_t_Len_set_Len",
        "Counted_t_Count_set_Count"]


def test_the_storage_module_makes_arrays_of_the_records_an_unchecked_row_passes_of_its_own_library(tmp_path):
    (tmp_path / "other.h").write_text('#include "qx_types.h"\ntypedef struct { u32_t Id; } Foreign_t;\n')
    header = tmp_path / "lib.h"
    header.write_text('#include "other.h"\n' + RECORDS + """\
int Adapters(u32_t *const count, Item_t *const adapters);
int Gather(u32_t *const count, Foreign_t *const foreign);
int Settings(Addr_t *const settings, u8_t *const raw);
int Beside(u32_t n, Foreign_t const *const many);
""")
    (tmp_path / "params.txt").write_text("""\
unchecked(count ? *count : 0)  Item_t *const adapters, u32_t *const count
unchecked(count ? *count : 0)  Foreign_t *const foreign, u32_t *const count
unchecked(4)                   Addr_t *const settings
unchecked(64)                  u8_t *const raw
records_beside_count           u32_t n, Foreign_t const *const many
""")
    import header_walk
    library = header_walk.read([str(header)], [os.path.join(ROOT, "api")])
    lines = gen_params.read_table(str(tmp_path / "params.txt"), gen_params.load_kinds([]))
    # the library's own records, each once; a record that another library
    # declares is that library's to bring, and bytes are no record
    assert gen_params.storage_records(lines, library) == ["Item_t", "Addr_t"]


MODULE_KINDS = """\
# kind          pairs           | macro arguments        | journal size
fill_slots(N)   FILLED, SLOTS   | *SLOTS, FILLED, SLOTS, N | SLOTS: (size_t)(N) * sizeof *SLOTS + FILLED[0]
"""


def test_a_modules_own_kinds_come_from_its_kinds_table(tmp_path):
    error, rules, sizes = generate(tmp_path, "fill_slots(3) u32_t *const filled, Item_t *const slots\n",
                                   kinds=MODULE_KINDS, header=RECORDS + FILLS)
    assert error is None
    assert "QX_FILL_SLOTS(Item_t, u32_t *const filled, Item_t *const slots, 3)\n" in rules
    # Placeholders become parameter names and the argument, whole words only.
    assert sizes == ["Fill slots (size_t)(3) * sizeof *slots + filled[0]"]


@pytest.mark.parametrize("kinds, message", [
    ("heap_bytes DATA, LENGTH | DATA, LENGTH |\n", "heap_bytes is declared already"),
    ("fill_slots FILLED, SLOTS | SLOTS, COUNT |\n", "macro argument `COUNT`"),
    ("fill_slots FILLED, SLOTS | SLOTS | COUNT: 4\n", "`PAIR: C expression`"),
    ("fill_slots FILLED, FILLED | FILLED |\n", "distinct placeholders"),
    ("fill_slots FILLED, SLOTS | SLOTS\n", "name[(ARG)] pairs | macro arguments | journal size"),
])
def test_kinds_tables_that_do_not_name_a_rule_are_refused(tmp_path, kinds, message):
    error, _, _ = generate(tmp_path, "heap_bytes u8_t const *const data, u32_t const dataLength\n", kinds=kinds)
    assert error is not None and "kinds.txt:1" in error and message in error


def _macros(paths):
    """{macro name: number of parameters} of the %define lines of `paths`."""
    found = {}
    for path in paths:
        with open(path) as source:
            for m in re.finditer(r"^%define (QX_\w+)\(([^)]*)\)", source.read(), re.M):
                found[m.group(1)] = len(m.group(2).split(","))
    return found


def _kinds_tables():
    yield "shared", gen_params.KINDS
    for path in sorted(glob.glob(os.path.join(ROOT, "bindings", "*", "kinds.txt"))):
        with open(path) as table:
            yield os.path.basename(os.path.dirname(path)), gen_params.read_kinds(table.read(), path, gen_params.KINDS)


@pytest.mark.parametrize("folder, kinds", list(_kinds_tables()), ids=lambda v: v if isinstance(v, str) else "")
def test_every_kind_is_the_name_of_a_macro_of_its_own_folder(folder, kinds):
    shared = _macros(glob.glob(os.path.join(ROOT, "bindings", "shared", "*.i")))
    own = shared if folder == "shared" else _macros(glob.glob(os.path.join(ROOT, "bindings", folder, "*.i")))
    for kind in kinds.values():
        if kind.macro is None:
            continue
        macro = f"QX_{kind.name.upper()}"
        assert own.get(macro) == len(kind.macro), f"{kind.where}: {macro} with {len(kind.macro)} arguments"
        if folder != "shared":
            assert macro not in shared, f"{macro} of bindings/{folder} is a shared rule"


# ---- pointer arguments that need a row ---------------------------------------------------------

CHECKED = RECORDS + """\
typedef u8_t Flag_t;
typedef u8_t *Bytes_t;
typedef enum { KIND_A, KIND_B } Kind_t;
typedef void (*Done_t)(u32_t);
int Other(u32_t count);
"""


@pytest.mark.parametrize("declaration, pointee", [
    ("u8_t *const state", "bytes"),
    ("signed char *level", "bytes"),
    ("char *const text", "bytes"),
    # Through typedefs: of the byte, and of the pointer itself.
    ("Flag_t *const flag", "bytes"),
    ("Bytes_t bytes", "bytes"),
    ("void const *const blob", "void"),
    ("void **handle", "pointers"),
    ("Item_t *const *items", "pointers"),
])
def test_a_pointer_whose_pointee_tells_no_extent_fails_the_generation_until_a_row_names_it(
        tmp_path, declaration, pointee):
    header = CHECKED + f"int Cell(u32_t count,\n         {declaration});\n"
    error, _, _ = generate(tmp_path, "", header=header)
    assert error == (f"gen_params: lib.h:{header.count(chr(10))}: Cell argument 2, `{declaration}`, points to "
                     f"{pointee}: no rule sizes it and no row of the table names it (`single` where it points at "
                     "one)\n")
    name = declaration.split()[-1].lstrip("*")
    error, _, sizes = generate(tmp_path, f"single {declaration}\n", header=header)
    assert error is None and sizes == [f"Cell {name} sizeof *{name}"]


def test_pointers_whose_pointee_tells_their_extent_and_text_arguments_need_no_row(tmp_path):
    # A record, a cell, an enumeration, an array of known size; code; the
    # text rule of every module (`char const *`).
    error, _, sizes = generate(tmp_path, "", header=CHECKED + """\
int Fine(u32_t *const count, Item_t const *const item, Kind_t *const kind, u8_t (*block)[4], Done_t done,
         void (*raw)(u32_t), char const *const name, char const *label);
""")
    assert error is None and sizes == []


NAMING = CHECKED + """\
int Pair(u8_t *const buffer, u8_t *const other);
int Forward(u8_t const *const data, u32_t const dataLength);
int Reversed(u32_t const dataLength, u8_t const *const data);
"""
PAIR = "single u8_t *const buffer\nsingle u8_t *const other\n"
FORWARD = "heap_bytes u8_t const *const data, u32_t const dataLength\n"
REVERSED = "heap_bytes_count_first u32_t const dataLength, u8_t const *const data\n"


@pytest.mark.parametrize("table, unnamed", [
    # Every argument left out is named, each on a line of its own.
    ("", ["Pair 1", "Pair 2", "Forward 1", "Reversed 2"]),
    (PAIR + FORWARD + REVERSED, []),
    # Any row names its argument, whatever its kind.
    ("unchecked(4) u8_t *const buffer\njournal(0) u8_t *const other\n" + FORWARD + REVERSED, []),
    # The further pairs of a `...` row name what its argument reads, not
    # arguments of their own.
    ("unchecked(4) u8_t *const buffer, u8_t *const other\n" + FORWARD + REVERSED, ["Pair 2"]),
    # A rule of several pairs names nothing in a function that holds them
    # in another order: SWIG does not apply it there.
    (PAIR + FORWARD, ["Reversed 2"]),
], ids=["no rows", "every argument", "any kind", "further pairs", "other order"])
def test_a_row_names_the_arguments_it_reaches(tmp_path, table, unnamed):
    error, _, _ = generate(tmp_path, table, header=NAMING)
    assert [" ".join(m) for m in re.findall(r"lib\.h:\d+: (\w+) argument (\d+),", error or "")] == unnamed


def test_the_text_rules_by_type_are_those_of_the_shared_texts_file():
    for spelled, source in gen_params.TYPE_RULES.items():
        with open(os.path.join(ROOT, "bindings", "shared", source)) as rules:
            types = [t.strip() for m in re.finditer(r"^%typemap\(in\b[^)]*\)\s*([^({]+)", rules.read(), re.M)
                     for t in m.group(1).split(",")]
        assert spelled in types, f"{source} has no `in` rule for {spelled}"


# ---- pointer members --------------------------------------------------------------------------

SHAPES = """\
#include "qx_types.h"
typedef struct { u32_t Id; } Item_t;
typedef Item_t *ItemPtr_t;
typedef char Letter_t;
typedef void (*Finish_t)(u32_t);
typedef struct Node {
  u32_t Id;
  struct Node *Tagged;
  ItemPtr_t ViaTypedef;
  u8_t const *Bytes;
  char *Name;
  Letter_t const *Label;
  Finish_t Finish;%s
} Node_t;
"""


def swig_wrapper(tmp_path, rules):
    """The wrapper SWIG makes of the shapes header with the shared rules and
    the generated `rules`."""
    (tmp_path / "shapes.i").write_text(f"""\
%module shapes
%{{
#include "lib.h"
%}}
#define QX_WORDING_PLAIN
%include "qx_rules.i"
QX_UNSIGNED_SCALAR(u32_t)
{rules}
%include "lib.h"
""")
    proc = subprocess.run(["swig", "-python", "-I" + os.path.join(ROOT, "bindings", "shared"),
                           "-I" + os.path.join(ROOT, "api"), "-I" + str(tmp_path), "-o", str(tmp_path / "wrap.c"),
                           str(tmp_path / "shapes.i")], capture_output=True, text=True)
    assert proc.returncode == 0, proc.stderr
    return (tmp_path / "wrap.c").read_text()


def accessor(wrapper, member, which):
    return re.search(rf"^SWIGINTERN PyObject \*_wrap_Node_t_{member}_{which}\(.*?^}}$", wrapper, re.M | re.S).group(0)


def test_pointer_members_get_the_rule_that_follows_their_setters_note_whatever_spells_them(tmp_path):
    error, rules, _ = generate(tmp_path, "", header=SHAPES % "")
    assert error is None
    # A tagged record, a typedef of a pointer (by the type it points to) and
    # a byte pointer; code and char pointers (through their typedef too)
    # are no data the rule serves.
    members = [line for line in rules.splitlines() if line.startswith("QX_POINTER_MEMBER")]
    assert members == ["QX_POINTER_MEMBER(struct Node, Tagged)", "QX_POINTER_MEMBER(Item_t, ViaTypedef)",
                       "QX_POINTER_MEMBER(u8_t const, Bytes)"]
    # SWIG applies each: the setter notes what it was given, the getter
    # returns what the note says; the char pointers keep SWIG's own string
    # member rule (a copy in, a str out).
    wrapper = swig_wrapper(tmp_path, rules)
    for member in ("Tagged", "ViaTypedef", "Bytes"):
        assert f"qx_note_member((const void *)&arg1->{member}," in accessor(wrapper, member, "set")
        assert f"qx_new_member_view(SWIG_as_voidptr(result), " in accessor(wrapper, member, "get")
        assert f"(const void *)&arg1->{member});" in accessor(wrapper, member, "get")
    for member in ("Name", "Label"):
        assert "memcpy(malloc(" in accessor(wrapper, member, "set")
        assert "SWIG_FromCharPtr(" in accessor(wrapper, member, "get")


@pytest.mark.parametrize("member, message", [
    ("Item_t **Twice;", "member Twice of Node_t points to `Item_t *`, a pointer: SWIG's setter of a pointer to "
                        "pointers keeps the object given its storage"),
    ("ItemPtr_t *Cells;", "member Cells of Node_t points to `ItemPtr_t`, a pointer:"),
    ("u8_t (*Rows)[4];", "member Rows of Node_t points to `u8_t [4]`, which no type name spells"),
    ("struct { u8_t Low; } *Inline;", "member Inline of Node_t points to `struct` without a name"),
])
def test_a_pointer_member_the_rule_cannot_serve_fails_the_generation_naming_it(tmp_path, member, message):
    header = SHAPES % f"\n  {member}"
    error, _, _ = generate(tmp_path, "", header=header)
    line = header.splitlines().index(f"  {member}") + 1
    assert error.startswith(f"gen_params: lib.h:{line}: {message}") and "QX_POINTER_MEMBER cannot serve it" in error


# ---- the libraries' own tables and headers ------------------------------------------------------

# The README and the guides' pages, one of which holds the list of storage
# that no binding can size.
PAGES = [os.path.join(ROOT, "README.md")] + sorted(glob.glob(os.path.join(ROOT, "docs", "*.md")))
API = os.path.join(ROOT, "api")


@functools.lru_cache(maxsize=None)
def libraries():
    """(key, library, table lines) of every library of api/, each header
    walk made once."""
    import header_walk
    found = []
    includes = [API] + sorted(d for d in glob.glob(os.path.join(API, "*")) if os.path.isdir(d))
    for table in sorted(glob.glob(os.path.join(API, "*", "params.txt"))):
        key = os.path.basename(os.path.dirname(table))
        own = os.path.join(ROOT, "bindings", key, "kinds.txt")
        kinds = gen_params.load_kinds([own] if os.path.exists(own) else [])
        library = header_walk.read(sorted(glob.glob(os.path.join(API, key, "*.h"))), includes)
        found.append((key, library, gen_params.read_table(table, kinds)))
    return found


def unchecked_rows():
    """(function, parameter) of every argument that an `unchecked` row of
    the libraries' tables covers."""
    found = set()
    for _, library, lines in libraries():
        lines = [line for line in lines if line.kind.name == "unchecked"]
        for name, params, names in gen_params.declarations(library):
            for line in lines:
                at = gen_params.match(line, params)
                if at is not None:
                    found.add((name, names[at[0]]))
    return found


def readme_unchecked():
    """(function, parameter) of every binding the guides' list of storage
    that no binding can size names: each item names its bindings, then the
    argument's name in parentheses."""
    readme = ""
    for page in PAGES:
        with open(page) as text:
            readme += text.read()
    start = readme.index("\n- storage that no binding can size")
    end = re.compile(r"^- ", re.M).search(readme, start + 2).start()
    found = set()
    for item in re.split(r"\n  - ", readme[start:end])[1:]:
        parameter = re.search(r"\(`(\w+)`\)", item).group(1)
        found.update((name, parameter) for name in re.findall(r"`(Qx_\w+)`", item))
    return found


def test_the_readme_names_every_argument_that_passes_unchecked_and_no_other():
    rows = unchecked_rows()
    assert ("Qx_Common_Xcp_Cmd_GetSeed", "seed") in rows and ("Qx_Trovix_SignalBlock_Write", "blockData") in rows
    assert readme_unchecked() == rows


def test_every_pointer_argument_of_the_libraries_is_accounted_for():
    needing = set()
    for key, library, lines in libraries():
        # Fails naming every pointer argument that needs a row and has none.
        gen_params.generate(library, lines)
        needing.update((f.name, p.name) for f, _, p, _ in gen_params.pointers_needing_rows(library))
    # Among them: storage read in a layout of the library's own, byte cells,
    # the cells of a handle and of a block's address.
    assert {("Qx_Interface_GetInterfaceList_Serial", "comSettings"), ("Qx_Fw_Read", "command"),
            ("Qx_AsyncCommunication_AddCallback", "callbackHandle"),
            ("Qx_Trovix_SignalBlock_Config", "signalBlock")} <= needing
