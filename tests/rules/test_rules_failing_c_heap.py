"""Every allocation the modules make from the C heap, failing: each call
ends with its result or MemoryError, and nothing is lost. For each
sequence of calls, the modules' allocations fail one at a time (the k-th,
for every k the sequence makes, and every one from the k-th on), in a fresh
interpreter (failing_c_heap_driver.py); the sequences together reach every
allocation site of the runtime, of the rules and of the generated
constructors, which the sources list. And every binding that calls its
native function and allocates, each allocation failing in turn
(failing_calls_driver.py): a call that raises MemoryError has not called
its native function."""
import collections
import gc
import json
import os
import re
import subprocess
import sys

import pytest

import _qx_api
import qxtest

HERE = os.path.dirname(__file__)
DRIVER = os.path.join(HERE, "failing_c_heap_driver.py")
CALLS_DRIVER = os.path.join(HERE, "failing_calls_driver.py")
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))

SEQUENCES = ["storage", "pointer members", "marks", "lists", "texts", "chains", "registration", "many"]
CONSTRUCTORS = [f"constructors {name}" for name in ("_qx_api", "_qx_api_common", "_qx_api_can", "_qx_api_trovix")]


def drive(*args, driver=DRIVER):
    env = qxtest.child_env(os.path.dirname(_qx_api.__file__), os.path.dirname(HERE))
    return subprocess.run([sys.executable, driver, *args], env=env, capture_output=True, text=True, timeout=900)


@pytest.fixture(autouse=True)
def every_library_built():
    missing = [name for name in ("_qx_api_common", "_qx_api_can", "_qx_api_trovix")
               if name not in qxtest.built_modules()]
    if missing:
        pytest.skip(f"the sequences use {', '.join(missing)}, which this build leaves out")


@pytest.mark.parametrize("sequence", SEQUENCES + CONSTRUCTORS)
def test_every_failing_allocation_ends_in_memory_error_with_nothing_lost(sequence):
    out = drive(sequence)
    faults = [line for line in out.stdout.splitlines() if line.startswith("fault: ")]
    assert not faults and out.returncode == 0, "\n".join(faults) or (out.stdout + out.stderr)[-3000:]
    found = re.search(rf"^sweep: {re.escape(sequence)} (\d+) (\d+) (\d+) (\d+)$", out.stdout, re.M)
    assert found, (out.stdout + out.stderr)[-3000:]
    sequences, allocations, runs, errors = map(int, found.groups())
    # each allocation failed alone and with all after it, and once beyond
    # the last; most failures end in MemoryError (a table that cannot grow
    # keeps its buckets, and the call succeeds)
    assert allocations >= sequences > 0 and runs == 2 * (allocations + sequences) and errors > allocations


CRC = "Qx_Can_CyclicMsgs_Checksum_Define_GeneralCrc_Parameters_t"


def test_freeing_storage_asks_the_c_heap_for_nothing(qxt):
    """Storage freed, with and without the marks it leaves, in numbers that
    make the tables of what the modules know halve as it goes: no
    allocation is asked for, so none can fail."""
    st, can = qxtest.module("_qx_storage"), qxtest.module("_qx_api_can")
    new, delete = getattr(can, f"new_{CRC}"), getattr(can, f"delete_{CRC}")
    put = getattr(can, f"{CRC}_UserBytesBefore_set")
    qxt.qxt_allocation_trial(1)
    try:
        records, arrays = [new() for _ in range(300)], [st.new_u8_array(8) for _ in range(300)]
        for record, array in zip(records, arrays):
            put(record, array)
        cells = [st.new_u32_p() for _ in range(1000)]
        asked, _, _, _ = qxt.qxt_allocations()
        _, marks, _, _ = qxt.qxt_known_storage()
        for array in arrays:
            array.acquire()
            st.delete_u8_array(array)
        for record in records:
            delete(record)
        del cells
        gc.collect()
        assert qxt.qxt_allocations()[0] == asked
        assert qxt.qxt_known_storage()[1] == marks + 600  # each freed block remembered
    finally:
        qxt.qxt_allocation_trial(0)


# ---- the allocation sites, from the sources ---------------------------------

ALLOCATION = re.compile(r"\b(malloc|calloc|realloc)\s*\(")
CALL = re.compile(r"\b([A-Za-z_]\w*)\s*\(")
# The function that allocates only where a module starts: the ring the
# modules share, made as the first of them loads, before any allocation is
# counted or can be made to fail (an init that fails fails the import).
AT_START = {"qx_runtime_init"}


def _code(text):
    """The text with comments, strings and character constants blanked,
    lines kept."""
    def blank(match):
        return re.sub(r"[^\n]", " ", match.group(0))
    return re.sub(r"/\*.*?\*/|//[^\n]*|\"(?:\\.|[^\"\\\n])*\"|'(?:\\.|[^'\\\n])*'", blank, text, flags=re.S)


def functions(path):
    """The function definitions of a C source: name -> its body's lines, as
    (number, text). Preprocessor lines are left out and, of an #if ...
    #else ... #endif, one branch is read: the first, but where it is C++'s
    (the branches of the sources each hold balanced braces)."""
    found = {}
    depth, name, head, body = 0, None, None, []
    levels, directive = [], False  # per #if level: [a branch was read, skipping]
    with open(path) as source:
        text = source.read()
    for number, line in enumerate(_code(text).split("\n"), 1):
        stripped = line.strip()
        if directive or stripped.startswith("#"):
            word = re.match(r"#\s*(\w+)", stripped) if not directive else None
            word = word.group(1) if word else ""
            if word.startswith("if"):
                read = "__cplusplus" not in stripped
                levels.append([read, not read])
            elif word in ("else", "elif") and levels:
                levels[-1] = [True, levels[-1][0]]
            elif word == "endif" and levels:
                levels.pop()
            directive = stripped.endswith("\\")
            continue
        if any(skipping for _, skipping in levels):
            continue
        for match in re.finditer(r"[{};]|\b([A-Za-z_]\w*)\s*\(", line):
            token = match.group(0)
            if token == "{":
                if depth == 0:
                    name, body = head, []
                depth += 1
            elif token == "}":
                depth -= 1
                if depth == 0:
                    if name:
                        found[name] = body
                    name = head = None
            elif token == ";":
                if depth == 0:
                    head = None
            elif depth == 0 and head is None and match.group(1) != "__attribute__":
                head = match.group(1)  # (a function's attributes come before its name)
        if depth > 0 and name:
            body.append((number, line))
    return found


def allocation_sites(paths):
    """Where the modules' own code asks the C heap for storage: (source,
    function, line, the line's text) of each call in the functions that the
    interpreter reaches (the wrappers, _wrap_*, the runtime's functions,
    qx_*, and what they call in turn), less those made only where a module
    starts. SWIG's own fragments that no wrapper calls (such as
    SWIG_AsCharPtrAndSize, or the unused copy_ functions of the storage
    cells) are not reached."""
    sites = []
    for path in paths:
        defined = functions(path)
        calls = {name: {m.group(1) for _, line in body for m in CALL.finditer(line)} & defined.keys()
                 for name, body in defined.items()}
        reached = [name for name in defined if name.startswith(("_wrap_", "qx_")) and name not in AT_START]
        seen = set(reached)
        while reached:
            for callee in calls[reached.pop()] - seen - AT_START:
                seen.add(callee)
                reached.append(callee)
        sites += [(path, name, number, line.strip()) for name in sorted(seen) for number, line in defined[name]
                  if ALLOCATION.search(line)]
    return sites


def site_key(function, ordinal, text):
    """What reaching a site stands for: a constructor's (a wrapper new_R, or
    a storage cell's new_ function) itself; another wrapper's, the rule it
    comes from (its instance's types and argument numbers taken out); a
    runtime function's, its ordinal in the function, in whichever module
    (their code is one)."""
    if function.startswith(("_wrap_new_", "new_")):
        return function
    if function.startswith("_wrap_"):
        return re.sub(r"\barg\d+\b", "argN", re.sub(r"\b\w+_t\b", "T", text))
    return f"{function} #{ordinal}"


def sources():
    build = os.environ["QX_BUILD_DIR"]
    return [os.path.join(build, name[1:], f"{name[1:]}PYTHON_wrap.c") for name in qxtest.built_modules()
            if name != "_qx_testhelpers"] + [os.path.join(ROOT, "bindings", "shared", "qx_convert.h")]


def test_the_sequences_reach_every_allocation_site():
    paths = sources()
    missing = [path for path in paths if not os.path.exists(path)]
    assert not missing, f"sources missing from the build folder: {missing}"
    out = drive("--sites", *SEQUENCES, *CONSTRUCTORS)
    assert out.returncode == 0 and "fault:" not in out.stdout, (out.stdout + out.stderr)[-3000:]
    reached = {(function, line) for function, line, _ in json.loads(out.stdout.splitlines()[-1])}
    keys = collections.defaultdict(bool)
    ordinals = collections.Counter()
    for path, function, line, text in allocation_sites(paths):
        ordinals[path, function] += 1
        keys[site_key(function, ordinals[path, function], text)] |= (function, line) in reached
    missed = sorted(key for key, hit in keys.items() if not hit)
    assert not missed, "allocation sites no sequence reaches:\n" + "\n".join(missed)
    # the sites are those of the functions that make storage, not a few,
    # and every constructor's
    assert {"qx_made_enter #1", "qx_lifeline_of #1", "qx_note_member #1", "qx_table_resize #1",
            "qx_records_room_fill #1", "qx_blocks_set_aside #1", "qx_new_copy #1",
            "qx_client_data_new #1", "qx_append_closes_cycle #1",
            "qx_read_ints #1", "qx_capacity_block #1", "qx_storage_block #1", "qx_pointees_from_sequence #1",
            "_wrap_new_Qx_InterfaceInfo_t", "new_u8_p"} <= keys.keys()
    assert sum(key.startswith("_wrap_new_") for key in keys) > 400


# ---- calls that run out of memory ------------------------------------------------

# What makes a binding's results objects owning storage, after its native
# call: the records of a returned list, a response record, a value copied.
RESULT_MAKERS = re.compile(r"\b(qx_record_copies|qx_new_owned_record|qx_new_copy)\s*\(")
# What makes a binding's results of plain values, after its native call: a
# list of the bytes or numbers it wrote, a text of its buffer.
VALUE_MAKERS = re.compile(r"\b(qx_list_of_uints|qx_text_from_buffer)\s*\(")


def bindings_making(paths, makers):
    """The bindings (module.name) whose wrappers make results of what their
    native function gave back, with one of `makers`: each calls its native
    function, unlike a member's getter, which copies a member."""
    found = set()
    for path in paths:
        module = "_" + os.path.basename(os.path.dirname(path))
        for function, body in functions(path).items():
            name = function[len("_wrap_"):]
            if function.startswith("_wrap_") and not name.endswith("_get") and \
                    any(makers.search(line) for _, line in body):
                found.add(f"{module}.{name}")
    return found


def test_a_call_whose_allocation_fails_has_not_called_its_native_function():
    """Every binding that reaches its native function and allocates, each
    allocation failing in turn: MemoryError only before the native call,
    whose effect on the device (frames read, a rate set, a command sent)
    would be lost with the result; among them every binding that returns
    objects owning storage of what the native side gave back, as its
    wrapper shows, each taken to its result path (the device scripted to
    succeed where it refuses the driver's arguments or answers with
    nothing), so that one that made its results after the call again is
    caught; and every binding that returns lists or texts, where it
    allocates, taken there too."""
    out = drive(driver=CALLS_DRIVER)
    faults = [line for line in out.stdout.splitlines() if line.startswith("fault: ")]
    assert not faults and out.returncode == 0, "\n".join(faults) or (out.stdout + out.stderr)[-3000:]
    swept = {binding: (owned == "1", returned == "1") for binding, owned, returned in
             re.findall(r"^swept: (\S+) \d+ ([01]) ([01]) [01]$", out.stdout, re.M)}
    natives = qxtest.registry().values()  # the modules binding a native library
    paths = [path for path in sources() if path.endswith("_wrap.c") and
             "_" + os.path.basename(os.path.dirname(path)) in natives]
    making = bindings_making(paths, RESULT_MAKERS)
    assert making and not making - swept.keys(), f"not swept: {sorted(making - swept.keys())}"
    unreached = sorted(binding for binding in making if not swept[binding][0])
    assert not unreached, f"no owned objects came back (result path not reached): {unreached}"
    # the wrappers' makers name every binding whose sweep gave owned objects
    # back, so that none of them goes unchecked above
    owning = {binding for binding, (owned, _) in swept.items() if owned}
    assert owning <= making, f"owned objects from bindings the wrappers do not show: {sorted(owning - making)}"
    values = bindings_making(paths, VALUE_MAKERS) & swept.keys()
    unreached = sorted(binding for binding in values if not swept[binding][1])
    assert values and not unreached, f"nothing came back (result path not reached): {unreached}"
