"""A stateful model test of the storage and its ownership: Hypothesis runs
random sequences of operations on real objects of the modules and checks
every outcome against a model, in plain Python, of what each object reaches
and of when an operation must be refused.

The operations: making records (new_R, the owned records of a returned
list), update commands, record arrays (flat, and the storage module's array
class), byte arrays and int_p cells; storage made outside the modules
(malloc, zeroed; freed by a later operation or at the example's end) with
an object of unknown extent at its address, as a native library hands
one out: a record, where the modules freed one of the blocks they freed
last, of its size, or an update command, where they freed one of their
last commands, its pointer member set from a record object or an item of
one; the modules' makers (new_ of a command or a record, a record array)
where storage made outside them of that size was freed, a command made
there left as made, given the bytes that storage held, or the address its
member held written over its member with a count of 3 and given to the
native call; views (a record array's items, slices of the array class,
int_p_cast and int_p_frompointer, a pointer member's getter); setting a
pointer member (from an object, or from an item of a record array made
for the call) and the count beside it; copying bytes with memmove and
cdata (records, commands, a command copied into a new one, or through a
byte array, an address written over a member: an object's own, one inside
it or past its end); the getters and
setters of record fields of every kind (scalars, unions, u16_t values
copied out and in, the nested UsbVersion and its fields), also through
record objects that reach less than the field; disown(), acquire(), own(),
`thisown`; append; the destructors (the object's own, or any); dropping an
object (at once, or held by a reference cycle until gc.collect());
gc.collect(); a long run of churn through one command's pointer member
(arrays of varied sizes made, set into it, taken back and freed, with byte
arrays and Python objects made and dropped between them, so that the
allocator moves addresses about); failed instance creations (a class
registered for Qx_InterfaceData_t whose __new__, __init__ or __setattr__ of
"this" deletes the object, gives it to a pointer member (and takes it back,
or gives the member a view of it), disowns it, keeps it, keeps a view of it
or does nothing, then raises; on every path that makes an instance: the
owned records of a returned list, a constructor, a record array's item, a
pointer member's getter); and native calls that read members
(Qx_Interface_UpdateAllInterfaces, which checks the command's member
against its count first, and Qx_Interface_Name_Get). Every example starts
with a command, a record of the device and an array of two records, and
with the bound of the notes of members in storage made outside the modules
(OUTSIDE_NOTES, or 1 or 0 for the example); what a pointer member was
given is named anew (`given`), for the take-back that frees it (acquire(),
then the destructor).

The model (Model) says what each address reaches from the history of the
operations (the blocks the modules made and freed, in order, and the
storage malloc made and freed), in these terms:
  - the modules make a block for every object made owning storage of a
    known size (a constructor's record, a storage array or cell, a
    getter's copy, an owned record of a returned list), live until freed;
  - a pointer member's setter notes the member, by the member's own
    address. A member lying in a live block keeps its note until that
    block is freed. A member lying in storage made outside the modules (a
    command malloc made) has an outside note: the modules never see that
    storage freed, so the note outlives it and is the note of the member
    that lies at that address next, until they forget it: when a set would
    leave them more than their bound (OUTSIDE_NOTES, or the example's; at
    0 they keep none), the one set longest ago (a member set again has the
    newest, a member set to None none); and as soon as they make a block
    over the member (a block [start, end) forgets the notes of members at
    start to end: one whose bytes began before start would lie over the
    allocator's own bytes of that block);
  - a member holding the address its setter stored, while its note is
    kept, reaches what the object given reached: its extent from that
    address, keeping the object made owning the block alive, or, once the
    block was freed, nothing (the getter's object holds a null address,
    and the native call is refused); given an object of unknown extent,
    storage of unknown extent, whatever the modules made or freed at that
    address before or since. Another record's member set later at the same
    address changes nothing for it;
  - a member holding an address its setter did not store there (a record
    copied byte for byte, bytes written over the member), or whose note
    was forgotten, reaches what the modules know of the address: inside a
    live block, the rest of that block (keeping its maker alive); else
    inside a block that holds a freed mark, nothing; else storage of
    unknown extent;
  - a block gets a freed mark when it is freed if a pointer member was set
    to it or into it, or set in it, while it was live; the modules keep at
    most MARKS marks (the world sets that bound at its start), forget the
    oldest first, and forget a mark as soon as they make a block over any
    byte of it;
  - a field's getter or setter refuses a record object that does not reach
    the end of the field ("too few bytes given for the call ...", argument
    1) before it touches a byte or converts its value; a getter that makes
    a view (a union, the nested UsbVersion) is not refused, and its view
    reaches no more than its source does from the field on (nothing where
    the source ends before it).
It also knows, for every object, the storage it reaches (block, offset,
extent, or an address nobody knows), the object it keeps alive, its chain,
whether it owns its storage, and who holds it; and which classes are
registered. The allocator's addresses are the one thing it learns from the
world rather than predicts; the one it cannot learn (the record made for a
failed creation whose __new__ raises, which no Python code sees) makes
every mark kept at the time uncertain, and, where the storage of a member
with an outside note was freed, every outside note for the rest of the
example; what depends on one is skipped.
After every operation it compares:
  - the outcome: the value returned, or the exception's class and message;
  - what the native side received (the simulated device's journal: the
    command's bytes as the call saw them, and whether the call was made);
  - the leak warnings printed (records collected owning their storage while
    no class is registered);
  - every object held: its class, the address it stands for (0 once its
    storage was freed), whether it owns its storage, its chain;
  - the bytes read through every object that reaches live storage (or
    lies at storage made outside the modules, while that lives), the
    refusal of every object whose storage was freed, and of a byte read
    through one that reaches none;
  - what the pointer member of every command held reaches: the getter's
    object, and the bytes read through it (or its refusal); but for a
    command whose storage, made outside the modules, was freed;
  - how many outside notes the modules keep (qxt_known_storage()): never
    more than their bound, and none of a member they made storage over;
  - that no storage the allocator hands out overlaps storage the model
    holds live (storage freed behind the model's back).
Operations whose outcome the guides leave to the native library or to
storage nobody knows (reading through an address whose extent nobody
knows, or writing or reading storage made outside the modules that was
freed, a record a native call reads through an object that reaches less
than one, a value copied in from such an object) are not made: the model
skips them.

Isolation. Registering a class changes the type table for the rest of the
process, and a double free or a sanitizer report ends it. Hypothesis runs
in the test's own process, on the model only; every example gets a world
of its own (model_world.py): a child forked from the test process before
the example's first operation, which holds the real objects, runs each
operation the example draws and shows its objects after it, and is gone
when the example ends. It runs them in a thread of its own, which malloc
gives an arena of its own, so that an example replays (as Hypothesis
shrinks it) with its storage laid out as before, whatever the test
process's heap looked like at the fork. A world that crashes, aborts,
hangs or ends with a sanitizer report fails that operation with what the
process said (its signal, its stderr, the sanitizer's report), like any
other mismatch; so Hypothesis shrinks crashes too, and the failure prints
the shortest sequence of operations found that reproduces it
(Hypothesis's "state = ModelMachine() ..." steps, whose v1, v2, ... the
messages name) below the mismatch or the world's end.

Settings. A fixed seed (SEED), no example database, and DEFAULT_EXAMPLES
examples of at most DEFAULT_STEPS steps, so that each CI run, the
sanitizer's and python3-dbg's among them, takes well under a minute (a
failure takes longer: Hypothesis shrinks it). QX_MODEL_EXAMPLES=<n> asks
for n examples on demand, QX_MODEL_STEPS=<n> for up to n steps in each and
QX_MODEL_SEED=<n> for another seed (a value one does not take, such as
QX_MODEL_EXAMPLES=0, stops the run before it starts: qxtest.KNOBS):

    QX_MODEL_EXAMPLES=2000 bash scripts/test.sh tests/rules/test_rules_model.py
"""
import collections
import struct
import traceback

import pytest

import layouts
import qxtest

from hypothesis import HealthCheck, seed, settings, strategies as st
from hypothesis.stateful import (Bundle, RuleBasedStateMachine, initialize, multiple, precondition, rule,
                                 run_state_machine_as_test)

qxtest.module("_qx_storage")
import model_world  # noqa: E402  (imports _qx_storage)

# The default run: a fixed seed, and so many examples of at most so many
# steps (QX_MODEL_SEED, QX_MODEL_EXAMPLES and QX_MODEL_STEPS ask for others).
SEED = 55
DEFAULT_EXAMPLES = 100
DEFAULT_STEPS = 40

REC = model_world.REC
CMD = model_world.CMD
UPDATE = model_world.UPDATE
REC_SIZE = layouts.size(REC)
CMD_SIZE = layouts.size(CMD)
COUNT_AT = layouts.offset(CMD, "NumberOfInterfaces")
SLOT_AT = layouts.offset(CMD, "InterfaceData")
SERIAL_AT = layouts.offset(REC, "Serial")
USB_AT = layouts.offset(REC, "UsbVersion")
TRIPLE = [layouts.offset(REC, name) for name in ("InterfaceType", "ControllerNumber", "InterfaceNumber")]
POINTER = "<Q" if layouts.POINTER_SIZE == 8 else "<I"
CELL_SIZE = 4

# The pointer types, by the letter the model calls them.
TYPES = {"R": f"{REC} *", "C": f"{CMD} *", "U": f"{REC}_UsbVersion *", "A": "Qx_IpAddress_t *", "B": "u8_t *",
         "I": "int_p *", "W": "u32_t *", "H": "u16_t *"}
# The proxy classes of qx_api for them (importing qx_api registers them).
PROXIES = {"R": REC, "C": CMD, "U": f"{REC}_UsbVersion", "A": "Qx_IpAddress_t", "I": "int_p"}
DESTRUCTORS = {"record": ("R", f"delete_{REC}"), "array": ("R", f"delete_{REC}_array"),
               "command": ("C", f"delete_{CMD}"), "bytes": ("B", "delete_u8_array"), "cell": ("I", "delete_int_p"),
               "usb": ("U", f"delete_{REC}_UsbVersion"), "u16": ("H", "delete_u16_p")}


def _field(record, path, kind):
    """(name, offset in its own record, size, kind) of the field at `path`
    of `record` ("UsbVersion.Major": the field Major of the nested record
    UsbVersion)."""
    *within, name = path.split(".")
    return name, layouts.offset(record, path) - (layouts.offset(record, within[0]) if within else 0), \
        layouts.size(record, path), kind


# The fields whose accessors the model calls, by record type. A scalar's
# getter returns its value and its setter takes an int; a union's getter
# returns a view, and its setter copies a union in; a value of a type the
# module has no conversion for (u16_t) is read into an owned copy and set
# from an object of its type; a nested record's getter returns a view (it
# has no setter).
FIELDS = {
    "R": [_field(REC, "InterfaceType", "scalar"), _field(REC, "Serial", "scalar"),
          _field(REC, "IpAddress", "union"), _field(REC, "TcpPort", "copy"), _field(REC, "HostSerial", "scalar"),
          _field(REC, "DefaultGateway", "union"), _field(REC, "UsbVersion", "nested"),
          _field(REC, "reserved", "copy")],
    "U": [_field(REC, "UsbVersion.Major", "scalar"), _field(REC, "UsbVersion.Minor", "scalar")],
    "A": [_field("Qx_IpAddress_t", "All", "scalar")],
}
FIELD = {(letter, name): (at, size, kind) for letter, fields in FIELDS.items() for name, at, size, kind in fields}
STRUCTS = model_world.STRUCTS
# The type of what a union's or nested record's getter returns, and of the
# value a setter takes (its type in the binding's message).
VIEWS = {"IpAddress": "A", "DefaultGateway": "A", "UsbVersion": "U"}
VALUES = {"union": ("A", "Qx_IpAddress_t *"), "copy": ("H", "u16_t")}
USB_SIZE = FIELD[("R", "UsbVersion")][1]
# The sizes of the record storage the modules make where storage made
# outside them was freed; what is done with a command made there.
RECORDS = {REC_SIZE, 2 * REC_SIZE, 3 * REC_SIZE}
REFILLS = [None, "as made", "copied", "copied", "written"]

# The freed marks the modules keep in the world.
MARKS = model_world.FREED_MARKS

# The notes of members in storage made outside the modules that the modules
# keep in the world, unless an example asks for fewer.
OUTSIDE_NOTES = model_world.OUTSIDE_NOTES

# The types a binding taking the key's type accepts besides it (the type
# table casts an int_p * to the u32_t * it holds).
ACCEPTED = {"W": ("W", "I")}
UNKNOWN = None  # the extent of an address nobody knows

# An object whose storage was freed refuses a read of a record's bytes
# (which, read from freed storage, the sanitizers would report: a read of
# one byte never reaches them).
NULL_READ = REC_SIZE
REFUSED_AS_NULL = ("raised", "ValueError", "invalid null reference in method 'cdata', argument 1 of type 'void *'")
# An object that reaches no byte refuses a read of one.
REFUSED_AS_EMPTY = ("raised", "ValueError", "too few bytes given for the call in method 'cdata', argument 1 of type "
                                            "'void *'")

VIEW = "it is a view into storage that another object owns"
NOT_MADE = "its address is not the start of storage allocated for it"
FREED = "it holds a null address (its storage was freed)"

# The failed creations: (path, hook, action). __new__ runs before the
# instance holds the object, so it can only raise; __init__ is a
# constructor's.
ACTIONS = ["deleted", "given", "given back", "view given", "disowned", "kept", "viewed", "nothing"]
CREATIONS = {path: [(hook, action) for hook in hooks for action in (ACTIONS if hook != "__new__" else ["nothing"])]
             for path, hooks in [("list", ["__setattr__", "__new__"]), ("constructor", ["__setattr__", "__init__"]),
                                 ("item", ["__setattr__", "__new__"]), ("getter", ["__setattr__", "__new__"])]}


class Refusal(Exception):
    """An exception the model predicts (class name, message)."""

    def __init__(self, cls, message):
        super().__init__(cls, message)
        self.cls, self.message = cls, message


class Skip(Exception):
    """An operation whose outcome the guides leave to the native library."""


def null_reference(method, argument, ctype):
    return Refusal("ValueError", f"invalid null reference in method '{method}', argument {argument} of type '{ctype}'")


def too_few_bytes(method, argument, ctype):
    return Refusal("ValueError", f"too few bytes given for the call in method '{method}', argument {argument} of "
                                 f"type '{ctype}'")


class Block:
    """Storage the modules made (an object made owning storage of a known
    size): its bytes, where the allocator put it (learnt from the world),
    whether it was freed, and whether a pointer member was set to it or
    into it, or set in it, while it was live (`noted`: freed, it gets a
    freed mark)."""

    def __init__(self, kind, size, data=None):
        self.kind, self.size = kind, size
        self.data = bytearray(data if data is not None else bytes(size))
        self.address = None
        self.freed = False
        self.noted = False
        self.maker = None  # the object made owning it, while that object lives and has not freed it
        self.note = None   # a command's: what the setter of its pointer member noted

    def holds(self, address):
        return self.address <= address < self.address + self.size

    def overlaps(self, other):
        return self.address < other.address + other.size and other.address < self.address + self.size

    def __repr__(self):
        return f"<{self.kind} of {self.size} bytes at {self.address and hex(self.address)}{' freed' * self.freed}>"

    def u32(self, at):
        return struct.unpack_from("<I", self.data, at)[0]

    def pointer(self, at):
        return struct.unpack_from(POINTER, self.data, at)[0]


class Foreign(Block):
    """Storage made outside the modules (malloc), zeroed by the world: the
    modules know nothing of it, not even its extent. The model reads and
    writes it through the object at its address while it lives, and holds
    the allocator to its word (no storage it hands out overlaps live
    storage). The note of the member of a command there is the one the
    modules keep for the member's address (Model.outside_notes), whatever
    storage lay there when it was set."""

    def __init__(self, size):
        super().__init__("malloc", size)


class Mark:
    """A freed mark: what the modules keep of a block freed after a pointer
    member was set to it, into it, or in it. `uncertain`: the modules made
    a block at an address the world could not see while it was kept, so it
    may be forgotten."""

    def __init__(self, block):
        self.block, self.uncertain = block, False


class Note:
    """What a pointer member's setter was given: the address it stored, the
    extent of the object (UNKNOWN for one made outside the modules) and the
    block it lies in; for a member in storage made outside the modules,
    that storage (`home`)."""

    def __init__(self, target, extent, block, home=None):
        self.target, self.extent, self.block, self.home = target, extent, block, home

    def slot(self):
        return self.home.address + SLOT_AT


class Obj:
    """A pointer object of the world. One made outside the modules lies at
    the storage malloc made for it (`block`, Foreign), of unknown extent;
    any other of unknown extent holds a bare address (`raw`)."""

    def __init__(self, ctype, block=None, offset=0, extent=UNKNOWN, made=False, own=False, frees=False, keeper=None,
                 raw=0, null=False):
        self.ctype, self.block, self.offset, self.extent = ctype, block, offset, extent
        self.made, self.own, self.frees, self.keeper = made, own, frees, keeper
        self.raw, self.null = raw, null
        self.next = None
        self.refs = 0
        if keeper is not None:
            keeper.refs += 1

    def dead(self):
        """A view whose storage's maker freed it."""
        return self.keeper is not None and self.keeper.null

    def address(self):
        if self.null or self.dead():
            return 0
        return self.block.address + self.offset if self.block is not None else self.raw


class Wrapper:
    """An instance that holds a pointer object: of a registered class
    ("proxy": qx_api's, "hooked": a failed creation's), or of the storage
    module's array class ("array")."""

    def __init__(self, kind, this, count=None):
        self.kind, self.this, self.count = kind, this, count
        this.refs += 1


class Handle:
    """An object the world holds, by the number the model gives it."""

    def __init__(self, number):
        self.number = number

    def __repr__(self):
        return f"v{self.number}"


class Model:
    def __init__(self, hello):
        self.first, self.names, self.serial = hello["first"], hello["names"], hello["serial"]
        self.proxies = hello["proxies"]
        self.registered = {t: ("proxy" if self.proxies else None) for t in PROXIES}
        self.held = {}        # handle number -> Obj or Wrapper
        self.garbage = []     # dropped into reference cycles, until collected
        self.handles = 0
        self.leaks = []
        self.learn = []       # (block, where its address comes from) for the storage made by the operation
        self.fixups = []      # pointer members set, by the operation, to storage it made
        self.call = None      # the bytes the native call receives, where the operation makes one
        # The history: ("made", block) and ("freed", block), in order, of
        # the storage the modules made and of the storage made outside them,
        # and ("set", note) and ("unset", member's address) of the members
        # lying in storage made outside them; what it leaves (followed up to
        # `followed`): the live blocks, the live storage made outside the
        # modules, the freed marks, oldest first, and the notes the modules
        # keep of members in storage made outside them, by the member's
        # address, set longest ago first (`outside_notes`, at most
        # `outside_bound` of them; all uncertain once the modules made a
        # block where the world could not see while the storage of one of
        # them was freed).
        self.history = []
        self.followed = 0
        self.live, self.outside, self.marks = [], [], []
        self.outside_notes, self.outside_bound, self.outside_uncertain = {}, OUTSIDE_NOTES, False
        self.start(hello["start"])

    def start(self, addresses):
        """What the world did at its start (model_world._start_marks): a
        command and records made, each record set into the command's member
        and freed, then the command freed."""
        command, records = Block("command", CMD_SIZE), [Block("record", REC_SIZE) for _ in addresses[1:]]
        for block, address in zip([command] + records, addresses):
            block.address = address
            self.history.append(("made", block))
        for block in records + [command]:
            block.noted, block.freed = True, True
            self.history.append(("freed", block))
        self.follow()

    # ---- references ---------------------------------------------------------------------

    def hold(self, target):
        """A handle for an object (a reference more) or a wrapper (which holds
        its object; only the handle holds the wrapper)."""
        self.handles += 1
        self.held[self.handles] = target
        if not isinstance(target, Wrapper):
            target.refs += 1
        return self.handles

    def head(self, h):
        """The pointer object behind a handle, a wrapper or an object."""
        target = self.held[h.number] if isinstance(h, Handle) else h
        return target.this if isinstance(target, Wrapper) else target

    def release(self, target):
        self.decref(target.this if isinstance(target, Wrapper) else target)

    def decref(self, obj):
        obj.refs -= 1
        assert obj.refs >= 0, "the model dropped a reference it did not hold"
        if obj.refs == 0:
            self.dealloc(obj)

    def settle(self, obj):
        """A temporary of an operation: gone unless something holds it."""
        if obj.refs == 0:
            self.dealloc(obj)

    def dealloc(self, obj):
        if obj.own:
            if self.registered.get(obj.ctype) or obj.frees:
                self.free(obj)   # the class's destructor, or the storage module's own free
            else:
                self.leaks.append(TYPES[obj.ctype])  # the storage stays, unfreed
        if obj.made and not obj.null and obj.block is not None and obj.block.maker is obj:
            obj.block.maker = None  # its storage outlives it with no maker
        for other in (obj.next, obj.keeper):
            if other is not None:
                self.decref(other)

    def shadow(self, obj):
        """A returned object as the bindings return it: an instance of the
        class registered for its type, if any."""
        kind = self.registered.get(obj.ctype)
        return Wrapper(kind, obj) if kind else obj

    def import_proxies(self):
        if not self.proxies:
            self.proxies = True
            for ctype in PROXIES:
                self.registered[ctype] = "proxy"

    # ---- storage -------------------------------------------------------------------------

    def made(self, kind, size, ctype, frees, data=None, learn=("new", 0)):
        """An object made owning a new block of `size` bytes. `learn`: where
        the world shows its address ("new", i: the i-th object the
        operation made; "addresses", i: the i-th address it reports; None:
        nowhere)."""
        block = Block(kind, size, data)
        obj = Obj(ctype, block, 0, size, made=True, own=True, frees=frees)
        block.maker = obj
        self.history.append(("made", block))
        if learn:
            self.learn.append((block, learn))
        return obj

    def free(self, obj):
        """`obj`, which owns its storage, frees it."""
        block = obj.block
        block.freed = True
        obj.null, obj.own = True, False
        if block.maker is obj:
            block.maker = None
        self.history.append(("freed", block))

    def place(self, block, address):
        """The allocator put `block` (made by the operation) at `address`."""
        block.address = address
        for fixup in [f for f in self.fixups if f[0] is block]:
            self.fixups.remove(fixup)
            _, offset, command, at, note = fixup
            struct.pack_into(POINTER, command.data, at, address + offset)
            if note is not None:
                note.target = address + offset

    def follow(self):
        """Follows the history up to its end: what is live, which freed marks
        the modules keep, and which notes of members in storage made
        outside them. A block made over any byte of a mark makes the
        modules forget it; a block freed after a pointer member was set to
        it, into it or in it gets a mark, the oldest forgotten first beyond
        MARKS. A member in storage made outside the modules that is set
        gets a note there, the newest (set to None: none); the one set
        longest ago is forgotten beyond the bound; a block made over any
        byte of the member, or starting inside it, makes the modules forget
        it. A block made where the world could not see may have made the
        modules forget any mark kept then, and the note of any member whose
        storage was freed."""
        for event, block in self.history[self.followed:]:
            if event in ("set", "unset"):
                self.note_outside(event, block)
                continue
            foreign = isinstance(block, Foreign)
            if event == "freed":
                if block.address is None:
                    continue  # (it never was among the live blocks)
                (self.outside if foreign else self.live).remove(block)
                if block.noted:
                    self.marks.append(Mark(block))
                    del self.marks[:-MARKS]
                continue
            if block.address is None:
                for mark in self.marks:
                    mark.uncertain = True
                if any(note.home.freed for note in self.outside_notes.values()):
                    self.outside_uncertain = True
                continue
            for other in self.live + self.outside:
                if block.overlaps(other):
                    raise AssertionError(f"{'malloc' if foreign else 'the modules'} made {block.kind} storage at "
                                         f"{block.address:#x}, inside storage the model holds live: {other!r}; it "
                                         f"was freed behind the model's back")
            (self.outside if foreign else self.live).append(block)
            if not foreign:
                self.marks = [mark for mark in self.marks if not mark.block.overlaps(block)]
                for slot in [slot for slot in self.outside_notes
                             if block.address <= slot < block.address + block.size]:
                    del self.outside_notes[slot]
        self.followed = len(self.history)

    def note_outside(self, event, what):
        """A member in storage made outside the modules set (`what`: its
        note), the newest, or set to None (`what`: its address)."""
        slot = what.slot() if event == "set" else what
        self.outside_notes.pop(slot, None)
        if event == "set":
            self.outside_notes[slot] = what
            self.trim_outside()

    def trim_outside(self):
        """Forgets the notes of members outside the modules set longest ago
        beyond the bound."""
        while len(self.outside_notes) > self.outside_bound:
            del self.outside_notes[next(iter(self.outside_notes))]

    def reaches(self, address):
        """What the modules know of an address: inside a live block, the rest
        of it ("live", block, offset, extent, its maker); else inside a
        block with a freed mark, nothing ("freed",), or ("uncertain",) where
        the mark may be forgotten; else storage of unknown extent
        ("unknown", address)."""
        for block in self.live:
            if block.holds(address):
                offset = address - block.address
                return "live", block, offset, block.size - offset, block.maker
        for mark in self.marks:
            if mark.block.holds(address):
                return ("uncertain",) if mark.uncertain else ("freed",)
        return "unknown", address

    def reach(self, command):
        """What a command's pointer member reaches: ("none",), ("freed",),
        ("live", block, offset, extent, keeper), ("unknown", address) or
        ("uncertain",). Holding the address its note says its setter stored
        (the note of a member in storage made outside the modules being the
        one they keep for its address), what the object given reached: its
        extent and its maker, nothing once that storage was freed, storage
        of unknown extent for an object of unknown extent; holding any
        other address, or with no note, what the modules know of it
        (reaches())."""
        block = command.block
        value = block.pointer(command.offset + SLOT_AT)
        if not value:
            return ("none",)
        if isinstance(block, Foreign):
            if self.outside_uncertain:
                return ("uncertain",)  # (its note may be forgotten)
            note = self.outside_notes.get(block.address + command.offset + SLOT_AT)
        else:
            note = block.note
        if note is not None and note.target == value:
            if note.extent is UNKNOWN:
                return "unknown", value
            if note.block.freed:
                return ("freed",)
            return "live", note.block, value - note.block.address, note.extent, note.block.maker
        return self.reaches(value)

    # ---- conversions ----------------------------------------------------------------------

    def take(self, h, ctype, method, argument, declared, destructor=False):
        """The link of the handle's chain that a binding converts as `ctype`
        (None: any pointer)."""
        link = self.head(h)
        while link is not None and ctype is not None and link.ctype not in ACCEPTED.get(ctype, (ctype,)):
            link = link.next
        if link is None:
            raise Refusal("TypeError", f"in method '{method}', argument {argument} of type '{declared}'")
        if (link.null or link.dead()) and not destructor:
            raise null_reference(method, argument, declared)
        return link

    def view(self, link, ctype, offset, extent):
        keeper = link if link.made else link.keeper
        return Obj(ctype, link.block, link.offset + offset, extent, keeper=keeper)

    def bytes_of(self, h, size, method):
        """The bytes cdata or memmove reach through the handle (through an
        object of unknown extent: those of the storage made outside the
        modules at its address, while it lives, as far as it goes)."""
        obj = self.take(h, None, method, 1, "void *")
        if obj.extent is UNKNOWN:
            if not isinstance(obj.block, Foreign) or obj.block.freed or obj.offset + size > obj.block.size:
                raise Skip
            return obj
        if obj.extent < size:
            raise too_few_bytes(method, 1, "void *")
        return obj

    def command(self, h, method, argument=1, declared=TYPES["C"]):
        """A command argument whose storage the binding reads or writes:
        storage made outside the modules that was freed is not touched."""
        link = self.take(h, "C", method, argument, declared)
        if isinstance(link.block, Foreign) and link.block.freed:
            raise Skip
        return link

    def claim(self, obj):
        why = VIEW if obj.keeper is not None else FREED if obj.null else NOT_MADE if not obj.made else None
        if why:
            raise Refusal("ValueError", f"cannot take ownership of an object of type '{TYPES[obj.ctype]}': {why}")

    def record_of(self, h, method, declared):
        """A record argument that the binding reads whole."""
        link = self.take(h, "R", method, 1, declared)
        if link.extent is UNKNOWN or link.extent < REC_SIZE:
            raise Skip
        return link

    # ---- making ------------------------------------------------------------------------------

    def op_make_record(self, how):
        if how == "new":
            return None, [self.made("record", REC_SIZE, "R", False)]
        return None, [self.shadow(self.made("record", REC_SIZE, "R", False, self.first))]

    def op_make_command(self):
        return None, [self.made("command", CMD_SIZE, "C", False)]

    def op_make_array(self, count, proxy):
        obj = self.made("array", count * REC_SIZE, "R", True)
        return None, [Wrapper("array", obj, count) if proxy else obj]

    def op_make_bytes(self, count):
        return None, [self.made("bytes", count, "B", True)]

    def op_make_cell(self):
        return None, [self.made("cell", CELL_SIZE, "I", False)]

    def freed_blocks(self):
        """The blocks the modules freed (and the world saw), the latest first."""
        return [block for event, block in reversed(self.history)
                if event == "freed" and not isinstance(block, Foreign) and block.address is not None]

    def freed_outside(self, sizes):
        """The storage made outside the modules and freed, of one of the
        sizes, the latest first."""
        return [block for event, block in reversed(self.history)
                if event == "freed" and isinstance(block, Foreign) and block.size in sizes]

    def op_make_foreign(self, size, where, ctype="R"):
        foreign = Foreign(size)
        self.history.append(("made", foreign))
        self.learn.append((foreign, ("new", 0)))
        return None, [self.shadow(Obj(ctype, foreign))]

    def op_free_foreign(self, h):
        obj = self.head(h)
        if not isinstance(obj.block, Foreign) or obj.block.freed:
            raise Skip  # (no storage of its own to free)
        obj.block.freed = True
        self.history.append(("freed", obj.block))
        return None, []

    def op_make_where(self, kind, count, where):
        """The world's maker lands where it can (model_world.Executor
        .op_make_where): where, the model learns as for any block."""
        return self.op_make_command() if kind == "command" else self.op_make_record("new") if kind == "record" \
            else self.op_make_array(count, False)

    # ---- views -------------------------------------------------------------------------------

    def take_item(self, h, index):
        """The storage of record `index` of the array `h`, as the item getter takes it: a refusal
        past its end."""
        method = f"{REC}_array_getitem"
        link = self.take(h, "R", method, 1, TYPES["R"])
        if link.extent is UNKNOWN:
            raise Skip
        if index >= link.extent // REC_SIZE:
            raise Refusal("IndexError", f"index out of range in method '{method}', argument 2 of type 'size_t'")
        return link

    def op_item(self, h, index):
        link = self.take_item(h, index)
        return None, [self.shadow(self.view(link, "R", index * REC_SIZE, REC_SIZE))]

    def op_slice(self, h, start, stop):
        array = self.held[h.number]
        if not isinstance(array, Wrapper) or array.kind != "array":
            raise Skip
        self.import_proxies()  # the array class imports qx_api on its first item
        if not array.this.address():
            raise null_reference(f"{REC}_array_getitem", 1, TYPES["R"])
        return None, [self.shadow(self.view(array.this, "R", i * REC_SIZE, REC_SIZE))
                      for i in range(*slice(start, stop).indices(array.count))]

    def op_cast(self, h):
        link = self.take(h, "I", "int_p_cast", 1, TYPES["I"])
        if link.extent is UNKNOWN:
            raise Skip
        return None, [self.view(link, "W", 0, link.extent)]

    def op_frompointer(self, h):
        link = self.take(h, "W", "int_p_frompointer", 1, TYPES["W"])
        if link.extent is UNKNOWN:
            raise Skip
        return None, [self.shadow(self.view(link, "I", 0, link.extent))]

    def member_object(self, found):
        """The object a pointer member's getter makes for what the member
        reaches (reach()); None for a null member."""
        if found[0] == "none":
            return None
        if found[0] == "freed":
            return Obj("R", null=True)
        if found[0] == "unknown":
            return Obj("R", raw=found[1])
        if found[0] == "uncertain":
            raise Skip
        _, block, offset, extent, keeper = found
        return Obj("R", block, offset, extent, keeper=keeper)

    def op_member_get(self, h):
        command = self.command(h, f"{CMD}_InterfaceData_get")
        obj = self.member_object(self.reach(command))
        return None, [] if obj is None else [self.shadow(obj)]

    # ---- writing and reading -------------------------------------------------------------

    def member_set(self, h, value):
        """The setter stores the object's address and notes what it was
        given; the block it reaches into, and the command's, are noted. A
        command in storage made outside the modules has its note while the
        modules keep it (follow()), and none while they keep none."""
        method = f"{CMD}_InterfaceData_set"
        command = self.command(h, method)
        link = None if value is None else self.take(value, "R", method, 2, TYPES["R"])
        block = command.block
        outside = isinstance(block, Foreign)
        note = None
        if link is None:
            address = 0
        else:
            address = link.address() if link.block is None or link.block.address is not None else None
            if link.extent is UNKNOWN:
                note = Note(address, UNKNOWN, None, block if outside else None)
            else:
                note = Note(address, link.extent, link.block, block if outside else None)
                link.block.noted = True
            block.noted = not outside
            link.own = False  # the record holds the storage now
            if address is None:  # storage this operation made: where, the world says
                self.fixups.append((link.block, link.offset, block, command.offset + SLOT_AT, note))
                address = 0
        if not outside:
            block.note = note
        elif note is None:
            self.history.append(("unset", block.address + command.offset + SLOT_AT))
        elif self.outside_bound:
            self.history.append(("set", note))
        struct.pack_into(POINTER, block.data, command.offset + SLOT_AT, address)

    def op_member_set(self, h, value):
        self.member_set(h, value)
        return None, []

    def give_item(self, h, link, index):
        """The command's member set from item `index` of the record array
        `link` (which has it), a temporary let go of at once, whether the
        setter took it or refused."""
        view = self.view(link, "R", index * REC_SIZE, REC_SIZE)
        wrapper = self.shadow(view)
        try:
            self.member_set(h, view)
        finally:
            if wrapper is view:
                self.settle(view)
            else:
                self.release(wrapper)

    def op_member_set_item(self, h, value, index):
        link = self.take_item(value, index)
        self.give_item(h, link, index)
        return None, []

    def op_count_set(self, h, count):
        command = self.command(h, f"{CMD}_NumberOfInterfaces_set")
        struct.pack_into("<I", command.block.data, command.offset + COUNT_AT, count)
        return None, []

    def memmove(self, h, data):
        obj = self.bytes_of(h, len(data), "memmove")
        obj.block.data[obj.offset:obj.offset + len(data)] = data

    def op_write_member(self, h, count, address):
        self.memmove(h, layouts.pack(CMD, NumberOfInterfaces=count, InterfaceData=address))
        return None, []

    def op_copy(self, dst, src, size):
        obj = self.bytes_of(src, size, "cdata")
        self.memmove(dst, bytes(obj.block.data[obj.offset:obj.offset + size]))
        return None, []

    def op_copy_through(self, dst, buffer, src, at):
        try:
            self.bytes_of(dst, CMD_SIZE, "memmove")  # (skipped before the buffer is written)
        except Refusal:
            pass  # (refused in its turn)
        obj = self.bytes_of(src, CMD_SIZE, "cdata")
        self.memmove(buffer, bytes(at) + bytes(obj.block.data[obj.offset:obj.offset + CMD_SIZE]))
        obj = self.bytes_of(buffer, at + CMD_SIZE, "cdata")
        self.memmove(dst, bytes(obj.block.data[obj.offset + at:obj.offset + at + CMD_SIZE]))
        return None, []

    def op_fill(self, h, data):
        self.memmove(h, data)
        return None, []

    def op_read(self, h, size):
        obj = self.bytes_of(h, size, "cdata")
        return bytes(obj.block.data[obj.offset:obj.offset + size]), []

    def accessed(self, h, letter, field, method):
        """The record argument of a field's accessor, which must reach the
        field (unless nobody knows its extent, which the model skips)."""
        at, size, _ = FIELD[(letter, field)]
        link = self.take(h, letter, method, 1, TYPES[letter])
        if link.extent is UNKNOWN:
            raise Skip
        if link.extent < at + size:
            raise too_few_bytes(method, 1, TYPES[letter])
        return link, link.offset + at, size

    def op_get(self, h, letter, field):
        method = f"{STRUCTS[letter]}_{field}_get"
        at, size, kind = FIELD[(letter, field)]
        if kind in ("union", "nested"):
            # a view, never refused: it reaches what its source reaches from the field on, at most the field
            link = self.take(h, letter, method, 1, TYPES[letter])
            if link.extent is UNKNOWN:
                raise Skip
            return None, [self.shadow(self.view(link, VIEWS[field], at, max(0, min(size, link.extent - at))))]
        link, at, size = self.accessed(h, letter, field, method)
        data = bytes(link.block.data[at:at + size])
        if kind == "copy":
            return None, [self.made("copy", size, "H", True, data)]
        return int.from_bytes(data, "little"), []

    def op_set(self, h, letter, field, value, is_handle):
        method = f"{STRUCTS[letter]}_{field}_set"
        link, at, size = self.accessed(h, letter, field, method)
        kind = FIELD[(letter, field)][2]
        if kind == "scalar":
            data = value.to_bytes(size, "little")
        else:
            ctype, declared = VALUES[kind]
            if value is None:
                raise null_reference(method, 2, declared)
            source = self.take(value, ctype, method, 2, declared)
            if source.extent is UNKNOWN or source.extent < size:
                raise Skip  # (a value read through an object that reaches less than one)
            data = bytes(source.block.data[source.offset:source.offset + size])
        link.block.data[at:at + size] = data
        return None, []

    def op_int_value(self, h):
        link = self.take(h, "I", "int_p_value", 1, TYPES["I"])
        if link.extent is UNKNOWN or link.extent < CELL_SIZE:
            raise Skip
        return link.block.u32(link.offset), []

    # ---- native calls that read members ------------------------------------------------------

    def triple(self, block, at):
        return tuple(block.data[at + offset] for offset in TRIPLE)

    def op_update(self, h):
        declared = f"{CMD} const *const"
        command = self.command(h, UPDATE, 2, declared)
        block = command.block
        value, count = block.pointer(command.offset + SLOT_AT), block.u32(command.offset + COUNT_AT)
        found = self.reach(command) if value else ("none",)
        if value and count:
            if found[0] in ("unknown", "uncertain"):
                raise Skip
            if (found[3] if found[0] == "live" else 0) < count * REC_SIZE:
                raise too_few_bytes(UPDATE, 2, declared)
        self.call = bytes(block.data[command.offset:command.offset + CMD_SIZE])
        if count and not value:
            raise Refusal("Exception", f"{UPDATE}: {count} interfaces announced but no interface data given")
        for i in range(count):
            storage, at = found[1], found[2] + i * REC_SIZE
            kind, controller, number = self.triple(storage, at)
            if (kind, controller, number) not in self.names:
                raise Refusal("Exception", f"{UPDATE}: interface {i}: no interface of type {kind} on controller "
                                           f"{controller}, interface {number}")
        return None, []

    def op_name(self, h):
        method = "Qx_Interface_Name_Get"
        link = self.record_of(h, method, f"{REC} const *const")
        block, at = link.block, link.offset
        triple, serial = self.triple(block, at), block.u32(at + SERIAL_AT)
        if serial != self.serial or triple not in self.names:
            raise Refusal("Exception", f"{method}: no interface of type {triple[0]} on controller {triple[1]}, "
                                       f"interface {triple[2]} of device {serial}")
        return self.names[triple], []

    # ---- ownership, chains, lifetime -----------------------------------------------------------

    def op_disown(self, h):
        self.head(h).own = False
        return None, []

    def op_acquire(self, h):
        obj = self.head(h)
        self.claim(obj)
        obj.own = True
        return None, []

    def op_own(self, h, flag):
        obj = self.head(h)
        was = obj.own
        if flag is not None:
            if flag:
                self.claim(obj)
            obj.own = flag
        return was, []

    def op_thisown(self, h, flag):
        target = self.held[h.number]
        if not isinstance(target, Wrapper) or target.kind != "proxy":
            raise Skip
        was, _ = self.op_own(h, flag)
        return (was if flag is None else None), []

    def op_append(self, h, other):
        chain, link = self.head(h), self.head(other)
        at = chain
        while at is not None:
            if at is link:
                raise Refusal("TypeError", "Attempt to append a SwigPyObject already in the chain")
            at = at.next
        # The references the append adds are chain -> link -> the rest of
        # chain's chain: a cycle runs through one of them.
        stack, seen = [chain.next, link.keeper], set()
        while stack:
            at = stack.pop()
            if at is None:
                continue
            if at is chain or at is link:
                raise Refusal("TypeError", "Attempt to append a SwigPyObject that keeps the chain alive")
            if id(at) not in seen:
                seen.add(id(at))
                stack += [at.next, at.keeper]
        former = link.next
        link.next, chain.next = chain.next, link
        link.refs += 1
        if former is not None:
            self.decref(former)
        return None, []

    def delete(self, h, destructor):
        ctype, method = DESTRUCTORS[destructor]
        link = self.take(h, ctype, method, 1, TYPES[ctype], destructor=True)
        if link.own:
            self.free(link)
        link.own = False

    def op_delete(self, h, destructor):
        self.delete(h, destructor)
        return None, []

    def op_drop(self, h, how):
        target = self.held.pop(h.number)
        if how == "cycle":
            self.garbage.append(target)
        else:
            self.release(target)
        return None, []

    def op_collect(self):
        garbage, self.garbage = self.garbage, []
        for target in garbage:
            self.release(target)
        return None, []

    def op_churn(self, h, plan, window, keep, other):
        """model_world.Executor.op_churn: arrays set into the command's member
        one after the other and taken back and freed, byte arrays made and
        dropped between them, the address of one written into the other
        command."""
        copy = self.bytes_of(other, CMD_SIZE, "cdata")
        self.command(h, f"{CMD}_InterfaceData_get")
        live, made = [], 0

        def make(kind, size, ctype):
            nonlocal made
            obj = self.made(kind, size, ctype, True, learn=("addresses", made))
            made += 1
            obj.refs += 1  # (the world's local)
            return obj

        def take_back_and_free(obj):
            self.claim(obj)
            self.free(obj)
            self.decref(obj)

        for i, (count, spare) in enumerate(plan):
            array = make("array", count * REC_SIZE, "R")
            self.member_set(h, array)
            if i == keep:  # (the address, once the world shows it)
                copy.block.data[copy.offset:copy.offset + CMD_SIZE] = layouts.pack(CMD, NumberOfInterfaces=1)
                self.fixups.append((array.block, 0, copy.block, copy.offset + SLOT_AT, None))
            live.append(array)
            if spare:
                self.decref(make("bytes", spare, "B"))
            while len(live) > window:
                take_back_and_free(live.pop(0))
        for array in live:
            take_back_and_free(array)
        return None, []

    # ---- failed instance creations ------------------------------------------------------------

    def op_failed_creation(self, path, hook, action, holder, source):
        # What the path makes, judged before anything changes (Skip leaves
        # the model as it was); the class is registered whatever follows.
        refused, link, found = None, None, None
        holding = self.head(holder)
        while holding is not None and holding.ctype != "C":
            holding = holding.next
        if holding is not None and isinstance(holding.block, Foreign) and holding.block.freed:
            raise Skip  # (a hook that gives the object away writes there)
        try:
            if path == "item":
                method = f"{REC}_array_getitem"
                link = self.take(source, "R", method, 1, TYPES["R"])
                if link.extent is UNKNOWN:
                    raise Skip
                if link.extent < REC_SIZE:
                    raise Refusal("IndexError", f"index out of range in method '{method}', argument 2 of type "
                                                "'size_t'")
            elif path == "getter":
                found = self.reach(self.command(source, f"{CMD}_InterfaceData_get"))
                if found[0] == "uncertain" or found[0] == "unknown" and action in ("viewed", "view given"):
                    raise Skip  # (a view of storage nobody knows)
        except Refusal as e:
            refused = e
        self.registered["R"] = "hooked"
        if refused is not None:
            return {"outcome": ("raised", refused.cls, refused.message), "seen": 0}, []
        learn = ("addresses", 0) if hook != "__new__" else None  # (__new__ sees no object)
        if path == "list":
            obj = self.made("record", REC_SIZE, "R", False, self.first, learn)
        elif path == "constructor":
            obj = self.made("record", REC_SIZE, "R", False, None, learn)
        elif path == "item":
            obj = self.view(link, "R", 0, REC_SIZE)
        else:
            obj = self.member_object(found)
            if obj is None:  # a null member: None, no instance
                return {"outcome": ("ok",), "seen": 0}, []
        kept, outcome = [], ("raised", "Refused", hook)
        if hook != "__new__":
            try:
                self.act(action, obj, holder, kept)
            except Refusal as e:
                outcome = ("raised", e.cls, e.message)
        if path != "constructor" and obj.own and not obj.null:
            self.free(obj)  # what the binding made, the hook left owning: freed once
        if not any(k is obj for k in kept):
            self.settle(obj)  # a constructor's record goes with the instance, unless kept
        return {"outcome": outcome, "seen": 0 if hook == "__new__" else 1}, kept

    def act(self, action, obj, holder, kept):
        if action == "deleted":
            if obj.own:
                self.free(obj)
            obj.own = False
        elif action == "given":
            self.member_set(holder, obj)
            kept.append(obj)
        elif action == "given back":
            self.member_set(holder, obj)
            kept.append(obj)
            self.claim(obj)
            obj.own = True
        elif action == "view given":
            method = f"{REC}_array_getitem"
            if obj.null or obj.dead():
                raise null_reference(method, 1, TYPES["R"])
            if obj.extent < REC_SIZE:
                raise Refusal("IndexError", f"index out of range in method '{method}', argument 2 of type 'size_t'")
            self.give_item(holder, obj, 0)
        elif action == "disowned":
            obj.own = False
            kept.append(obj)
        elif action == "kept":
            kept.append(obj)
        elif action == "viewed":
            if obj.null or obj.dead():
                raise null_reference(f"{REC}_UsbVersion_get", 1, TYPES["R"])
            kept.append(self.shadow(self.view(obj, "U", USB_AT, max(0, min(USB_SIZE, obj.extent - USB_AT)))))

    # ---- what the world shows ---------------------------------------------------------------

    def describe(self, target):
        obj = self.head(target)
        if isinstance(target, Wrapper):
            cls = {"proxy": PROXIES.get(obj.ctype), "hooked": "Hooked", "array": f"{REC}_array"}[target.kind]
        else:
            cls = "SwigPyObject"
        chain, link = [], obj
        while link is not None:
            chain.append(TYPES[link.ctype])
            link = link.next
        return cls, obj.address(), obj.own, chain

    def objects(self):
        return {number: self.describe(target) for number, target in self.held.items()}

    @staticmethod
    def read_through(obj):
        """What cdata reads through an object: (size, bytes), or the refusal
        (of one whose storage was freed, of a byte beyond an object that
        reaches none); None where nobody knows its extent, but for the
        storage made outside the modules at its address, while it lives."""
        if obj.null or obj.dead():
            return NULL_READ, REFUSED_AS_NULL
        if obj.extent is UNKNOWN:
            if not isinstance(obj.block, Foreign) or obj.block.freed:
                return None
            size = min(obj.block.size - obj.offset, 2 * REC_SIZE)
            return size, bytes(obj.block.data[obj.offset:obj.offset + size])
        if obj.extent == 0:
            return 1, REFUSED_AS_EMPTY
        assert not obj.block.freed, f"the model lets {obj} reach freed storage"
        size = min(obj.extent, 2 * REC_SIZE)
        return size, bytes(obj.block.data[obj.offset:obj.offset + size])

    def reads(self):
        """What cdata reads through every object held: {handle: (size,
        bytes or the refusal)}."""
        found = {}
        for number, target in self.held.items():
            read = self.read_through(self.head(target))
            if read is not None:
                found[number] = read
        return found

    def members(self):
        """What the pointer member of every command held reaches:
        {handle: (describe() of the getter's object or None, the bytes read
        through it, or the refusal)}, the size read being the first of
        the two."""
        found = {}
        for number, target in self.held.items():
            command = self.head(target)
            if command.ctype != "C" or command.null or isinstance(command.block, Foreign) and command.block.freed:
                continue
            try:
                obj = self.member_object(self.reach(command))
            except Skip:
                continue  # (a mark the modules may have forgotten)
            if obj is None:
                found[number] = (None, (0, None))
                continue
            wrapper = self.shadow(obj)
            described = self.describe(wrapper)
            read = self.read_through(obj) or (0, None)
            if wrapper is obj:
                self.settle(obj)  # a temporary: let go of at once
            else:
                self.release(wrapper)
            found[number] = (described, read)
        return found

    def outside_count(self):
        """How many notes of members in storage made outside the modules the
        modules keep; None where that is uncertain."""
        return None if self.outside_uncertain else len(self.outside_notes)

    def op_outside_notes(self, bound):
        before, self.outside_bound = self.outside_bound, bound
        self.trim_outside()
        return before, []

    def end(self):
        held, self.held = self.held, {}
        for target in held.values():
            self.release(target)
        self.op_collect()


class ModelMachine(RuleBasedStateMachine):
    """The operations, each run in the model and in the example's world and
    compared (step()). Every object the world holds is in `objects`, and in
    the bundle of its family (records and their views, commands, byte
    arrays and cells), from which the operations that take one draw; an
    object dropped stays in the bundles, and an operation given it does
    nothing, as for a handle that stands for nothing (step())."""

    sim = None  # the test's simulated device (its journal)

    objects = Bundle("objects")
    records = Bundle("records")
    commands = Bundle("commands")
    buffers = Bundle("buffers")
    outside = Bundle("outside")  # the objects at storage malloc made
    given = Bundle("given")  # objects a pointer member was set from (the same handles, named anew)

    def __init__(self):
        super().__init__()
        self.failed, self.succeeded = False, False
        self.world = model_world.World(ModelMachine.sim)
        try:
            self.model = Model(self.world.hello)
            self.calls = self.world.hello["calls"]
            self.check_output(self.world.start_leaks, self.world.start_stderr, [], "the world's start")
        except BaseException:
            self.world.kill()  # (no teardown follows)
            raise

    # ---- one operation --------------------------------------------------------------------

    def step(self, op, *args, results=0):
        """Runs the operation in the model and in the world and compares
        them: the handles of what it made, as many as `results` (the rest
        stand for nothing, as the handles of objects dropped do). Each rule
        that makes objects gives its bundles the same number of handles
        whatever happened (refused, skipped, given objects dropped): which
        objects the model skips or the world refuses can depend on where the
        allocator put storage, which changes from run to run, and Hypothesis
        replays an example's draws only while the bundles it draws from
        keep their lengths."""
        try:
            handles = self.compared(op, *args)
            assert len(handles) <= results, f"{op} made more objects than its rule names"
            return multiple(*handles, *(self.nothing() for _ in range(results - len(handles))))
        except BaseException:
            self.failed = True
            raise

    def nothing(self):
        """A handle that stands for no object (the model numbers it as
        Hypothesis names it)."""
        self.model.handles += 1
        return Handle(self.model.handles)

    def compared(self, op, *args):
        model = self.model
        self.succeeded = False
        if not all(a.number in model.held for a in args if isinstance(a, Handle)):
            return []  # dropped by an earlier operation
        model.leaks, model.learn, model.call = [], [], None
        try:
            value, made = getattr(model, "op_" + op)(*args)
            expected = ("ok", value)
        except Refusal as refused:
            expected, made = ("raised", refused.cls, refused.message), []
        except Skip:
            self.succeeded = False
            return []
        self.succeeded = expected[0] == "ok"
        handles = [Handle(model.hold(target)) for target in made]
        what = f"{op}({', '.join(self.name(a) if isinstance(a, Handle) else repr(a) for a in args)})"
        reply = self.world.run(op, [a.number if isinstance(a, Handle) else a for a in args],
                               [h.number for h in handles], what)
        result = reply["result"]
        if op == "failed_creation" and result[0] == "ok":
            result = ("ok", {"outcome": result[1]["outcome"], "seen": len(result[1]["seen"])})
        if result != expected:
            raise AssertionError(f"{what}: the world gave {result}; the model expected {expected}")
        new = reply["new"]
        if len(new) != len(made):
            raise AssertionError(f"{what} made {len(new)} objects; the model expected {len(made)}")
        for block, (source, index) in model.learn:
            model.place(block, new[index][1] if source == "new" else reply["addresses"][index])
        model.follow()
        expected_new = [model.describe(target) for target in made]
        if [tuple(n) for n in new] != expected_new:
            raise AssertionError(f"{what} made {new}; the model expected {expected_new}")
        self.check_output(reply["leaks"], reply["stderr"], model.leaks, what)
        if reply["journal"] is not None:
            calls, received = reply["journal"]
            if model.call is None and calls != self.calls:
                raise AssertionError(f"{what}: the native call was made, receiving {received.hex()}, though the "
                                     "model refuses it before the call")
            if model.call is not None and (calls != self.calls + 1 or received != model.call):
                raise AssertionError(f"{what}: the native side received {received and received.hex()} in "
                                     f"{calls - self.calls} calls; the model expected {model.call.hex()} in one")
            self.calls = calls
        reads, members = model.reads(), model.members()
        reply = self.world.look({n: size for n, (size, _) in reads.items()},
                                {n: size for n, (_, (size, _)) in members.items()}, what)
        outside = model.outside_count()
        if outside is not None and reply["outside"] != outside:
            raise AssertionError(f"after {what}, the modules keep {reply['outside']} notes of members in storage made "
                                 f"outside them; the model expected {outside}")
        objects = model.objects()
        world = {n: tuple(d) for n, d in reply["objects"].items()}
        if world != objects:
            differ = {n: (objects.get(n), world.get(n)) for n in sorted(set(objects) | set(world))
                      if objects.get(n) != world.get(n)}
            raise AssertionError(f"after {what}, the objects (class, address, owns, chain) differ from the model: "
                                 + "; ".join(f"{self.name(n)}: the world {w}, the model {m}"
                                             for n, (m, w) in differ.items()))
        for number, (size, data) in reads.items():
            if reply["reads"][number] != data:
                raise AssertionError(f"after {what}, cdata({self.name(number)}, {size}) gave "
                                     f"{reply['reads'][number]}; the model expected {data}")
        for number, (described, (size, data)) in members.items():
            got, read = reply["members"][number]
            if (got and tuple(got)) != described or read != data:
                raise AssertionError(f"after {what}, the pointer member of {self.name(number)} gave {got}"
                                     f"{f', reading {read}' if size else ''}; the model expected {described}"
                                     f"{f', reading {data}' if size else ''}")
        return handles

    @staticmethod
    def name(handle):
        """The name of a handle (or of its number) in the steps Hypothesis
        prints: it names what the operations make v1, v2, ... in order, as
        the model numbers them (give() names its object anew, and numbers
        it anew; a handle that stands for nothing has a number too)."""
        return f"v{handle.number if isinstance(handle, Handle) else handle}"

    def check_output(self, leaks, stderr, expected, what):
        if stderr:
            raise AssertionError(f"{what}: the world printed on stderr:\n{stderr}")
        if collections.Counter(leaks) != collections.Counter(expected):
            raise AssertionError(f"{what}: leak warnings for {sorted(leaks)}; the model expected {sorted(expected)}")

    def teardown(self):
        if self.failed:
            self.world.kill()
            return
        self.failed = True  # a failure from here on kills the world
        model = self.model
        model.leaks = []
        model.end()
        reply = self.world.end()
        self.check_output(reply["leaks"], reply["stderr"], model.leaks,
                          "the end of the example (every object dropped)")

    # ---- making ----------------------------------------------------------------------------
    # Every example starts with a command, a record of the device and an
    # array of two records (in an order of its own), and makes more.

    @initialize(targets=(objects, commands))
    def start_with_a_command(self):
        return self.step("make_command", results=1)

    @initialize(targets=(objects, records))
    def start_with_a_record(self):
        return self.step("make_record", "list", results=1)

    @initialize(targets=(objects, records))
    def start_with_an_array(self):
        """Of the storage module's array class, which slices."""
        return self.step("make_array", 2, True, results=1)

    @rule(targets=(objects, records), how=st.sampled_from(["new", "list"]))
    def make_record(self, how):
        return self.step("make_record", how, results=1)

    @rule(targets=(objects, commands))
    def make_command(self):
        return self.step("make_command", results=1)

    @rule(targets=(objects, records), count=st.integers(1, 3), proxy=st.booleans())
    def make_array(self, count, proxy):
        return self.step("make_array", count, proxy, results=1)

    @rule(targets=(objects, buffers), kind=st.sampled_from(["bytes 4", "bytes 20", "bytes 40", "bytes 80", "cell"]))
    def make_buffer(self, kind):
        """A byte array of the storage module, or an int_p cell of _qx_api."""
        op, *count = kind.split()
        return self.step("make_" + op, *map(int, count), results=1)

    # ---- views ----------------------------------------------------------------------------------

    @rule(targets=(objects, records), h=records, how=st.sampled_from(["item 0", "item 1", "item 2", "usb"]))
    def view(self, h, how):
        """A record array's item, or the view of a record's nested record."""
        if how == "usb":
            return self.step("get", h, "R", "UsbVersion", results=1)
        op, index = how.split()
        return self.step(op, h, int(index), results=1)

    @rule(targets=(objects, records), h=records, start=st.integers(-3, 3), stop=st.integers(-3, 3))
    def slice_items(self, h, start, stop):
        """A slice of a record array of the storage module's array class
        (whose first item imports qx_api, which registers its classes)."""
        return self.step("slice", h, start, stop, results=3)

    @rule(targets=(objects, buffers), h=buffers, how=st.sampled_from(["cast", "frompointer"]))
    def cast(self, h, how):
        return self.step(how, h, results=1)

    @rule(targets=(objects, records), h=commands)
    def member_get(self, h):
        return self.step("member_get", h, results=1)

    # ---- writing ----------------------------------------------------------------------------------

    @rule(target=given, h=commands, value=records)
    def give(self, h, value):
        """The command's pointer member set from the object, which gives its
        storage to the command: the object, named anew in `given`."""
        self.step("member_set", h, value)
        if not self.succeeded:
            return self.nothing()
        self.model.handles += 1  # the number of the name Hypothesis gives it
        return value

    @rule(h=commands, value=records, index=st.sampled_from([0, 0, 1]))
    def give_an_item(self, h, value, index):
        """The command's pointer member set from an item of the record array,
        made for the call and let go of: a member that reaches less than the
        storage holds from its address on."""
        self.step("member_set_item", h, value, index)

    @rule(h=objects, value=st.none() | objects)
    def member_set_any(self, h, value):
        """The pointer member's setter given anything: None (a null member),
        objects of other types (refused), a chain holding a command or a
        record further on."""
        self.step("member_set", h, value)

    @rule(h=commands, count=st.integers(0, 3))
    def count_set(self, h, count):
        self.step("count_set", h, count)

    @rule(h=commands, at=objects, offset=st.sampled_from(sorted({0, 4, SERIAL_AT, 20, USB_AT, REC_SIZE,
                                                                  REC_SIZE + SERIAL_AT, 2 * REC_SIZE - 4})),
          count=st.integers(0, 3))
    def write_member(self, h, at, offset, count):
        """An address written over the member, as bytes: the address of `at`
        or one inside or after it (where storage was, is, or never was), at
        the alignment of a record (the native side reads the record's
        fields where it lies)."""
        if at.number not in self.model.held:
            return
        obj = self.model.head(at)
        base = obj.block.address + obj.offset if obj.block is not None else obj.raw
        self.step("write_member", h, count, base + offset if base else 0)

    @rule(dst=objects, src=objects, size=st.sampled_from([CMD_SIZE, REC_SIZE]))
    def copy(self, dst, src, size):
        self.step("copy", dst, src, size)

    @rule(dst=commands, src=commands)
    def copy_command(self, dst, src):
        """A command copied byte for byte, its pointer member included."""
        self.step("copy", dst, src, CMD_SIZE)

    @rule(targets=(objects, commands), src=commands)
    def copy_into_a_new_command(self, src):
        """A new command, the source copied into it byte for byte."""
        made = self.step("make_command", results=1)
        for h in made.values:
            self.step("copy", h, src, CMD_SIZE)
        return made

    @rule(targets=(objects, buffers), dst=commands, src=commands, at=st.sampled_from([0, CMD_SIZE]))
    def copy_through_a_buffer(self, dst, src, at):
        """A command's bytes copied into a new byte array (at offset `at`), and
        from there into a command: a copy of a copy, nested in other
        storage."""
        made = self.step("make_bytes", 2 * CMD_SIZE, results=1)
        for h in made.values:
            self.step("copy_through", dst, h, src, at)
        return made

    @rule(h=records)
    def write_record(self, h):
        """The device's first interface description copied in with memmove."""
        self.step("fill", h, self.model.first)

    def field_of(self, h, index, kinds):
        """The index-th field of the given kinds of the handle's record type
        (of Qx_InterfaceData_t for any other object, whose accessors refuse
        it): (letter, name), or None for a handle dropped."""
        if h.number not in self.model.held:
            return None
        letter = self.model.head(h).ctype
        fields = [name for name, _, _, kind in FIELDS.get(letter, ()) if kind in kinds]
        if not fields:
            letter, fields = "R", [name for name, _, _, kind in FIELDS["R"] if kind in kinds]
        return letter, fields[index % len(fields)]

    @rule(targets=(objects,), h=objects, index=st.integers(0, 7))
    def field_get(self, h, index):
        """A field's getter: a scalar's value, a view of a union or a nested
        record, a copy of a u16_t."""
        field = self.field_of(h, index, ("scalar", "union", "copy", "nested"))
        return self.step("get", h, *field, results=1) if field else multiple(self.nothing())

    @rule(h=objects, index=st.integers(0, 2), value=st.sampled_from(["the device's serial", 4711, 0x5A, 0xFFFFFFFF]))
    def field_set(self, h, index, value):
        """A scalar field's setter (the device's serial, set as the record's
        serial, makes it one the device knows with its first interface
        description)."""
        field = self.field_of(h, index, ("scalar",))
        if field:
            value = self.model.serial if value == "the device's serial" else value
            self.step("set", h, *field, value & (1 << 8 * FIELD[field][1]) - 1, False)

    @rule(h=objects, index=st.integers(0, 3), value=st.none() | objects)
    def field_set_from(self, h, index, value):
        """A union's or a u16_t's setter, which copies the value of an object
        in."""
        field = self.field_of(h, index, VALUES)
        if field:
            self.step("set", h, *field, value, True)

    # ---- reading ---------------------------------------------------------------------------------

    @rule(h=objects, size=st.sampled_from([1, CMD_SIZE, REC_SIZE, 2 * REC_SIZE, 3 * REC_SIZE]))
    def read(self, h, size):
        self.step("read", h, size)

    @rule(h=objects, how=st.sampled_from(["int_value", "name"]))
    def read_member(self, h, how):
        """int_p_value, or the native call that reads a record
        (Qx_Interface_Name_Get)."""
        self.step(how, h)

    @rule(h=commands)
    def update(self, h):
        """The native call that reads the records the command's pointer
        member points to, as many as its count says."""
        self.step("update", h)

    # ---- ownership, chains, lifetime -------------------------------------------------------

    OWNERSHIP = {"disown()": ("disown",), "acquire()": ("acquire",), "own()": ("own", None),
                 "own(True)": ("own", True), "own(False)": ("own", False), "thisown": ("thisown", None),
                 "thisown = True": ("thisown", True), "thisown = False": ("thisown", False)}

    @rule(h=objects, how=st.sampled_from(sorted(OWNERSHIP)))
    def ownership(self, h, how):
        """A pointer object's ownership methods, or `thisown` of an instance of
        qx_api's classes."""
        op, *flag = self.OWNERSHIP[how]
        self.step(op, h, *flag)

    @rule(h=objects, other=objects)
    def append(self, h, other):
        """The other pointer object appended to the chain of the first."""
        self.step("append", h, other)

    @rule(h=objects)
    def delete(self, h):
        """The destructor of the object's own type."""
        if h.number in self.model.held:
            ctype = self.model.head(h).ctype
            self.step("delete", h, next((d for d, (t, _) in DESTRUCTORS.items() if t == ctype), "bytes"))

    @rule(h=given)
    def take_back_and_delete(self, h):
        """acquire(), then the destructor of the object's own type: how a script
        frees storage it gave to a pointer member."""
        self.step("acquire", h)
        self.delete(h)

    @rule(h=objects, destructor=st.sampled_from(sorted(DESTRUCTORS)))
    def delete_with(self, h, destructor):
        """Any destructor: it converts the first link of the chain of its
        type, or refuses the object."""
        self.step("delete", h, destructor)

    @rule(h=objects, how=st.sampled_from(["now", "cycle"]))
    def drop(self, h, how):
        """The object let go of: at once, or held by a reference cycle until
        gc.collect()."""
        self.step("drop", h, how)

    @precondition(lambda self: self.model.garbage)
    @rule()
    def collect(self):
        self.step("collect")

    @rule(h=commands, plan=st.lists(st.tuples(st.sampled_from([1, 1, 2, 3, 4, 30, 60]),
                                              st.sampled_from([0, 0, 8, 24, 40, 100, 200, 1500])),
                                    min_size=8, max_size=40), window=st.integers(0, 3), keep=st.integers(1, 4),
          other=commands)
    def churn(self, h, plan, window, keep, other):
        """A long run of churn through the command's pointer member (model_world
        Executor.op_churn): blocks of varied sizes made, set into it and
        freed, with Python's allocations between them; the address of the
        keep-th block from the end written into the other command. Blocks
        too large for malloc's caches of freed chunks merge with their free
        neighbours when freed, and what is made later is cut out of them:
        blocks made over part of a freed block, at another address."""
        self.step("churn", h, plan, window, len(plan) - keep, other)

    # ---- storage made outside the modules ---------------------------------------------------

    @initialize(bound=st.sampled_from([OUTSIDE_NOTES] * 4 + [1, 0]))
    def bound_the_notes_outside(self, bound):
        """The notes of members in storage made outside the modules that the
        modules keep: OUTSIDE_NOTES, or fewer for this example."""
        self.step("outside_notes", bound)

    @rule(targets=(objects, records, outside), latest=st.sampled_from([0, 0, 1, 2, 5]))
    def make_foreign(self, latest):
        """Storage malloc makes where one of the blocks the modules freed last
        lay, of its size (where malloc hands that address out), and a record
        object of unknown extent at its address."""
        freed = self.model.freed_blocks()
        block = freed[min(latest, len(freed) - 1)]
        return self.step("make_foreign", block.size, block.address, results=1)

    @rule(targets=(objects, commands, outside), value=records, index=st.sampled_from([None, 0, 0, 1]),
          latest=st.sampled_from([0, 1, 3]))
    def make_outside_command(self, value, index, latest):
        """An update command in storage malloc makes, of unknown extent at its
        address, as a native library hands one out (where one of the
        command blocks the modules freed last lay, where malloc hands that
        address out), its pointer member then set from the object, or from
        an item of it (give_an_item)."""
        freed = [block for block in self.model.freed_blocks() if block.size == CMD_SIZE]
        where = freed[min(latest, len(freed) - 1)].address if freed else None
        made = self.step("make_foreign", CMD_SIZE, where, "C", results=1)
        for h in made.values:
            if index is None:
                self.step("member_set", h, value)
            else:
                self.step("member_set_item", h, value, index)
        return made

    @rule(targets=(objects, commands), h=outside, then=st.sampled_from(REFILLS))
    def free_foreign(self, h, then):
        """The storage malloc made for the object, freed (the object stays, at
        that address); then, for storage of a command's size, a command the
        modules make there (make_command_where_outside_was)."""
        self.step("free_foreign", h)
        obj = self.model.head(h) if h.number in self.model.held else None
        if then is None or not self.succeeded or obj.block.size != CMD_SIZE:
            return multiple(self.nothing())
        return self.command_where_outside_was(obj.block, then)

    def command_where_outside_was(self, foreign, then):
        made = self.step("make_where", "command", 1, foreign.address, results=1)
        for h in made.values:
            if then == "copied":
                self.step("fill", h, bytes(foreign.data))
            elif then == "written":
                self.step("write_member", h, 3, foreign.pointer(SLOT_AT))
                self.step("update", h)
        return made

    @precondition(lambda self: self.model.freed_outside({CMD_SIZE}))
    @rule(targets=(objects, commands), latest=st.sampled_from([0, 0, 1, 2]), then=st.sampled_from(REFILLS[1:]))
    def make_command_where_outside_was(self, latest, then):
        """A command the modules make where storage made outside them was
        freed, one of the latest of a command's size (where malloc and
        calloc hand that address out): left as made, the bytes that storage
        held copied in, or the address its member held written over its
        member as bytes, with a count of 3, and the command given to the
        native call."""
        freed = self.model.freed_outside({CMD_SIZE})
        return self.command_where_outside_was(freed[min(latest, len(freed) - 1)], then)

    @precondition(lambda self: self.model.freed_outside(RECORDS))
    @rule(targets=(objects, records), latest=st.sampled_from([0, 0, 1]), array=st.booleans())
    def make_records_where_outside_was(self, latest, array):
        """A record (new_, or a record array) or a record array of 2 or 3 the
        modules make where storage made outside them of that size was
        freed, one of the latest (where malloc and calloc hand that address
        out)."""
        freed = self.model.freed_outside(RECORDS)
        foreign = freed[min(latest, len(freed) - 1)]
        count = foreign.size // REC_SIZE
        return self.step("make_where", "array" if array or count > 1 else "record", count, foreign.address,
                         results=1)

    # ---- failed instance creations ------------------------------------------------------------

    # The class registered for Qx_InterfaceData_t stays registered (its hook
    # spent) for the rest of the example. `holder` is the command whose
    # pointer member a hook that gives the object away sets.

    @rule(targets=(objects, records), creation=st.sampled_from(
        [(path, hook, action) for path in ("list", "constructor") for hook, action in CREATIONS[path]]),
        holder=commands)
    def failed_creation(self, creation, holder):
        """An owned record of a returned list (Qx_Interface_GetInterfaceList),
        or a constructor's record (the class's __init__ as SWIG's proxy
        classes make one): what the hook kept."""
        return self.step("failed_creation", *creation, holder, None, results=1)

    @rule(targets=(objects, records), creation=st.sampled_from(CREATIONS["item"]), holder=commands, source=records)
    def failed_creation_of_an_item(self, creation, holder, source):
        """A view: the source's record array item 0."""
        return self.step("failed_creation", "item", *creation, holder, source, results=1)

    @rule(targets=(objects, records), creation=st.sampled_from(CREATIONS["getter"]), holder=commands,
          source=commands)
    def failed_creation_of_a_member(self, creation, holder, source):
        """What the source command's pointer member's getter returns."""
        return self.step("failed_creation", "getter", *creation, holder, source, results=1)


def settings_of_the_run():
    """The default run, or the one QX_MODEL_EXAMPLES and QX_MODEL_STEPS ask
    for; health checks that judge the speed or size of the examples do not
    apply to a world forked for each."""
    return settings(max_examples=qxtest.knob("QX_MODEL_EXAMPLES", DEFAULT_EXAMPLES),
                    stateful_step_count=qxtest.knob("QX_MODEL_STEPS", DEFAULT_STEPS),
                    database=None, deadline=None, print_blob=False, report_multiple_bugs=False,
                    suppress_health_check=list(HealthCheck))


# Hypothesis registers its own random generator, held by its module, on
# first use, and warns where gc.get_referrers() does not see that module's
# dict: it does not see objects that the suite froze (tests/conftest.py
# freezes what survives each test, the modules imported meanwhile among
# them).
@pytest.mark.filterwarnings("ignore:It looks like `register_random` was passed an object that could be garbage "
                            "collected")
def test_storage_and_ownership_follow_the_model(sim):
    """Every operation of every example either works as the model says or is
    refused as it says; none reaches freed storage, frees twice or leaves
    storage behind unnoticed."""
    ModelMachine.sim = sim
    machine = seed(qxtest.knob("QX_MODEL_SEED", SEED))(ModelMachine)
    run = settings_of_the_run()
    try:
        run_state_machine_as_test(machine, settings=run)
        failure = None
    except Exception as e:
        # Hypothesis adds the steps to the exception as notes (PEP 678),
        # which not every pytest shows: they are shown here.
        steps = "\n".join(getattr(e, "__notes__", []))
        where = "" if isinstance(e, AssertionError) else "".join(traceback.format_tb(e.__traceback__))
        failure = (f"{where}{type(e).__name__}: {e}\n\nThe shortest sequence of operations found that reproduces "
                   f"it:\n{steps}")
    if failure:
        pytest.fail(failure, pytrace=False)
