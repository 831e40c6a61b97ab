"""Char storage given for a text (`char const *`): the native side reads it
up to its zero byte, so storage known to hold none is refused, and it is
looked at once every argument is converted, when nothing can write over
it any more before the call."""
import pytest

import _qx_api as q
import qxtest
from qxtest import raises_exactly

st = qxtest.module("_qx_storage")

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
