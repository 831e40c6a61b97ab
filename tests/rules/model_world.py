"""The real side of the model test (test_rules_model.py): a forked child
process, the world, that holds real objects of the modules under handles
the test names, runs one operation at a time on them and reports what
happened.

The test process forks one world for each example Hypothesis runs, so that
what an example does to the process (classes registered for the rest of
it, storage freed twice, a sanitizer report that ends it) stays in that
example's world. A world that dies during an operation is reported as such
(WorldEnded: the operation, the signal or status, what the world wrote on
stderr and the sanitizer's report of that process), which Hypothesis takes
as a failure of the example like any other and shrinks.

What an operation reports (World.run):
  result    ("ok", value) or ("raised", exception class name, message);
  new       what the operation made, in order, under the handles the test
            gave it (describe() of each);
  addresses the addresses of storage the operation made that no handle
            holds (what a failed creation's hook saw, the blocks of a run
            of churn), in the order it made them;
  leaks     the types named by the leak warnings that C stdio printed during
            the operation ("swig/python detected a memory leak of type ...");
  stderr    anything else the world printed on stderr (an exception a
            destructor raised, reported as unraisable);
  journal   for a native call, the calls of it that reached the simulated
            device, and the bytes of the argument the last call received.
What a look at the objects reports (World.look, after every operation):
  objects   describe() of every handle held;
  reads     the bytes the test asked to read through handles (cdata), or
            the exception that refused the read;
  members   for each command the test names, what its pointer member's
            getter returns (describe(), None for None) and the bytes read
            through that (or the exception that refused the read);
  outside   how many notes of members lying in storage made outside the
            modules the modules keep (qxt_known_storage()).
"""
import ctypes
import faulthandler
import gc
import os
import pickle
import re
import select
import signal
import struct
import sys
import tempfile
import threading
import traceback

import _qx_api as q
import _qx_storage as st
import _qx_testhelpers as helpers
import layouts
import qxtest
from registrations import failing_class

REC = "Qx_InterfaceData_t"
CMD = "Qx_Interface_UpdateAllInterfaces_Cmd_t"
UPDATE = "Qx_Interface_UpdateAllInterfaces"
member_set = getattr(q, f"{CMD}_InterfaceData_set")
member_get = getattr(q, f"{CMD}_InterfaceData_get")
count_set = getattr(q, f"{CMD}_NumberOfInterfaces_set")

# The freed marks the modules keep in a world (few, so that examples reach
# the bound).
FREED_MARKS = 3

# The notes of members lying in storage made outside the modules that the
# modules keep in a world, unless an example asks for fewer (few, so that
# examples reach the bound).
OUTSIDE_NOTES = 2

# The chunks of one size that glibc's malloc keeps in a thread's cache of
# freed chunks, which calloc (the modules' allocator) never takes from.
MALLOC_CACHE = 7

# The record types of the field accessors, by the letter the model calls them.
STRUCTS = {"R": REC, "U": f"{REC}_UsbVersion", "A": "Qx_IpAddress_t"}

DESTRUCTORS = {
    "record": q.delete_Qx_InterfaceData_t,
    "array": st.delete_Qx_InterfaceData_t_array,
    "command": getattr(q, f"delete_{CMD}"),
    "bytes": st.delete_u8_array,
    "cell": q.delete_int_p,
    "usb": q.delete_Qx_InterfaceData_t_UsbVersion,
    "u16": st.delete_u16_p,
}

LEAK = re.compile(re.escape(qxtest.LEAK_WARNING) + r" of type '([^']*)', no destructor found\.")

_libc = ctypes.CDLL(None)
_libc.malloc.restype = ctypes.c_void_p
_libc.malloc.argtypes = [ctypes.c_size_t]
_libc.free.argtypes = [ctypes.c_void_p]


def _malloc_until(size, where, tries=16):
    """Chunks of `size` bytes that malloc hands out, until it hands out
    `where` (the last) or `tries` of them (one where `where` is None);
    MemoryError where it makes none."""
    chunks = []
    while len(chunks) < tries:
        chunks.append(_libc.malloc(size))
        if not chunks[-1]:
            for chunk in chunks[:-1]:
                _libc.free(chunk)
            raise MemoryError
        if where is None or chunks[-1] == where:
            break
    return chunks


def pointer(obj):
    """The pointer object behind what a handle holds: the object itself, the
    `this` of an instance of a registered class, of a storage array class."""
    return obj if type(obj).__name__ == "SwigPyObject" else obj.this


def describe(obj):
    """(class name, address, whether it owns its storage, the types of the
    links of its chain) of the pointer object behind `obj`."""
    p = pointer(obj)
    chain, link = [], p
    while link is not None:
        chain.append(re.match(r"<Swig Object of type '([^']*)'", repr(link).split("><")[0]).group(1))
        link = link.next()
    return type(obj).__name__, int(p), p.own(), chain


def raised(e):
    return ("raised", type(e).__name__, str(e))


class Executor:
    """The world's objects and its operations (op_<name>): each returns
    (value, [objects made]), or raises what the modules raised."""

    def __init__(self):
        self.handles = {}
        self.journal_of = None
        self.addresses = []  # of what the running operation made that no handle holds
        self.foreign = set()  # the addresses of the storage malloc made, until freed

    def get(self, handle):
        return None if handle is None else self.handles[handle]

    # ---- the bound of the notes outside the modules -------------------------------------

    def op_outside_notes(self, bound):
        """The bound of the notes of members in storage made outside the
        modules, set for the rest of the world; the bound before."""
        return helpers.qxt_outside_notes(bound), []

    # ---- making ----------------------------------------------------------------------

    def op_make_record(self, how):
        if how == "new":
            return None, [q.new_Qx_InterfaceData_t()]
        return None, [q.Qx_Interface_GetInterfaceList(0, 1)[0]]

    def op_make_command(self):
        return None, [getattr(q, f"new_{CMD}")()]

    def op_make_array(self, count, proxy):
        if proxy:
            import qx_storage
            return None, [qx_storage.Qx_InterfaceData_t_array(count)]
        return None, [st.new_Qx_InterfaceData_t_array(count)]

    def op_make_bytes(self, count):
        return None, [st.new_u8_array(count)]

    def op_make_cell(self):
        return None, [q.new_int_p()]

    def op_make_foreign(self, size, where, ctype="R"):
        """Storage made outside the modules (malloc), zeroed, and an object of
        unknown extent at its address, a record or an update command (as a
        native function would return one). Where malloc hands out the
        address `where` (storage freed there) within a few tries, the
        storage lies there. The handle's storage is freed by free_foreign or
        at the end."""
        tries = _malloc_until(size, where)
        address = tries.pop() if tries[-1] == where else tries.pop(0)
        for other in tries:
            _libc.free(other)
        ctypes.memset(address, 0, size)
        self.foreign.add(address)
        return None, [helpers.qxt_view_at_address(f"{CMD if ctype == 'C' else REC} *", address)]

    def op_free_foreign(self, h):
        """Frees the storage malloc made for the handle's object."""
        address = int(pointer(self.get(h)))
        self.foreign.remove(address)
        _libc.free(address)
        return None, []

    def op_make_where(self, kind, count, where):
        """What the modules' maker of `kind` makes (new_ of a command or a
        record, a record array of `count`), where possible at `where`, a
        chunk of the same size that malloc made and that was freed: taken
        back from malloc (within a few tries) and handed to calloc, which
        takes it only once the thread's cache of chunks of its size is
        full."""
        make = {"command": getattr(q, f"new_{CMD}"), "record": q.new_Qx_InterfaceData_t,
                "array": lambda: st.new_Qx_InterfaceData_t_array(count)}[kind]
        size = layouts.size(CMD) if kind == "command" else count * layouts.size(REC)
        tries = _malloc_until(size, where)
        if tries[-1] == where:
            tries.pop()
            filler = [_libc.malloc(size) for _ in range(MALLOC_CACHE)]
            for chunk in filler:
                _libc.free(chunk)
            _libc.free(where)
        try:
            return None, [make()]
        finally:
            for other in tries:
                _libc.free(other)

    # ---- views ---------------------------------------------------------------------------

    def op_item(self, h, index):
        return None, [st.Qx_InterfaceData_t_array_getitem(self.get(h), index)]

    def op_slice(self, h, start, stop):
        return None, list(self.get(h)[start:stop])

    def op_usb(self, h):
        return None, [q.Qx_InterfaceData_t_UsbVersion_get(self.get(h))]

    def op_cast(self, h):
        return None, [q.int_p_cast(self.get(h))]

    def op_frompointer(self, h):
        return None, [q.int_p_frompointer(self.get(h))]

    def op_member_get(self, h):
        got = member_get(self.get(h))
        return None, [] if got is None else [got]

    # ---- writing and reading -------------------------------------------------------------

    def op_member_set(self, h, value):
        return member_set(self.get(h), self.get(value)), []

    def op_member_set_item(self, h, value, index):
        return member_set(self.get(h), st.Qx_InterfaceData_t_array_getitem(self.get(value), index)), []

    def op_count_set(self, h, count):
        return count_set(self.get(h), count), []

    def op_write_member(self, h, count, address):
        return st.memmove(self.get(h), layouts.pack(CMD, NumberOfInterfaces=count, InterfaceData=address)), []

    def op_copy(self, dst, src, size):
        return st.memmove(self.get(dst), st.cdata(self.get(src), size)), []

    def op_copy_through(self, dst, buffer, src, at):
        st.memmove(self.get(buffer), bytes(at) + st.cdata(self.get(src), layouts.size(CMD)))
        return st.memmove(self.get(dst), st.cdata(self.get(buffer), at + layouts.size(CMD))[at:]), []

    def op_fill(self, h, data):
        return st.memmove(self.get(h), data), []

    def op_read(self, h, size):
        return st.cdata(self.get(h), size), []

    def op_get(self, h, letter, field):
        """A field's getter: a value, or the object it returns (a view, a
        copy)."""
        got = getattr(q, f"{STRUCTS[letter]}_{field}_get")(self.get(h))
        return (got, []) if isinstance(got, int) else (None, [got])

    def op_set(self, h, letter, field, value, is_handle):
        """A field's setter, given an int or the object of a handle."""
        return getattr(q, f"{STRUCTS[letter]}_{field}_set")(self.get(h), self.get(value) if is_handle else value), []

    def op_int_value(self, h):
        return q.int_p_value(self.get(h)), []

    # ---- native calls that read members --------------------------------------------------

    def op_update(self, h):
        self.journal_of = (UPDATE, 2)
        return q.Qx_Interface_UpdateAllInterfaces("fw.pkg", self.get(h)), []

    def op_name(self, h):
        return q.Qx_Interface_Name_Get(self.get(h)), []

    # ---- ownership, chains, lifetime -----------------------------------------------------

    def op_disown(self, h):
        return pointer(self.get(h)).disown(), []

    def op_acquire(self, h):
        return pointer(self.get(h)).acquire(), []

    def op_own(self, h, flag):
        p = pointer(self.get(h))
        return (p.own() if flag is None else p.own(flag)), []

    def op_thisown(self, h, flag):
        obj = self.get(h)
        if flag is None:
            return obj.thisown, []
        obj.thisown = flag
        return None, []

    def op_append(self, h, other):
        return pointer(self.get(h)).append(pointer(self.get(other))), []

    def op_delete(self, h, destructor):
        return DESTRUCTORS[destructor](self.get(h)), []

    def op_drop(self, h, how):
        obj = self.handles.pop(h)
        if how == "cycle":  # only a reference cycle holds it, until gc.collect()
            cycle = [obj]
            cycle.append(cycle)
            del cycle
        del obj
        return None, []

    def op_collect(self):
        gc.collect()
        return None, []

    def op_churn(self, h, plan, window, keep, other):
        """A long run of churn: for each (count, spare) of the plan, an array
        of `count` records set into the command's pointer member, Python
        objects made (which malloc places among the modules' storage), and a
        byte array of `spare` bytes made and dropped (none for 0); the array
        set `window` arrays before is taken back and freed, and so are those
        left at the end. The address of the keep-th array (and a count of 1)
        is written over the other command's member, as bytes. The addresses
        of the arrays and byte arrays, in the order they were made."""
        command, other, live, junk = self.get(h), self.get(other), [], []
        st.cdata(other, layouts.size(CMD))  # (both refused before anything is made)
        member_get(command)
        for i, (count, spare) in enumerate(plan):
            array = st.new_Qx_InterfaceData_t_array(count)
            self.addresses.append(int(array))
            member_set(command, array)
            if i == keep:
                st.memmove(other, layouts.pack(CMD, NumberOfInterfaces=1, InterfaceData=int(array)))
            live.append(array)
            junk.append(bytes(600 + 37 * spare + 101 * count))
            if spare:
                self.addresses.append(int(st.new_u8_array(spare)))  # (freed as it goes)
            while len(live) > window:
                old = live.pop(0)
                old.acquire()
                st.delete_Qx_InterfaceData_t_array(old)
        for old in live:
            old.acquire()
            st.delete_Qx_InterfaceData_t_array(old)
        return None, []

    # ---- failed instance creations -------------------------------------------------------

    def op_failed_creation(self, path, hook, action, holder, source):
        """Registers a class for Qx_InterfaceData_t whose hook does `action`
        with the pointer object the first time, then raises Refused(hook),
        and makes an instance of it on `path`. The value is what making it
        raised ("raised", class, message) or returned (("ok",): None from a
        member's getter), with the addresses the hook saw; what the path
        made, and then what the hook kept, is what the operation made."""
        env = {"holder": self.get(holder), "kept": [], "seen": [], "armed": True}

        def act(obj):
            env["seen"].append(int(obj))
            self.addresses.append(int(obj))
            if action == "deleted":
                q.delete_Qx_InterfaceData_t(obj)
            elif action == "given":
                member_set(env["holder"], obj)
                env["kept"].append(obj)
            elif action == "given back":
                member_set(env["holder"], obj)
                env["kept"].append(obj)
                obj.acquire()
            elif action == "view given":
                member_set(env["holder"], st.Qx_InterfaceData_t_array_getitem(obj, 0))
            elif action == "disowned":
                obj.disown()
                env["kept"].append(obj)
            elif action == "kept":
                env["kept"].append(obj)
            elif action == "viewed":
                env["kept"].append(q.Qx_InterfaceData_t_UsbVersion_get(obj))

        def fire():
            armed, env["armed"] = env.get("armed", False), False
            return armed

        make = None
        if path == "constructor":
            def make(obj):
                q.Qx_InterfaceData_t_swiginit(obj, q.new_Qx_InterfaceData_t())
        cls = failing_class(q.delete_Qx_InterfaceData_t, hook, fire, act, make)
        q.Qx_InterfaceData_t_swigregister(cls)
        made = []
        try:
            if path == "list":
                made = q.Qx_Interface_GetInterfaceList(0, 1)
            elif path == "constructor":
                made = [cls()]
            elif path == "item":
                made = [st.Qx_InterfaceData_t_array_getitem(self.get(source), 0)]
            else:
                made = [member_get(self.get(source))]
            outcome = ("ok",)
        except Exception as e:
            outcome = raised(e)
        made = [obj for obj in made if obj is not None] + env["kept"]
        seen = env["seen"]
        env.clear()  # the class (registered from now on) holds no object
        return {"outcome": outcome, "seen": seen}, made

    # ---- the end ------------------------------------------------------------------------

    def op_end(self):
        self.handles.clear()
        gc.collect()
        for address in self.foreign:
            _libc.free(address)
        self.foreign.clear()
        return None, []


class _Output:
    """What the world writes to a file descriptor (its stdout, its stderr),
    read operation by operation, through the file it goes to."""

    def __init__(self, fd, file=None):
        self.file = file or tempfile.TemporaryFile()
        os.dup2(self.file.fileno(), fd)
        self.at = 0

    def new(self):
        self.file.seek(self.at)
        text = self.file.read()
        self.at += len(text)
        return text.decode(errors="replace")


def _send(fd, message):
    data = pickle.dumps(message)
    view = memoryview(struct.pack("<Q", len(data)) + data)
    while view:
        view = view[os.write(fd, view):]


def _receive(fd, timeout=None):
    """The next message on the pipe; None where it ended, TimeoutError
    where nothing came within `timeout` seconds."""
    def read(size):
        data = b""
        while len(data) < size:
            if timeout is not None and not select.select([fd], [], [], timeout)[0]:
                raise TimeoutError
            chunk = os.read(fd, size - len(data))
            if not chunk:
                return None
            data += chunk
        return data
    head = read(8)
    if head is None:
        return None
    body = read(struct.unpack("<Q", head)[0])
    return None if body is None else pickle.loads(body)


def _hello():
    """What the model needs to know of the device and of the process: the
    bytes of the device's first interface description, the name of each
    interface by (type, controller, number), the device's serial, and
    whether the proxy module qx_api (which registers its classes) was
    imported before the world was forked."""
    records = q.Qx_Interface_GetInterfaceList(0, 16)
    first = st.cdata(records[0], layouts.size(REC))
    names = {}
    for record in records:
        r = pointer(record)
        names[(q.Qx_InterfaceData_t_InterfaceType_get(r), q.Qx_InterfaceData_t_ControllerNumber_get(r),
               q.Qx_InterfaceData_t_InterfaceNumber_get(r))] = q.Qx_Interface_Name_Get(r)
    serial = q.Qx_InterfaceData_t_Serial_get(pointer(records[0]))
    for record in records:
        q.delete_Qx_InterfaceData_t(record)
    del records, record
    return {"first": first, "names": names, "serial": serial, "proxies": "qx_api" in sys.modules}


def _start_marks():
    """Leaves the freed marks the modules keep in a state the model knows,
    whatever the test process did before the world was forked: a command
    and FREED_MARKS records made, then each record set into the command's
    pointer member and freed (each gets a mark, and with nothing made
    between them, the marks kept before are forgotten), then the command
    freed (its storage held a member that was set). The addresses of the
    command and of the records, in that order."""
    command = getattr(q, f"new_{CMD}")()
    records = [q.new_Qx_InterfaceData_t() for _ in range(FREED_MARKS)]
    addresses = [int(command)] + [int(record) for record in records]
    for record in records:
        member_set(command, record)
        record.acquire()
        q.delete_Qx_InterfaceData_t(record)
    getattr(q, f"delete_{CMD}")(command)
    return addresses


def _serve(requests, replies, sim, stderr):
    # A crash is reported by the test process, which names the operation:
    # no traceback of the frames the world was forked in (pytest's
    # faulthandler writes to the terminal).
    faulthandler.disable()
    out, err = _Output(1), _Output(2, stderr)
    gc.disable()  # only the operation "collect" collects, as the model says
    gc.freeze()   # and only what the world made, not the test process's objects
    world = Executor()
    helpers.qxt_freed_marks(FREED_MARKS)
    # none of the notes outside the modules that the test process set stays
    helpers.qxt_outside_notes(0)
    helpers.qxt_outside_notes(OUTSIDE_NOTES)
    hello = dict(_hello(), calls=sim.calls(UPDATE), start=_start_marks())
    _send(replies, {"hello": hello, "leaks": LEAK.findall(out.new()), "stderr": err.new()})
    while True:
        request = _receive(requests)
        if request is None:
            return
        if request[0] == "look":
            _send(replies, _look(world, *request[1:]))
            continue
        op, args, ids = request
        world.journal_of = None
        world.addresses = []
        calls = None
        try:
            value, made = getattr(world, "op_" + op)(*args)
            result = ("ok", value)
        except Exception as e:
            result, made = raised(e), []
        if world.journal_of:
            function, argument = world.journal_of
            entries = sim.entries(function)
            calls = (sim.calls(function), entries[-1].arg(argument).bytes if entries else None)
        new = [describe(obj) for obj in made]
        world.handles.update(zip(ids, made))
        del made
        sys.stdout.flush()
        sys.stderr.flush()
        _libc.fflush(None)
        _send(replies, {"result": result, "new": new, "leaks": LEAK.findall(out.new()), "stderr": err.new(),
                        "journal": calls, "addresses": world.addresses})
        if op == "end":
            return


def _look(world, reads, members):
    """The objects the world holds: describe() of each, the bytes read
    through some (`reads`: {handle: size}), and what the pointer member of
    some commands reaches (`members`: {handle: size read through the
    getter's object, 0 for none})."""
    objects = {h: describe(obj) for h, obj in world.handles.items()}
    contents = {}
    for h, size in reads.items():
        try:
            contents[h] = st.cdata(world.handles[h], size)
        except Exception as e:
            contents[h] = raised(e)
    reached = {}
    for h, size in members.items():
        got = member_get(world.handles[h])
        try:
            reached[h] = (got and describe(got), st.cdata(got, size) if size else None)
        except Exception as e:
            reached[h] = (got and describe(got), raised(e))
        del got
    return {"objects": objects, "reads": contents, "members": reached, "outside": helpers.qxt_known_storage()[3]}


class WorldEnded(AssertionError):
    """The world process ended during an operation (a crash, an abort, a
    sanitizer report), or hung."""


def _sanitizer_reports(pid, frames=6):
    """The reports the sanitizers wrote for process `pid` (their log_path,
    which scripts/test.sh --sanitize sets, gets the process id appended),
    each stack cut to its first `frames` frames (the rest runs through the
    interpreter and Hypothesis) and without the shadow bytes (the run
    prints the whole report at its end)."""
    found = []
    for variable in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
        options = dict(part.split("=", 1) for part in os.environ.get(variable, "").split(":") if "=" in part)
        path = options.get("log_path")
        if path and os.path.exists(f"{path}.{pid}"):
            with open(f"{path}.{pid}", errors="replace") as report:
                text = report.read().partition("Shadow bytes around")[0]
            found.append("\n".join(line for line in text.splitlines() if not re.match(r"\s+#(\d+) ", line)
                                    or int(re.match(r"\s+#(\d+) ", line).group(1)) < frames))
    return found


class World:
    """A forked world: run(op, args, ids, reads) sends it an operation and
    returns its report; end() ends it. The test process's simulated device,
    its type table and its registered classes are untouched."""

    TIMEOUT = 60

    def __init__(self, sim):
        sys.stdout.flush()
        sys.stderr.flush()
        _libc.fflush(None)
        requests_read, self.requests = os.pipe()
        self.replies, replies_write = os.pipe()
        self.stderr = tempfile.TemporaryFile()
        self.pid = qxtest.fork()
        if self.pid == 0:
            os.close(self.requests)
            os.close(self.replies)
            failed = []

            def serve():
                try:
                    os.dup2(self.stderr.fileno(), 2)
                    _serve(requests_read, replies_write, sim, self.stderr)
                except BaseException:
                    traceback.print_exc()
                    failed.append(1)
            # A thread of its own, which malloc gives an arena of its own: where
            # the world's storage lies follows from what the world did alone,
            # not from the test process's heap at the fork, and an example
            # replays (and shrinks) with its storage laid out as before.
            thread = threading.Thread(target=serve)
            thread.start()
            thread.join()
            sys.stderr.flush()
            _libc.fflush(None)
            os._exit(70 if failed else 0)
        os.close(requests_read)
        os.close(replies_write)
        self.ended = None
        hello = self._reply("the world's start")
        self.hello, self.start_leaks, self.start_stderr = hello["hello"], hello["leaks"], hello["stderr"]

    def _reply(self, what):
        try:
            reply = _receive(self.replies, self.TIMEOUT)
        except TimeoutError:
            os.kill(self.pid, signal.SIGKILL)
            self._end(what, "hung (killed after %d s)" % self.TIMEOUT)
        if reply is None:
            self._end(what, None)
        return reply

    def _end(self, what, why):
        _, status = os.waitpid(self.pid, 0)
        if why is None:
            why = (f"was killed by {signal.Signals(os.WTERMSIG(status)).name}" if os.WIFSIGNALED(status)
                   else f"exited with status {os.WEXITSTATUS(status)}")
        self.stderr.seek(0)
        text = [f"the world process ended during {what}: it {why}"]
        printed = self.stderr.read().decode(errors="replace").strip()
        if printed:
            text.append("its stderr:\n" + printed)
        text += [f"sanitizer report:\n{report.strip()}" for report in _sanitizer_reports(self.pid)]
        self.ended = "\n".join(text)
        self._close()
        raise WorldEnded(self.ended)

    def _close(self):
        for fd in (self.requests, self.replies):
            try:
                os.close(fd)
            except OSError:
                pass
        self.stderr.close()

    def run(self, op, args=(), ids=(), what=None):
        """Runs the operation (`what` names it in a report of the world's
        end), keeping what it made under the handles `ids`, and returns the
        world's report of it."""
        return self._request((op, tuple(args), list(ids)), what or f"{op}{tuple(args)!r}")

    def look(self, reads, members, what):
        """What the world holds after the operation `what`: the objects, the
        bytes read through some, what the pointer member of some commands
        reaches (_look)."""
        return self._request(("look", dict(reads), dict(members)), f"the look at the objects after {what}")

    def _request(self, request, what):
        if self.ended:
            raise WorldEnded(self.ended)
        try:
            _send(self.requests, request)
        except BrokenPipeError:
            self._end(what, None)
        return self._reply(what)

    def end(self):
        """Ends the world: every handle dropped and collected, the process
        gone. The report of that last operation."""
        reply = self.run("end")
        _, status = os.waitpid(self.pid, 0)
        self.ended = "ended"
        self._close()
        if status != 0:
            raise WorldEnded(f"the world process ended with status {status} after its last operation")
        return reply

    def kill(self):
        """Ends the world at once (an example that failed)."""
        if self.ended:
            return
        self.ended = "killed"
        try:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        except (ProcessLookupError, ChildProcessError):
            pass
        self._close()
