"""Registering classes for records, as a Python layer does: a class for
every record of the modules (the exit checks' drivers,
tests/rules/test_rules_init.py), and a class whose instance cannot be made
(the failed creations of test_rules_failed_creations.py and of the model
test's world)."""

SUFFIX = "_swigregister"


def register_every_record(modules, attributes=lambda record: {}):
    """Registers a class for every record of each module through its
    R_swigregister entry: a class named after the record, whose
    __swig_destroy__ is the module's delete_R and which holds
    attributes(record) besides. Returns the classes, in registration
    order."""
    classes = []
    for module in modules:
        for name in [name for name in vars(module) if name.endswith(SUFFIX)]:
            record = name[:-len(SUFFIX)]
            cls = type(record, (), {"__swig_destroy__": getattr(module, "delete_" + record), **attributes(record)})
            getattr(module, name)(cls)
            classes.append(cls)
    return classes


class Refused(Exception):
    """What the hook of a failing class raises."""


def failing_class(destroy, hook, fire, act, make=None):
    """A class to register for a record type whose instance cannot be made:
    its hook (`__init__`, `__new__` or `__setattr__` of "this") first does
    act(obj) with the pointer object (not `__new__`, which has none yet),
    then raises Refused(hook), whenever fire() says so. `destroy` is its
    __swig_destroy__; with `make` (a constructor's path) its `__init__`
    makes the record as SWIG's proxy classes do,
    R_swiginit(self, new_R()), through make(self)."""
    attributes = {"__swig_destroy__": destroy}
    if make is not None:
        def __init__(self):
            make(self)
            if hook == "__init__" and fire():
                act(self.this)
                raise Refused(hook)
        attributes["__init__"] = __init__
    if hook == "__setattr__":
        def __setattr__(self, name, value):
            if fire():
                act(value)
                raise Refused(hook)
            object.__setattr__(self, name, value)
        attributes["__setattr__"] = __setattr__
    if hook == "__new__":
        def __new__(cls):
            if fire():
                raise Refused(hook)
            return object.__new__(cls)
        attributes["__new__"] = staticmethod(__new__)
    return type("Hooked", (), attributes)
