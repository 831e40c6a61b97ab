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
 *   that what a repr worked out of a class's properties is kept under it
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

static int qx_repr_record(qx_repr_buffer *buf, PyObject *shape, PyObject *name, const char *at,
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
  if (target != Py_None && room != QX_EXTENT_UNKNOWN && room >= qx_repr_size(target))
    return qx_repr_record(buf, target, PyList_GET_ITEM(target, 0), (const char *)value, outer);
  if (qx_repr_puts(buf, "<") < 0 || qx_repr_put_str(buf, PyTuple_GET_ITEM(argument, 1)) < 0) return -1;
  snprintf(text, sizeof text, room == 0 ? " at %p, storage freed>" : " at %p>", value);
  return qx_repr_puts(buf, text);
}

/* One item of a member at `at`. */
static int qx_repr_item(qx_repr_buffer *buf, long code, PyObject *argument, const char *at, Py_ssize_t count,
                        const qx_repr_frame *outer) {
  char text[48];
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
    case 1: memcpy(&v.u8, at, 1); snprintf(text, sizeof text, "%u", (unsigned)v.u8); break;
    case 2: memcpy(&v.u16, at, 2); snprintf(text, sizeof text, "%u", (unsigned)v.u16); break;
    case 3: memcpy(&v.u32, at, 4); snprintf(text, sizeof text, "%lu", (unsigned long)v.u32); break;
    case 4: memcpy(&v.u64, at, 8); snprintf(text, sizeof text, "%llu", (unsigned long long)v.u64); break;
    case 5: memcpy(&v.s32, at, 4); snprintf(text, sizeof text, "%ld", (long)v.s32); break;
    case 6: memcpy(&v.s64, at, 8); snprintf(text, sizeof text, "%lld", (long long)v.s64); break;
    case 8: memcpy(&v.z, at, sizeof v.z); snprintf(text, sizeof text, "%zu", v.z); break;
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
    case 10: return qx_repr_record(buf, argument, PyList_GET_ITEM(argument, 0), at, outer);
    case 11: return qx_repr_pointer(buf, argument, at, outer);
    default: PyErr_SetString(PyExc_ValueError, "unknown member code in a record's shape"); return -1;
  }
  return qx_repr_puts(buf, text);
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
    case 10: step = qx_repr_size(argument); break;
    case 11: step = sizeof(void *); break;
    default: return qx_repr_malformed();
  }
  if (offset < 0 || count < 0 || (size_t)offset > size ||
      (count ? (size_t)count : 1) > (size - (size_t)offset) / (step ? step : 1))
    return qx_repr_malformed();
  at = start + offset;
  if (qx_repr_put_str(buf, PyTuple_GET_ITEM(member, 0)) < 0) return -1;
  if (count == 0 || code == 9) return qx_repr_item(buf, code, argument, at, count, outer);
  /* every item of an array of up to QX_REPR_WHOLE bytes, else its head */
  limit = (size_t)count * step <= QX_REPR_WHOLE ? (size_t)count : code == 10 ? 4 : 16;
  shown = count <= (Py_ssize_t)limit ? count : (Py_ssize_t)limit;
  if (qx_repr_puts(buf, "[") < 0) return -1;
  for (i = 0; i < shown; i++) {
    if ((i && qx_repr_puts(buf, ", ") < 0) || qx_repr_item(buf, code, argument, at + i * step, 0, outer) < 0)
      return -1;
  }
  if (shown < count) {
    snprintf(text, sizeof text, ", ..., (%zd items)]", count);
    return qx_repr_puts(buf, text);
  }
  return qx_repr_puts(buf, "]");
}

static int qx_repr_record(qx_repr_buffer *buf, PyObject *shape, PyObject *name, const char *at,
                          const qx_repr_frame *outer) {
  PyObject *members = PyList_GET_ITEM(shape, 2);
  size_t size = qx_repr_size(shape);
  qx_repr_frame frame = {shape, at, outer};
  const qx_repr_frame *seen;
  Py_ssize_t i;
  int res = 0;
  if (qx_repr_put_str(buf, name) < 0) return -1;
  for (seen = outer; seen; seen = seen->outer) {
    if (seen->shape == shape && seen->at == at) return qx_repr_puts(buf, "(...)");
  }
  if (Py_EnterRecursiveCall(" while printing a record")) return -1;
  if (qx_repr_puts(buf, "(") < 0) res = -1;
  for (i = 0; !res && i < PyTuple_GET_SIZE(members); i++) {
    if ((i && qx_repr_puts(buf, ", ") < 0) || qx_repr_member(buf, PyTuple_GET_ITEM(members, i), at, size, &frame) < 0)
      res = -1;
  }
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
      res = qx_repr_record(&buf, shape, args[2], start, NULL);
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
static PyObject *qx_repr_tag_method(PyObject *SWIGUNUSEDPARM(module), PyObject *cls) {
  PyTypeObject *type = (PyTypeObject *)cls;
  unsigned long tag;
  if (!PyType_Check(cls)) {
    PyErr_SetString(PyExc_TypeError, "tag(cls)");
    return NULL;
  }
  tag = type->tp_version_tag;
#if PY_VERSION_HEX < 0x030D0000
  /* (before 3.13 a tag is valid while the type has this flag) */
  if (!PyType_HasFeature(type, Py_TPFLAGS_VALID_VERSION_TAG)) tag = 0;
#endif
  return PyLong_FromUnsignedLong(tag);
}

/* A byte count of a shape's text up to `stop`: `N`, or `N.pointers.size_ts`
 * (the host's widths); -1 where the text is of another form. */
static Py_ssize_t qx_shape_bytes(const char **at, char stop) {
  Py_ssize_t terms[3] = {0, 0, 0}, widths[3] = {1, sizeof(void *), sizeof(size_t)};
  int term = 0;
  for (; **at && **at != stop; (*at)++) {
    if (**at == '.' && term < 2) term++;
    else if (**at >= '0' && **at <= '9') terms[term] = terms[term] * 10 + (**at - '0');
    else return -1;
  }
  if (**at == stop) (*at)++;
  return terms[0] * widths[0] + terms[1] * widths[1] + terms[2] * widths[2];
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

static PyObject *qx_shape_make(PyObject *texts, PyObject *made, PyObject *name) {
  static const char *codes[] = {"u1", "u2", "u4", "u8", "s4", "s8", "f8", "z", "c", "r", "p"};
  static const Py_ssize_t widths[] = {1, 2, 4, 8, 4, 8, 8, sizeof(size_t), 1, 0, sizeof(void *)};
  PyObject *shape = PyDict_GetItemWithError(made, name), *text, *items = NULL;
  const char *at;
  char kind;
  Py_ssize_t size, largest = -1;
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
      Py_XDECREF(target);
      if (argument) width = PyLong_AsSsize_t(PyList_GET_ITEM(argument, 1));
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
    if (!argument || offset < 0 || count < 0) {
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
    Py_DECREF(items);
    PyList_SetItem(shape, 2, members);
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
  {NULL, NULL, 0, NULL},
};
%}

/* The storage module holds the printer (bindings/storage/qx_storage.i
 * %includes this file), so that no extension module of a library holds a
 * name its bindings and constants do not install. */
%init %{
  {
    PyObject *qx_helpers = PyModule_New("_qx_repr");
    if (!qx_helpers || PyModule_AddFunctions(qx_helpers, qx_repr_definitions) < 0 ||
        PyDict_SetItemString(d, "_qx_repr", qx_helpers) < 0) {
      Py_XDECREF(qx_helpers);
      Py_DECREF(m);
      return NULL;
    }
    Py_DECREF(qx_helpers);
  }
%}
