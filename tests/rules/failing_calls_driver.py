"""Calls every binding of every built module that reaches its native
function and asks the modules' C heap for storage (qxt_allocation_trial),
once with each of those allocations failing in turn (qxt_fail_allocations):
a call that raises MemoryError must not have called its native function
(the simulated device counts no call of it), so that nothing the device did
for the call (frames read, a setting changed, a command sent) is lost with
the result; a call that did without the allocation that failed (a table
that cannot grow keeps its size) returns its result.

The arguments of each binding are found from its own refusals, as the heap
check finds them (heap_driver.Finder), with a port on which the call
succeeds where one does; an int argument found as 0 is given 8 where the
call still succeeds with it (or still reaches the native side, where it
failed there), so that a list returned has room for records.
Where the device refuses those arguments, or answers with nothing (an
empty list), the device is scripted to succeed for the binding's native
function (its status 0, its behaviour skipped: a count cell keeps the
capacity the binding gave it, a record the zeros the binding made it
with), so that the call reaches its result path, where the binding makes
its results of what the native side gave back: the records of a list, a
response record, a list of bytes. An allocation of the modules' own that
a binding made there, after its native call had acted, would be caught.

Every call starts from the device's start state, and with no block record
or record room kept for the next objects (qxt_drop_spare_blocks,
qxt_drop_rooms), so that the call asks the C heap for each one its
results need.

Run as a script in a fresh interpreter (test_rules_failing_c_heap.py).
Prints, for the test to read:
  swept: <binding> <allocations of one call> <owned> <returned> <scripted>
         (owned: the result held objects made owning storage, 1, or none,
         0; returned: the call succeeded and gave back something
         non-empty, 1, or not, 0; scripted: the device was scripted to
         succeed, 1, or answered as itself, 0)
  fault: <binding>: allocation <k> of <n>: <what happened>
"""
import ctypes
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import heap_driver  # noqa: E402
from heap_driver import Caller, Device, Finder, bindings, constant  # noqa: E402
from qxtest import built_modules  # noqa: E402

import _qx_testhelpers as h  # noqa: E402

WIDE = 8


def owned_objects(result):
    """Whether the result holds an object made owning its storage."""
    if isinstance(result, (list, tuple)):
        return any(owned_objects(item) for item in result)
    this = getattr(result, "this", result)
    return type(this).__name__ == "SwigPyObject" and bool(this.own())


def returned(result):
    """Whether a result gives back something: not None, and neither it nor
    any part of it (the outputs of a tuple) an empty list or text."""
    if result is None:
        return False
    if isinstance(result, tuple):
        return all(map(returned, result))
    return not isinstance(result, (list, str, bytes)) or len(result) > 0


def succeed(device, name):
    """Scripts the device to succeed for the native function `name` until
    its next restart: status 0, its own behaviour and checks skipped."""
    device.lib.qxsim_script_result(name.encode(), ctypes.c_uint64(0))


class Attempt:
    """One call of a binding with its arguments made afresh, the device
    back at its start (scripted to succeed for the binding's native
    function, where `scripted`) and no block record or record room kept,
    with the k-th allocation of the call failing (k 0: none): its outcome,
    the allocations it asked for, whether it called its native function,
    whether its result held owned objects, and whether it gave back
    something."""

    def __init__(self, device, caller, name, function, values, k=0, scripted=False):
        device.restart()
        if scripted:
            succeed(device, name)
        h.qxt_drop_spare_blocks()
        h.qxt_drop_rooms()
        frees = []
        args = [value.make(frees) for value in values]
        calls = device.lib.qxsim_call_count(name.encode())
        asked = h.qxt_allocations()[0]
        h.qxt_fail_allocations(k, 0)
        result = None
        try:
            result = function(*args)
            self.outcome = "done"
        except MemoryError:
            self.outcome = "MemoryError"
        except Exception as error:  # noqa: BLE001 - the native error is a plain Exception
            self.outcome = "native error" if type(error) is Exception else f"{type(error).__name__}: {error}"
        finally:
            h.qxt_fail_allocations(0, 0)
        self.asked = h.qxt_allocations()[0] - asked
        self.called = device.lib.qxsim_call_count(name.encode()) != calls
        self.owned = owned_objects(result)
        self.returned = self.outcome == "done" and returned(result)
        caller.release(result)
        del result
        for free in reversed(frees):
            free()


def widened(caller, function, values):
    """The values with each 0 given as WIDE where the call still succeeds
    with it, or, for a call that failed on the native side, still reaches
    it."""
    succeeds = not caller(function, values).text
    for position, value in enumerate(values):
        if value.label == "0":
            trial = values[:position] + [constant(WIDE)] + values[position + 1:]
            outcome = caller(function, trial)
            if not outcome.text or (outcome.made and not succeeds):
                values = trial
    return values


def main():
    names = [name for name in built_modules() if name != "_qx_storage"]
    modules = [__import__(name) for name in names]
    storage = __import__("_qx_storage")
    destructors = {}
    for module in modules:
        for attr in dir(module):
            if attr.startswith("delete_"):
                destructors.setdefault(attr[len("delete_"):], getattr(module, attr))
    device = Device(__import__("_qx_api"))
    caller = Caller(device, destructors)
    finder = Finder(modules, storage, caller)
    h.qxt_allocation_trial(1)
    faults = 0
    for binding, function in bindings(names):
        name = binding.split(".")[1]
        if re.match(r"(new|delete)_|.*_(get|set|swigregister|swiginit)$|SWIG_", name):
            continue  # constructors, destructors, members and registration: no native call
        device.restart()
        count = caller.arity(function)
        values = finder.find(binding, function, count)[0] if count is not None else None
        if values is None:
            continue
        _, types = finder.refusals(function, values)
        values = widened(caller, function, finder.succeeding(function, values, types, device.ports))
        first = Attempt(device, caller, name, function, values)
        if not first.called or not first.asked:
            continue
        scripted = False
        if not first.returned:
            # refused, or answered with nothing: the device made to succeed
            # takes the call to its result path, where it has one
            again = Attempt(device, caller, name, function, values, scripted=True)
            if again.called and again.returned:
                first, scripted = again, True
        print(f"swept: {binding} {first.asked} {int(first.owned)} {int(first.returned)} {int(scripted)}",
              flush=True)
        for k in range(1, first.asked + 1):
            attempt = Attempt(device, caller, name, function, values, k, scripted)
            fault = None
            if attempt.outcome == "MemoryError" and attempt.called:
                fault = "MemoryError after the native function was called"
            elif attempt.outcome not in ("done", "MemoryError", "native error"):
                fault = attempt.outcome
            if fault:
                faults += 1
                print(f"fault: {binding}: allocation {k} of {first.asked}: {fault}", flush=True)
        if scripted:
            device.lib.qxsim_reset()  # the script gone; the next restart opens the ports again
    h.qxt_allocation_trial(0)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
