"""Char storage given for a text (`char const *`): the native side reads it
up to its zero byte, so storage known to hold none is refused, and it is
looked at once every argument is converted, when nothing can write over
it any more before the call; a char pointer object that holds a null
address (a deleted char_p, a view of storage deleted since) is refused as a
null reference at every text position and by the text members' setters."""
import glob
import os
import sys

import pytest

import _qx_api as q
import layouts
import qxtest
from qxtest import raises_exactly

st = qxtest.module("_qx_storage")

API = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "api"))
sys.path.insert(0, os.path.join(os.path.dirname(API), "generators"))
import gen_params  # noqa: E402
import header_walk  # noqa: E402

TEXT = "char const *const"


def common():
    return qxtest.module("_qx_api_common")


def tv():
    return qxtest.module("_qx_api_trovix")


def text_cell(value):
    """A char_p holding `value` (one character) and its zero byte."""
    cell = qxtest.new_record(q, "char_p")
    q.char_p_assign(cell, value)
    return cell


def int_cell():
    return qxtest.new_record(q, "int_p")


class WritesOver:
    """An argument whose conversion writes `data` over the text's storage
    (in its "this", as a Python layer's property may) and then gives the
    object that stands at its position."""

    def __init__(self, text, data, target):
        self.text, self.data, self.target = text, data, target

    @property
    def this(self):
        st.memmove(self.text, self.data)
        return self.target


# Every binding whose text is followed by another argument: the text's
# position, the call with the text and the later argument (`later`) in
# place, and what the later argument gives once it has written.
LATER_ARGUMENTS = [
    ("Qx_Interface_UpdateAllInterfaces", 1, lambda t, later: q.Qx_Interface_UpdateAllInterfaces(t, later),
     lambda: qxtest.new_record(q, "Qx_Interface_UpdateAllInterfaces_Cmd_t")),
    ("Qx_InterfaceConfig_GetInterfaceInfoByName", 1,
     lambda t, later: q.Qx_InterfaceConfig_GetInterfaceInfoByName(t, later),
     lambda: qxtest.new_record(q, "Qx_InterfaceInfo_t")),
    ("Qx_Common_Fbp_Fb_GetFbIdByFbName", 3, lambda t, later: common().Qx_Common_Fbp_Fb_GetFbIdByFbName(1, 0, t, later),
     int_cell),
    ("Qx_Trovix_Pdu_PduInfo_Get", 2, lambda t, later: tv().Qx_Trovix_Pdu_PduInfo_Get(1, t, later, 2, None),
     lambda: text_cell("E")),
    ("Qx_Trovix_Pdu_PduInfo_Get", 2, lambda t, later: tv().Qx_Trovix_Pdu_PduInfo_Get(1, t, "E", 2, later),
     lambda: qxtest.new_record(tv(), "Qx_Trovix_PduInfo_t")),
    ("Qx_Trovix_Pdu_PduInfo_Get", 3, lambda t, later: tv().Qx_Trovix_Pdu_PduInfo_Get(1, "P", t, 2, later),
     lambda: qxtest.new_record(tv(), "Qx_Trovix_PduInfo_t")),
    ("Qx_Trovix_Pdu_NumberOfIncludedSignals_Get", 2,
     lambda t, later: tv().Qx_Trovix_Pdu_NumberOfIncludedSignals_Get(1, t, later, 2), lambda: text_cell("E")),
    ("Qx_Trovix_Pdu_IncludedSignals_Get", 2, lambda t, later: tv().Qx_Trovix_Pdu_IncludedSignals_Get(1, t, later, 2, None),
     lambda: text_cell("E")),
    ("Qx_Trovix_Pdu_IncludedSignals_Get", 2, lambda t, later: tv().Qx_Trovix_Pdu_IncludedSignals_Get(1, t, "E", 2, later),
     lambda: qxtest.new_record(tv(), "Qx_Trovix_Pdu_IncludedSignal_t")),
    ("Qx_Trovix_ComManager_User_Config", 3,
     lambda t, later: tv().Qx_Trovix_ComManager_User_Config(1, 0, t, 0, None, later), int_cell),
    ("Qx_Trovix_ComManager_UserId_Get", 2, lambda t, later: tv().Qx_Trovix_ComManager_UserId_Get(1, t, later),
     int_cell),
]
LATER_IDS = [f"{name}-{position}-{i}" for i, (name, position, _, _) in enumerate(LATER_ARGUMENTS)]


@pytest.mark.parametrize("name, position, call, later", LATER_ARGUMENTS, ids=LATER_IDS)
def test_a_zero_byte_that_a_later_argument_writes_over_is_refused_before_the_call(sim, name, position, call, later):
    text = text_cell("a")
    with raises_exactly(ValueError, f"no zero byte in the storage given for the call in method '{name}', "
                                    f"argument {position} of type '{TEXT}'"):
        call(text, WritesOver(text, b"ab", later()))
    assert sim.calls(name) == 0


@pytest.mark.parametrize("name, position, call, later", LATER_ARGUMENTS, ids=LATER_IDS)
def test_the_native_side_reads_the_text_a_later_argument_wrote(sim, name, position, call, later):
    text = text_cell("a")
    sim.fail(name, text=b"scripted failure")  # the same outcome whatever the device would say
    with raises_exactly(Exception, "scripted failure"):
        call(text, WritesOver(text, b"b\0", later()))
    assert sim.last(name).arg(position).text == b"b"


def deleted_cell():
    cell = q.new_char_p()
    q.char_p_assign(cell, "d")
    q.delete_char_p(cell)
    return cell


def view_of_deleted_cell():
    cell = q.new_char_p()
    view = q.char_p_frompointer(cell)
    q.delete_char_p(cell)
    return view


NULL_TEXTS = [deleted_cell, view_of_deleted_cell]


# Every text argument of every binding: its position and the call with the
# text there.
TEXT_POSITIONS = [
    ("Qx_Interface_Name_Set", 2, lambda t: q.Qx_Interface_Name_Set(qxtest.new_record(q, "Qx_InterfaceData_t"), t)),
    ("Qx_Interface_UpdateAllInterfaces", 1, lambda t: q.Qx_Interface_UpdateAllInterfaces(t, None)),
    ("Qx_InterfaceConfig_GetInterfaceInfoByName", 1, lambda t: q.Qx_InterfaceConfig_GetInterfaceInfoByName(t, None)),
    ("Qx_Common_OpenInterface", 1, lambda t: common().Qx_Common_OpenInterface(t)),
    ("Qx_Common_OpenInterface2", 2, lambda t: common().Qx_Common_OpenInterface2(0, t)),
    ("Qx_Common_Fbp_Fb_GetFbIdByFbName", 3, lambda t: common().Qx_Common_Fbp_Fb_GetFbIdByFbName(1, 0, t, None)),
    ("Qx_Trovix_Config", 3, lambda t: tv().Qx_Trovix_Config(1, 0, t)),
    ("Qx_Trovix_ComManager_User_Config", 3, lambda t: tv().Qx_Trovix_ComManager_User_Config(1, 0, t, 0, None, None)),
    ("Qx_Trovix_ComManager_UserId_Get", 2, lambda t: tv().Qx_Trovix_ComManager_UserId_Get(1, t, None)),
    ("Qx_Trovix_Pdu_PduInfo_Get", 2, lambda t: tv().Qx_Trovix_Pdu_PduInfo_Get(1, t, "E", 2, None)),
    ("Qx_Trovix_Pdu_PduInfo_Get", 3, lambda t: tv().Qx_Trovix_Pdu_PduInfo_Get(1, "P", t, 2, None)),
    ("Qx_Trovix_Pdu_NumberOfIncludedSignals_Get", 2, lambda t: tv().Qx_Trovix_Pdu_NumberOfIncludedSignals_Get(1, t, "E", 2)),
    ("Qx_Trovix_Pdu_NumberOfIncludedSignals_Get", 3, lambda t: tv().Qx_Trovix_Pdu_NumberOfIncludedSignals_Get(1, "P", t, 2)),
    ("Qx_Trovix_Pdu_IncludedSignals_Get", 2, lambda t: tv().Qx_Trovix_Pdu_IncludedSignals_Get(1, t, "E", 2, None)),
    ("Qx_Trovix_Pdu_IncludedSignals_Get", 3, lambda t: tv().Qx_Trovix_Pdu_IncludedSignals_Get(1, "P", t, 2, None)),
    ("Qx_Trovix_Signal_Config", 2, lambda t: tv().Qx_Trovix_Signal_Config(1, t)),
    ("Qx_Trovix_Signal_GetSignalHandle", 2, lambda t: tv().Qx_Trovix_Signal_GetSignalHandle(1, t)),
]


def text_arguments():
    """(function, position) of every parameter of the libraries' headers
    that the text rule converts, as the rule generator tells them."""
    found = set()
    includes = [API] + sorted(d for d in glob.glob(os.path.join(API, "*")) if os.path.isdir(d))
    for key in qxtest.registry():
        library = header_walk.read(sorted(glob.glob(os.path.join(API, key, "*.h"))), includes)
        for function in library.functions:
            for index, param in enumerate(function.params):
                spelled = gen_params.node_key(param.decl)
                if spelled and spelled[:3] in gen_params.TYPE_RULE_KEYS:
                    found.add((function.name, index + 1))
    return found


def test_the_text_positions_below_are_every_text_argument_of_the_libraries():
    assert {(name, position) for name, position, _ in TEXT_POSITIONS} == text_arguments()


@pytest.mark.parametrize("null_text", NULL_TEXTS)
@pytest.mark.parametrize("name, position, call", TEXT_POSITIONS,
                         ids=[f"{name}-{position}" for name, position, _ in TEXT_POSITIONS])
def test_a_deleted_char_pointer_is_a_null_reference_at_every_text_position(sim, name, position, call, null_text):
    with raises_exactly(ValueError, f"invalid null reference in method '{name}', argument {position} of type '{TEXT}'"):
        call(null_text())
    assert sim.calls(name) == 0


def text_members():
    """(library key, record, member, size) of every char array member of the
    records of the layout tables."""
    found = []
    for key in qxtest.registry():
        for record in layouts.library_records(key):
            for path, field in layouts.record(record).fields.items():
                if field.type == "char" and field.count is not None:
                    found.append((key, record, path, layouts.size(record, path)))
    return found


TEXT_MEMBERS = text_members()


@pytest.mark.parametrize("null_text", NULL_TEXTS)
@pytest.mark.parametrize("key, record, path, size", TEXT_MEMBERS, ids=[f"{r}.{p}" for _, r, p, _ in TEXT_MEMBERS])
def test_a_deleted_char_pointer_is_a_null_reference_to_a_text_members_setter(sim, key, record, path, size, null_text):
    module = qxtest.module(qxtest.registry()[key])
    accessor = f"{record}_{path.replace('.', '_')}"
    holder = qxtest.new_record(module, record)
    getattr(module, accessor + "_set")(holder, "kept")
    with raises_exactly(ValueError, f"invalid null reference in method '{accessor}_set', argument 2 of type "
                                    f"'char [{size}]'"):
        getattr(module, accessor + "_set")(holder, null_text())
    assert getattr(module, accessor + "_get")(holder) == "kept"
