"""Record objects that reach less than their record (what a pointer member's
getter returns for an address near the end of the storage it lies in, a view
of such an object's nested record), for every member of every record of
every library and of the records declared in place inside them, from the
layout tables (api/<key>/layout.txt):

- every accessor that reads or writes bytes of its record (scalar, list,
  text, record and array setters, pointer and callback members, value
  copies) refuses a record object that does not reach the end of its member
  with ValueError "too few bytes given for the call in method '<accessor>',
  argument 1 of type '<R *>'", before it reads or writes any byte of the
  record and before it converts its value; a record object that reaches
  exactly the member's end passes;
- a getter that makes a view into its record (a nested record, a union, an
  array without a list rule) is not refused: its view reaches no more than
  the record object does from the member's offset on, nothing where the
  record object ends before the member, and refuses what it is used for.

Storage of known extent is made by the test helpers (qxt_view_reaching): in
the sanitizer run a byte read or written past it is reported at once.
"""
import os
import struct

import pytest

import layouts
import qxtest
from qxtest import pattern, raises_exactly

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

st = qxtest.module("_qx_storage")

# The libraries of the registry that have a layout table.
MODULES = {key: module for key, module in qxtest.registry().items()
           if os.path.exists(os.path.join(ROOT, "api", key, "layout.txt"))}
RECORDS = [(key, name) for key in MODULES for name in layouts.library_records(key)]


class Accessor:
    """The accessors of one member: `holder` the type of their record
    argument (the record, or the record declared in place that holds the
    member, as SWIG names it), `offset` and `size` the member's place in it."""

    def __init__(self, record, path):
        parent, _, name = path.rpartition(".")
        self.path = path
        self.holder = record + ("_" + parent.replace(".", "_") if parent else "")
        self.name = f"{self.holder}_{name}"
        self.offset = layouts.offset(record, path) - (layouts.offset(record, parent) if parent else 0)
        self.size = layouts.size(record, path)
        self.end = self.offset + self.size

    def too_few(self, module, kind):
        """The refusal of a record object short of the member, naming the
        record argument's type as the accessor names it for None."""
        with pytest.raises(ValueError) as null:
            getattr(module, f"{self.name}_get")(None)
        declared = str(null.value).rpartition(", argument 1 of type ")[2]
        return f"too few bytes given for the call in method '{self.name}_{kind}', argument 1 of type {declared}"


def accessors(record):
    return [Accessor(record, path) for path in layouts.record(record).fields]


def reaching(qxt, accessor, count):
    """A record object of the accessor's holder type that reaches `count`
    bytes, holding pattern(count)."""
    obj = qxt.qxt_view_reaching(accessor.holder + " *", count)
    if count:
        st.memmove(obj, pattern(count))
    return obj


def view_into(got, holder, offset):
    """The view into `holder` at `offset` that a getter returned (the first
    of a list of views; the pointer object of an instance of a class that
    an earlier test registered), or None where it returned no such view."""
    first = got[0] if isinstance(got, list) and got else got
    first = getattr(first, "this", first)
    if hasattr(first, "own") and not first.own() and int(first) == int(holder) + offset:
        return first
    return None


def extent(view, most):
    """The bytes `view` reaches, found with cdata (at most `most`)."""
    low, high = 0, most
    while low < high:
        middle = (low + high + 1) // 2
        try:
            st.cdata(view, middle)
        except ValueError:
            high = middle - 1
        else:
            low = middle
    return low


def load_modules():
    """Imports every built module of the tables: a getter's copy of a record
    of another library is freed through that library's module."""
    for name in MODULES.values():
        if name in qxtest.built_modules():
            qxtest.module(name)


def zero_value(qxt, key, record, path, size):
    """A value that the setter of member `path` takes, all zero bytes: by
    the member's rule (tests/<key>/<key>_member_rules.py), a record or an
    array of them given as a pointer object."""
    field = layouts.record(record).fields[path]
    if layouts.is_record(field.type):
        rule = "by_pointer"
    else:
        rule = qxtest.member_rules(key)[field.type + ("[]" if field.count is not None else "")]
    if rule == "by_pointer":
        return qxt.qxt_view_of(layouts.C_TYPES.get(field.type, field.type) + " *", bytes(size))
    return {"list": [0] * (field.count or 1), "text": "", "pointer": None}.get(rule, 0)


class Unconvertible:
    """A value no rule converts: a setter that converted it before its
    record argument was refused would raise TypeError instead."""


@pytest.mark.parametrize("key, record", RECORDS, ids=[name for _, name in RECORDS])
def test_accessors_refuse_a_record_object_short_of_their_member(qxt, key, record):
    module = qxtest.module(MODULES[key])
    load_modules()
    for acc in accessors(record):
        getter, setter = getattr(module, acc.name + "_get"), getattr(module, acc.name + "_set", None)
        # Reaching exactly the member's end passes; a setter writes the
        # member's bytes and no other.
        exact = reaching(qxt, acc, acc.end)
        full = qxtest.owned(getter(exact))
        full_view = view_into(full, exact, acc.offset)
        if setter is not None:
            assert setter(exact, zero_value(qxt, key, record, acc.path, acc.size)) is None, acc.name
            want = pattern(acc.end)[:acc.offset] + bytes(acc.size)
            assert st.cdata(exact, acc.end) == want, f"{acc.name}: set other bytes"
        # One byte short: refused before any byte is read or written, and
        # before the value is converted.
        short = reaching(qxt, acc, acc.end - 1)
        if setter is not None:
            with raises_exactly(ValueError, acc.too_few(module, "set")):
                setter(short, Unconvertible())
        if full_view is None:
            with raises_exactly(ValueError, acc.too_few(module, "get")):
                getter(short)
        else:
            # A getter that makes a view reads nothing: its view is cut to
            # what the record object reaches from the member on, and refuses
            # a write beyond that.
            view = view_into(getter(short), short, acc.offset)
            assert view is not None, f"{acc.name}: no view of the short record object"
            reach = min(extent(full_view, acc.size), acc.size - 1)
            assert extent(view, acc.size) == reach, f"{acc.name}: the view reaches otherwise"
            with raises_exactly(ValueError, "too few bytes given for the call in method 'memmove', argument 1 "
                                            "of type 'void *'"):
                st.memmove(view, bytes(reach + 1))
            # Nothing, where the record object ends where the member starts.
            before = reaching(qxt, acc, acc.offset)
            assert extent(view_into(getter(before), before, acc.offset), acc.size) == 0, acc.name
        assert st.cdata(short, acc.end - 1) == pattern(acc.end - 1), f"{acc.name}: wrote into the short object"


def test_none_and_objects_of_unknown_extent_pass_as_before(qxt):
    q = qxtest.module("_qx_api")
    assert q.Qx_InterfaceData_t_Serial_set(None, 5) is None  # stores nothing
    with raises_exactly(ValueError, "invalid null reference in method 'Qx_InterfaceData_t_Serial_get', "
                                    "argument 1 of type 'Qx_InterfaceData_t *'"):
        q.Qx_InterfaceData_t_Serial_get(None)
    unknown = qxt.qxt_view("Qx_InterfaceData_t *", layouts.size("Qx_InterfaceData_t"))
    q.Qx_InterfaceData_t_Serial_set(unknown, 0x11223344)
    assert q.Qx_InterfaceData_t_Serial_get(unknown) == 0x11223344
    assert qxt.qxt_read_u32(unknown, 3)[2] == 0x11223344


# ---- what a pointer member's getter returns near the end of storage --------------------------

def pointer_members(records_only):
    """(key, record, member, pointee) of every data pointer member of the
    built libraries' records (of those that point to a record)."""
    found = []
    for key, name in MODULES.items():
        if name not in qxtest.built_modules():
            continue
        module = qxtest.module(name)
        for record in layouts.library_records(key):
            for path, field in layouts.record(record).fields.items():
                if field.type != "ptr" or "." in path or path.endswith("Callback"):
                    continue
                with pytest.raises(TypeError) as refused:
                    getattr(module, f"{record}_{path}_set")(None, 5)
                pointee = str(refused.value).rpartition("of type '")[2].rstrip(" *'")
                if layouts.is_record(pointee) or not records_only:
                    found.append(pytest.param(key, record, path, pointee, id=f"{record}.{path}"))
    return found


@pytest.mark.parametrize("key, record, member, pointee", pointer_members(records_only=False))
def test_a_refused_pointer_member_setter_leaves_the_object_given_its_storage(qxt, key, record, member, pointee):
    module = qxtest.module(MODULES[key])
    acc = Accessor(record, member)
    given = st.new_u8_array(3) if pointee == "u8_t" else getattr(module, "new_" + pointee)()
    with raises_exactly(ValueError, acc.too_few(module, "set")):
        getattr(module, acc.name + "_set")(reaching(qxt, acc, acc.end - 1), given)
    assert given.own()  # still its own: its destructor frees it
    (st.delete_u8_array if pointee == "u8_t" else getattr(module, "delete_" + pointee))(given)
    assert int(given) == 0


@pytest.mark.parametrize("left", [4, 1])
@pytest.mark.parametrize("key, record, member, pointee", pointer_members(records_only=True))
def test_a_pointer_member_near_the_end_of_storage_reaches_no_further(key, record, member, pointee, left):
    """The member holds an address `left` bytes before the end of a byte
    array (written over it as bytes, as a script copying records does): its
    getter's object reaches those bytes, and every accessor of the pointee
    whose member ends beyond them refuses it, leaving the array as it was;
    one whose member ends within them reads it."""
    module = qxtest.module(MODULES[key])
    load_modules()
    size = layouts.size(pointee)
    storage = st.new_u8_array(size + left)
    st.memmove(storage, pattern(size + left))
    holder = qxtest.new_record(module, record)
    at = layouts.offset(record, member)
    raw = bytearray(st.cdata(holder, layouts.size(record)))
    raw[at:at + layouts.POINTER_SIZE] = struct.pack("P", int(storage) + size)
    st.memmove(holder, bytes(raw))
    got = getattr(module, f"{record}_{member}_get")(holder)
    assert int(got) == int(storage) + size and extent(got, size) == left
    whole = qxtest.new_record(module, pointee)
    for acc in accessors(pointee):
        if acc.holder != pointee:
            continue  # members of records declared in place: reached through their views, above
        getter, setter = getattr(module, acc.name + "_get"), getattr(module, acc.name + "_set", None)
        whole_view = view_into(qxtest.owned(getter(whole)), whole, acc.offset)
        if whole_view is not None:
            view = view_into(getter(got), got, acc.offset)
            assert extent(view, acc.size) == min(extent(whole_view, acc.size), max(left - acc.offset, 0)), acc.name
        elif acc.end <= left:
            qxtest.owned(getter(got))
        else:
            with raises_exactly(ValueError, acc.too_few(module, "get")):
                getter(got)
        if setter is not None and acc.end > left:
            with raises_exactly(ValueError, acc.too_few(module, "set")):
                setter(got, Unconvertible())
    assert st.cdata(storage, size + left) == pattern(size + left)
    st.delete_u8_array(storage)
