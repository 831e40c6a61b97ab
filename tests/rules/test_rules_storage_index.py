"""The shape of what the modules know of storage, measured from the
structures themselves rather than from the clock: the ordered index (the
freed marks, the notes of members in storage made outside the modules)
stays as low as a balanced tree must, whatever order its addresses come in;
the table of the live blocks and of the notes looks at a few entries
however many it holds, and shrinks as they go."""
import math
import os
import random
import subprocess
import sys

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


# ---- a block's bookkeeping ------------------------------------------------------------------------

# What every live block the modules made costs besides its own storage, in
# the C heap: its record (56 bytes in a 64-byte chunk of glibc's allocator)
# and its share of the table's buckets (one pointer a bucket, at most two
# buckets an entry). No more than a block cost when it sat in an ordered
# index alone (a 72-byte record in an 80-byte chunk).
BOOKKEEPING = 80
BLOCKS = 4000

# Run in a fresh interpreter, so that the table holds only these blocks
# and grows the same way each time: `made` objects kept, then as many plain
# allocations of the same size; the C heap each took, per object.
MEASURE = """
import ctypes, gc, sys
import _qx_storage as st
import qxtest
make, size, n = {"cell": (st.new_u32_p, 4), "u8_array": (lambda: st.new_u8_array(64), 64)}[sys.argv[1]] + (int(sys.argv[2]),)
libc = ctypes.CDLL(None)
libc.malloc.restype, libc.malloc.argtypes = ctypes.c_void_p, [ctypes.c_size_t]
libc.free.argtypes = [ctypes.c_void_p]
held, raw = [None] * n, [0] * n
[make() for _ in range(64)]  # the allocator's and the runtime's first blocks
gc.collect()
gc.disable()
start = qxtest.c_heap_in_use()
for i in range(n):
    held[i] = make()
made = qxtest.c_heap_in_use()
for i in range(n):
    raw[i] = libc.malloc(size)
plain = qxtest.c_heap_in_use()
for address in raw:
    libc.free(address)
print((made - start) / n, (plain - made) / n)
"""


@pytest.mark.parametrize("kind", ["cell", "u8_array"])
def test_a_live_block_costs_no_more_than_its_record_and_its_share_of_the_table(kind):
    tests = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    # The interpreter's own objects from its small-object allocator, whose
    # arenas are no blocks of the C heap (the sanitizer run turns it off).
    env = qxtest.child_env(os.path.dirname(st.__file__), tests, PYTHONMALLOC="pymalloc")
    out = subprocess.run([sys.executable, "-c", MEASURE, kind, str(BLOCKS)], env=env, capture_output=True, text=True,
                         timeout=120)
    assert out.returncode == 0 and not out.stderr, out.stderr
    made, storage = map(float, out.stdout.split())
    assert storage > 0, "the C heap's count tells nothing here"
    assert made - storage <= BOOKKEEPING, f"{made:.1f} bytes a live {kind}, {storage:.1f} of them its storage"


# ---- a walk deeper than a balanced tree --------------------------------------------------------------

@pytest.mark.parametrize("depth, take_out, refused", [
    (95, False, False),  # the deepest walk that fits: put in and balanced on the way up
    (200, False, True),  # refused, the index as it was
    (200, True, False),  # taken out all the same, the rest in order
], ids=["in at 96", "in at 201", "out at 200"])
@qxtest.isolated  # a walk past its path would end the interpreter
def test_a_walk_deeper_than_a_balanced_index_grows_writes_nothing_past_its_path(qxt, depth, take_out, refused):
    was_refused, keys, count = qxt.qxt_index_chain(depth, take_out)
    expected = list(range(1, depth + (0 if take_out else 1 if refused else 2)))
    assert (bool(was_refused), keys, count) == (refused, expected, len(expected))
