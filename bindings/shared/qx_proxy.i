/*
 * What the proxy modules print of a record (qx_rules.i %includes this file
 * into every module; generators/gen_stubs.py makes it the repr of each record
 * class of a proxy module, and adds the shapes of its records,
 * generators/repr_shapes.py, to `_qx_shapes`).
 *
 * repr(record) is `Name(Member=value, ...)`:
 *  - the members in their declared order (the shape's, whatever order the
 *    class holds its member properties in; a subclass's own properties
 *    after them); a union shows its largest member alone (the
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
 *    read nothing (`<Type * at 0x..., storage freed>` where the storage
 *    it pointed into was freed); a record met again inside itself
 *    (through pointer members) as `Name(...)`;
 *  - an array member as a list: every item of an array of up to 64 bytes,
 *    else its first 16 items (4 of an array of records) and its length:
 *    `[1, 2, ..., (65536 items)]`; only the items shown are read;
 *  - a record whose storage was freed (deleted, or a view of storage freed
 *    since: its address is null) as `Name(<storage freed>)`, read nothing;
 *    a record of unknown extent (a view of an address nobody made) as
 *    `<Type * at 0x...>`, read nothing, unless the storage the modules made
 *    holds it whole;
 *  - a script's subclass: a member property it overrides as its own getter
 *    gives it, and its own properties, and those of its mix-ins (listed
 *    before the record class or after it), after the record's members (a
 *    list they give cut after 16 items, 4 records, with its length); a
 *    member property replaced on the record class itself alike.
 * The record is read in C from its shape (qx_repr.i; every member of every
 * record is in the layout tables, which the build checks against the
 * declarations). What the repr works out of a class's properties (its
 * plan) is a function of what the planner (_qx_repr.planner, in C) finds of
 * them, which names alone say: the record class, the members asked for,
 * the class's own properties (the order in which a class holds its names
 * matters to none of it). A plan is made once for what is found, and found
 * again under the class's version tag (_qx_repr.tag), which the
 * interpreter changes whenever the class or a base of it changes: a
 * script's subclass costs what its class costs; a class changed is looked
 * at again, and keeps its plan while its properties are the same (a class
 * attribute that a subclass counts its instances in costs that look
 * alone); a class prints as it stands now, and no class is kept alive.
 * A repr never raises, at interpreter exit too: everything it uses is bound
 * in _qx_reprs below, none of it looked up among the module's globals,
 * which the interpreter clears at exit. Where a member cannot be read (a
 * script's subclass whose property raises, an instance never made,
 * storage known to be shorter than the class, a class whose properties are
 * not its record's), the record prints in SWIG's form
 * `<module.Name; proxy of <Swig Object ...> >`.
 */

%pythoncode %{
# The `thisown` of every record class, one property for all (SWIG writes
# the same two lambdas into each class).
_qx_thisown = property(lambda x: x.this.own(), lambda x, v: x.this.own(v), doc="The membership flag")

_qx_shapes = {}  # class name -> shape text (generators/repr_shapes.py), filled at the module's end


def _qx_reprs(module, shapes):
    """(the record repr, the list repr, SWIG's form) of this module, with
    everything they use bound here."""
    from _thread import get_ident
    if __package__ or "." in __name__:
        from . import _qx_storage
    else:
        import _qx_storage
    record, make_shape, tag = _qx_storage._qx_repr.record, _qx_storage._qx_repr.shape, _qx_storage._qx_repr.tag
    planner = _qx_storage._qx_repr.planner
    # the extension module, whose getters SWIG's member properties hold
    ext = globals()["_" + module.rpartition(".")[2]]
    made = {}  # class name -> shape, as qx_repr.i reads it (made on a first repr)
    # (filled by the planner, qx_repr.i:)
    declared = {}  # record class name -> its members' names, in order (on a first repr)
    checked = {}  # a record class's version tag -> what the planner found of it
    found_plans = {}  # what the planner found of a class -> its plan (empty: SWIG's form)
    plans = {}  # a class's version tag -> its plan
    asking = set()  # (thread, class, address) of records whose members are being asked for

    def swig_form(self):
        """SWIG's form of a proxy object (as its _swig_repr writes it)."""
        try:
            try:
                this = "proxy of " + self.this.__repr__()
            except Exception:
                this = ""
            return "<%s.%s; %s >" % (self.__class__.__module__, self.__class__.__name__, this)
        except Exception:
            return object.__repr__(self)

    def list_repr(items, count=None, item_bytes=None):
        """An array's items: all of them where the array holds up to 64
        bytes (`item_bytes` each), else cut after 16 (4 records), with its
        length. `items`: the array's, or its first ones up to the cut at
        least; `count`: its length (default: len(items))."""
        count = len(items) if count is None else count
        if item_bytes is not None and count * item_bytes <= 64:
            limit = count
        else:
            limit = 4 if items and hasattr(items[0], "this") else 16
        if count <= limit:
            return "[" + ", ".join(map(repr, items)) + "]"
        return "[" + ", ".join(map(repr, items[:limit])) + f", ..., ({count} items)]"

    def ask(obj, name):
        """The text of a member a script's subclass gives itself."""
        value = getattr(obj, name)
        return list_repr(value) if type(value) is list else repr(value)

    def plan_of(found):
        """(shape, asks) of what the planner found of a class: the record's
        shape, with the members the class finds as another getter and its
        own properties asked of the object (asks: any such). () for SWIG's
        form."""
        if found is None:
            return ()
        name, asked, own = found
        shape = make_shape(shapes, made, name)
        items = tuple((m[0], 12, 0, 0, m[0][:-1]) if m[0][:-1] in asked else m
                      for m in shape[2]) + tuple((f"{n}=", 12, 0, 0, n) for n in own)
        if all(m[1] != 12 for m in items):
            return (shape, False)
        return ([shape[0], shape[1], items], True)

    kept = plans.get

    def record_repr(self):
        try:
            cls = type(self)
            plan = kept(tag(cls))
            if plan is None:
                plan = planned(cls)
            if not plan:
                return swig_form(self)
            if plan[1]:
                return asked(self, cls, plan[0])
            text = record(self.this, plan[0], cls.__name__)
            # None: storage known to be shorter than the class, not read
            return swig_form(self) if text is None else text
        except Exception:
            return swig_form(self)

    def asked(self, cls, shape):
        """The repr of a record whose members are asked for in part."""
        this = self.this
        mark = (get_ident(), cls, int(this))
        if mark in asking:  # reached again through a member asked for
            return f"{cls.__name__}(...)"
        asking.add(mark)
        try:
            text = record(this, shape, cls.__name__, self, ask)
        finally:
            asking.discard(mark)
        return swig_form(self) if text is None else text

    # planned(cls): the class's plan, worked out in C (and kept) where it
    # was not kept under its tag
    planned = planner((record_repr, module, ext, shapes, declared, checked, found_plans, plans, plan_of))
    return record_repr, list_repr, swig_form


_qx_record_repr, _qx_list_repr, _qx_swig_form = _qx_reprs(__name__, _qx_shapes)
_qx_union_repr = _qx_record_repr  # the union's largest member is in its shape
%}
