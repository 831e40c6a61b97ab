/*
 * The printer behind a record's repr (qx_proxy.i): reads a record's bytes
 * from the shape of its class (the texts generators/repr_shapes.py writes
 * into the proxy module, read into the lists below) and writes
 * `Name(Member=value, ...)`. Its functions lie in a small module object
 * that the storage module alone holds, as `_qx_repr` (its namespace is
 * its own; the four extension modules install their bindings and
 * constants alone, and the proxy modules import the storage module for
 * it). No docstrings:
 *
 *   _qx_repr.shape(texts, made, name) -> the shape of class `name` read from its
 *   text in `texts` (generators/repr_shapes.py describes them) and kept in
 *   `made`, with those of the records it holds and points to; a union
 *   keeps its largest member alone, the first of the largest
 *   _qx_repr.record(this, shape, name[, obj, ask]) -> str, or None where
 *   the record's storage is known to be shorter than its class (read
 *   nothing; the caller prints SWIG's form); a shape of another form
 *   raises ValueError, read nothing. A member of code 12 is asked of the
 *   object: ask(obj, member name) gives its text (a script's subclass)
 *   _qx_repr.tag(cls) -> the interpreter's version tag of the class, which
 *   changes whenever the class or a base of it changes (0: none now), so
 *   that what a repr worked out of a class's properties is found under it
 *   _qx_repr.planner(context) -> planned, the function that works out a
 *   record class's plan (what the repr of an instance prints of its
 *   properties: qx_proxy.i) for the proxy module of `context`, (repr,
 *   module, ext, texts, declared, checked, found_plans, plans, plan_of):
 *   planned(cls) looks at the class and its bases, in C, and finds, in
 *   names alone (so that it holds no class, no property): None where no
 *   class of its MRO is a record class of the module (its own `__repr__`
 *   `repr`, its `__module__` `module`, its name a key of `texts`, whose
 *   members' names `declared` keeps), or where the properties of that
 *   record class and its bases (thisown aside) are not its members; else
 *   (record class's name, the members the class finds as anything but the
 *   property SWIG wrote for them, whose getter is `ext`'s
 *   <name>_<member>_get (or wraps it and says so, as functools.wraps does:
 *   `__wrapped__`), the other properties of the class and its bases, not
 *   held by a class of the record class's MRO, in the order of the MRO from
 *   its end): those two asked for. The order in which a class holds its
 *   names matters to none of it. The plan of what it found is
 *   found_plans[found] (plan_of(found) makes it, once), and is kept in
 *   plans under the class's version tag (tag(), above): a class changed
 *   since is looked at again, and keeps its plan while what it finds is
 *   the same. What it finds of a record class itself is kept in `checked`
 *   under that class's tag, so that the look at a subclass changed reads
 *   the subclass's own names alone. Each of the dicts is emptied at 4,096
 *   entries (classes made or changed without end).
 *
 * shape:  [class name, size, members]; a member (label "Name=", code,
 *         offset, count, argument); count 0 for one item.
 * codes:  1-8 the scalars u8 u16 u32 u64 s32 s64 f64 size_t (printed as
 *         repr prints an int or a float), 9 a char array (its text up to
 *         the first zero byte, as the member's getter returns it),
 *         10 a record (argument: its shape), 11 a pointer (argument:
 *         (the pointed record's shape or None, the native type)), 12 a
 *         member the object is asked for (argument: its name; no bytes).
 *
 * Rules:
 *  - What is read is what is printed. An array of up to QX_REPR_WHOLE
 *    bytes (64: a CAN FD frame's data) prints every item; a longer one
 *    its first 16 items (4 of an array of records), then `..., (N items)`,
 *    and only those are read. A union's shape holds its largest member,
 *    so that a union prints every byte it has unless that member holds an
 *    array of more than QX_REPR_WHOLE bytes, a text or a pointer.
 *  - While a record is read, the maker of its storage is pinned, as a
 *    call pins what it converted: Python code that runs meanwhile (a
 *    member asked for, a finalizer) cannot free it.
 *  - A record is read only from storage the modules know to be live. An
 *    object that knows the bytes it reaches (made owning them, or a view
 *    into such storage) is read where it reaches the whole class; one of
 *    unknown extent (a pointer member's view of an address nobody noted,
 *    a pointer a native function returned) is read only where the index
 *    of the live storage finds the whole class from its address on, prints
 *    as freed inside a freed mark, and anywhere else prints
 *    `<Type * at 0x...>` and is not read.
 *  - A pointer member is followed only into storage the modules made and
 *    know to be live, reaching a whole record of the pointed class: what
 *    the member's note says, else what the index of the live storage says
 *    of the address (qx_member_room, as the members' checks ask it). Into
 *    storage known to be freed it prints `Name(<storage freed>)` (what the
 *    getter's view of it prints), or, pointing at anything but a record,
 *    `<type at 0x..., storage freed>`; a null address prints None; any
 *    other address, and every pointer to something other than a record,
 *    prints `<type at 0x...>` and is not read.
 *  - A record met again inside itself (through pointer members) prints as
 *    `Name(...)`; the interpreter's recursion limit bounds the depth.
 *  - Every read is a byte copy (memcpy): an address of any alignment reads
 *    soundly.
 *  - The functions are names a script can reach, and a shape a list it can
 *    change: the printer looks at a shape afresh at each record, holds the
 *    members it walks while it walks them (Python code runs meanwhile: a
 *    member asked for, an __index__), reads no record of more bytes than
 *    were checked; the shape reader holds the text it reads, and refuses a
 *    number beyond PY_SSIZE_T_MAX (ValueError) before any arithmetic
 *    overflows. A shape of another form raises; nothing crashes.
 */

%header %{
/* Arrays of up to this many bytes print every item. */
#define QX_REPR_WHOLE 64

/* The text being written, and the object its members of code 12 are
 * asked of (obj, through ask; NULL: none). */
typedef struct {
  char *text;
  size_t used, room;
  PyObject *obj, *ask;
  char local[512];
} qx_repr_buffer;

/* The records being printed, innermost first: a record met again is cut. */
typedef struct qx_repr_frame {
  PyObject *shape;
  const char *at;
  const struct qx_repr_frame *outer;
} qx_repr_frame;

static int qx_repr_put(qx_repr_buffer *buf, const char *text, size_t n) {
  if (buf->used + n > buf->room) {
    size_t room = (buf->used + n) * 2;
    char *grown = buf->text == buf->local ? (char *)PyMem_Malloc(room) : (char *)PyMem_Realloc(buf->text, room);
    if (!grown) {
      PyErr_NoMemory();
      return -1;
    }
    if (buf->text == buf->local) memcpy(grown, buf->local, buf->used);
    buf->text = grown;
    buf->room = room;
  }
  memcpy(buf->text + buf->used, text, n);
  buf->used += n;
  return 0;
}

static inline int qx_repr_puts(qx_repr_buffer *buf, const char *text) {
  return qx_repr_put(buf, text, strlen(text));
}

/* A str's UTF-8 form (the labels and names are ASCII). */
static int qx_repr_put_str(qx_repr_buffer *buf, PyObject *str) {
  Py_ssize_t n;
  const char *text = PyUnicode_AsUTF8AndSize(str, &n);
  return text ? qx_repr_put(buf, text, (size_t)n) : -1;
}

static int qx_repr_put_repr(qx_repr_buffer *buf, PyObject *value) {
  PyObject *text;
  int res;
  if (!value) return -1;
  text = PyObject_Repr(value);
  Py_DECREF(value);
  if (!text) return -1;
  res = qx_repr_put_str(buf, text);
  Py_DECREF(text);
  return res;
}

static int qx_repr_record(qx_repr_buffer *buf, PyObject *shape, PyObject *name, const char *at, size_t room,
                          const qx_repr_frame *outer);

/* Whether `shape` has the form above (its members are looked at as they
 * are printed). */
static inline int qx_repr_is_shape(PyObject *shape) {
  return PyList_CheckExact(shape) && PyList_GET_SIZE(shape) == 3 && PyUnicode_Check(PyList_GET_ITEM(shape, 0)) &&
         PyLong_CheckExact(PyList_GET_ITEM(shape, 1)) && PyTuple_CheckExact(PyList_GET_ITEM(shape, 2));
}

static int qx_repr_malformed(void) {
  PyErr_SetString(PyExc_ValueError, "a record's shape of another form");
  return -1;
}

/* The size of a shape of the form above: (size_t)-1 with the error set
 * where it is negative or beyond size_t. */
static inline size_t qx_repr_size(PyObject *shape) {
  return PyLong_AsSize_t(PyList_GET_ITEM(shape, 1));
}

/* The pointer member at `at`: see the rules above. */
static int qx_repr_pointer(qx_repr_buffer *buf, PyObject *argument, const char *at, const qx_repr_frame *outer) {
  PyObject *target;
  void *value;
  char text[64];
  size_t room;
  if (!PyTuple_CheckExact(argument) || PyTuple_GET_SIZE(argument) != 2 || !PyUnicode_Check(PyTuple_GET_ITEM(argument, 1)))
    return qx_repr_malformed();
  target = PyTuple_GET_ITEM(argument, 0);
  if (target != Py_None && !qx_repr_is_shape(target)) return qx_repr_malformed();
  memcpy(&value, at, sizeof value);
  if (!value) return qx_repr_puts(buf, "None");
  room = qx_member_room(at, value);
  if (room == 0 && target != Py_None) {
    if (qx_repr_put_str(buf, PyList_GET_ITEM(target, 0)) < 0) return -1;
    return qx_repr_puts(buf, "(<storage freed>)");
  }
  if (target != Py_None && room != QX_EXTENT_UNKNOWN) {
    size_t size = qx_repr_size(target);
    if (size == (size_t)-1 && PyErr_Occurred()) return -1;
    if (room >= size) return qx_repr_record(buf, target, NULL, (const char *)value, room, outer);
  }
  if (qx_repr_puts(buf, "<") < 0 || qx_repr_put_str(buf, PyTuple_GET_ITEM(argument, 1)) < 0) return -1;
  snprintf(text, sizeof text, room == 0 ? " at %p, storage freed>" : " at %p>", value);
  return qx_repr_puts(buf, text);
}

/* An integer's decimal digits (`-` first where `negative`), as repr
 * writes an int. */
static int qx_repr_put_decimal(qx_repr_buffer *buf, unsigned long long magnitude, int negative) {
  char text[24];
  char *at = text + sizeof text;
  do {
    *--at = (char)('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (negative) *--at = '-';
  return qx_repr_put(buf, at, (size_t)(text + sizeof text - at));
}

/* One item of a member at `at`, within `room` bytes. */
static int qx_repr_item(qx_repr_buffer *buf, long code, PyObject *argument, const char *at, Py_ssize_t count,
                        size_t room, const qx_repr_frame *outer) {
  union {
    uint8_t u8;
    uint16_t u16;
    uint32_t u32;
    uint64_t u64;
    int32_t s32;
    int64_t s64;
    double f64;
    size_t z;
  } v;
  switch (code) {
    case 1: memcpy(&v.u8, at, 1); return qx_repr_put_decimal(buf, v.u8, 0);
    case 2: memcpy(&v.u16, at, 2); return qx_repr_put_decimal(buf, v.u16, 0);
    case 3: memcpy(&v.u32, at, 4); return qx_repr_put_decimal(buf, v.u32, 0);
    case 4: memcpy(&v.u64, at, 8); return qx_repr_put_decimal(buf, v.u64, 0);
    /* (a negative value's magnitude taken in unsigned arithmetic: no
     * overflow at the type's least value) */
    case 5:
      memcpy(&v.s32, at, 4);
      return qx_repr_put_decimal(buf, v.s32 < 0 ? 0ull - (unsigned long long)v.s32 : (unsigned long long)v.s32,
                                 v.s32 < 0);
    case 6:
      memcpy(&v.s64, at, 8);
      return qx_repr_put_decimal(buf, v.s64 < 0 ? 0ull - (unsigned long long)v.s64 : (unsigned long long)v.s64,
                                 v.s64 < 0);
    case 8: memcpy(&v.z, at, sizeof v.z); return qx_repr_put_decimal(buf, v.z, 0);
    case 7: {
      char *repr;
      int res;
      memcpy(&v.f64, at, 8);
      repr = PyOS_double_to_string(v.f64, 'r', 0, Py_DTSF_ADD_DOT_0, NULL);
      if (!repr) return -1;
      res = qx_repr_puts(buf, repr);
      PyMem_Free(repr);
      return res;
    }
    case 9: return qx_repr_put_repr(buf, qx_text_from_buffer(at, (size_t)count));
    case 10: return qx_repr_record(buf, argument, NULL, at, room, outer);
    case 11: return qx_repr_pointer(buf, argument, at, outer);
    default: PyErr_SetString(PyExc_ValueError, "unknown member code in a record's shape"); return -1;
  }
}

/* A member (label, code, offset, count, argument) of the record at
 * `start`, whose shape gave `size` bytes: a member reaching past them is
 * refused, read nothing. */
static int qx_repr_member(qx_repr_buffer *buf, PyObject *member, const char *start, size_t size,
                          const qx_repr_frame *outer) {
  long code;
  Py_ssize_t offset, count, i, shown;
  PyObject *argument;
  const char *at;
  size_t step, limit;
  char text[40];
  if (!PyTuple_CheckExact(member) || PyTuple_GET_SIZE(member) != 5 || !PyUnicode_Check(PyTuple_GET_ITEM(member, 0)))
    return qx_repr_malformed();
  code = PyLong_AsLong(PyTuple_GET_ITEM(member, 1));
  offset = PyLong_AsSsize_t(PyTuple_GET_ITEM(member, 2));
  count = PyLong_AsSsize_t(PyTuple_GET_ITEM(member, 3));
  argument = PyTuple_GET_ITEM(member, 4);
  if (PyErr_Occurred()) return -1;
  if (code == 12) {
    /* asked of the object: its text as the caller's ask() gives it */
    PyObject *text;
    int res;
    if (!buf->ask || !PyUnicode_Check(argument)) return qx_repr_malformed();
    if (qx_repr_put_str(buf, PyTuple_GET_ITEM(member, 0)) < 0) return -1;
    if (!(text = PyObject_CallFunctionObjArgs(buf->ask, buf->obj, argument, NULL))) return -1;
    res = PyUnicode_Check(text) ? qx_repr_put_str(buf, text) : qx_repr_malformed();
    Py_DECREF(text);
    return res;
  }
  if (code == 10 && !qx_repr_is_shape(argument)) return qx_repr_malformed();
  switch (code) {
    case 1: case 9: step = 1; break;
    case 2: step = 2; break;
    case 3: case 5: step = 4; break;
    case 4: case 6: case 7: step = 8; break;
    case 8: step = sizeof(size_t); break;
    case 10:
      step = qx_repr_size(argument);
      if (step == (size_t)-1 && PyErr_Occurred()) return -1;
      break;
    case 11: step = sizeof(void *); break;
    default: return qx_repr_malformed();
  }
  if (offset < 0 || count < 0 || (size_t)offset > size ||
      (count ? (size_t)count : 1) > (size - (size_t)offset) / (step ? step : 1))
    return qx_repr_malformed();
  at = start + offset;
  if (qx_repr_put_str(buf, PyTuple_GET_ITEM(member, 0)) < 0) return -1;
  if (count == 0 || code == 9) return qx_repr_item(buf, code, argument, at, count, step, outer);
  /* every item of an array of up to QX_REPR_WHOLE bytes, else its head */
  limit = (size_t)count * step <= QX_REPR_WHOLE ? (size_t)count : code == 10 ? 4 : 16;
  shown = count <= (Py_ssize_t)limit ? count : (Py_ssize_t)limit;
  if (qx_repr_puts(buf, "[") < 0) return -1;
  for (i = 0; i < shown; i++) {
    if ((i && qx_repr_puts(buf, ", ") < 0) || qx_repr_item(buf, code, argument, at + i * step, 0, step, outer) < 0)
      return -1;
  }
  if (shown < count) {
    snprintf(text, sizeof text, ", ..., (%zd items)]", count);
    return qx_repr_puts(buf, text);
  }
  return qx_repr_puts(buf, "]");
}

/* The record of `shape` at `at`, within `room` bytes (what the caller
 * checked), printed as `name` (NULL: the shape's own). The shape is
 * looked at afresh, and its members held while they are walked: Python
 * code that runs meanwhile (a member asked for, an __index__) may change
 * or drop the lists and tuples of a shape a script made. */
static int qx_repr_record(qx_repr_buffer *buf, PyObject *shape, PyObject *name, const char *at, size_t room,
                          const qx_repr_frame *outer) {
  PyObject *members;
  size_t size;
  qx_repr_frame frame = {shape, at, outer};
  const qx_repr_frame *seen;
  Py_ssize_t i;
  int res = 0;
  if (!qx_repr_is_shape(shape)) return qx_repr_malformed();
  size = qx_repr_size(shape);
  if (size == (size_t)-1 && PyErr_Occurred()) return -1;
  if (size > room) return qx_repr_malformed();
  if (qx_repr_put_str(buf, name ? name : PyList_GET_ITEM(shape, 0)) < 0) return -1;
  for (seen = outer; seen; seen = seen->outer) {
    if (seen->shape == shape && seen->at == at) return qx_repr_puts(buf, "(...)");
  }
  if (Py_EnterRecursiveCall(" while printing a record")) return -1;
  members = Py_NewRef(PyList_GET_ITEM(shape, 2));
  if (qx_repr_puts(buf, "(") < 0) res = -1;
  for (i = 0; !res && i < PyTuple_GET_SIZE(members); i++) {
    if ((i && qx_repr_puts(buf, ", ") < 0) || qx_repr_member(buf, PyTuple_GET_ITEM(members, i), at, size, &frame) < 0)
      res = -1;
  }
  Py_DECREF(members);
  Py_LeaveRecursiveCall();
  return res ? res : qx_repr_puts(buf, ")");
}

/* What the record at `start`, an object of unknown extent, may print:
 * 1 where the index of the live storage finds `size` bytes from it on
 * (*owner the storage's maker, NULL: none); else its form without reading
 * it, `<Type * at 0x...>` (storage not known, or shorter than the class)
 * or `Name(<storage freed>)` (inside a freed mark), and 0; -1 with the
 * error set. */
static int qx_repr_unknown_extent(qx_repr_buffer *buf, PyObject *this, PyObject *shape, PyObject *name,
                                  const char *start, size_t size, PyObject **owner) {
  size_t extent = 0;
  const char *type;
  char text[40];
  switch (qx_made_lookup(start, &extent, owner)) {
    case QX_MADE_LIVE:
      if (extent >= size) return 1;
      break;
    case QX_MADE_FREED:
      return qx_repr_put_str(buf, name) < 0 || qx_repr_puts(buf, "(<storage freed>)") < 0 ? -1 : 0;
    default:
      break;
  }
  type = SWIG_TypePrettyName(((SwigPyObject *)this)->ty);
  if (qx_repr_puts(buf, "<") < 0) return -1;
  if (type ? qx_repr_puts(buf, type) < 0
           : qx_repr_put_str(buf, PyList_GET_ITEM(shape, 0)) < 0 || qx_repr_puts(buf, " *") < 0)
    return -1;
  snprintf(text, sizeof text, " at %p>", (const void *)start);
  return qx_repr_puts(buf, text) < 0 ? -1 : 0;
}

/* _qx_repr.record(this, shape, name[, obj, ask]): see the top of this
 * file. */
static PyObject *qx_repr_method(PyObject *SWIGUNUSEDPARM(module), PyObject *const *args, Py_ssize_t nargs) {
  qx_repr_buffer buf;
  qx_pointer *this;
  const char *start;
  PyObject *shape, *result = NULL, *maker;
  size_t size;
  int res;
  if ((nargs != 3 && nargs != 5) || !qx_is_pointer_object(args[0]) || !qx_repr_is_shape(args[1]) ||
      !PyUnicode_Check(args[2]) || (nargs == 5 && !PyCallable_Check(args[4]))) {
    PyErr_SetString(PyExc_TypeError, "record(this, shape, name[, obj, ask])");
    return NULL;
  }
  this = (qx_pointer *)args[0];
  start = (const char *)qx_address_of(args[0]); /* null for a view of storage freed since */
  shape = args[1];
  size = qx_repr_size(shape);
  if (size == (size_t)-1 && PyErr_Occurred()) return NULL;
  if (this->extent != QX_EXTENT_UNKNOWN && start && this->extent < size) Py_RETURN_NONE;
  buf.text = buf.local;
  buf.used = 0;
  buf.room = sizeof buf.local;
  buf.obj = nargs == 5 ? args[3] : NULL;
  buf.ask = nargs == 5 ? args[4] : NULL;
  if (!start) {
    res = qx_repr_put_str(&buf, args[2]) < 0 || qx_repr_puts(&buf, "(<storage freed>)") < 0 ? -1 : 0;
  } else {
    /* The storage's maker, pinned while the record is read, as a call pins
     * what it converted: Python code that runs meanwhile (a member asked
     * for, a finalizer) cannot free it (its destructor refuses) */
    maker = this->keeper ? this->keeper : args[0];
    res = this->extent == QX_EXTENT_UNKNOWN
              ? qx_repr_unknown_extent(&buf, args[0], shape, args[2], start, size, &maker)
              : 1;
    if (res == 1) {
      if (maker) {
        Py_INCREF(maker);
        ((qx_pointer *)maker)->pins++;
      }
      res = qx_repr_record(&buf, shape, args[2], start, size, NULL);
      if (maker) {
        ((qx_pointer *)maker)->pins--;
        Py_DECREF(maker);
      }
    }
  }
  if (res == 0) result = PyUnicode_DecodeUTF8(buf.text, (Py_ssize_t)buf.used, NULL);
  if (buf.text != buf.local) PyMem_Free(buf.text);
  return result;
}

/* _qx_repr.tag(cls): see the top of this file. A tag is never given to
 * another class, nor again to the same one (the interpreter counts them
 * up), so that a tag names a class as it stands. */
static inline unsigned long qx_type_tag(PyTypeObject *type) {
#if PY_VERSION_HEX < 0x030D0000
  /* (before 3.13 a tag is valid while the type has this flag) */
  if (!PyType_HasFeature(type, Py_TPFLAGS_VALID_VERSION_TAG)) return 0;
#endif
  return type->tp_version_tag;
}

static PyObject *qx_repr_tag_method(PyObject *SWIGUNUSEDPARM(module), PyObject *cls) {
  if (!PyType_Check(cls)) {
    PyErr_SetString(PyExc_TypeError, "tag(cls)");
    return NULL;
  }
  return PyLong_FromUnsignedLong(qx_type_tag((PyTypeObject *)cls));
}

/* The names planned() looks up, interned once (at the module's start). */
static PyObject *qx_repr_name_repr, *qx_repr_name_module, *qx_repr_name_fget, *qx_repr_name_wrapped;

/* The namespace of an entry of an MRO, as vars() gives it (a new
 * reference; NULL, with no error, for an entry that is no class). */
static PyObject *qx_class_dict(PyObject *type) {
  if (!PyType_Check(type)) return NULL;
#if PY_VERSION_HEX >= 0x030C0000
  return PyType_GetDict((PyTypeObject *)type); /* (a static builtin type keeps it elsewhere) */
#else
  return Py_XNewRef(((PyTypeObject *)type)->tp_dict);
#endif
}

/* What the class finds under `name` in its MRO `mro`, as a new reference
 * (NULL: nothing, or an error where one is set). */
static PyObject *qx_class_lookup(PyObject *mro, PyObject *name) {
  Py_ssize_t i;
  for (i = 0; i < PyTuple_GET_SIZE(mro); i++) {
    PyObject *dict = qx_class_dict(PyTuple_GET_ITEM(mro, i)), *value;
    if (!dict) continue;
    value = Py_XNewRef(PyDict_GetItemWithError(dict, name));
    Py_DECREF(dict);
    if (value || PyErr_Occurred()) return value;
  }
  return NULL;
}

/* Whether any class of `mro` holds `name` itself (-1: an error). */
static int qx_class_holds(PyObject *mro, PyObject *name) {
  Py_ssize_t i;
  int res = 0;
  for (i = 0; !res && i < PyTuple_GET_SIZE(mro); i++) {
    PyObject *dict = qx_class_dict(PyTuple_GET_ITEM(mro, i));
    if (!dict) continue;
    res = PyDict_Contains(dict, name);
    Py_DECREF(dict);
  }
  return res;
}

/* Whether `value` is the member property that SWIG wrote into record class
 * `record` for member `name`: a property (not a subclass of it, which may
 * get otherwise) whose getter is the extension module's
 * `<record>_<name>_get`, or a wrapper of it that says so as functools.wraps
 * does (`__wrapped__`: a wrapper that checks or logs what the getter gives,
 * as the test suite's check of the results against the stubs; a few
 * wrappers deep at most); -1: an error. */
static int qx_is_swig_member(PyObject *value, PyObject *ext, PyObject *record, PyObject *name) {
  PyObject *getter;
  const char *got, *a, *b;
  Py_ssize_t na, nb;
  int res = 0, depth;
  if (!Py_IS_TYPE(value, &PyProperty_Type)) return 0;
  if (!(getter = PyObject_GetAttr(value, qx_repr_name_fget))) return -1;
  for (depth = 0; depth < 8 && !PyCFunction_Check(getter); depth++) {
    /* (Python code may run here: what it looks at is held) */
    PyObject *wrapped = PyObject_GetAttr(getter, qx_repr_name_wrapped);
    Py_DECREF(getter);
    if (!wrapped) {
      if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return -1;
      PyErr_Clear();
      return 0;
    }
    getter = wrapped;
  }
  if (PyCFunction_Check(getter) && PyCFunction_GET_SELF(getter) == ext) {
    got = ((PyCFunctionObject *)getter)->m_ml->ml_name;
    if (!(a = PyUnicode_AsUTF8AndSize(record, &na)) || !(b = PyUnicode_AsUTF8AndSize(name, &nb))) {
      res = -1;
    } else {
      res = strlen(got) == (size_t)na + (size_t)nb + 5 && !memcmp(got, a, (size_t)na) && got[na] == '_' &&
            !memcmp(got + na + 1, b, (size_t)nb) && !strcmp(got + na + 1 + nb, "_get");
    }
  }
  Py_DECREF(getter);
  return res;
}

/* Whether tuple `items` holds `item` itself. */
static int qx_tuple_holds(PyObject *items, PyObject *item) {
  Py_ssize_t i;
  for (i = 0; i < PyTuple_GET_SIZE(items); i++) {
    if (PyTuple_GET_ITEM(items, i) == item) return 1;
  }
  return 0;
}

/* What record class `record` (named `name`, its members `declared`) and its
 * bases give the repr of its instances: None where their properties
 * (thisown aside) are not the declared members; else (found, declared,
 * the declared as a frozenset), where found = (name, the declared members
 * the class finds as anything but SWIG's property, ()): what planned()
 * gives for the class itself. */
static PyObject *qx_record_level(PyObject *record, PyObject *name, PyObject *declared, PyObject *ext) {
  PyObject *mro = Py_XNewRef(((PyTypeObject *)record)->tp_mro), *names = NULL, *seen = NULL, *asked = NULL;
  PyObject *result = NULL, *key, *value;
  Py_ssize_t i, at;
  int res;
  if (!mro || !PyTuple_Check(mro) || !PyTuple_CheckExact(declared)) goto none;
  for (i = 0; i < PyTuple_GET_SIZE(declared); i++) {
    if (!PyUnicode_CheckExact(PyTuple_GET_ITEM(declared, i))) goto none;
  }
  if (!(names = PyFrozenSet_New(declared)) || !(seen = PySet_New(NULL))) goto done;
  for (i = 0; i < PyTuple_GET_SIZE(mro); i++) {
    PyObject *dict = qx_class_dict(PyTuple_GET_ITEM(mro, i));
    if (!dict) continue;
    at = 0;
    while (PyDict_Next(dict, &at, &key, &value)) {
      /* (only a str key: a key of another type may run Python code as it
       * is hashed or compared) */
      if (!PyUnicode_CheckExact(key) || !PyObject_TypeCheck(value, &PyProperty_Type) ||
          PyUnicode_CompareWithASCIIString(key, "thisown") == 0)
        continue;
      if ((res = PySet_Contains(names, key)) > 0) res = PySet_Add(seen, key);
      else if (res == 0) res = 1; /* a property that is no member of the record */
      if (res) {
        Py_DECREF(dict);
        if (res < 0) goto done;
        goto none;
      }
    }
    Py_DECREF(dict);
  }
  if (PySet_GET_SIZE(seen) != PySet_GET_SIZE(names) || PySet_GET_SIZE(names) != PyTuple_GET_SIZE(declared))
    goto none; /* a member taken out (or named twice) */
  if (!(asked = PyList_New(0))) goto done;
  for (i = 0; i < PyTuple_GET_SIZE(declared); i++) {
    PyObject *member = PyTuple_GET_ITEM(declared, i);
    if (!(value = qx_class_lookup(mro, member))) {
      if (PyErr_Occurred()) goto done;
      goto none;
    }
    res = qx_is_swig_member(value, ext, name, member);
    Py_DECREF(value);
    if (res < 0 || (!res && PyList_Append(asked, member) < 0)) goto done;
  }
  {
    PyObject *asked_names = PyList_AsTuple(asked), *found = NULL;
    if (asked_names) found = Py_BuildValue("(ON())", name, asked_names);
    if (found) result = PyTuple_Pack(3, found, declared, names);
    Py_XDECREF(found);
  }
  goto done;
none:
  result = Py_NewRef(Py_None);
done:
  Py_XDECREF(mro);
  Py_XDECREF(names);
  Py_XDECREF(seen);
  Py_XDECREF(asked);
  return result;
}

/* Whether `level` has the form qx_record_level() gives. */
static int qx_is_level(PyObject *level) {
  PyObject *found;
  return PyTuple_CheckExact(level) && PyTuple_GET_SIZE(level) == 3 &&
         PyTuple_CheckExact(found = PyTuple_GET_ITEM(level, 0)) && PyTuple_GET_SIZE(found) == 3 &&
         PyUnicode_CheckExact(PyTuple_GET_ITEM(found, 0)) && PyTuple_CheckExact(PyTuple_GET_ITEM(found, 1)) &&
         PyTuple_CheckExact(PyTuple_GET_ITEM(level, 1)) && PyFrozenSet_CheckExact(PyTuple_GET_ITEM(level, 2));
}

/* The names of the members of a shape's text (`kind|size|name,...;...`),
 * in order, interned (a class's names are: they are compared as pointers
 * first); none where the text is of another form. */
static PyObject *qx_declared_names(PyObject *text) {
  PyObject *names, *result = NULL;
  const char *at;
  if (!PyUnicode_Check(text)) return PyTuple_New(0);
  if (!(names = PyList_New(0))) return NULL;
  Py_INCREF(text); /* (held while its UTF-8 form is read: an allocation may run a finalizer) */
  if (!(at = PyUnicode_AsUTF8(text))) goto done;
  at = strchr(at, '|');
  at = at ? strchr(at + 1, '|') : NULL;
  while (at && *at) {
    const char *end, *comma;
    at += *at == '|' || *at == ';';
    end = at + strcspn(at, ";");
    comma = memchr(at, ',', (size_t)(end - at));
    if (end > at) {
      PyObject *name = PyUnicode_FromStringAndSize(at, (comma ? comma : end) - at);
      if (!name) goto done;
      PyUnicode_InternInPlace(&name);
      if (PyList_Append(names, name) < 0) {
        Py_DECREF(name);
        goto done;
      }
      Py_DECREF(name);
    }
    at = end;
  }
  result = PyList_AsTuple(names);
done:
  Py_DECREF(text);
  Py_DECREF(names);
  return result;
}

/* The record class of `mro` (at *at): the first class whose own `__repr__`
 * is context[0] and `__module__` context[1], and whose name is a key of
 * context[3] (the shapes' texts, from which context[4] keeps its members'
 * names). What qx_record_level() gives of it, as a new reference (found
 * in context[5] under the class's tag where it was looked at as it stands,
 * else kept there under its tag); None where there is none; NULL: an
 * error. */
static PyObject *qx_record_class(PyObject *mro, PyObject *const *context, Py_ssize_t *at) {
  PyObject *level;
  Py_ssize_t i;
  for (i = 0; i < PyTuple_GET_SIZE(mro); i++) {
    PyObject *b = PyTuple_GET_ITEM(mro, i), *dict, *value, *name, *key = NULL, *declared = NULL;
    unsigned long tag;
    int match;
    if (!PyType_Check(b) || !PyType_HasFeature((PyTypeObject *)b, Py_TPFLAGS_HEAPTYPE) || !(dict = qx_class_dict(b)))
      continue;
    match = PyDict_GetItemWithError(dict, qx_repr_name_repr) == context[0];
    if (match && (tag = qx_type_tag((PyTypeObject *)b))) {
      /* a record class as it stood when it was looked at last (a tag
       * names a class as it stands) */
      *at = i;
      if (!(key = PyLong_FromUnsignedLong(tag))) {
        Py_DECREF(dict);
        return NULL;
      }
      if ((level = Py_XNewRef(PyDict_GetItemWithError(context[5], key))) || PyErr_Occurred()) {
        Py_DECREF(dict);
        Py_DECREF(key);
        return level;
      }
    }
    match = match && (value = PyDict_GetItemWithError(dict, qx_repr_name_module)) && PyUnicode_CheckExact(value) &&
            PyUnicode_Compare(value, context[1]) == 0;
    Py_DECREF(dict);
    name = match ? ((PyHeapTypeObject *)b)->ht_name : NULL;
    if (name && !(declared = Py_XNewRef(PyDict_GetItemWithError(context[4], name))) && !PyErr_Occurred()) {
      PyObject *text = PyDict_GetItemWithError(context[3], name);
      if (!text) {
        name = NULL; /* not one of the module's records */
      } else if (!(declared = qx_declared_names(text)) || PyDict_SetItem(context[4], name, declared) < 0) {
        Py_CLEAR(declared);
      }
    }
    if (!name || PyErr_Occurred()) {
      Py_XDECREF(key);
      if (PyErr_Occurred()) return NULL;
      continue;
    }
    *at = i;
    Py_INCREF(name);
    level = qx_record_level(b, name, declared, context[2]);
    Py_DECREF(name);
    Py_DECREF(declared);
    if (level && key) {
      if (PyDict_GET_SIZE(context[5]) >= 4096) PyDict_Clear(context[5]); /* classes changed without end */
      if (PyDict_SetItem(context[5], key, level) < 0) Py_CLEAR(level);
    }
    Py_XDECREF(key);
    return level;
  }
  return Py_NewRef(Py_None);
}

/* What the repr of an instance of `cls` prints of its properties (see
 * planner() at the top of this file), in names alone: None, or (record
 * class's name, members asked for, own properties); NULL: an error. */
static PyObject *qx_members(PyObject *cls, PyObject *const *context) {
  PyObject *mro, *level = NULL, *record_mro = NULL, *decided = NULL, *own = NULL, *asked = NULL, *result = NULL;
  PyObject *found, *declared, *names, *name, *key, *value;
  Py_ssize_t i, at, record_at = 0;
  int res;
  /* All that is looked at is held while it is: Python code may run
   * meanwhile (a getter's __wrapped__, a finalizer), which may change the
   * classes. */
  mro = Py_XNewRef(((PyTypeObject *)cls)->tp_mro);
  if (!mro || !PyTuple_Check(mro)) {
    Py_XDECREF(mro);
    Py_RETURN_NONE;
  }
  level = qx_record_class(mro, context, &record_at);
  if (!level || level == Py_None || !qx_is_level(level)) {
    /* an error, None, or (in a context a script made) anything else */
    result = !level || level == Py_None ? level : Py_NewRef(Py_None);
    if (result != level) Py_DECREF(level);
    level = NULL;
    goto done;
  }
  found = PyTuple_GET_ITEM(level, 0);
  declared = PyTuple_GET_ITEM(level, 1);
  names = PyTuple_GET_ITEM(level, 2);
  name = PyTuple_GET_ITEM(found, 0);
  if (record_at == 0) { /* the record class itself */
    result = Py_NewRef(found);
    goto done;
  }
  record_mro = Py_XNewRef(((PyTypeObject *)PyTuple_GET_ITEM(mro, record_at))->tp_mro);
  if (!record_mro || !PyTuple_Check(record_mro)) {
    result = Py_NewRef(Py_None);
    goto done;
  }
  /* The classes of the MRO that are not of the record class's (the class's
   * own, a mix-in's), from the MRO's end: a declared member they hold is
   * looked up as the class finds it (asked for unless SWIG's property);
   * their other properties are the class's own, in that order (a name the
   * record class's MRO holds otherwise: not the record's properties). */
  for (i = PyTuple_GET_SIZE(mro) - 1; i >= 0; i--) {
    PyObject *dict;
    if (qx_tuple_holds(record_mro, PyTuple_GET_ITEM(mro, i)) || !(dict = qx_class_dict(PyTuple_GET_ITEM(mro, i))))
      continue;
    at = 0;
    while (PyDict_Next(dict, &at, &key, &value)) {
      int member;
      if (!PyUnicode_CheckExact(key)) continue;
      member = PySet_Contains(names, key) == 1; /* (a str: no error) */
      if (!member && (!PyObject_TypeCheck(value, &PyProperty_Type) ||
                      PyUnicode_CompareWithASCIIString(key, "thisown") == 0))
        continue;
      Py_INCREF(key);
      if (member) {
        if (!decided && !(decided = PyDict_New())) {
          res = -1;
        } else if ((res = PyDict_Contains(decided, key)) == 0) {
          PyObject *current = qx_class_lookup(mro, key);
          res = current ? qx_is_swig_member(current, context[2], name, key) : PyErr_Occurred() ? -1 : 0;
          if (res >= 0) res = PyDict_SetItem(decided, key, res ? Py_True : Py_False);
          Py_XDECREF(current);
        } else if (res > 0) {
          res = 0;
        }
      } else if ((res = qx_class_holds(record_mro, key)) > 0) {
        result = Py_NewRef(Py_None);
      } else if (res == 0) {
        if (!own && !(own = PyList_New(0))) res = -1;
        else if ((res = PySequence_Contains(own, key)) == 0) res = PyList_Append(own, key);
        else if (res > 0) res = 0; /* (found before, nearer the MRO's end) */
      }
      Py_DECREF(key);
      if (res) {
        Py_DECREF(dict);
        goto done;
      }
    }
    Py_DECREF(dict);
  }
  if (!decided && !own) { /* what the record class gives */
    result = Py_NewRef(found);
    goto done;
  }
  if (!(asked = PyList_New(0))) goto done;
  for (i = 0; i < PyTuple_GET_SIZE(declared); i++) {
    PyObject *member = PyTuple_GET_ITEM(declared, i);
    value = decided ? PyDict_GetItemWithError(decided, member) : NULL;
    if (!value && PyErr_Occurred()) goto done;
    res = value ? value == Py_False : PySequence_Contains(PyTuple_GET_ITEM(found, 1), member);
    if (res < 0 || (res && PyList_Append(asked, member) < 0)) goto done;
  }
  {
    PyObject *asked_names = PyList_AsTuple(asked);
    PyObject *own_names = !asked_names ? NULL : own ? PyList_AsTuple(own) : PyTuple_New(0);
    if (own_names) result = PyTuple_Pack(3, name, asked_names, own_names);
    Py_XDECREF(asked_names);
    Py_XDECREF(own_names);
  }
done:
  Py_DECREF(mro);
  Py_XDECREF(level);
  Py_XDECREF(record_mro);
  Py_XDECREF(decided);
  Py_XDECREF(own);
  Py_XDECREF(asked);
  return result;
}

/* planned(cls), the function planner(context) gives: see the top of this
 * file. */
static PyObject *qx_planned(PyObject *context_tuple, PyObject *cls) {
  PyObject *const *context = &PyTuple_GET_ITEM(context_tuple, 0);
  PyObject *found, *plan, *key;
  unsigned long tag;
  if (!PyType_Check(cls)) {
    PyErr_SetString(PyExc_TypeError, "planned(cls)");
    return NULL;
  }
  tag = qx_type_tag((PyTypeObject *)cls);
  if (!(found = qx_members(cls, context))) return NULL;
  if (!(plan = Py_XNewRef(PyDict_GetItemWithError(context[6], found)))) {
    /* made once for what is found (Python code: the class may change
     * meanwhile) */
    if (PyErr_Occurred() || !(plan = PyObject_CallOneArg(context[8], found))) {
      Py_DECREF(found);
      return NULL;
    }
    if (PyDict_GET_SIZE(context[6]) >= 4096) PyDict_Clear(context[6]); /* classes made without end */
    if (PyDict_SetItem(context[6], found, plan) < 0) Py_CLEAR(plan);
  }
  Py_DECREF(found);
  /* found again under the class's tag, as long as the class stands as it
   * stood when it was looked at */
  if (plan && tag && qx_type_tag((PyTypeObject *)cls) == tag) {
    if (!(key = PyLong_FromUnsignedLong(tag))) {
      Py_CLEAR(plan);
    } else {
      if (PyDict_GET_SIZE(context[7]) >= 4096) PyDict_Clear(context[7]); /* classes changed without end */
      if (PyDict_SetItem(context[7], key, plan) < 0) Py_CLEAR(plan);
      Py_DECREF(key);
    }
  }
  return plan;
}

static PyMethodDef qx_planned_definition = {"planned", (PyCFunction)(void (*)(void))qx_planned, METH_O, NULL};

/* _qx_repr.planner(context): see the top of this file. */
static PyObject *qx_planner_method(PyObject *SWIGUNUSEDPARM(module), PyObject *context) {
  Py_ssize_t i;
  int form = PyTuple_CheckExact(context) && PyTuple_GET_SIZE(context) == 9 &&
             PyUnicode_Check(PyTuple_GET_ITEM(context, 1)) && PyCallable_Check(PyTuple_GET_ITEM(context, 8));
  for (i = 3; form && i < 8; i++) form = PyDict_CheckExact(PyTuple_GET_ITEM(context, i));
  if (!form) {
    PyErr_SetString(PyExc_TypeError,
                    "planner((repr, module, ext, texts, declared, checked, found_plans, plans, plan_of))");
    return NULL;
  }
  return PyCFunction_New(&qx_planned_definition, context);
}

/* A byte count of a shape's text up to `stop`: `N`, or `N.pointers.size_ts`
 * (the host's widths); -1 where the text is of another form, or counts
 * more than PY_SSIZE_T_MAX bytes (a text a script edited: every step is
 * checked before it is taken, so that no arithmetic overflows). */
static Py_ssize_t qx_shape_bytes(const char **at, char stop) {
  Py_ssize_t terms[3] = {0, 0, 0}, widths[3] = {1, sizeof(void *), sizeof(size_t)}, total = 0;
  int term = 0;
  for (; **at && **at != stop; (*at)++) {
    if (**at == '.' && term < 2) {
      term++;
    } else if (**at >= '0' && **at <= '9') {
      if (terms[term] > (PY_SSIZE_T_MAX - (**at - '0')) / 10) return -1;
      terms[term] = terms[term] * 10 + (**at - '0');
    } else {
      return -1;
    }
  }
  if (**at == stop) (*at)++;
  for (term = 0; term < 3; term++) {
    if (terms[term] > (PY_SSIZE_T_MAX - total) / widths[term]) return -1;
    total += terms[term] * widths[term];
  }
  return total;
}

/* The text from `at` up to `stop` (or the end) as a str. */
static PyObject *qx_shape_word(const char **at, char stop) {
  const char *end = strchr(*at, stop);
  PyObject *word;
  if (!end) end = *at + strlen(*at);
  word = PyUnicode_FromStringAndSize(*at, end - *at);
  *at = *end ? end + 1 : end;
  return word;
}

static PyObject *qx_shape_read(PyObject *texts, PyObject *made, PyObject *name, PyObject *text);

/* The shape of class `name`: kept in `made`, else read from its text in
 * `texts`. */
static PyObject *qx_shape_make(PyObject *texts, PyObject *made, PyObject *name) {
  PyObject *shape = PyDict_GetItemWithError(made, name), *text;
  if (shape && !qx_repr_is_shape(shape)) {
    PyErr_Format(PyExc_ValueError, "the shape of %R is of another form", name);
    return NULL;
  }
  if (shape || PyErr_Occurred()) return Py_XNewRef(shape);
  text = PyDict_GetItemWithError(texts, name);
  if (!text) {
    if (!PyErr_Occurred()) PyErr_SetObject(PyExc_KeyError, name);
    return NULL;
  }
  if (!PyUnicode_Check(text)) {
    PyErr_Format(PyExc_TypeError, "the shape text of %R is not a str", name);
    return NULL;
  }
  /* Held while it is read: the records it names are made meanwhile, and
   * Python code that runs then (a key's __eq__ in a dict a script made)
   * may drop it from `texts`. A chain of records holding records is
   * as deep as the interpreter's recursion limit lets it be. */
  if (Py_EnterRecursiveCall(" while reading a record's shape")) return NULL;
  Py_INCREF(text);
  shape = qx_shape_read(texts, made, name, text);
  Py_DECREF(text);
  Py_LeaveRecursiveCall();
  return shape;
}

/* The shape of class `name` read from `text` (held by the caller). */
static PyObject *qx_shape_read(PyObject *texts, PyObject *made, PyObject *name, PyObject *text) {
  static const char *codes[] = {"u1", "u2", "u4", "u8", "s4", "s8", "f8", "z", "c", "r", "p"};
  static const Py_ssize_t widths[] = {1, 2, 4, 8, 4, 8, 8, sizeof(size_t), 1, 0, sizeof(void *)};
  PyObject *shape = NULL, *items = NULL;
  const char *at;
  char kind;
  Py_ssize_t size, largest = -1;
  if (!(at = PyUnicode_AsUTF8(text))) return NULL;
  kind = *at;
  if ((kind != 's' && kind != 'u') || at[1] != '|') goto malformed;
  at += 2;
  if ((size = qx_shape_bytes(&at, '|')) < 0) goto malformed;
  /* kept before its members are read: a pointer member may lead back to it */
  if (!(shape = Py_BuildValue("[On()]", name, size)) || PyDict_SetItem(made, name, shape) < 0 || !(items = PyList_New(0)))
    goto failed;
  while (*at) {
    PyObject *label = NULL, *argument = NULL, *item;
    Py_ssize_t offset, count, width;
    size_t code, n;
    const char *comma = strchr(at, ',');
    if (!comma) goto malformed;
    {
      PyObject *member = PyUnicode_FromStringAndSize(at, comma - at);
      label = member ? PyUnicode_FromFormat("%U=", member) : NULL;
      Py_XDECREF(member);
    }
    at = comma + 1;
    for (code = 0; code < sizeof codes / sizeof *codes; code++) {
      n = strlen(codes[code]);
      if (!strncmp(at, codes[code], n) && at[n] == ',') break;
    }
    if (!label || code == sizeof codes / sizeof *codes) {
      Py_XDECREF(label);
      goto malformed;
    }
    at += strlen(codes[code]) + 1;
    offset = qx_shape_bytes(&at, ',');
    count = qx_shape_bytes(&at, ',');
    width = widths[code];
    if (codes[code][0] == 'r') {
      PyObject *target = qx_shape_word(&at, ';');
      argument = target ? qx_shape_make(texts, made, target) : NULL;
      if (argument && (width = PyLong_AsSsize_t(PyList_GET_ITEM(argument, 1))) < 0) {
        /* a record whose size is of another form (a shape a script made) */
        Py_CLEAR(argument);
        if (!PyErr_Occurred()) PyErr_Format(PyExc_ValueError, "the shape of %R is of another form", target);
      }
      Py_XDECREF(target);
    } else if (codes[code][0] == 'p') {
      PyObject *target = qx_shape_word(&at, ',');
      PyObject *native = target ? qx_shape_word(&at, ';') : NULL;
      PyObject *pointed = !native ? NULL : PyUnicode_GET_LENGTH(target) ? qx_shape_make(texts, made, target)
                                                                           : Py_NewRef(Py_None);
      argument = pointed ? PyTuple_Pack(2, pointed, native) : NULL;
      Py_XDECREF(target);
      Py_XDECREF(native);
      Py_XDECREF(pointed);
    } else {
      argument = qx_shape_word(&at, ';'); /* empty */
    }
    if (!argument || offset < 0 || count < 0 || (count && width > PY_SSIZE_T_MAX / count)) {
      Py_DECREF(label);
      Py_XDECREF(argument);
      if (argument) goto malformed;
      goto failed;
    }
    width *= count ? count : 1;
    item = Py_BuildValue("(NnnnN)", label, (Py_ssize_t)code + 1, offset, count, argument);
    if (!item) goto failed;
    if (kind == 'u' && width > largest && PyList_SetSlice(items, 0, PyList_GET_SIZE(items), NULL) < 0) {
      Py_DECREF(item);
      goto failed;
    }
    if ((kind == 's' || width > largest) && PyList_Append(items, item) < 0) {
      Py_DECREF(item);
      goto failed;
    }
    if (width > largest) largest = width;
    Py_DECREF(item);
  }
  {
    PyObject *members = PyList_AsTuple(items);
    if (!members) goto failed;
    Py_CLEAR(items);
    if (PyList_SetItem(shape, 2, members) < 0) goto failed; /* emptied meanwhile */
    return shape;
  }
malformed:
  PyErr_Format(PyExc_ValueError, "the shape of %R is of another form", name);
failed:
  Py_XDECREF(items);
  if (shape && PyDict_DelItem(made, name) < 0) PyErr_Clear();
  Py_XDECREF(shape);
  return NULL;
}

/* _qx_repr.shape(texts, made, name): see the top of this file. */
static PyObject *qx_shape_method(PyObject *SWIGUNUSEDPARM(module), PyObject *const *args, Py_ssize_t nargs) {
  if (nargs != 3 || !PyDict_CheckExact(args[0]) || !PyDict_CheckExact(args[1]) || !PyUnicode_Check(args[2])) {
    PyErr_SetString(PyExc_TypeError, "shape(texts, made, name)");
    return NULL;
  }
  return qx_shape_make(args[0], args[1], args[2]);
}

static PyMethodDef qx_repr_definitions[] = {
  {"record", (PyCFunction)(void (*)(void))qx_repr_method, METH_FASTCALL, NULL},
  {"shape", (PyCFunction)(void (*)(void))qx_shape_method, METH_FASTCALL, NULL},
  {"tag", (PyCFunction)(void (*)(void))qx_repr_tag_method, METH_O, NULL},
  {"planner", (PyCFunction)(void (*)(void))qx_planner_method, METH_O, NULL},
  {NULL, NULL, 0, NULL},
};
%}

/* The storage module holds the printer (bindings/storage/qx_storage.i
 * %includes this file), so that no extension module of a library holds a
 * name its bindings and constants do not install. */
%init %{
  {
    PyObject *qx_helpers = PyModule_New("_qx_repr");
    /* (the names planned() looks up: kept for the life of the process, as
     * the interpreter keeps the names it interns) */
    if ((!qx_repr_name_repr && !(qx_repr_name_repr = PyUnicode_InternFromString("__repr__"))) ||
        (!qx_repr_name_module && !(qx_repr_name_module = PyUnicode_InternFromString("__module__"))) ||
        (!qx_repr_name_fget && !(qx_repr_name_fget = PyUnicode_InternFromString("fget"))) ||
        (!qx_repr_name_wrapped && !(qx_repr_name_wrapped = PyUnicode_InternFromString("__wrapped__"))) ||
        !qx_helpers ||
        PyModule_AddFunctions(qx_helpers, qx_repr_definitions) < 0 ||
        PyDict_SetItemString(d, "_qx_repr", qx_helpers) < 0) {
      Py_XDECREF(qx_helpers);
      Py_DECREF(m);
      return NULL;
    }
    Py_DECREF(qx_helpers);
  }
%}
