"""Counts checked as the caller gives them, in every module: a count that a
binding checks a list, a buffer, records or a stated bound against is never
cut to its type first. It converts as every unsigned argument does
(TypeError for what is no int, OverflowError for an int below 0 or above
2**32 - 1, with the argument's message). The largest value its type holds
passes the type and meets the check against its storage (or reaches the
device whole where the storage holds it); an int the conversion takes but
the type cannot hold is refused with ValueError before anything reaches
the device, also where the cut value (0, 1) would pass that check. A count
member's setter refuses alike and keeps the member's value, and the call
checks the storage against the member as it stands. The counts are those
of checked_counts.py, which names every count the generated rules check
(the last test), and the user-byte counts of the Trovix checksums."""
import functools
import glob
import os
import sys

import pytest

import layouts
import qxtest
from checked_counts import (BYTES, CALLS, CHECKSUM_PARAMETERS, CHECKSUMS, COUNT, LARGEST, MEMBERS, NO_INT, RECORD,
                            STORE, setter)
from qxtest import raises_exactly

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
st = qxtest.module("_qx_storage")


def module(key):
    """The module of library `key`; a case of a library left out is skipped."""
    return qxtest.module(qxtest.registry()[key])


def storage(unit, n):
    """Storage of n units that knows its extent: bytes, records, or a list
    of ints."""
    if unit == BYTES:
        return st.new_u8_array(n)
    if unit == "list":
        return [0] * n
    return getattr(st, f"new_{unit}_array")(n)


def unit_size(unit):
    return 1 if unit in (BYTES, "list") else layouts.size(unit)


def arguments(args, qxt, count=None, store=None, record=None):
    def one(arg):
        if arg is COUNT:
            return count
        if arg is STORE:
            return store
        if arg is RECORD:
            return record
        return arg(qxt) if callable(arg) else arg
    return [one(arg) for arg in args]


def too_large(binding, argument, type_):
    return f"count too large for its type in method '{binding}', argument {argument} of type '{type_}'"


# Values a count refuses, from the largest value of its type: ints its type
# cannot hold (cut to it, the first two would be 0 and 1), ints beyond what
# every unsigned argument takes, and no int.
REFUSED = {
    "cut to 0": lambda largest: largest + 1,
    "cut to 1": lambda largest: largest + 2,
    "2**32 - 1": lambda largest: 2**32 - 1,
    "2**32": lambda largest: 2**32,
    "beyond 64 bits": lambda largest: 2**64,
    "negative": lambda largest: -1,
    "no int": lambda largest: 1.5,
}


def refused(rows, type_of):
    """(row, value) of each (row, id) and each of the REFUSED values that
    its count's type does not hold (2**32 - 1 is a u32_t count's largest)."""
    def held(value, largest):
        return isinstance(value, int) and 0 <= value <= largest
    return [pytest.param(row, value, id=f"{row_id}-{value_id}") for row, row_id in rows
            for value_id, value in REFUSED.items()
            if not held(value(LARGEST[type_of(row)]), LARGEST[type_of(row)])]


def refusal(binding, argument, type_, value):
    """The exception and message of `value` given for a count: the unsigned
    conversion's refusal first, then the count's own."""
    message = f"in method '{binding}', argument {argument} of type '{type_}'"
    if not isinstance(value, int):
        return TypeError, message
    if not 0 <= value <= 2**32 - 1:
        return OverflowError, message
    return ValueError, too_large(binding, argument, type_)


def short(unit, binding, argument, declared):
    """The refusal of storage of one unit, for a count that asks more."""
    what = "too few bytes given for the call" if unit == BYTES else "single record given for several"
    return f"{what} in method '{binding}', argument {argument} of type '{declared}'"


ANSWER = "the device's scripted answer"


def answers_without_acting(sim, binding):
    """The device answers every later call of `binding` with a failing status
    (the exception's text ANSWER) without acting on it: the call reaches it
    whatever the port, and the journal tells what it received."""
    sim.fail(binding, 0x1234, ANSWER.encode())


def ids(rows):
    return [row.binding if hasattr(row, "count") else f"{row.record}.{row.member}" for row in rows]


# ---- count arguments -----------------------------------------------------------------------------

@pytest.mark.parametrize("call", CALLS, ids=ids(CALLS))
def test_the_largest_count_passes_its_type_and_meets_the_check_of_its_storage(sim, qxt, call):
    m = module(call.key)
    if call.unit == "list":
        _, names = generated_counts()
        message = f"fail in '{call.binding}' : {names[call.binding][call.count - 1]} above the 64 bytes of the buffer"
    else:
        message = short(call.unit, call.binding, call.store, call.store_type)
    with raises_exactly(ValueError, message):
        getattr(m, call.binding)(*arguments(call.args, qxt, LARGEST[call.count_type], storage(call.unit, 1)))
    assert sim.calls(call.binding) == 0


@pytest.mark.parametrize("call, value", refused(zip(CALLS, ids(CALLS)), lambda call: call.count_type))
def test_a_count_is_converted_then_refused_beyond_its_type_before_the_call(sim, qxt, call, value):
    m = module(call.key)
    count = value(LARGEST[call.count_type])
    # one unit of storage: what the count cut to its type (0 or 1) would ask
    with raises_exactly(*refusal(call.binding, call.count, call.count_type, count)):
        getattr(m, call.binding)(*arguments(call.args, qxt, count, storage(call.unit, 1)))
    assert sim.calls(call.binding) == 0


# Where the storage can hold what the largest count asks (at most 65535
# units), it reaches the device whole; the bytes of a CCP command stay
# bound by their 64-byte buffer (above).
ROOMY = [call for call in CALLS if LARGEST[call.count_type] <= 0xFFFF and call.unit != "list"]


@pytest.mark.parametrize("call", ROOMY, ids=ids(ROOMY))
def test_the_largest_count_reaches_the_device_with_storage_that_holds_it(sim, qxt, call):
    m = module(call.key)
    largest = LARGEST[call.count_type]
    answers_without_acting(sim, call.binding)
    store = storage(call.unit, largest)
    with raises_exactly(Exception, ANSWER):
        getattr(m, call.binding)(*arguments(call.args, qxt, largest, store))
    entry = sim.last(call.binding)
    count = entry.arg(call.count)  # a value, or the cell of a signal read's room
    assert (count.value if count.kind != "p" else int.from_bytes(count.bytes, "little")) == largest
    assert (entry.arg(call.store).value, entry.arg(call.store).size) == (int(store), largest * unit_size(call.unit))


# ---- count members -------------------------------------------------------------------------------

def call_with(m, qxt, member, record, store):
    """Calls the member's binding with `record` and storage `store` of one
    unit, set as the record's pointer member or passed beside it."""
    if member.pointer:
        getattr(m, setter(member.record, member.pointer))(record, store)  # the record takes it over
        try:
            return getattr(m, member.binding)(*arguments(member.args, qxt, record=record))
        finally:
            store.acquire()
    return getattr(m, member.binding)(*arguments(member.args, qxt, store=store, record=record))


@pytest.mark.parametrize("member", MEMBERS, ids=ids(MEMBERS))
def test_the_largest_count_member_is_stored_and_meets_the_calls_check(sim, qxt, member):
    m = module(member.key)
    largest = LARGEST[member.type]
    record = qxtest.new_record(m, member.record, **{member.member: largest})
    assert getattr(m, f"{member.record}_{member.member}_get")(record) == largest
    # a pointer member short of its count is too few bytes, whatever it points to
    wording = BYTES if member.pointer else member.unit
    with raises_exactly(ValueError, short(wording, member.binding, member.refused, member.refused_type)):
        call_with(m, qxt, member, record, storage(member.unit, 1))
    assert sim.calls(member.binding) == 0


@pytest.mark.parametrize("member, value", refused(zip(MEMBERS, ids(MEMBERS)), lambda member: member.type))
def test_a_count_member_is_converted_then_refused_beyond_its_type_and_the_call_sees_the_member_as_it_was(
        sim, qxt, member, value):
    m = module(member.key)
    record = qxtest.new_record(m, member.record, **{member.member: 1})
    name = setter(member.record, member.member)
    count = value(LARGEST[member.type])
    with raises_exactly(*refusal(name, 2, member.type, count)):
        getattr(m, name)(record, count)
    assert getattr(m, f"{member.record}_{member.member}_get")(record) == 1
    # the call checks its storage of one unit against the member's 1, and the
    # device receives the record holding it
    answers_without_acting(sim, member.binding)
    with raises_exactly(Exception, ANSWER):
        call_with(m, qxt, member, record, storage(member.unit, 1))
    sent = sim.last(member.binding).arg(member.args.index(RECORD) + 1).bytes
    assert layouts.unpack(member.record, sent)[member.member] == 1


# ---- the user-byte counts of the Trovix checksums ------------------------------------------------

CHECKSUM_CONFIG = "Qx_Trovix_Com_TxPdu_Checksum_Config"
CHECKSUM_IDS = [f"{checksum.record}.{checksum.member}" for checksum in CHECKSUMS]


def checksum_parameters(m, checksum, record):
    """Checksum parameters naming the mode of `checksum`, whose member of
    that mode holds a copy of `record`."""
    parameters = qxtest.new_record(m, CHECKSUM_PARAMETERS,
                                   ChecksumMode=getattr(m, "QX_TROVIX__CHECKSUM_MODE__" + checksum.mode))
    union = getattr(m, f"{CHECKSUM_PARAMETERS}_u_get")(parameters)
    getattr(m, f"{CHECKSUM_PARAMETERS}_u_{checksum.within}_set")(union, record)
    return parameters


@pytest.mark.parametrize("checksum", CHECKSUMS, ids=CHECKSUM_IDS)
def test_the_largest_checksum_user_byte_count_is_stored_and_meets_the_calls_check(sim, checksum):
    m = module("trovix")
    record = qxtest.new_record(m, checksum.record, **{checksum.member: 0xFF})
    assert getattr(m, f"{checksum.record}_{checksum.member}_get")(record) == 0xFF
    with raises_exactly(ValueError, f"fail in '{CHECKSUM_CONFIG}' : {checksum.counts} of u.{checksum.within} above "
                                    f"the {checksum.room} bytes of its UserBytes"):
        m.Qx_Trovix_Com_TxPdu_Checksum_Config(0, checksum_parameters(m, checksum, record))
    assert sim.calls(CHECKSUM_CONFIG) == 0


@pytest.mark.parametrize("checksum, value", refused(zip(CHECKSUMS, CHECKSUM_IDS), lambda checksum: "u8_t"))
def test_a_checksum_user_byte_count_is_converted_then_refused_beyond_its_type_and_the_call_sees_it_as_it_was(
        sim, checksum, value):
    m = module("trovix")
    # the member holds its array's full count, which the call passes; cut to
    # its type, a refused count would store another (0, 1) that passes too
    record = qxtest.new_record(m, checksum.record, **{checksum.member: checksum.room})
    name = setter(checksum.record, checksum.member)
    with raises_exactly(*refusal(name, 2, "u8_t", value(0xFF))):
        getattr(m, name)(record, value(0xFF))
    assert getattr(m, f"{checksum.record}_{checksum.member}_get")(record) == checksum.room
    answers_without_acting(sim, CHECKSUM_CONFIG)
    with raises_exactly(Exception, ANSWER):
        m.Qx_Trovix_Com_TxPdu_Checksum_Config(0, checksum_parameters(m, checksum, record))
    sent = layouts.unpack(CHECKSUM_PARAMETERS, sim.last(CHECKSUM_CONFIG).arg(2).bytes)["u"][checksum.within]
    assert sent[checksum.member] == checksum.room


# ---- the table is complete -----------------------------------------------------------------------

@functools.lru_cache(maxsize=None)
def generated_counts():
    """(binding, parameter) of every count the generated rules check, and
    the parameter names of every function, from the libraries' headers and
    tables (generators/gen_params.py)."""
    sys.path.insert(0, os.path.join(ROOT, "generators"))
    import gen_params
    import header_walk
    api = os.path.join(ROOT, "api")
    includes = [api] + sorted(d for d in glob.glob(os.path.join(api, "*")) if os.path.isdir(d))
    counts, names = set(), {}
    for table in sorted(glob.glob(os.path.join(api, "*", "params.txt"))):
        key = os.path.basename(os.path.dirname(table))
        if key not in {call.key for call in CALLS} | {member.key for member in MEMBERS}:
            continue  # a library added later brings its own tests
        own = os.path.join(ROOT, "bindings", key, "kinds.txt")
        lines = gen_params.read_table(table, gen_params.load_kinds([own] if os.path.exists(own) else []))
        library = header_walk.read(sorted(glob.glob(os.path.join(api, key, "*.h"))), includes)
        counts.update(gen_params.checked_counts(library, lines))
        names.update((name, params) for name, _, params in gen_params.declarations(library))
    return counts, names


def test_every_count_the_generated_rules_check_that_an_int_reaches_is_tried_here():
    counts, names = generated_counts()
    tried = {(call.binding, names[call.binding][call.count - 1]) for call in CALLS}
    tried.update((setter(member.record, member.member), member.member) for member in MEMBERS)
    assert set(NO_INT) <= counts
    assert counts - set(NO_INT) == tried
