"""How list arguments are read: any sequence protocol object, by position;
exceptions the sequence itself raises come back unchanged (base module's
byte lists; the CAN module's list rules are in test_rules_can.py)."""
import mmap

import pytest

import _qx_api as q
import qxtest
from rules.sequences import Sequence


class NoLength:
    """Items by position but no length: an endless iteration if it were taken."""

    def __getitem__(self, index):
        return 1


def test_any_sequence_is_read_by_position(sim, port):
    q.Qx_Command(port, 2, Sequence([1, 0x1FF, -1]))
    assert sim.last("Qx_Command").arg(3).bytes == b"\x01\xff\xff"


@pytest.mark.parametrize("sequence, exc", [
    (Sequence([1, 2], len_error=KeyboardInterrupt()), KeyboardInterrupt),
    (Sequence([1, 2], len_error=MemoryError()), MemoryError),
    (Sequence([1, 2, 3], item_error=KeyboardInterrupt(), bad_index=1), KeyboardInterrupt),
    (Sequence([1, 2, 3], item_error=MemoryError(), bad_index=2), MemoryError),
    (Sequence([1, 2], item_error=ZeroDivisionError("own"), bad_index=0), ZeroDivisionError),
])
def test_an_exception_of_the_sequence_itself_propagates_unchanged(sim, sequence, exc):
    with pytest.raises(exc) as e:
        q.Qx_Command(1, 2, sequence)
    assert type(e.value) is exc
    assert sim.calls("Qx_Command") == 0


@pytest.mark.parametrize("value, message", [
    (NoLength(), "Expecting a sequence"),
    (Sequence([1, "x"]), "list must contain u8_t"),  # an item read and refused keeps its message
])
def test_objects_and_items_refused_with_the_documented_messages(sim, value, message):
    with pytest.raises(TypeError) as e:
        q.Qx_Command(1, 2, value)
    assert str(e.value) == message
    assert sim.calls("Qx_Command") == 0


class Endless:
    """A sequence longer than any count of 32 bits, none of whose items may
    be read: the length must be refused before anything is read or
    allocated."""

    def __init__(self, length):
        self.length = length

    def __len__(self):
        return self.length

    def __getitem__(self, index):
        raise AssertionError(f"item {index} read")


# Every rule that passes a length beside a list, with a u32_t count.
COUNTED_LISTS = [
    ("_qx_api", "Qx_Command", lambda seq: (0, 1, seq), "Expecting a sequence with at most 4294967295 elements"),
    ("_qx_api_trovix", "Qx_Trovix_Com_TxPdu_Write", lambda seq: (0, 0, 1, seq),
     "fail in 'Qx_Trovix_Com_TxPdu_Write' : Expecting a sequence with at most 4294967295 elements"),
    ("_qx_api_can", "Qx_Can_TxFifo_QueueMsgs", lambda seq: (0, 0, seq),
     "fail in 'Qx_Can_TxFifo_QueueMsgs' : Expecting a sequence with at most 4294967295 elements"),
    ("_qx_api_trovix", "Qx_Trovix_Pdu_PduGroupControl", lambda seq: (0, seq),
     "fail in 'Qx_Trovix_Pdu_PduGroupControl' : Expecting a sequence with at most 4294967295 elements"),
]


@pytest.mark.parametrize("length", [2**32, 2**32 + 16, 2**62])
@pytest.mark.parametrize("module, function, args, message", COUNTED_LISTS, ids=[c[1] for c in COUNTED_LISTS])
def test_a_list_longer_than_its_count_holds_is_refused_before_it_is_read(sim, length, module, function, args,
                                                                         message):
    # cut to 32 bits, 2**32 + 16 items would reach the native side as 16
    with pytest.raises(ValueError) as e:
        getattr(qxtest.module(module), function)(*args(Endless(length)))
    assert str(e.value) == message
    assert sim.calls(function) == 0


def test_a_byte_view_beyond_the_count_is_refused_without_touching_its_memory(sim, port):
    # 4 GiB and 16 bytes of address space that nothing writes or reads
    with mmap.mmap(-1, 2**32 + 16) as mapped, memoryview(mapped) as view:
        with pytest.raises(ValueError, match="^Expecting a sequence with at most 4294967295 elements$"):
            q.Qx_Command(port, 1, view)
    assert sim.calls("Qx_Command") == 0
