"""Calls every binding of every built module in a loop, with arguments it
accepts and with arguments it refuses, and measures the C heap
(qxtest.c_heap_in_use) around each binding's calls: the heap must not grow
with the number of calls.

Run as a script in a fresh interpreter (tests/test_heap.py), so that nothing
else allocates meanwhile. Arguments are found per binding, from the
bindings' own refusals (Finder): no table names them.

Prints, for the test to read:
  control: <bytes> bytes a call      (what it sees of a block left on every call)
  not accepted: <binding>: <its last refusal>
  refused only an argument too many: <binding>
  grows: <binding> <bytes> bytes a call: (<argument list>); ...
  heap: <module> <n> callables, <n> accepted (<n> returned), <n> refused
  calls: <number of calls measured>
"""
import ctypes
import gc
import importlib
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qxtest import KNOBS, built_modules, c_heap_in_use, knob  # noqa: E402
from robustness_driver import ARGUMENT, ARITY_ERROR, makers  # noqa: E402

# Big enough that a copy left behind on every call is unmistakable.
TEXT = "T" * 4096
LONG = 1024   # items of a list whose refusals name no bound
ITEMS = 16    # records or cells in a list of them
BUDGET = 120  # calls to find the accepted arguments of one binding

# Calls of each argument list before the heap is measured (caches, interned
# names and free lists settle), and calls measured. A leak of a block of 16
# bytes or more on every call grows the heap by CALLS * 16 bytes at least
# (glibc counts 32 bytes for the smallest block), over the threshold.
# QX_HEAP_CALLS=<n> measures n calls instead (n no less than the default,
# the least it takes: qxtest.KNOBS), which sees a smaller leak: more than
# THRESHOLD / n bytes a call, one left every few calls, or of a few bytes
# where the sanitizers' allocator counts the bytes asked for.
WARM_UP = 3
DEFAULT_CALLS = KNOBS["QX_HEAP_CALLS"][1]
CALLS = knob("QX_HEAP_CALLS", DEFAULT_CALLS)
THRESHOLD = 255
# A binding that grew over THRESHOLD is measured again, each argument list
# alone, in ROUNDS rounds of CALLS calls: it grows with the number of calls
# when each round grows.
ROUNDS = 3


class Refused:
    """A value no conversion rule takes: it has no attribute (not even the
    __new__ of a class), and none can be set on it."""

    __slots__ = ()

    def __getattribute__(self, name):
        raise AttributeError(name)

    def __repr__(self):
        return "<refused>"


class Instance:
    """A plain instance (the object a Python layer attaches a record to)."""


class Value:
    """An argument: made for each call (make), with what the call leaves to
    free noted in `frees` (a list of callables, called after the call)."""

    def __init__(self, label, make):
        self.label, self.make = label, make

    def __repr__(self):
        return self.label


def constant(value, label=None):
    return Value(label or (repr(value) if len(repr(value)) < 20 else type(value).__name__), lambda frees: value)


def fresh(maker, args, destructor, label):
    """An object made for every call and freed after it (where it has a
    destructor): the call may free it itself (delete_R), or give it to a
    record."""
    def make(frees):
        obj = maker(*args)
        if destructor:
            frees.append(lambda: destructor(obj))
        return obj
    return Value(label, make)


def listed(item, count):
    return Value(f"[{item!r}] * {count}", lambda frees: [item.make(frees) for _ in range(count)])


def spoiled(value):
    """A list whose last item is refused: the items before it are converted
    first."""
    def make(frees):
        made = value.make(frees)
        return (type(made)(made[:-1]) + type(made)([Refused()])) if made else [Refused()]
    return Value(f"{value!r} with its last item refused", make)


ZERO = constant(0)
REFUSED = constant(Refused())
REFUSED_ITEM = constant([Refused()], "[<refused>]")
PORT_HANDLE = "Qx_PortHandle_t"


class Outcome:
    """What one call did: made (reached the native side, or returned), its
    refusal's text, and the argument that text names (number, type). The
    exception itself is not kept: its traceback holds the frame of the
    call, with the arguments, in a cycle that only the collector frees."""

    def __init__(self, made, text):
        self.made, self.text = made, text
        found = ARGUMENT.search(text)
        self.argument = int(found.group(1)) if found else None
        self.ctype = found.group(2) if found else None


class Device:
    """The simulated device: its count of native calls (its journal), and
    its ports."""

    def __init__(self, base):
        with open("/proc/self/maps") as maps:
            path = next(line.split()[-1] for line in maps if line.rstrip().endswith("/libqx_api.so"))
        self.lib = ctypes.CDLL(path)
        self.lib.qxsim_journal_dropped.restype = ctypes.c_longlong
        self.base, self.started = base, None
        self.ports = self.restart()

    def restart(self):
        """Puts the device back in its start state, unless no native call
        was made since the last restart, and opens a port on each interface
        it lists, a Trovix interface's with its stack initialised (as a user
        of the stack does first): their handles, the same after every
        restart."""
        if self.calls() == self.started:
            return self.ports
        base = self.base
        self.lib.qxsim_reset()
        handles = []
        for data in base.Qx_Interface_GetInterfaceList(0, 64):
            info = base.new_Qx_InterfaceInfo_t()
            base.Qx_InterfaceInfo_t_Type_set(info, base.Qx_InterfaceData_t_InterfaceType_get(data))
            parameters = base.Qx_InterfaceInfo_t_Parameters_get(info)
            base.Qx_InterfaceInfo_t_Parameters_ControllerNumber_set(
                parameters, base.Qx_InterfaceData_t_ControllerNumber_get(data))
            base.Qx_InterfaceInfo_t_Parameters_InterfaceNumber_set(
                parameters, base.Qx_InterfaceData_t_InterfaceNumber_get(data))
            handles.append(base.Qx_OpenInterface(info))
            trovix = sys.modules.get("_qx_api_trovix")
            if trovix and base.Qx_InterfaceData_t_InterfaceType_get(data) == base.QX_INTERFACE_TYPE__TROVIX:
                trovix.Qx_Trovix_InitInterface(handles[-1], 0)
            base.delete_Qx_InterfaceInfo_t(info)
            base.delete_Qx_InterfaceData_t(data)
        self.started = self.calls()
        return handles

    def calls(self):
        return self.lib.qxsim_journal_dropped() + self.lib.qxsim_journal_length()

    def settle_journal(self):
        """Gives every argument slot of every journal entry its full room
        once, through the journal's own entry points, so that the journal
        (bounded, but growing each slot to the largest argument it kept)
        takes no more memory while the heap is measured; then resets the
        device."""
        lib = self.lib
        lib.qxsim_begin.restype = ctypes.c_void_p
        lib.qxsim_begin.argtypes = [ctypes.c_char_p]
        lib.qxsim_arg_pointer.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t]
        lib.qxsim_end.argtypes = [ctypes.c_void_p]
        room = lib.qxsim_journal_arg_capacity()
        block = ctypes.create_string_buffer(room)
        for _ in range(lib.qxsim_journal_capacity()):
            call = lib.qxsim_begin(self.NAME)
            for _ in range(16):  # QXSIM_JOURNAL_ARGS; further arguments are not kept
                lib.qxsim_arg_pointer(call, block, room)
            lib.qxsim_end(call)
        lib.qxsim_reset()

    NAME = ctypes.create_string_buffer(b"heap_driver")  # the entries point at it


class Caller:
    """Calls a binding with Values, frees what it returned and what the
    Values made, and tells whether the call was made."""

    def __init__(self, device, destructors):
        self.device, self.destructors = device, destructors
        self.calls = 0

    def release(self, result):
        if isinstance(result, (list, tuple)):
            for item in result:
                self.release(item)
            return
        found = re.match(r"<Swig Object of type '(?:struct )?(\w+) \*'", repr(result))
        destructor = found and self.destructors.get(found.group(1))
        if destructor:
            destructor(result)

    def __call__(self, function, values):
        frees = []
        self.calls += 1
        before = self.device.calls()
        text = ""
        try:
            self.release(function(*[value.make(frees) for value in values]))
        except Exception as e:  # noqa: BLE001 (every refusal is an outcome)
            text = f"{type(e).__name__}: {e}"
        for free in reversed(frees):
            free()
        return Outcome(not text or self.device.calls() != before, text)

    def arity(self, function):
        """The number of arguments `function` takes (robustness_driver.arity,
        freeing what a call returns)."""
        for count in range(12):
            if not ARITY_ERROR.search(self(function, [ZERO] * count).text):
                return count
        return None


class Finder:
    """Finds, for one binding, an argument list that the binding accepts
    (the call is made: it returns, or reaches the native side and fails
    there), from its refusals alone. Every position starts at 0; the one
    refused is given candidates in turn, until the call is made or meets
    another refusal: for the type a message names ("in method 'f',
    argument 2 of type 'u8_t *'"), objects of that type that the modules
    make, a text, numbers, a list; for a message that names no argument
    (a list's: "Expecting a sequence with 4 elements"), the shape it asks
    for; for a member's setter, what the member's getter gives."""

    def __init__(self, modules, storage, caller):
        self.modules, self.storage, self.caller = modules, storage, caller
        self.elements = [found.group(1) for found in map(re.compile(r"new_(\w+?)_array$").match, dir(storage))
                         if found and not found.group(1).endswith("_t")]

    def objects(self, ctype, fallback=True):
        """Objects of the pointer, record or array type `ctype` ('R *',
        'u8_t [64]'), made for each call: those robustness_driver.makers
        names, then a value cell of the storage module; for an element type
        that nothing makes (a typedef of a number), and `fallback`, the
        storage module's arrays of every number type; for an array type,
        arrays of its extent."""
        extent = re.search(r"\[(\w+)\]", ctype)
        found = makers(ctype, self.modules, self.storage)
        base = ctype.replace("const", "").replace("*", "").split("[")[0].strip()
        short = base[:-2] if base.endswith("_t") else base
        if hasattr(self.storage, f"new_{short}_p"):
            found.append((getattr(self.storage, f"new_{short}_p"), (), getattr(self.storage, f"delete_{short}_p")))
        if not found and fallback:
            found = [(getattr(self.storage, f"new_{name}_array"), (4096,),
                      getattr(self.storage, f"delete_{name}_array")) for name in self.elements]
        if extent:
            found = [(maker, (int(extent.group(1), 0),), destructor) for maker, args, destructor in found if args]
        return [fresh(maker, args, destructor, f"{maker.__name__}({', '.join(map(str, args))})")
                for maker, args, destructor in found]

    def typed(self, ctype):
        """Candidates for an argument of type `ctype`, likeliest first: for a
        pointer, objects of its type before numbers, for a value the other
        way round; None (a callback, a null pointer) before storage of any
        number type."""
        objects = self.objects(ctype, fallback=False)
        if ctype.replace("const", "").split() == ["char", "*"]:
            objects.insert(0, constant(TEXT, "a text"))
        numbers = [constant(1), constant(0.5)]
        first = objects + numbers if "*" in ctype else numbers + objects
        return first + [constant(None)] + (self.objects(ctype) if not objects else []) + [
            listed(ZERO, LONG), constant(bytes(LONG), "bytes"), Value("an instance", lambda frees: Instance())]

    def shaped(self, text):
        """Candidates for an argument whose refusal names no argument, from
        what the message says it expected: a list (of so many elements, of
        records or cells of a type), a tuple, bytes, storage of a type, an
        instance."""
        count = re.search(r"(?:with (?:at most )?|must have )(\d+) elements", text)
        count = int(count.group(1)) if count else LONG
        candidates = []
        item = re.search(r"list must contain '(\w+)'|Expecting a sequence of (\w+)", text)
        if item:
            candidates += [listed(obj, min(count, ITEMS))
                           for obj in self.objects((item.group(1) or item.group(2)) + " *")]
        storage = re.search(r"of type '([^']+)'", text)
        if storage:
            candidates += self.objects(storage.group(1))
        return candidates + [listed(ZERO, count), constant((0,) * count, "a tuple"), constant(bytes(count), "bytes"),
                             Value("an instance", lambda frees: Instance()), constant(TEXT, "a text"),
                             constant(None), constant(1)]

    def probe(self, function, values, position, bad):
        return self.caller(function, values[:position] + [bad] + values[position + 1:])

    def sensitive(self, function, values, outcome, position):
        """Whether a refused value at `position` changes the refusal: the
        call reaches the position (a refused value, or a list holding one,
        which a list refuses in other words). None if not, else whether the
        changed refusal names an argument."""
        for bad in (REFUSED, REFUSED_ITEM):
            probe = self.probe(function, values, position, bad)
            if probe.made or probe.text != outcome.text:
                return probe.argument is not None
        return None

    def failing(self, function, values, outcome):
        """The positions that may hold the argument refused, likeliest first.

        Where the message names the argument and its type: the first
        position where a refused value meets a refusal of that argument and
        type. (SWIG numbers the native arguments, which a list with its
        count, or an output the binding supplies, shift against the
        positions.) Else the call reaches the position refused and those
        before it, and a refused value at any of them changes the refusal,
        but not at the positions after it: the last position where it does,
        or the one after it, where that position refused in its own named
        words (a number before a list)."""
        if outcome.argument is not None:
            for position in range(len(values)):
                probe = self.probe(function, values, position, REFUSED)
                if (probe.argument, probe.ctype) == (outcome.argument, outcome.ctype):
                    return [position]
            return []
        last = named = None
        for position in range(len(values)):
            reached = self.sensitive(function, values, outcome, position)
            if reached is not None:
                last, named = position, reached
        if last is None:
            return [0] if values else []
        after = [last + 1] if last + 1 < len(values) else []
        return after + [last] if named else [last] + after

    def moved(self, function, values, position, after, met):
        """Whether the candidate now at `position` moved the call on: it is
        made, or meets a refusal not met at this position before (a later
        argument's, or this one's for another reason: a sequence now of the
        wrong length), or one met before that a later position now gives
        (two lists refused in the same words)."""
        if after.made or after.text not in met:
            return True
        if after.argument is not None:
            return False  # a refusal that names its argument, met here before
        return any(self.sensitive(function, values, after, later) is not None
                   for later in range(position + 1, len(values)))

    def find(self, name, function, count):
        """The accepted argument list (None if none was found) and the last
        outcome."""
        values = [ZERO] * count
        outcome = self.caller(function, values)
        start = self.caller.calls
        tried = {}  # (position, refusal) -> candidates left for it
        met = {}    # position -> the refusals met there
        getter = self.getter(name)
        while not outcome.made and self.caller.calls - start < BUDGET:
            progress = None
            for position in self.failing(function, values, outcome):
                key = (position, outcome.text)
                if key not in tried:
                    tried[key] = self.typed(outcome.ctype) if outcome.ctype else self.shaped(outcome.text)
                    if getter and position > 0:
                        tried[key].insert(0, self.got(getter, values[0]))
                met.setdefault(position, set()).add(outcome.text)
                saved = values[position]
                while tried[key] and self.caller.calls - start < BUDGET:
                    values[position] = tried[key].pop(0)
                    after = self.caller(function, values)
                    if self.moved(function, values, position, after, met[position]):
                        progress = after
                        break
                if progress is not None:
                    break
                values[position] = saved
            if progress is None:
                break
            outcome = progress
        return (values if outcome.made else None), outcome

    def getter(self, name):
        """The getter of the member that the setter `name` sets, if any."""
        module, _, attr = name.partition(".")
        return getattr(sys.modules[module], attr[:-len("_set")] + "_get", None) if attr.endswith("_set") else None

    def got(self, getter, record):
        """What `getter` gives for the record `record` makes: a member's
        setter takes what its getter gives."""
        def make(frees):
            value = getter(record.make(frees))
            frees.append(lambda: self.caller.release(value))
            return value
        return Value(f"{getter.__name__}({record!r})", make)

    def refusals(self, function, values):
        """Argument lists the binding refuses: a refused value at each
        position in turn (the positions before it converted first), and a
        list with its last item refused; and the type each position's
        refusal names (None where it names none). A position that takes any
        object gives none; a binding whose every position takes any object
        (and one of no arguments) is refused an argument too many."""
        lists, types = [], []
        for position, value in enumerate(values):
            probe = self.probe(function, values, position, REFUSED)
            types.append(probe.ctype)
            if not probe.made:
                lists.append(values[:position] + [REFUSED] + values[position + 1:])
            if value.label.startswith("["):
                args = values[:position] + [spoiled(value)] + values[position + 1:]
                if not self.caller(function, args).made:
                    lists.append(args)
        if not lists:
            lists.append(values + [ZERO])  # a binding that takes any object: one argument too many
        return lists, types

    def succeeding(self, function, values, types, ports):
        """The accepted list with a port handle, where the binding takes one,
        of the port with which the call succeeds (the first, where it
        succeeds with several): the native side then answers, and the
        binding converts what it gives back. As it was where no port makes
        the call succeed."""
        for position, ctype in enumerate(types):
            if ctype and ctype.replace("const", "").strip() == PORT_HANDLE:
                for handle in ports:
                    args = values[:position] + [constant(handle, f"port {handle:#x}")] + values[position + 1:]
                    if not self.caller(function, args).text:
                        return args
        return values


def bindings(names):
    for name in names:
        module = importlib.import_module(name)
        for attr, function in vars(module).items():
            if callable(function) and not attr.startswith("__"):
                yield f"{name}.{attr}", function


def measure(caller, function, lists, calls):
    """Growth of the C heap over `calls` calls with each argument list."""
    before = c_heap_in_use()
    for args in lists:
        for _ in range(calls):
            caller(function, args)
    return c_heap_in_use() - before


def growth(caller, function, lists):
    """After a warm-up, where CALLS calls with each list grew the heap over
    THRESHOLD: each list that grows it in every one of ROUNDS rounds, with
    its growth a call."""
    for args in lists:
        for _ in range(WARM_UP):
            caller(function, args)
    if measure(caller, function, lists, CALLS) <= THRESHOLD:
        return []
    rounds = [[measure(caller, function, [args], CALLS) for _ in range(ROUNDS)] for args in lists]
    return [(min(each) // CALLS, args) for each, args in zip(rounds, lists) if min(each) > THRESHOLD]


def lasting(function, args):
    """What the check makes of `function` called with `args` (plain values,
    given as they are to every call) alone: growth's list, for a check of the
    check."""
    device = Device(importlib.import_module("_qx_api"))
    device.settle_journal()
    return growth(Caller(device, {}), function, [[constant(arg) for arg in args]])


def control():
    """What the measurement sees of a block of 4096 bytes left on every
    call, a call."""
    libc = ctypes.CDLL(None)
    libc.malloc.restype = ctypes.c_void_p
    libc.free.argtypes = [ctypes.c_void_p]
    before = c_heap_in_use()
    kept = [libc.malloc(4096) for _ in range(CALLS)]
    grown = c_heap_in_use() - before
    for block in kept:
        libc.free(block)
    return grown // CALLS


def main():
    names = built_modules()
    modules = [importlib.import_module(name) for name in names]
    storage = importlib.import_module("_qx_storage")
    destructors = {}
    for module in modules:
        for attr in dir(module):
            if attr.startswith("delete_"):
                destructors.setdefault(attr[len("delete_"):], getattr(module, attr))
    if c_heap_in_use() is None:
        print("heap: this allocator does not tell the bytes in use", flush=True)
        return 1
    device = Device(importlib.import_module("_qx_api"))
    device.settle_journal()
    caller = Caller(device, destructors)
    finder = Finder(modules, storage, caller)
    print(f"control: {control()} bytes a call", flush=True)

    # Each binding in turn: its argument lists found, then its calls
    # measured. Every binding starts from the device's start state, with
    # its ports open; registering a class changes what every later binding
    # returns for its type, so the registrations come last, and need no
    # device (the ports' records would be instances of what they register).
    counts = {name: [0, 0, 0, 0] for name in names}
    measured = 0
    for binding, function in sorted(bindings(names), key=lambda item: item[0].endswith("_swigregister")):
        registers = binding.endswith("_swigregister")
        counted = counts[binding.split(".")[0]]
        counted[0] += 1
        if not registers:
            device.restart()
        count = caller.arity(function)
        values, outcome = finder.find(binding, function, count) if count is not None else (None, None)
        if values is None:
            print(f"not accepted: {binding}: " + (outcome.text if outcome else "no arity found"), flush=True)
            continue
        refused, types = finder.refusals(function, values)
        values = finder.succeeding(function, values, types, device.ports)
        if values and len(refused) == 1 and len(refused[0]) > len(values):
            print(f"refused only an argument too many: {binding}", flush=True)
        counted[1] += 1
        counted[2] += not caller(function, values).text
        counted[3] += bool(refused)

        if not registers:
            device.restart()
        lists = [values] + refused
        lasting = growth(caller, function, lists)
        measured += CALLS * len(lists)
        if lasting:
            print(f"grows: {binding} " + "; ".join(f"{size} bytes a call: ({', '.join(map(repr, args))})"
                                                   for size, args in lasting), flush=True)

    for name, (callables, accepted, returned, refused) in counts.items():
        print(f"heap: {name} {callables} callables, {accepted} accepted ({returned} returned), {refused} refused",
              flush=True)
    print(f"calls: {measured}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
