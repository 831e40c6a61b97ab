"""The shape of what the modules know of storage, measured from the
structures themselves rather than from the clock: the ordered index (the
freed marks, the notes of members in storage made outside the modules)
stays as low as a balanced tree must, whatever order its addresses come in;
the table of the live blocks and of the notes looks at a few entries
however many it holds, and shrinks as they go."""
import math
import random

import pytest

import _qx_api as q
import qxtest

st = qxtest.module("_qx_storage")


def avl_bound(n):
    """The greatest height a balanced (AVL) tree of n entries can have."""
    return math.floor(1.4405 * math.log2(n + 2) - 0.3277)


N = 100_000
ORDERS = {
    "rising": lambda keys: sorted(keys),
    "falling": lambda keys: sorted(keys, reverse=True),
    "random": lambda keys: random.Random(7).sample(keys, len(keys)),
    # from both ends towards the middle: every step changes sides
    "zigzag": lambda keys: [k for pair in zip(sorted(keys), sorted(keys, reverse=True)) for k in pair][:len(keys)],
}


@pytest.mark.parametrize("removal", ORDERS, ids=lambda o: f"out {o}")
@pytest.mark.parametrize("entry", ORDERS, ids=lambda o: f"in {o}")
def test_the_ordered_index_stays_balanced_whatever_order_its_keys_come_in(qxt, entry, removal):
    keys = ORDERS[entry]([0x1000 + 48 * i for i in range(N)])  # addresses of blocks one after another
    position = {key: i for i, key in enumerate(keys)}
    half = [position[key] for key in ORDERS[removal](keys)][: N // 2]
    greatest, left = qxt.qxt_index_heights(keys, half)
    assert greatest <= avl_bound(N)
    assert left <= avl_bound(N - len(half))


def test_the_ordered_index_empties_whatever_order_its_keys_go_in(qxt):
    keys = ORDERS["random"](list(range(1, 5000)))
    for order in ORDERS.values():
        assert qxt.qxt_index_heights(keys, order(list(range(len(keys)))))[1] == 0


@pytest.fixture
def marks(qxt):
    """No bound on the freed marks for the test; the bound put back (the
    marks beyond it forgotten) afterwards."""
    before = qxt.qxt_freed_marks(2**62)
    yield
    qxt.qxt_freed_marks(before)


@pytest.mark.parametrize("order", ["rising", "falling", "random"])
def test_the_freed_marks_stay_balanced_whatever_order_blocks_are_freed_in(qxt, marks, order):
    # records made one after another, a pointer member set into each (so
    # that each leaves a freed mark), freed in rising, falling or random
    # order of their addresses
    n = 20_000
    records = [q.new_Qx_InterfaceData_t() for _ in range(n)]
    holder = q.new_Qx_Interface_UpdateAllInterfaces_Cmd_t()
    for record in records:
        q.Qx_Interface_UpdateAllInterfaces_Cmd_t_InterfaceData_set(holder, record)
    q.Qx_Interface_UpdateAllInterfaces_Cmd_t_InterfaceData_set(holder, None)
    marks_before = qxt.qxt_known_storage()[1]
    by_address = {int(record): record for record in records}
    for address in ORDERS[order](list(by_address)):
        record = by_address[address]
        record.acquire()  # given to the member, taken back
        q.delete_Qx_InterfaceData_t(record)
    assert qxt.qxt_known_storage()[1] == marks_before + n
    height = qxt.qxt_storage_shape()[4]
    assert height <= avl_bound(marks_before + n)
    q.delete_Qx_Interface_UpdateAllInterfaces_Cmd_t(holder)


def test_the_tables_look_at_a_few_entries_at_any_size_and_shrink_as_they_empty(qxt):
    live, _, notes, _ = qxt.qxt_known_storage()
    # records whose addresses follow one another, and a pointer member set
    # in each of as many commands
    records = [q.new_Qx_InterfaceData_t() for _ in range(N)]
    commands = [q.new_Qx_Interface_UpdateAllInterfaces_Cmd_t() for _ in range(N)]
    for command, record in zip(commands, records):
        q.Qx_Interface_UpdateAllInterfaces_Cmd_t_InterfaceData_set(command, record)
    assert qxt.qxt_known_storage()[0] == live + 2 * N and qxt.qxt_known_storage()[2] == notes + N
    blocks_bucket, blocks_buckets, notes_bucket, notes_buckets = qxt.qxt_storage_shape()[:4]
    # at most one entry per bucket on average, and no bucket holding more
    # than a handful: a block's bucket holds the blocks starting in its grain
    # of 64 bytes (a few 40-byte records) besides those the hash brings
    assert blocks_buckets >= live + 2 * N and notes_buckets >= notes + N
    assert blocks_bucket <= 16 and notes_bucket <= 16
    for command, record in zip(commands, records):
        q.delete_Qx_Interface_UpdateAllInterfaces_Cmd_t(command)
        record.acquire()  # given to the member, taken back
        q.delete_Qx_InterfaceData_t(record)
    del records, commands
    shape = qxt.qxt_storage_shape()
    assert qxt.qxt_known_storage()[0] == live and qxt.qxt_known_storage()[2] == notes
    # the memory of the tables follows what they hold
    assert shape[1] <= max(64, 8 * live) and shape[3] <= max(64, 8 * notes)
