"""The purpose tables (api/<key>/purpose.txt, generators/purpose_table.py):
each library of the registry has one, with exactly one line for every
function its module binds, the parameters named as the declaration names
them, every `{PREFIX}` the prefix of constants of the module, and groups
titled in words; each group's example runs as a user runs it (a fresh
interpreter, a folder of its own, the build's python/ folder on PYTHONPATH
and nothing else: exit 0, nothing on stderr); the generator refuses a line
that names no function or record member of the library."""
import glob
import importlib
import inspect
import os
import re
import sys

import pytest

import qxtest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
PROFILE = os.path.join(ROOT, "sim", "profile.toml")  # the simulated device's, which the CAN texts cite
GENERATORS = os.path.join(ROOT, "generators")
sys.path.insert(0, GENERATORS)
import header_walk  # noqa: E402
from purpose_table import PREFIX, PurposeError, PurposeTable  # noqa: E402


def table_path(key):
    return os.path.join(ROOT, "api", key, "purpose.txt")


def library(key):
    """The functions ({name: [parameter names]}) and records ({name:
    [member names]}) the library's headers declare, and the functions its
    module's interface declares itself (a line `void trialprint(...);` of
    bindings/<key>/<module>.i)."""
    headers = sorted(glob.glob(os.path.join(ROOT, "api", key, "*.h")))
    includes = [os.path.join(ROOT, "api")] + sorted(glob.glob(os.path.join(ROOT, "api", "*")))
    lib = header_walk.read(headers, includes=[i for i in includes if os.path.isdir(i)])
    functions = {f.name: [p.name for p in f.params if p.name] for f in lib.functions}
    interface = os.path.join(ROOT, "bindings", key, qxtest.registry()[key][1:] + ".i")
    with open(interface) as f:
        for name, params in re.findall(r"^[A-Za-z_][\w \t*]*?\b(\w+)\(([^()]*)\);$", f.read(), re.M):
            functions[name] = [re.findall(r"\w+", p)[-1] for p in params.split(",") if re.search(r"\w", p)
                               and p.strip() != "void"]
    return functions, {r.name: [m.name for m in r.members] for r in lib.records}


def built(key):
    """The library's proxy module, imported (LIBRARIES skips a library the
    build leaves out: a forked test cannot skip itself)."""
    return importlib.import_module(qxtest.registry()[key][1:])


# Every library of the registry, each skipped where the build leaves it out.
LIBRARIES = [pytest.param(key, marks=qxtest.skip_if_left_out(key)) for key in qxtest.registry()]


@pytest.mark.parametrize("key", LIBRARIES)
@qxtest.isolated  # it imports the proxy modules, which register their classes
def test_every_function_of_a_library_has_one_line_of_its_parameters(key):
    module = built(key)
    assert os.path.exists(table_path(key)), f"library {key} has no purpose table ({table_path(key)})"
    table = PurposeTable(table_path(key))  # refuses a function's second line
    functions, records = library(key)
    table.check_names(set(functions), records)
    bound = [name for name in functions if callable(getattr(module, name, None))]
    assert bound
    assert [name for name in bound if name not in table.functions] == [], "functions with no line"
    wrong = {name: ([p for p, _ in purpose.params], functions[name]) for name, purpose in table.functions.items()
             if [p for p, _ in purpose.params] != functions[name]}
    assert wrong == {}, "parameters against the declaration's"
    constants = [name for name, value in vars(module).items() if type(value) is int and name.isupper()]
    texts = [meaning for purpose in table.functions.values() for _, meaning in purpose.params]
    texts += list(table.members.values())
    unmatched = {prefix for text in texts for prefix in PREFIX.findall(text)
                 if not any(c.startswith(prefix) for c in constants)}
    assert unmatched == set(), "prefixes that match no constant of the module"
    titles = [group.title for group in table.groups] + [t.title for g in table.groups for t in g.topics if t.title]
    assert [t for t in titles if re.search(r"\bpart \d+ of\b", t, re.I)] == []
    assert len(set(g.title for g in table.groups)) == len(table.groups), "two groups of one title"


def examples():
    """(key, title, code) of every group's example and every topic's own."""
    found = []
    for key in qxtest.registry():
        if os.path.exists(table_path(key)):
            for group in PurposeTable(table_path(key)).groups:
                found.append(pytest.param(key, group.title, "\n".join(group.example) + "\n",
                                          id=f"{key}: {group.title}"))
                found += [pytest.param(key, f"{group.title}: {topic.title}", "\n".join(topic.example) + "\n",
                                       id=f"{key}: {group.title}: {topic.title}")
                          for topic in group.topics if topic.example]
    return found


@pytest.mark.parametrize("key, title, code", examples())
def test_a_group_example_runs_as_a_user_runs_it(tmp_path, key, title, code):
    assert code.strip(), f"group {title!r} of {key} has no example"
    out, faults = qxtest.run_as_user(code, tmp_path, "example.py")
    assert not faults, f"{key}, group {title!r}: " + "; ".join(faults) + "\nstdout:\n" + out
    assert out.strip(), f"{key}, group {title!r}: the example prints nothing"


# Lines the reader or the generator refuses, each with what its message says.
REFUSED = {
    "no such function": ("Qx_Nothing | Does nothing.\n", "Qx_Nothing is no function of the library"),
    "no such member": ("Qx_Fw_Buffer_Enable_t.Nope | nothing\n", "no member of a record of the library"),
    "a second line": ("Qx_Fw_Buffer_Disable | Disables. | portHandle: the port\n" * 2, "Qx_Fw_Buffer_Disable again"),
    "a field with no name": ("Qx_Fw_Buffer_Disable | Disables. | the port\n", "a parameter field is 'name: meaning'"),
    "a group with no paragraph": ("== Firmware\n", "a group or topic line is '== title | paragraph'"),
    "a search line outside a group": (">> firmware | Qx_Fw_Buffer_Disable\n", "a search line is '>> word, word |"),
    "a search line with no function": ("== Firmware | The channel.\n>> firmware\n", "a search line is '>> word,"),
    "a search line naming no function of the table": ("== Firmware | The channel.\n>> firmware | Qx_Fw_Read\n",
                                                      "Qx_Fw_Read has no line in the table"),
}


@pytest.mark.parametrize("text, message", REFUSED.values(), ids=REFUSED.keys())
def test_the_generator_refuses_a_line_it_cannot_place(tmp_path, text, message):
    path = tmp_path / "purpose.txt"
    path.write_text("# a table\n" + text)
    with pytest.raises(PurposeError) as error:
        PurposeTable(str(path)).check_names({"Qx_Fw_Buffer_Disable"}, {"Qx_Fw_Buffer_Enable_t": ["Size"]})
    assert message in str(error.value) and f"{path}:" in str(error.value)


def test_a_missing_table_gives_no_text_and_a_partial_one_what_it_has(tmp_path):
    assert PurposeTable(str(tmp_path / "none.txt")).functions == {}
    path = tmp_path / "purpose.txt"
    path.write_text("== Firmware | The firmware channel.\n    print(1)\n-- Writing | Writes.\n"
                    "Qx_Fw_Write | Writes a block. | portHandle: the port | writeMode: one of {QX_FW__WRITE__MODE__}\n")
    table = PurposeTable(str(path))
    assert [(g.title, g.example, [(t.title, t.functions) for t in g.topics]) for g in table.groups] == \
        [("Firmware", ["print(1)"], [(None, []), ("Writing", ["Qx_Fw_Write"])])]
    assert table.meaning("Qx_Fw_Write", "writeMode") == "one of {QX_FW__WRITE__MODE__}"
    assert table.prefixes() == {"QX_FW__WRITE__MODE__": [("Qx_Fw_Write", "writeMode")]}


# What the texts say the simulated device does, where a reader needs it:
# the library, the function, the function's parameter or the record's
# member, and a text it says.
SIMULATED_DEVICE_SAYS = [
    ("can", "Qx_Can_Monitor_DefineFilter.mode",
     "On the simulated device: 0 off, 1 standard, 2 extended, 3 all (`qx_sim_profile.CAN_FILTER_MODE_*`)."),
    ("can", "Qx_Can_TxFifo_QueueMsgs.timeout", "On the simulated device: Qx_Can_TxFifo_QueueMsgs and QueueMsgs2 wait "
     "up to their timeout (milliseconds of the device's clock"),
    ("can", "Qx_Can_Monitor_ListMode_GetItem.timeout", "at the timeout it fails with this status and the text "
     "\"no item within <timeout> ms\""),
    ("common", "Qx_Common_Events_WaitForSingleEvent.timeout", "On the simulated device: "
     "Qx_Common_Events_WaitForSingleEvent waits up to its timeout"),
    # the code/mask rule, with an example
    ("can", "Qx_Can_Monitor_DefineFilter.acceptanceMask",
     "`(id & acceptanceMask) == (acceptanceCode & acceptanceMask)`: a mask bit of 1 must match the code's"),
    ("can", "Qx_Can_Monitor_DefineFilter.acceptanceMask",
     "code 0x100 with mask 0x700 passes the identifiers 0x100 to 0x1FF"),
    # how a lost count is read
    ("can", "Qx_Can_Monitor_BufferMode_GetItems_Large.flags",
     "`(flags >> 16) & 0xFFFF`, 16 being `qx_sim_profile.CAN_RESPONSE_FLAGS_LOST_COUNT_SHIFT`"),
    ("can", "Qx_Can_Monitor_ListMode_GetItem.flags",
     "`(flags.value() >> 16) & 0xFFFF`, 16 being `qx_sim_profile.CAN_LIST_FLAGS_LOST_COUNT_SHIFT`"),
    # what the simulated device makes of what a function's own text leaves to the native library
    ("can", "Qx_Can_Node_BusIdleTime_Get", "On the simulated device: milliseconds, the port's node property "
                                           "`QX_CAN__NODE__PROPERTY_ID__BUS_IDLE_TIME__MS`, 3 on a port opened anew"),
    ("can", "Qx_Can_Nm_Config_SetData", "On the simulated device: the port's network management, which must be "
                                        "configured first"),
    ("can", "Qx_Can_Nm_Config_SetData", "keeps the mask and the data bytes until it is configured again, which "
                                        "clears both"),
    # a count or an index, what a property number does, what an update updates
    ("base", "Qx_Ethernet_GetNetworkAdapterInfo.adapterCount",
     "On the simulated device: a count, of the adapters written: the call writes 1 into it"),
    ("base", "Qx_Ethernet_GetNetworkAdapterInfo.adapterInfo", "address 192.168.1.10 and mask 255.255.255.0"),
    ("common", "Qx_Common_Ethernet_GetNetworkAdapterInfo.adapterCount",
     "On the simulated device: a count: on entry the most records to write into `adapterInfo`, on return the "
     "number of adapters the host has (2)"),
    ("can", "Qx_Can_Trigger_Output_Property_SetById.propertyId",
     "no `QX_` constant), its meaning is the native library's and the value passes unchanged. On the simulated "
     "device: the properties 0 to 7"),
    ("can", "Qx_Can_Trigger_Output_Property_SetById.propertyId",
     'another number fails the call ("unknown trigger output property 8")'),
    ("can", "Qx_Can_Trigger_Output_Property_GetById.propertyId", "On the simulated device: the properties 0 to 7"),
    ("base", "Qx_Interface_UpdateAllInterfaces", "Updates the interfaces that the command names, by its name their "
                                                 "firmware from the file named"),
    ("base", "Qx_Interface_UpdateAllInterfaces", "On the simulated device: the call checks the file's name (None "
                                                 "fails) and each interface the command names"),
]


@pytest.mark.parametrize("key, name, text", SIMULATED_DEVICE_SAYS)
def test_a_text_says_what_the_simulated_device_does(key, name, text):
    """The line of a function, or the text of its parameter or of a record's
    member, with the simulated device's profile applied, says `text`."""
    table = PurposeTable(table_path(key))
    table.apply_profile(PROFILE)
    said = {f"{function}.{param}": meaning for function, p in table.functions.items() for param, meaning in p.params}
    said.update({f"{r}.{m}": meaning for (r, m), meaning in table.members.items()})
    said.update({function: p.text for function, p in table.functions.items()})
    assert text in said[name]


def test_every_can_text_of_a_meaning_the_native_library_keeps_says_the_simulated_devices():
    """Where the CAN table says a value's meaning or unit is the native
    library's (a parameter's, a member's or a function's result), the text
    goes on to say what the simulated device does with it: its profile's
    entry and constants, its own words, or that it gives it none."""
    if not os.path.exists(table_path("can")):
        pytest.skip("the CAN library has no purpose table")
    table = PurposeTable(table_path("can"))
    native = [(f"{name}.{param}", meaning) for name, p in table.functions.items() for param, meaning in p.params
              if "native library's" in meaning]
    native += [(f"{r}.{m}", meaning) for (r, m), meaning in table.members.items() if "native library's" in meaning]
    native += [(name, p.text) for name, p in table.functions.items() if "native library's" in p.text]
    table.apply_profile(PROFILE)
    said = {f"{name}.{param}": meaning for name, p in table.functions.items() for param, meaning in p.params}
    said.update({f"{r}.{m}": meaning for (r, m), meaning in table.members.items()})
    said.update({name: p.text for name, p in table.functions.items()})
    assert len(native) > 100
    unsaid = [key for key, _ in native if "On the simulated device: " not in said[key]
              and "The simulated device gives it no meaning of its own" not in said[key]]
    assert unsaid == []
    assert "On the simulated device: 0 off, 1 standard, 2 extended, 3 all (`qx_sim_profile.CAN_FILTER_MODE_*`)." in \
        said["Qx_Can_Monitor_DefineFilter.mode"]
    assert ("On the simulated device: Qx_Can_TxFifo_QueueMsgs and QueueMsgs2 wait up to their timeout (milliseconds "
            "of the device's clock" in said["Qx_Can_TxFifo_QueueMsgs.timeout"])


def test_a_topic_has_the_example_of_its_indented_lines_and_its_search_words(tmp_path):
    path = tmp_path / "purpose.txt"
    path.write_text("== Firmware | The firmware channel.\n    print(1)\n-- Writing | Writes.\n    print(2)\n"
                    "    print(3)\n>> write, Flash | Qx_Fw_Write, Qx_Fw_Read\nQx_Fw_Write | Writes a block.\n"
                    "-- Reading | Reads.\nQx_Fw_Read | Reads a block.\n")
    group, = PurposeTable(str(path)).groups
    assert group.example == ["print(1)"]
    assert [(t.title, list(t.example), t.functions) for t in group.topics] == \
        [(None, [], []), ("Writing", ["print(2)", "print(3)"], ["Qx_Fw_Write"]), ("Reading", [], ["Qx_Fw_Read"])]
    # the words a search names the topic by (lower case) and its main functions
    assert [(t.search.words, t.search.functions) if t.search else None for t in group.topics] == \
        [None, (["write", "flash"], ["Qx_Fw_Write", "Qx_Fw_Read"]), None]


@pytest.mark.parametrize("key", LIBRARIES)
@qxtest.isolated  # it imports the proxy modules, which register their classes
def test_a_docstring_says_what_the_table_says_of_the_function_and_its_parameters(key):
    """help() says what the table says: the function's sentence first, then
    a `:param name: meaning` field of each argument (an enumeration as
    ``PREFIX*``), in the argument order; a member property's docstring ends
    with the member's meaning."""
    from purpose_table import plain
    module = built(key)
    if not os.path.exists(table_path(key)):
        pytest.skip(f"library {key} has no purpose table yet")
    table = PurposeTable(table_path(key))
    table.apply_profile(PROFILE)
    wrong, checked = [], 0
    for name, purpose in table.functions.items():
        function = getattr(module, name, None)
        if function is None:
            continue
        doc = " ".join(function.__doc__.split())
        if not doc.startswith(" ".join(plain(purpose.text).split())):
            wrong.append(f"{name}: {doc[:120]!r}")
        arguments = list(inspect.signature(function).parameters)
        said = dict(purpose.params)
        fields = [f":param {a}: {' '.join(plain(said[a]).split())}" for a in arguments if said.get(a)]
        at = [doc.find(f) for f in fields]
        if -1 in at or at != sorted(at):
            wrong.append(f"{name}: {fields} not all in order in {doc!r}")
        checked += 1
    for (record, member), meaning in table.members.items():
        cls = getattr(module, record, None)
        prop = getattr(cls, member, None) if cls else None
        if isinstance(prop, property):
            checked += 1
            if not " ".join(prop.__doc__.split()).endswith(" ".join(plain(meaning).split()[1:]).rstrip(".") + "."):
                wrong.append(f"{record}.{member}: {prop.__doc__!r}")
    assert checked and wrong == []


def capacity_signature(returns=None):
    """The signature of a binding that returns the bytes of its argument
    `buffer` (a capacity the native library also fills), with its line."""
    from purpose_table import Purpose
    from stub_names import Signature
    purpose = Purpose("Reads bytes.", [("portHandle", "the port handle"),
                                       ("buffer", "the room for the bytes, an int from 0 to 2147483647")],
                      "purpose.txt:7", returns)
    return Signature([("portHandle", "int"), ("buffer", "int")], "list[int]", ["buffer"],
                     "Qx_Error_t Qx_Read(Qx_PortHandle_t portHandle, u8_t *buffer);", None, "None", True, [], [],
                     purpose)


def test_the_generator_refuses_a_returns_text_that_repeats_a_parameters():
    from stub_tables import StubError
    from stub_texts import docstring
    with pytest.raises(StubError) as error:
        docstring(capacity_signature())
    assert "purpose.txt:7" in str(error.value) and "parameter buffer" in str(error.value)
    said = " ".join(docstring(capacity_signature("the bytes read, a list of ints")).split())
    assert ":returns: the bytes read, a list of ints." in said


@pytest.mark.parametrize("key", LIBRARIES)
@qxtest.isolated  # it imports the proxy modules, which register their classes
def test_no_returns_text_repeats_a_parameters(key):
    """help()'s Returns says what comes back, never what an argument
    means: a `returns:` field where the binding returns an argument's
    bytes."""
    from purpose_table import plain
    module = built(key)
    table = PurposeTable(table_path(key))
    repeated, checked = [], 0
    for name, purpose in table.functions.items():
        if not hasattr(module, name):
            continue
        checked += 1
        doc = " ".join((getattr(module, name).__doc__ or "").split())
        returns = re.search(r":returns: (.*?)(?= C declaration:|$)", doc)
        if not returns:
            continue
        arguments = inspect.signature(getattr(module, name)).parameters
        repeated += [(name, param) for param, meaning in purpose.params
                     if param in arguments and " ".join(plain(meaning).rstrip(".").split()) in returns.group(1)]
    assert checked and repeated == []


@pytest.mark.parametrize("key", LIBRARIES)
@qxtest.isolated  # it imports the proxy modules, which register their classes
def test_an_argument_that_takes_a_list_says_so_in_its_line(key):
    """A parameter named as a count (`msgCount`, `numberOfNodes`) whose
    Python argument takes the list the count is passed for: its line says
    that a list is given there, not that nothing is passed; a list whose
    items must be cells (`Sequence[Ref[...]]`, plain ints refused) names the
    storage module's function that makes one."""
    module = built(key)
    table = PurposeTable(table_path(key))
    wrong, checked = [], 0
    for name, purpose in table.functions.items():
        function = getattr(module, name, None)
        if function is None:
            continue
        checked += 1
        said = dict(purpose.params)
        for argument, parameter in inspect.signature(function).parameters.items():
            annotation = str(parameter.annotation)
            if not annotation.startswith(("Sequence[", "list[")):
                continue
            meaning = said.get(argument, "")
            if meaning.startswith("not passed") or not re.search(r"\blist\b", meaning):
                wrong.append((name, argument, "says no list is given"))
            elif re.fullmatch(r"Sequence\[Ref\[.*\]\]", annotation) and not re.search(r"qx_storage\.(copy|new)_\w+\(",
                                                                                      meaning):
                wrong.append((name, argument, "says not how to make its cells"))
    assert checked and wrong == [], wrong
