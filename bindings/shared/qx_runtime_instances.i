/*
 * Making returned objects, views and copies; instances of registered
 * classes and their failed creations; registration and the type query.
 *
 * Rules:
 *  - Every pointer object carries its extent and its keeper (qx_pointer):
 *    how many bytes it reaches from its address, and, for a view into
 *    storage that another object was made owning, a reference to that
 *    maker, so that the storage lives as long as any view of it. The maker
 *    is the keeper whether or not it owns the storage when the view is made
 *    (it may have given it to a record's pointer member, or disown()),
 *    since it alone can take it back and free it.
 *  - Storage of a known size that an object is made owning enters the
 *    storage the modules made (qx_runtime_storage.i).
 *  - Making a returned object (pointer object, instance of the registered
 *    class) either succeeds or returns NULL with the error set. Owned
 *    storage it was given is the object's from then on, also when it fails:
 *    the caller never frees it. Where the instance fails after Python code
 *    (a __new__, a __setattr__ of "this") did something with the pointer
 *    object, that is honoured (qx_creation_failed): storage it deleted was
 *    freed once, storage it gave away stays with the new holder, and any
 *    other storage is freed once, every object, view and note of it then
 *    holding or reaching a null address.
 *  - Instances of a registered class whose __new__ is object.__new__ are
 *    made by object's allocator directly; "this" is interned and no type's
 *    attribute cache is invalidated. Python sees the same objects as through
 *    SWIG's runtime.
 *  - An owned copy of a value type (u16_t, float64_t, ...; no class can be
 *    registered for those) frees its storage when collected, silently.
 *  - Registration checks __swig_destroy__: a destructor binding of one of
 *    the modules (a METH_O built-in of their method tables named delete_...)
 *    is called directly on collection; any other callable is called through
 *    the interpreter as the object's finalizer (the object is alive during
 *    the call, and one that the destructor kept is not freed); anything else
 *    raises TypeError at registration.
 */

%header %{
/* -------------------------------------------------------------------------
 * Making returned objects
 * ------------------------------------------------------------------------- */
/* (`aside`: the block records set aside for the object's storage,
 * qx_made_enter; NULL: none. Inlined into its two callers below, so that
 * the objects made with none, the constructors' among them, test nothing
 * more for it.) */
static inline __attribute__((always_inline)) PyObject *qx_new_pointer_object(
    void *ptr, swig_type_info *ty, int own, size_t extent, PyObject *keeper, int frees, qx_block **aside,
    int unmarked) {
  PyTypeObject *type = qx_runtime.object_type;
  qx_pointer *obj;
  qx_block *block = NULL;
  /* A module may make objects (pointer constants) before its init gives
   * the type the runtime's slots: the size is set on first use. */
  if (!type && (type = SwigPyObject_type())->tp_basicsize != sizeof(qx_pointer)) type->tp_basicsize = sizeof(qx_pointer);
  /* Storage of a known size that the object is made owning enters the
   * storage the modules made. */
  if (own && ptr && extent != QX_EXTENT_UNKNOWN && qx_shared &&
      !(block = qx_made_enter(ptr, extent, aside, unmarked)))
    return NULL;
  obj = PyObject_New(qx_pointer, type);
  if (!obj) {
    if (block) qx_made_forget(block);
    return NULL;
  }
  if (block) block->owner = (PyObject *)obj;
  obj->base.ptr = ptr;
  obj->base.ty = ty;
  obj->base.own = own;
  obj->base.next = 0;
  obj->extent = extent;
  Py_XINCREF(keeper);
  obj->keeper = keeper;
  obj->frees = frees;
  obj->made = own ? 1 : 0;
  obj->pins = 0;
  obj->life = NULL;
  obj->block = block;
  obj->u.mark = 0;
  /* Every pointer object keeps the shared table's capsule (where this
   * module made it) alive; dealloc releases it. */
  Py_XINCREF(Swig_Capsule_global);
  return (PyObject *)obj;
}

SWIGRUNTIME int qx_set_swig_this(PyObject *inst, PyObject *swig_this) {
  return PyObject_SetAttr(inst, SWIG_This(), swig_this);
}

/* A raw instance of the registered class with "this" set; NULL with the
 * error set when the class makes none or refuses "this". */
SWIGRUNTIME PyObject *qx_new_shadow_instance(SwigPyClientData *data, PyObject *swig_this) {
  PyObject *inst;
  if (data->newraw == qx_object_new && PyType_Check(data->klass) &&
      ((PyTypeObject *)data->klass)->tp_new == PyBaseObject_Type.tp_new) {
    /* What object.__new__(klass) does, without the call's argument tuple. */
    inst = PyBaseObject_Type.tp_new((PyTypeObject *)data->klass, qx_empty_tuple, NULL);
  } else if (data->newraw) {
    inst = PyObject_Call(data->newraw, data->newargs, NULL);
  } else {
    PyTypeObject *type = (PyTypeObject *)data->newargs; /* a type: checked at registration */
    if (!type->tp_new) {
      PyErr_Format(PyExc_TypeError, "cannot create '%.100s' instances", type->tp_name);
      return NULL;
    }
    inst = type->tp_new(type, qx_empty_tuple, NULL);
  }
  if (inst && qx_set_swig_this(inst, swig_this) < 0) {
    Py_DECREF(inst);
    inst = NULL;
  }
  return inst;
}

/* The instance of the registered class that was to hold `robj` could not
 * be made, after Python code (the class's __new__, a __setattr__ of
 * "this") may have done anything with robj, kept it among others. What
 * that code did with robj's storage is honoured: deleted (robj holds a
 * null address), it was freed once already; given away (to a pointer
 * member, disown()), it stays with its new holder, and robj is the
 * object made owning it, as if the instance had been made; still owned
 * but held by a call in progress (another thread, while the interpreter
 * lock is released), it goes with robj, as any owned storage does. Else
 * it is freed here, once: robj holds a null address, and every note,
 * lifeline and view of the storage learns it was freed (qx_storage_freed).
 * A view owns nothing and stays as it is. */
SWIGINTERN __attribute__((noinline)) void qx_creation_failed(SwigPyObject *robj) {
  void *storage = robj->ptr;
  if (robj->own != SWIG_POINTER_OWN || !storage || ((qx_pointer *)robj)->pins > 0) return;
  qx_storage_freed(robj);
  robj->own = 0;
  robj->ptr = 0;
  free(storage);
}

/* A returned object (an instance of the registered class where one is
 * registered) for `ptr`, reaching `extent` bytes and keeping `keeper` alive;
 * `frees` as in qx_pointer. None for a null pointer. Owned storage
 * (SWIG_POINTER_OWN) is the object's from here on, also when it fails: the
 * caller never frees it (qx_creation_failed). */
SWIGRUNTIME PyObject *qx_make_object(void *ptr, swig_type_info *type, int flags, size_t extent, PyObject *keeper,
                                     int frees);

SWIGRUNTIME PyObject *qx_new_object(void *ptr, swig_type_info *type, int flags, size_t extent, PyObject *keeper,
                                    int frees) {
  if (!ptr) return SWIG_Py_Void();
  return qx_make_object(ptr, type, flags, extent, keeper, frees);
}

/* The same for any address, the null address included (an object that
 * every binding then refuses like a deleted record), owned storage entering
 * with a block record drawn from `aside` (qx_blocks_set_aside; NULL: a
 * spare or a new one; `unmarked`: storage over which no freed mark lies,
 * qx_made_enter): qx_make_object_aside, and qx_make_object with none. */
static inline __attribute__((always_inline)) PyObject *qx_make_object_from(
    void *ptr, swig_type_info *type, int flags, size_t extent, PyObject *keeper, int frees, qx_block **aside,
    int unmarked) {
  SwigPyClientData *data;
  PyObject *robj, *inst;
  robj = qx_new_pointer_object(ptr, type, (flags & SWIG_POINTER_OWN) ? SWIG_POINTER_OWN : 0, extent, keeper, frees,
                               aside, unmarked);
  if (!robj) {
    /* No Python code saw the storage: owned, it goes with the object. */
    if (flags & SWIG_POINTER_OWN) free(ptr);
    return NULL;
  }
  data = type ? (SwigPyClientData *)type->clientdata : 0;
  if (!data || (flags & SWIG_POINTER_NOSHADOW)) return robj;
  inst = qx_new_shadow_instance(data, robj);
  if (!inst) qx_creation_failed((SwigPyObject *)robj);
  Py_DECREF(robj);
  return inst;
}

SWIGRUNTIME QX_HOT PyObject *qx_make_object_aside(void *ptr, swig_type_info *type, int flags, size_t extent,
                                                  PyObject *keeper, int frees, qx_block **aside, int unmarked) {
  return qx_make_object_from(ptr, type, flags, extent, keeper, frees, aside, unmarked);
}

SWIGRUNTIME QX_HOT PyObject *qx_make_object(void *ptr, swig_type_info *type, int flags, size_t extent,
                                            PyObject *keeper, int frees) {
  return qx_make_object_from(ptr, type, flags, extent, keeper, frees, NULL, 0);
}

/* SWIG_NewPointerObj: an object of unknown extent, keeping nothing. */
SWIGRUNTIME PyObject *qx_new_pointer_obj(PyObject *self, void *ptr, swig_type_info *type, int flags) {
  (void)self;
  return qx_new_object(ptr, type, flags, QX_EXTENT_UNKNOWN, NULL, 0);
}

/* A non-owning object at `ptr` designating `size` bytes. A view that lies
 * in its source's storage keeps the source's keeper alive and reaches no
 * further than the source does from the view's address on: a member that
 * a source reaching less than its record cuts short is cut short alike
 * (nothing, where the source ends before it), so that what the view is
 * used for is refused by its own extent. One that does not lie there (a
 * pointer no source was converted for) keeps nothing and has an unknown
 * extent. */
SWIGRUNTIME PyObject *qx_new_view(void *ptr, swig_type_info *type, size_t size, const qx_source *src) {
  const char *at = (const char *)ptr;
  if (src->start && at >= src->start && at < src->start + src->size) {
    size_t offset = (size_t)(at - src->start);
    size_t extent = size == QX_EXTENT_OF_SOURCE ? QX_EXTENT_UNKNOWN : size;
    if (src->extent != QX_EXTENT_UNKNOWN) {
      size_t rest = src->extent > offset ? src->extent - offset : 0;
      if (extent == QX_EXTENT_UNKNOWN || rest < extent) extent = rest;
    }
    return qx_new_object(ptr, type, 0, extent, src->keeper, 0);
  }
  return qx_new_object(ptr, type, 0, QX_EXTENT_UNKNOWN, NULL, 0);
}

/* A result pointer of a wrapper (the default rule of `T *` results): an
 * owned object (a constructor's record) reaches `size` bytes, and a null
 * one is the constructor's allocation that failed: MemoryError; any other
 * is a view (above). Inlined into every wrapper that makes one: a
 * constructor calls qx_make_object itself. */
static inline __attribute__((always_inline)) PyObject *qx_new_result(void *ptr, swig_type_info *type, int flags,
                                                                    size_t size, const qx_source *src) {
  if (flags & SWIG_POINTER_OWN) return ptr ? qx_make_object(ptr, type, flags, size, NULL, 0) : PyErr_NoMemory();
  return qx_new_view(ptr, type, size, src);
}

/* An owned copy of a `size`-byte value (a getter's result of a type the
 * module has no conversion for). `frees`: the copy frees its storage on
 * collection without a registered destructor (value types, for which no
 * class can be registered); else collection follows the record rule. NULL
 * with the error set on failure. */
SWIGRUNTIME PyObject *qx_new_copy(const void *value, size_t size, swig_type_info *type, int frees) {
  PyObject *obj;
  void *copy = calloc(1, size);
  if (!copy) return PyErr_NoMemory();
  memcpy(copy, value, size);
  /* (A failed object takes care of the copy.) */
  obj = qx_new_object(copy, type, SWIG_POINTER_OWN, size, NULL, frees);
  return obj;
}

/* The sources of wrappers that convert none: their views keep nothing. */
static const qx_source SWIGUNUSED qx_src1 = {NULL, NULL, 0, QX_EXTENT_UNKNOWN};

/* -------------------------------------------------------------------------
 * Registration
 * ------------------------------------------------------------------------- */

/* True for a destructor binding of one of the modules sharing the table. */
SWIGINTERN int qx_is_delete_binding(PyObject *fn) {
  PyMethodDef *def;
  swig_module_info *iter = &swig_module;
  if (!PyCFunction_Check(fn)) return 0;
  def = ((PyCFunctionObject *)fn)->m_ml;
  if (!def || !def->ml_name || strncmp(def->ml_name, "delete_", 7) != 0) return 0;
  if ((def->ml_flags & (METH_VARARGS | METH_KEYWORDS | METH_NOARGS | METH_O | METH_FASTCALL | METH_METHOD)) != METH_O)
    return 0;
  if (!swig_module.next) return 0;
  do {
    qx_runtime_info *info = qx_runtime_of(iter);
    PyMethodDef *entry;
    for (entry = info ? info->methods : NULL; entry && entry->ml_name; entry++) {
      if (entry == def) return 1;
    }
    iter = iter->next;
  } while (iter && iter != &swig_module);
  return 0;
}

/* An attribute of the class; NULL, with no error, when the class has none. */
SWIGINTERN int qx_class_attr(PyObject *klass, const char *name, PyObject **value) {
  return qx_optional_attr_string(klass, name, value) < 0 ? -1 : 0;
}

/* Registration data of a class: delargs 0 marks a destructor binding
 * (called directly), 1 any other callable (called as the finalizer). NULL
 * with the error set when the class cannot be registered. */
SWIGRUNTIME SwigPyClientData *qx_client_data_new(PyObject *klass) {
  SwigPyClientData *data;
  PyObject *newraw = NULL, *newargs = NULL, *destroy = NULL;
  int delargs = 0;
  if (!klass) return NULL;
  if (qx_class_attr(klass, "__new__", &newraw) < 0) goto fail;
  if (newraw) {
    newargs = PyTuple_Pack(1, klass);
    if (!newargs) goto fail;
  } else if (PyType_Check(klass)) {
    Py_INCREF(klass);
    newargs = klass;
  } else {
    PyErr_Format(PyExc_TypeError, "swigregister expects a class, not '%.100s'", Py_TYPE(klass)->tp_name);
    goto fail;
  }
  if (qx_class_attr(klass, "__swig_destroy__", &destroy) < 0) goto fail;
  if (destroy && !qx_is_delete_binding(destroy)) {
    if (!PyCallable_Check(destroy)) {
      PyErr_Format(PyExc_TypeError, "__swig_destroy__ must be callable, not '%.100s'", Py_TYPE(destroy)->tp_name);
      goto fail;
    }
    delargs = 1;
  }
  data = (SwigPyClientData *)malloc(sizeof(SwigPyClientData));
  if (!data) {
    PyErr_NoMemory();
    goto fail;
  }
  Py_INCREF(klass);
  data->klass = klass;
  data->newraw = newraw;
  data->newargs = newargs;
  data->destroy = destroy;
  data->delargs = delargs;
  data->implicitconv = 0;
  data->pytype = 0;
  return data;
fail:
  Py_XDECREF(newraw);
  Py_XDECREF(newargs);
  Py_XDECREF(destroy);
  return NULL;
}

/* Releases registration data that qx_client_data_new made (SWIG's
 * SwigPyClientData_Del, freeing through the modules' allocation entry,
 * qx_alloc.h, as it was allocated). */
SWIGRUNTIME void qx_client_data_del(SwigPyClientData *data) {
  Py_XDECREF(data->klass);
  Py_XDECREF(data->newraw);
  Py_XDECREF(data->newargs);
  Py_XDECREF(data->destroy);
  free(data);
}

/* -------------------------------------------------------------------------
 * Type query: never looks up a NULL key (an allocation may fail), and a
 * failed cache update leaves no error behind.
 * ------------------------------------------------------------------------- */
SWIGRUNTIME swig_type_info *qx_type_query(const char *type) {
  PyObject *cache = SWIG_Python_TypeCache();
  PyObject *key, *entry, *etype, *evalue, *etb;
  swig_type_info *descriptor = NULL;
  if (!swig_module.next) return NULL;
  PyErr_Fetch(&etype, &evalue, &etb);
  key = cache ? PyUnicode_FromString(type) : NULL;
  entry = key ? PyDict_GetItemWithError(cache, key) : NULL;
  if (entry) {
    descriptor = (swig_type_info *)PyCapsule_GetPointer(entry, NULL);
  } else {
    descriptor = SWIG_TypeQueryModule(&swig_module, &swig_module, type);
    if (descriptor && key) {
      entry = PyCapsule_New((void *)descriptor, NULL, NULL);
      if (entry) {
        PyDict_SetItem(cache, key, entry);
        Py_DECREF(entry);
      }
    }
  }
  Py_XDECREF(key);
  PyErr_Clear();
  PyErr_Restore(etype, evalue, etb);
  return descriptor;
}
%}
