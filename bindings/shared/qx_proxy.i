/*
 * What the proxy modules print of a record (qx_rules.i %includes this file
 * into every module; generators/gen_stubs.py makes it the repr of each record
 * class of a proxy module, and appends the shapes of its records,
 * generators/repr_shapes.py, as `_qx_shapes`).
 *
 * repr(record) is `Name(Member=value, ...)`:
 *  - the members in their declared order (the order of the class's member
 *    properties, which SWIG writes in that order; a subclass's own
 *    properties after them); a union shows its largest member alone (the
 *    first of the largest), which covers all of the union's bytes, since
 *    the others read the same bytes as another type (a pointer member
 *    among them would be an address made of data);
 *  - a value as the value its bytes hold: an int, a float, a text, also
 *    for the members whose getter gives a pointer object (`Length=5` where
 *    the getter of a u16_t member of qx_api returns a `u16_t *` object);
 *  - a nested record as its own repr; a pointer member that holds no
 *    address as None; a pointer member is followed only into storage the
 *    modules made and know to be live (bindings/shared/qx_repr.i): the
 *    record it points to as its own repr (`Name(<storage freed>)` once
 *    that storage was freed), any other address as `<Type * at 0x...>`,
 *    read nothing; a record met again inside itself (through pointer
 *    members) as `Name(...)`;
 *  - an array member as a list, cut after 16 items (4 for an array of
 *    records) with its length: `[1, 2, ..., (65536 items)]`; only the
 *    items shown are read;
 *  - a record whose storage was freed (deleted, or a view of storage freed
 *    since: its address is null) as `Name(<storage freed>)`, read nothing.
 * The record is read in C from its shape (qx_repr.i; every member of every
 * record is in the layout tables, which the build checks against the
 * declarations). A repr never raises: where a member cannot be read (a
 * script's subclass whose property raises, an instance never made, storage
 * known to be shorter than the class, a class without a shape), the record
 * prints in SWIG's form `<module.Name; proxy of <Swig Object ...> >`.
 */

%include "qx_repr.i"

%pythoncode %{
from _thread import get_ident as _qx_thread

# The `thisown` of every record class, one property for all (SWIG writes
# the same two lambdas into each class).
_qx_thisown = property(lambda x: x.this.own(), lambda x, v: x.this.own(v), doc="The membership flag")


def _qx_list_repr(items, count=None):
    """An array's items, cut after 16 (4 records), with its length where
    cut. `items`: the array's, or its first ones up to the cut at least;
    `count`: its length (default: len(items))."""
    count = len(items) if count is None else count
    limit = 4 if items and hasattr(items[0], "this") else 16
    if count <= limit:
        return "[" + ", ".join(map(repr, items)) + "]"
    return "[" + ", ".join(map(repr, items[:limit])) + f", ..., ({count} items)]"


def _qx_value_repr(value):
    return _qx_list_repr(value) if type(value) is list else repr(value)


_qx_in_repr = set()  # (thread, class, address) of a script's subclasses being printed
_qx_shapes = {}  # class name -> shape text (generators/repr_shapes.py), set at the module's end
_qx_made = {}  # class name -> shape, as qx_repr.i reads it (made on a first repr)
_qx_plans = {}  # the module's class -> (shape, the names of a subclass's own properties), or None
_qx_c_repr = globals()["_" + __name__.rpartition(".")[2]]._qx_repr.record  # qx_repr.i
_qx_c_shape = globals()["_" + __name__.rpartition(".")[2]]._qx_repr.shape


def _qx_plan(cls):
    """(shape, the names of a subclass's own properties) where the class's
    properties are those its shape prints (a subclass's own after them)."""
    plan = None
    base = next((b for b in cls.__mro__ if b.__repr__ in (_qx_record_repr, _qx_union_repr)
                 and b.__name__ in _qx_shapes), None)
    if base:
        names = list(dict.fromkeys(n for b in reversed(cls.__mro__) for n, m in vars(b).items()
                                   if isinstance(m, property) and n != "thisown"))
        own = [n for n in names if not any(n in vars(b) for b in base.__mro__)]
        declared = [m.split(",", 1)[0] for m in _qx_shapes[base.__name__].split("|")[2].split(";") if m]
        if names[:len(names) - len(own)] == declared:
            plan = (_qx_c_shape(_qx_shapes, _qx_made, base.__name__), own)
    if cls.__module__ == __name__:  # a script's subclasses are not kept alive here
        _qx_plans[cls] = plan
    return plan


def _qx_record_repr(self):
    cls = type(self)
    try:
        plan = _qx_plans[cls] if cls in _qx_plans else _qx_plan(cls)
        text = plan and _qx_c_repr(self.this, plan[0], cls.__name__)
        if text and plan[1] and not text.endswith("(<storage freed>)"):
            # a script's subclass: its own properties after the record's
            key = (_qx_thread(), cls, int(self.this))
            if key in _qx_in_repr:
                return f"{cls.__name__}(...)"
            _qx_in_repr.add(key)
            try:
                text = text[:-1] + "".join(f", {n}={_qx_value_repr(getattr(self, n))}" for n in plan[1]) + ")"
            finally:
                _qx_in_repr.discard(key)
        # None: storage known to be shorter than the class, not read
        return text or _swig_repr(self)
    except Exception:
        return _swig_repr(self)


_qx_union_repr = _qx_record_repr  # the union's largest member is in its shape
%}
