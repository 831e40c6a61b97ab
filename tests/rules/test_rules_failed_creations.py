"""Instances of a registered class that cannot be made after Python code
(the class's __new__, __init__ or a __setattr__ of "this") did something
with the object: whatever it did is honoured, on every path that makes an
instance of a registered class. Storage the object owned is freed once, by
the hook that deleted it or else by the binding; storage the hook gave
away (to a pointer member, disown()) stays with its new holder, as if the
instance had been made; an object or a view the hook kept holds a null
address once the storage is gone, and so does what the getter of a pointer
member that the hook set to the storage returns (the hook took the object
back from the member, or gave the member a view of it). A view owns
nothing: nothing of it is freed, and a view the hook kept still reads.

Registration changes the type table for the rest of the process, and a
double free aborts it: every case runs in a forked child (`isolated`)."""
import gc

import pytest

import _qx_api as q
import qxtest
from qxtest import drained, isolated, raises_exactly
from rules.registrations import Refused, failing_class

can = qxtest.module("_qx_api_can")
common = qxtest.module("_qx_api_common")
st = qxtest.module("_qx_storage")

CUSTOM12 = "Qx_Can_CyclicMsgs_Checksum_Define_Custom12_Parameters_t"
UPDATE = "Qx_Interface_UpdateAllInterfaces_Cmd_t"
UPDATE_CALL = "Qx_Interface_UpdateAllInterfaces"
member_set = getattr(q, f"{UPDATE}_InterfaceData_set")
member_get = getattr(q, f"{UPDATE}_InterfaceData_get")


def address(obj):
    """The address an object (a pointer object, or an instance holding one)
    stands for."""
    return int(getattr(obj, "this", obj))


class Path:
    """A path that makes an instance of the class registered for `rtype`
    (of `module`): whether the object is made owning its storage (`made`),
    whether the binding frees that storage when the instance fails
    (`owned`: a constructor's object is the script's from the start), how
    the instance is made from the test's records (`env`), how a script reads
    the object, and how it makes a view into the object's storage and reads
    through that (None: the type has no member to view)."""

    def __init__(self, name, module, rtype, owned, make, read, view=None, made=None):
        self.name, self.module, self.rtype, self.owned = name, module, rtype, owned
        self.made = owned if made is None else made
        self.make, self.read, self.view = make, read, view

    def register(self, cls):
        getattr(self.module, f"{self.rtype}_swigregister")(cls)

    def delete(self, obj):
        getattr(self.module, f"delete_{self.rtype}")(obj)


INTERFACE = dict(rtype="Qx_InterfaceData_t", read=q.Qx_InterfaceData_t_InterfaceType_get,
                 view=(q.Qx_InterfaceData_t_UsbVersion_get, q.Qx_InterfaceData_t_UsbVersion_Major_get))

PATHS = {path.name: path for path in [
    Path("owned records of a returned list", q, owned=True, make=lambda env: q.Qx_Interface_GetInterfaceList(0, 1),
         **INTERFACE),
    Path("a getter's copy", common, "Qx_Common_Signal_t", True,
         lambda env: getattr(can, f"{CUSTOM12}_DataArray_IndexSignal_get")(env["custom12"]),
         common.Qx_Common_Signal_t_Size_get),
    Path("a view of a nested record", q, "Qx_InterfaceInfo_t_Parameters", False,
         lambda env: q.Qx_InterfaceInfo_t_Parameters_get(env["info"]), q.Qx_InterfaceInfo_t_Parameters_ControllerNumber_get,
         (q.Qx_InterfaceInfo_t_Parameters_u_get, q.Qx_InterfaceInfo_t_Parameters_u_CardNumber_get)),
    Path("a pointer member's getter", q, owned=False, make=lambda env: member_get(env["source"]), **INTERFACE),
    Path("a constructor", q, owned=False, made=True, make=lambda env: env["cls"](), **INTERFACE),
]}


# ---- what the hook does with the object before it raises ------------------------------------

def deleted(path, obj, env):
    path.delete(obj)


def given_to_a_member(path, obj, env):
    member_set(env["holder"], obj)
    env["kept"].append(obj)


def given_and_taken_back(path, obj, env):
    member_set(env["holder"], obj)
    env["kept"].append(obj)
    obj.acquire()


def view_given_to_a_member(path, obj, env):
    member_set(env["holder"], st.Qx_InterfaceData_t_array_getitem(obj, 0))


def disowned(path, obj, env):
    obj.disown()
    env["kept"].append(obj)


def kept(path, obj, env):
    env["kept"].append(obj)


def viewed(path, obj, env):
    env["kept"].append(path.view[0](obj))


def nothing(path, obj, env):
    pass


MEMBER_ACTIONS = (given_to_a_member, given_and_taken_back, view_given_to_a_member)


def cases():
    for path in PATHS.values():
        # __init__ runs for constructors only; __new__ is called with the
        # class alone, before the instance holds the object: it can only raise
        for hook in ["__setattr__", "__init__" if path.name == "a constructor" else "__new__"]:
            for action in [deleted, given_to_a_member, given_and_taken_back, view_given_to_a_member, disowned, kept,
                           viewed, nothing] if hook != "__new__" else [nothing]:
                if action in MEMBER_ACTIONS and path.rtype != "Qx_InterfaceData_t":
                    continue  # only the interface records have a pointer member of their type
                if action is given_and_taken_back and not path.made:
                    continue  # only the object made owning the storage takes it back
                if action is viewed and not path.view:
                    continue
                yield pytest.param(path.name, hook, action, id=f"{path.name}-{hook}-{action.__name__}")


def hooked_class(path, hook, action, env):
    """The class registered for the path's type (its destructor the
    module's delete_R, as SWIG's proxy classes name it), whose hook does
    `action` with the object the first time and raises."""
    done = []

    def first():
        done.append(1)
        return len(done) == 1

    make = None
    if path.name == "a constructor":
        def make(self):
            q.Qx_InterfaceData_t_swiginit(self, q.new_Qx_InterfaceData_t())
    return failing_class(getattr(path.module, f"delete_{path.rtype}"), hook, first,
                         lambda obj: action(path, obj, env), make)


def member_reaches_nothing(holder, sim):
    """The storage the holder's pointer member was set to was freed: the
    member's getter returns an object holding a null address, refused at
    every use, and the native call that reads the member is refused before
    it is made."""
    member = member_get(holder)
    assert address(member) == 0
    with pytest.raises(ValueError, match="^invalid null reference in method "):
        q.Qx_InterfaceData_t_Serial_get(member)
    calls = sim.calls(UPDATE_CALL)
    with raises_exactly(ValueError, f"too few bytes given for the call in method '{UPDATE_CALL}', argument 2 of "
                                    f"type '{UPDATE} const *const'"):
        q.Qx_Interface_UpdateAllInterfaces("fw.pkg", holder)
    assert sim.calls(UPDATE_CALL) == calls


@pytest.mark.parametrize("name, hook, action", cases())
@isolated
def test_a_failed_creation_honours_what_its_hook_did(capfd, sim, name, hook, action):
    drained(capfd)
    path = PATHS[name]
    custom12 = qxtest.new_record(can, CUSTOM12)
    signal = qxtest.new_record(common, "Qx_Common_Signal_t", Size=12)
    getattr(can, f"{CUSTOM12}_DataArray_IndexSignal_set")(custom12, signal)
    info = qxtest.new_record(q, "Qx_InterfaceInfo_t")
    q.Qx_InterfaceInfo_t_Parameters_ControllerNumber_set(q.Qx_InterfaceInfo_t_Parameters_get(info), 3)
    source, source_record = qxtest.new_record(q, UPDATE), q.new_Qx_InterfaceData_t()
    q.Qx_InterfaceData_t_Serial_set(source_record, 4711)
    member_set(source, source_record)
    env = {"custom12": custom12, "info": info, "source": source, "kept": [],
           "holder": qxtest.new_record(q, UPDATE, NumberOfInterfaces=1)}
    env["cls"] = hooked_class(path, hook, action, env)
    path.register(env["cls"])
    with raises_exactly(Refused, hook):
        path.make(env)
    if action is given_to_a_member:
        # the storage stays with the record, as if the instance had been made
        obj, = env["kept"]
        member = member_get(env["holder"])
        assert address(member) == int(obj) != 0 and not obj.own()
        assert q.Qx_InterfaceData_t_Serial_get(member) == q.Qx_InterfaceData_t_Serial_get(obj)
        calls = sim.calls("Qx_Interface_UpdateAllInterfaces")
        try:
            q.Qx_Interface_UpdateAllInterfaces("fw.pkg", env["holder"])
        except Exception as status:
            assert "too few bytes" not in str(status)  # the device's own verdict on the interface
        assert sim.calls("Qx_Interface_UpdateAllInterfaces") == calls + 1
        del member
        if path.made:
            obj.acquire()  # the one object made owning it takes it back
            path.delete(obj)
    elif action is given_and_taken_back:
        obj, = env["kept"]
        if path.owned:
            # the object owned the storage again, and the binding freed it
            assert int(obj) == 0 and not obj.own()
        else:
            # a constructor's record: the object took it back and keeps it
            assert obj.own() and address(member_get(env["holder"])) == int(obj) != 0
        del obj  # (env["kept"] holds it alone)
    elif action is view_given_to_a_member and not path.made:
        # a view of the source record's storage, which stays
        assert q.Qx_InterfaceData_t_Serial_get(member_get(env["holder"])) == 4711
    elif action is disowned:
        obj, = env["kept"]
        assert int(obj) != 0 and not obj.own()
        path.read(obj)
        if path.made:
            obj.acquire()
            path.delete(obj)
    elif action in (kept, viewed):
        obj, = env["kept"]
        read = path.read if action is kept else path.view[1]
        if path.owned:
            # the storage was freed: what the hook kept holds a null address
            assert int(obj) == 0 and not obj.own()
            with pytest.raises(ValueError, match="^invalid null reference in method "):
                read(obj)
        else:
            assert int(obj) != 0
            read(obj)
    if action in (given_and_taken_back, view_given_to_a_member) and path.owned:
        member_reaches_nothing(env["holder"], sim)
    env["kept"].clear()
    gc.collect()
    if action in (given_and_taken_back, view_given_to_a_member) and path.made:
        # the storage went with the one object made owning it
        member_reaches_nothing(env["holder"], sim)
    # nothing else was touched, and nothing was left without its destructor
    assert q.Qx_InterfaceInfo_t_Parameters_ControllerNumber_get(q.Qx_InterfaceInfo_t_Parameters_get(info)) == 3
    assert common.Qx_Common_Signal_t_Size_get(signal) == 12
    assert q.Qx_InterfaceData_t_Serial_get(member_get(source)) == 4711
    source_record.acquire()
    q.delete_Qx_InterfaceData_t(source_record)
    assert "memory leak" not in qxtest.c_stdout(capfd)
