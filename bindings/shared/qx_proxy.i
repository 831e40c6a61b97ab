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
 * The record is read in C from its shape (qx_repr.i); a class without one
 * (a member the layout tables do not place) is printed from its member
 * properties. A repr never raises: where a member cannot be read (or the
 * record's storage is known to be shorter than its class), the record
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


_qx_in_repr = set()  # (thread, class, address) of the records being printed


def _qx_members_repr(self, first_only):
    try:
        cls = type(self)
        address = int(self.this)
        if not address:
            return f"{cls.__name__}(<storage freed>)"
        key = (_qx_thread(), cls, address)
        if key in _qx_in_repr:
            return f"{cls.__name__}(...)"
        _qx_in_repr.add(key)
        try:
            shown, seen = [], {"thisown"}
            for base in reversed(cls.__mro__):
                for name, member in vars(base).items():
                    if isinstance(member, property) and name not in seen:
                        seen.add(name)
                        if not first_only or not shown:
                            shown.append(f"{name}={_qx_value_repr(getattr(self, name))}")
        finally:
            _qx_in_repr.discard(key)
        return f"{cls.__name__}({', '.join(shown)})"
    except Exception:
        return _swig_repr(self)


_qx_shapes = {}  # class name -> shape text (generators/repr_shapes.py), set at the module's end
_qx_made = {}  # class name -> shape, as qx_repr.i reads it (made on a first repr)
_qx_plans = {}  # the module's class -> (shape, the names of a subclass's own properties), or None
_qx_c_repr = globals()["_" + __name__.rpartition(".")[2]]._qx_repr
_QX_CODES = {"u1": (1, 1), "u2": (2, 2), "u4": (3, 4), "u8": (4, 8), "s4": (5, 4), "s8": (6, 8), "f8": (7, 8),
             "z": (8, "S"), "c": (9, 1), "r": (10, None), "p": (11, "P")}


def _qx_bytes(text, host):
    """A shape's byte count: `N`, or `N.pointers.size_ts`."""
    if "." not in text:
        return int(text)
    const, pointers, sizes = map(int, text.split("."))
    return const + (pointers + sizes) * host


def _qx_shape(name):
    """The shape of the record class `name` from its text: [name, size,
    members], a union's largest member alone."""
    shape = _qx_made.get(name)
    if shape is not None:
        return shape
    import sys
    host = 8 if sys.maxsize > 2 ** 32 else 4
    kind, size, members = _qx_shapes[name].split("|")
    shape = _qx_made[name] = [name, _qx_bytes(size, host), ()]
    items, largest = [], -1
    try:
        for text in members.split(";") if members else ():
            label, code, offset, count, argument = text.split(",", 4)
            number, width = _QX_CODES[code]
            count = int(count) if count else 0
            if code == "r":
                argument = _qx_shape(argument)
                width = argument[1]
            elif code == "p":
                target, native = argument.split(",", 1)
                argument = (_qx_shape(target) if target else None, native)
            width = host if width in ("P", "S") else width
            item = (label + "=", number, _qx_bytes(offset, host), count, argument if code in "rp" else None)
            if kind == "s":
                items.append(item)
            elif width * max(count, 1) > largest:
                items, largest = [item], width * max(count, 1)
    except Exception:
        del _qx_made[name]
        raise
    shape[2] = tuple(items)
    return shape


def _qx_plan(cls):
    """(shape, the names of a subclass's own properties) of a class whose
    properties its shape prints, else None."""
    plan = None
    for base in cls.__mro__:
        if base.__name__ in _qx_shapes and base.__repr__ in (_qx_record_repr, _qx_union_repr):
            names, seen = [], {"thisown"}
            for each in reversed(cls.__mro__):
                for name, member in vars(each).items():
                    if isinstance(member, property) and name not in seen:
                        seen.add(name)
                        names.append(name)
            own = [name for name in names if not any(name in vars(b) for b in base.__mro__)]
            declared = [m.split(",", 1)[0] for m in _qx_shapes[base.__name__].split("|")[2].split(";") if m]
            if [name for name in names if name not in own] == declared:
                plan = (_qx_shape(base.__name__), own)
            break
    if cls.__module__ == __name__:  # a script's subclasses are not kept alive here
        _qx_plans[cls] = plan
    return plan


def _qx_with_own(self, cls, plan):
    """A subclass's record with its own properties after the record's."""
    key = (_qx_thread(), cls, int(self.this))
    if key in _qx_in_repr:
        return f"{cls.__name__}(...)"
    _qx_in_repr.add(key)
    try:
        text = _qx_c_repr(self.this, plan[0], cls.__name__)
        if text is None or text.endswith("(<storage freed>)"):
            return text
        return text[:-1] + "".join(f", {n}={_qx_value_repr(getattr(self, n))}" for n in plan[1]) + ")"
    finally:
        _qx_in_repr.discard(key)


def _qx_repr_of(self, union):
    cls = type(self)
    try:
        plan = _qx_plans[cls] if cls in _qx_plans else _qx_plan(cls)
        if plan is not None:
            text = _qx_with_own(self, cls, plan) if plan[1] else _qx_c_repr(self.this, plan[0], cls.__name__)
            # None: storage known to be shorter than the class, not read
            return _swig_repr(self) if text is None else text
    except Exception:
        return _swig_repr(self)
    return _qx_members_repr(self, union)


def _qx_record_repr(self):
    return _qx_repr_of(self, False)


def _qx_union_repr(self):
    return _qx_repr_of(self, True)
%}
