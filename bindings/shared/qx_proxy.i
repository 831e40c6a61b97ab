/*
 * What the proxy modules print of a record (qx_rules.i %includes this file
 * into every module; generators/gen_stubs.py makes it the repr of each record
 * class of a proxy module).
 *
 * repr(record) is `Name(Member=value, ...)`:
 *  - the members in their declared order (the order of the class's member
 *    properties, which SWIG writes in that order; a subclass's own
 *    properties after them); a union shows its first
 *    member alone, since the others read the same bytes as another type
 *    (a pointer member among them would be an address made of data);
 *  - a nested record, or a record a pointer member points to, as its own
 *    repr; a pointer member that holds no address as None; a record met
 *    again inside itself (through pointer members) as `Name(...)`;
 *  - an array member as a list, cut after 16 items (4 for an array of
 *    records) with its length: `[1, 2, ..., (65536 items)]`;
 *  - a record whose storage was freed (deleted, or a view of storage freed
 *    since: its address is null) as `Name(<storage freed>)`, read nothing.
 * A repr never raises: where a member cannot be read, the record prints in
 * SWIG's form `<module.Name; proxy of <Swig Object ...> >`.
 */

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


def _qx_record_repr(self):
    return _qx_members_repr(self, False)


def _qx_union_repr(self):
    return _qx_members_repr(self, True)
%}
