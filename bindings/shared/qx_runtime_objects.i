/*
 * Pointer objects: recognising them, "this", the holds of a call,
 * conversion, comparison and int(), ownership claims.
 *
 * Rules:
 *  - Pointer objects are recognised by the identity of their type, never by
 *    the type's name. Each module's swig_module_info.clientdata (unused by
 *    SWIG's Python runtime) points at its qx_runtime_info, which names that
 *    module's pointer-object type; a check walks the ring of modules that
 *    share the capsule.
 *  - "this" is resolved through at most QX_THIS_DEPTH attributes, holding a
 *    reference to each object while it is used (a "this" property may make a
 *    new object on every access). An instance whose "this" leads back to
 *    itself converts as no record: TypeError with the argument's message.
 *    An exception that a "this" raises itself (anything but
 *    AttributeError, which counts as no "this", as for getattr() with a
 *    default) fails the conversion with that exception as it stands, in
 *    every rule of every module: the argument's message does not replace
 *    it (QX_ERROR_RAISED, qx_error).
 *  - What a call converted stays alive until it returns (the holds, below).
 *  - A conversion disowns or clears exactly the link of the chain that
 *    converted. QX_POINTER_DELETE (the destructors' self argument) takes
 *    the ownership away from that link and, when it owned the storage,
 *    leaves it holding a null address: every later use of the deleted object
 *    is refused like a null record, and collecting it frees nothing.
 *  - A view whose storage's maker freed it (delete_R) converts as a null
 *    address: every later use is refused like a deleted record, never a
 *    read of freed memory. It stands for the null address everywhere: in
 *    conversions, int() and comparisons. Comparing a pointer object with
 *    anything that is no pointer object gives NotImplemented.
 *  - Only an object made owning its storage can own it again once it gave
 *    the ownership away (acquire(), own(True)): a view, an object at an
 *    address nobody allocated for it and a deleted object refuse the claim
 *    with ValueError, so every destructor and collection frees storage only
 *    through the one object it was allocated for, and once.
 */

%header %{
SWIGINTERN qx_runtime_info *qx_runtime_of(swig_module_info *module) {
  qx_runtime_info *info = (qx_runtime_info *)module->clientdata;
  return info && memcmp(info->tag, QX_RUNTIME_TAG, sizeof(QX_RUNTIME_TAG)) == 0 ? info : NULL;
}

/* True for the pointer-object type of a module of the ring (this one
 * among them), as the ring's list of them says: -1 where that list is not
 * complete, or not found yet (before the module's init): the ring must be
 * walked. */
static inline int qx_ring_object_type(PyTypeObject *type) {
  int i;
  if (!qx_shared) return -1;
  for (i = 0; i < qx_shared->object_type_count; i++)
    if (qx_shared->object_types[i] == type) return 1;
  return qx_shared->object_types_full ? -1 : 0;
}

/* True for a pointer object of any module that shares the type table. */
SWIGINTERN int qx_is_pointer_object(PyObject *op) {
  PyTypeObject *type = Py_TYPE(op);
  swig_module_info *iter = &swig_module;
  int listed;
  if (type == SwigPyObject_type()) return 1;
  if ((listed = qx_ring_object_type(type)) >= 0) return listed;
  if (!swig_module.next) return 0;
  do {
    qx_runtime_info *info = qx_runtime_of(iter);
    if (info && info->object_type == type) return 1;
    iter = iter->next;
  } while (iter && iter != &swig_module);
  return 0;
}

/* The pointer object that `obj` stands for: `obj` itself (borrowed, *held
 * NULL), or the one reached through "this" attributes (*held is the
 * reference to drop once it is no longer used). NULL, with no error set,
 * when there is none within QX_THIS_DEPTH look-ups (an object without a
 * "this" attribute: one whose "this" raises AttributeError counts as one,
 * as for getattr() with a default); NULL with the exception set, and
 * *raised 1, when a "this" raised any other exception of its own (a
 * property's KeyError, the BufferError of a delete it tried), which the
 * caller lets propagate as it stands. */
SWIGINTERN SwigPyObject *qx_swig_this(PyObject *obj, PyObject **held, int *raised) {
  int depth;
  *held = NULL;
  *raised = 0;
  if (qx_is_pointer_object(obj)) return (SwigPyObject *)obj;
  Py_INCREF(obj);
  for (depth = 0; depth < QX_THIS_DEPTH; depth++) {
    PyObject *next;
    int found = qx_optional_attr(obj, SWIG_This(), &next);
    Py_DECREF(obj);
    if (found <= 0) {
      *raised = found < 0;
      return NULL;
    }
    obj = next;
    if (qx_is_pointer_object(obj)) {
      *held = obj;
      return (SwigPyObject *)obj;
    }
  }
  Py_DECREF(obj);
  return NULL;
}

/* SWIG_Python_GetSwigThis for code that expects a borrowed result and
 * no error: a "this" that nothing else keeps alive (made on access), or one
 * that raised, counts as none. */
SWIGINTERN SwigPyObject *qx_get_swig_this(PyObject *obj) {
  PyObject *held;
  int raised;
  SwigPyObject *sobj = qx_swig_this(obj, &held, &raised);
  if (raised) PyErr_Clear();
  if (held) {
    if (Py_REFCNT(held) == 1) sobj = NULL;
    Py_DECREF(held);
  }
  return sobj;
}

/* 1 when following "this" from `obj` reaches `target`, or does not end
 * within QX_THIS_DEPTH look-ups, else 0; -1 with the exception set when a
 * "this" raised one of its own (qx_swig_this). */
SWIGINTERN int qx_this_leads_to(PyObject *obj, PyObject *target) {
  int depth, found;
  Py_INCREF(obj);
  for (depth = 0; depth <= QX_THIS_DEPTH; depth++) {
    PyObject *next;
    if (obj == target) break;
    if (qx_is_pointer_object(obj)) {
      Py_DECREF(obj);
      return 0;
    }
    found = qx_optional_attr(obj, SWIG_This(), &next);
    Py_DECREF(obj);
    if (found <= 0) return found;
    obj = next;
  }
  Py_DECREF(obj);
  return 1;
}

/* -------------------------------------------------------------------------
 * Holds: what a call converted stays alive until it returns
 *
 * Python code can run while a call converts its arguments (a "this"
 * property, a source's __buffer__, a sequence's items, the finalizers a
 * collection runs) and, while it releases the interpreter lock, in other
 * threads. None of it may free storage whose address the call already
 * took. Every conversion that hands an address to a binding therefore
 * holds what it converted, in the binding's own local qx_origin, until the
 * binding returns (on every path: the local's cleanup, QX_HELD_ORIGIN):
 *  - the object made owning the storage (the converted object itself, or
 *    the maker a view keeps alive, whether or not it owns the storage at
 *    the time) is pinned: a destructor (delete_R,
 *    delete_NAME) given a pinned object that owns its storage refuses to
 *    free it, with BufferError "storage in use by a call in progress in
 *    method '<binding>', argument 1 of type '<T *>'", as a bytearray
 *    refuses to resize while exports exist. Collection cannot free it
 *    either: the pinned object is referenced by the call's argument, or
 *    by the link below;
 *  - a link reached through "this" attributes or a chain (which may be
 *    made afresh on every access, and dropped by its only holder at once)
 *    is referenced until the call returns.
 * A conversion without an origin (SWIG's own conversions) holds nothing:
 * it refuses an object reached through a "this" made afresh for it, whose
 * storage would go with it at once (but for destructors, which free it).
 * ------------------------------------------------------------------------- */

/* What a conversion found out about the object it converted, beyond its
 * address, and what it holds until the call returns:
 *   keeper  the object that keeps the storage alive (borrowed: the
 *           converted link itself when it was made owning the storage,
 *           whether or not it owns it now, else that link's keeper);
 *   extent  the bytes the object reaches;
 *   pinned  the object whose pins the conversion raised (borrowed: alive
 *           through the call's argument or `held`), the storage's maker;
 *   held    a reference to the converted link, where it was reached
 *           through "this" or a chain. */
typedef struct {
  PyObject *keeper;
  size_t extent;
  PyObject *pinned;
  PyObject *held;
} qx_origin;

#define QX_NO_ORIGIN {NULL, QX_EXTENT_UNKNOWN, NULL, NULL}

/* Lets go of what a conversion holds; harmless on an origin that holds
 * nothing, and twice. */
QX_HOT_INLINE void qx_release(qx_origin *origin) {
  PyObject *held = origin->held;
  if (origin->pinned) {
    ((qx_pointer *)origin->pinned)->pins--;
    origin->pinned = NULL;
  }
  if (held) {
    origin->held = NULL;
    Py_DECREF(held);
  }
}

/* The type of a binding's qx_origin local that lets go of its holds when
 * the binding returns, on every path (the compiler's cleanup attribute;
 * typemaps declare every local at the top of the wrapper, so no jump
 * bypasses it). Initialised with QX_NO_ORIGIN. */
#define QX_HELD_ORIGIN qx_origin __attribute__((cleanup(qx_release)))

/* -------------------------------------------------------------------------
 * Conversion
 * ------------------------------------------------------------------------- */
/* True when the storage a link points into was freed: its keeper (the
 * storage's maker) holds a null address now. */
SWIGINTERN int qx_link_is_dead(SwigPyObject *link) {
  PyObject *keeper = ((qx_pointer *)link)->keeper;
  return keeper && !((SwigPyObject *)keeper)->ptr;
}

/* What a conversion does with the link of the object's chain that
 * converted: the flags' ownership changes, what it reports of the link and
 * holds (the link's owner pinned, the link itself referenced where it was
 * reached through "this" or a chain: `reached`), and a null address for a
 * view whose storage was deleted. A destructor (QX_POINTER_DELETE) given a
 * pinned link that owns its storage changes nothing: QX_ERROR_IN_USE. */
QX_HOT_INLINE int qx_take_link(SwigPyObject *link, int reached, void **ptr, int flags, int *own,
                              qx_origin *origin) {
  PyObject *keeper = ((qx_pointer *)link)->keeper;
  if ((flags & SWIG_POINTER_RELEASE) == SWIG_POINTER_RELEASE && !link->own) return SWIG_ERROR_RELEASE_NOT_OWNED;
  if ((flags & QX_POINTER_DELETE) && link->own && ((qx_pointer *)link)->pins > 0) return QX_ERROR_IN_USE;
  if (ptr && qx_link_is_dead(link)) *ptr = 0;
  if (origin) {
    qx_pointer *pinned = (qx_pointer *)(keeper ? keeper : (PyObject *)link);
    /* The object made owning the storage keeps it for every view, also
     * while it has given its ownership away (to a record's pointer member,
     * disown()): it is the one object that can take the storage back and
     * free it, so a view made meanwhile must keep it alive, pin it and see
     * its storage go. */
    origin->keeper = ((qx_pointer *)link)->made ? (PyObject *)link : keeper;
    origin->extent = ((qx_pointer *)link)->extent;
    pinned->pins++;
    origin->pinned = (PyObject *)pinned;
    if (reached) {
      Py_INCREF(link);
      origin->held = (PyObject *)link;
    }
  }
  if (own) *own |= link->own;
  if ((flags & QX_POINTER_DELETE) && link->own) {
    /* The destructor frees the storage, unless the room kept for records
     * of its size takes it (qx_made_forget_keeping, qx_disown). */
    qx_storage_freed_keeping(link, link->ptr);
    link->ptr = 0;
  }
  if (flags & (SWIG_POINTER_DISOWN | QX_POINTER_DELETE)) link->own = 0;
  if (flags & SWIG_POINTER_CLEAR) link->ptr = 0;
  return SWIG_OK;
}

/* The conversion of anything but a pointer object of this module of the
 * exact type: "this" attributes, chains, the type table's casts. */
SWIGRUNTIME __attribute__((noinline)) int qx_convert_chain(PyObject *obj, void **ptr, swig_type_info *ty, int flags,
                                                           int *own, qx_origin *origin) {
  PyObject *held;
  SwigPyObject *link;
  int res = SWIG_ERROR, raised;
  link = qx_swig_this(obj, &held, &raised);
  if (raised) return QX_ERROR_RAISED;
  for (; link; link = (SwigPyObject *)link->next) {
    if (!ty || link->ty == ty) {
      if (ptr) *ptr = link->ptr;
      break;
    }
    if (link->ty) {
      swig_cast_info *tc = SWIG_TypeCheck(link->ty->name, ty);
      if (tc) {
        if (ptr) {
          int newmemory = 0;
          *ptr = SWIG_TypeCast(tc, link->ptr, &newmemory);
          if (newmemory == SWIG_CAST_NEW_MEMORY && own) *own |= SWIG_CAST_NEW_MEMORY;
        }
        break;
      }
    }
  }
  if (link) {
    if (!origin && held && Py_REFCNT(held) == 1 && !(flags & QX_POINTER_DELETE)) {
      /* Made afresh by "this" and about to go with the storage it may own:
       * nothing would hold it while its address is used. */
      if (ptr) *ptr = 0;
    } else {
      res = qx_take_link(link, link != (SwigPyObject *)obj, ptr, flags, own, origin);
    }
  }
  Py_XDECREF(held);
  return res;
}

/* Takes the ownership away from the link of obj's chain that a conversion
 * reporting to `origin` converted (the link it holds where it was reached
 * through "this" or a chain, else `obj` itself), as SWIG_POINTER_DISOWN
 * does during the conversion: a pointer member's setter, once it stored
 * the address. None gives nothing away. */
static inline void qx_disown_converted(PyObject *obj, const qx_origin *origin) {
  PyObject *link = origin->held ? origin->held : obj;
  if (link != Py_None) ((SwigPyObject *)link)->own = 0;
}

/* SWIG_ConvertPtrAndOwn, reporting what `origin` says (NULL: nothing). */
SWIGRUNTIME QX_HOT_FIRST int qx_convert(PyObject *obj, void **ptr, swig_type_info *ty, int flags, int *own,
                                     qx_origin *origin) {
  if (own) *own = 0;
  if (origin) {
    qx_release(origin);
    origin->keeper = NULL;
    origin->extent = QX_EXTENT_UNKNOWN;
  }
  if (!obj) return SWIG_ERROR;
  if (obj == Py_None) {
    if (ptr) *ptr = 0;
    return (flags & SWIG_POINTER_NO_NULL) ? SWIG_NullReferenceError : SWIG_OK;
  }
  if ((Py_TYPE(obj) == qx_runtime.object_type || qx_ring_object_type(Py_TYPE(obj)) > 0) &&
      (!ty || ((SwigPyObject *)obj)->ty == ty)) {
    /* The common case: a pointer object of this module or another of the
     * ring (storage the storage module made, set into a record of this
     * one), of the type. */
    if (ptr) *ptr = ((SwigPyObject *)obj)->ptr;
    return qx_take_link((SwigPyObject *)obj, 0, ptr, flags, own, origin);
  }
  return qx_convert_chain(obj, ptr, ty, flags, own, origin);
}

SWIGRUNTIME int qx_convert_ptr(PyObject *obj, void **ptr, swig_type_info *ty, int flags, int *own) {
  return qx_convert(obj, ptr, ty, flags, own, NULL);
}

SWIGRUNTIME int qx_convert_function_ptr(PyObject *obj, void **ptr, swig_type_info *ty) {
  void *vptr = 0;
  const char *doc, *desc;
  swig_cast_info *tc;
  int newmemory = 0;
  if (!PyCFunction_Check(obj)) return qx_convert_ptr(obj, ptr, ty, 0, 0);
  doc = ((PyCFunctionObject *)obj)->m_ml->ml_doc;
  desc = doc ? strstr(doc, "swig_ptr: ") : 0;
  if (desc) desc = ty ? SWIG_UnpackVoidPtr(desc + 10, &vptr, ty->name) : 0;
  if (!desc) return SWIG_ERROR;
  tc = SWIG_TypeCheck(desc, ty);
  if (!tc) return SWIG_ERROR;
  *ptr = SWIG_TypeCast(tc, vptr, &newmemory);
  return SWIG_OK;
}

/* SWIG_Error (every argument failure of every rule, %argument_fail): a
 * conversion whose object's "this" raised (QX_ERROR_RAISED) keeps that
 * exception as it stands; every other code raises the rule's message. */
SWIGINTERN void qx_error(int code, const char *msg) {
  if (code == QX_ERROR_RAISED && PyErr_Occurred()) return;
  SWIG_Python_SetErrorMsg(SWIG_Python_ErrorType(code), msg);
}

/* -------------------------------------------------------------------------
 * Comparison and int()
 * ------------------------------------------------------------------------- */
SWIGRUNTIME PyObject *qx_pointer_repr(PyObject *v) {
  PyObject *parts = PyList_New(0), *empty, *repr = NULL;
  SwigPyObject *link;
  if (!parts) return NULL;
  for (link = (SwigPyObject *)v; link; link = (SwigPyObject *)link->next) {
    const char *name = SWIG_TypePrettyName(link->ty);
    PyObject *part = PyUnicode_FromFormat("<Swig Object of type '%s' at %p>", (name ? name : "unknown"), (void *)link);
    int failed = !part || PyList_Append(parts, part) < 0;
    Py_XDECREF(part);
    if (failed) {
      Py_DECREF(parts);
      return NULL;
    }
  }
  empty = PyUnicode_FromStringAndSize(NULL, 0);
  if (empty) {
    repr = PyUnicode_Join(empty, parts);
    Py_DECREF(empty);
  }
  Py_DECREF(parts);
  return repr;
}

SWIGRUNTIME PyObject *qx_pointer_repr_method(PyObject *v, PyObject *SWIGUNUSEDPARM(args)) {
  return qx_pointer_repr(v);
}

/* The address an object stands for: its own, or the null address for a
 * view whose storage was freed (qx_link_is_dead), which every conversion
 * reads too. */
static inline void *qx_address_of(PyObject *v) {
  return qx_link_is_dead((SwigPyObject *)v) ? NULL : ((SwigPyObject *)v)->ptr;
}

SWIGRUNTIME PyObject *qx_pointer_richcompare(PyObject *v, PyObject *w, int op) {
  if ((op != Py_EQ && op != Py_NE) || !qx_is_pointer_object(v) || !qx_is_pointer_object(w)) {
    Py_RETURN_NOTIMPLEMENTED;
  }
  return PyBool_FromLong((qx_address_of(v) == qx_address_of(w)) == (op == Py_EQ));
}

/* int(): the address the object stands for. */
SWIGRUNTIME PyObject *qx_pointer_int(PyObject *v) {
  return PyLong_FromVoidPtr(qx_address_of(v));
}

/* __eq__ and __ne__ as methods: the type's slot wrappers of these names call
 * the comparison the type was made with. */
SWIGRUNTIME PyObject *qx_pointer_eq(PyObject *v, PyObject *w) {
  return qx_pointer_richcompare(v, w, Py_EQ);
}

SWIGRUNTIME PyObject *qx_pointer_ne(PyObject *v, PyObject *w) {
  return qx_pointer_richcompare(v, w, Py_NE);
}

/* -------------------------------------------------------------------------
 * Ownership claims
 * ------------------------------------------------------------------------- */
/* Whether `v` may own its storage from now on: only an object made owning
 * it (qx_pointer.made) whose storage is still there. Every other claim
 * raises ValueError, naming the object's type and why, and changes
 * nothing; SWIG's acquire() and own(True) took any claim, so that a view
 * (at offset 0 of its record, or into another block) or an object at an
 * address nobody allocated for it freed storage that was not its own, or
 * freed it a second time. 0, or -1 with the error set. */
SWIGINTERN int qx_claim(PyObject *v) {
  SwigPyObject *sobj = (SwigPyObject *)v;
  qx_pointer *p = (qx_pointer *)v;
  const char *why = NULL;
  if (p->keeper) {
    why = "it is a view into storage that another object owns";
  } else if (!sobj->ptr) {
    why = "it holds a null address (its storage was freed)";
  } else if (!p->made) {
    why = "its address is not the start of storage allocated for it";
  }
  if (why) {
    const char *name = SWIG_TypePrettyName(sobj->ty);
    PyErr_Format(PyExc_ValueError, "cannot take ownership of an object of type '%s': %s", name ? name : "unknown",
                 why);
    return -1;
  }
  return 0;
}

/* acquire(): the object owns its storage from now on (qx_claim). */
SWIGRUNTIME PyObject *qx_pointer_acquire(PyObject *v, PyObject *SWIGUNUSEDPARM(args)) {
  if (qx_claim(v) < 0) return NULL;
  ((SwigPyObject *)v)->own = SWIG_POINTER_OWN;
  return SWIG_Py_Void();
}

/* own([flag]): whether the object owns its storage; with a flag, it owns
 * it from then on if the flag is true (qx_claim), else not. A flag whose
 * truth test raises (its __bool__ or __len__, or a negative length)
 * changes nothing and its exception propagates as it stands; SWIG's
 * version took the failed test for true and returned with the exception
 * still set. The claim is judged after the test, which may run Python
 * code that frees the storage. */
SWIGRUNTIME PyObject *qx_pointer_own(PyObject *v, PyObject *args) {
  SwigPyObject *sobj = (SwigPyObject *)v;
  PyObject *flag = NULL, *owned;
  if (!PyArg_UnpackTuple(args, "own", 0, 1, &flag)) return NULL;
  owned = PyBool_FromLong(sobj->own);
  if (flag) {
    int truth = PyObject_IsTrue(flag);
    if (truth < 0 || (truth && qx_claim(v) < 0)) {
      Py_DECREF(owned);
      return NULL;
    }
    sobj->own = truth ? SWIG_POINTER_OWN : 0;
  }
  return owned;
}
%}
