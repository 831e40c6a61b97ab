/*
 * The module's start in the ring, and the teardown of the shared table.
 *
 * Rules:
 *  - A module's init publishes its pointer-object type and method table to
 *    the ring, gives the type this runtime's slots, and finds the ring's
 *    shared state (qx_ring), or makes it as the first module; the ring's
 *    list of pointer-object types gets its type.
 *  - The teardown releases the registration data of every type in the
 *    tables of every module of this runtime in the ring, each once,
 *    whichever module made the capsule and in whatever order the modules
 *    were loaded (SWIG's walks only the maker's table, and the classes
 *    registered through the other modules stayed alive until the process
 *    ended), and drops every module's cached "this" name and type cache.
 *    It runs once the last pointer object of any module is gone, and, as
 *    SWIG's, only when the last interpreter that made the capsule lets it
 *    go.
 */

%header %{
/* Makes every type in the ring of `ring` that holds the registration data
 * `old` hold `data` instead (NULL: none). Types are shared: a type that
 * several modules declare is one record in all their tables, and a
 * registration is attached to a type and to the types that accept it
 * without a conversion. */
SWIGINTERN void qx_replace_client_data(swig_module_info *ring, void *old, void *data) {
  swig_module_info *iter = ring;
  do {
    size_t i;
    for (i = 0; i < iter->size; i++)
      if (iter->types[i]->clientdata == old) iter->types[i]->clientdata = data;
    iter = iter->next;
  } while (iter && iter != ring);
}

/* Destroy function of the shared capsule, run once the capsule is gone
 * (when the interpreter ends, after the last pointer object of any module:
 * each keeps the capsule alive). It is the function of the module that made
 * the capsule, and tears down the whole ring:
 *  1. every module forgets the capsule, so that an object made from here on
 *     (by a destructor the release below runs) takes no reference to it;
 *     this much also when another (sub-)interpreter still uses the types,
 *     as the capsule goes all the same;
 *  2. the registration data of every type in the tables of the modules of
 *     this runtime (whose objects keep the capsule alive, so that none of
 *     their records outlives its registration) is detached from all the
 *     types that hold it and released, each once: the classes registered
 *     through any of them, their constructor arguments and their
 *     destructors are let go; another SWIG module that joined the ring keeps
 *     its own, as SWIG's teardown leaves them;
 *  3. every module drops its cached "this" name and type cache;
 *  4. the rooms of returned lists and the block records kept for the next
 *     objects are freed (made again should the modules run on).
 * SWIG's own version released the registrations of the maker's table only,
 * and also made the runtime's variable-link object here, only to drop it
 * again (its dealloc never frees the object itself): the modules install no
 * variables, so nothing of that object is made. */
SWIGRUNTIME void qx_destroy_module(PyObject *capsule) {
  swig_module_info *ring = (swig_module_info *)PyCapsule_GetPointer(capsule, SWIGPY_CAPSULE_NAME);
  swig_module_info *iter;
  if (!ring) {
    PyErr_Clear();
    return;
  }
  iter = ring;
  do {
    qx_runtime_info *info = qx_runtime_of(iter);
    if (info && *info->capsule == capsule) *info->capsule = NULL;
    iter = iter->next;
  } while (iter && iter != ring);
  /* Another (sub-)interpreter may still use the types. */
  if (--interpreter_counter != 0) return;
  iter = ring;
  do {
    size_t i;
    for (i = 0; qx_runtime_of(iter) && i < iter->size; ++i) {
      swig_type_info *ty = iter->types[i];
      SwigPyClientData *data = ty->owndata ? (SwigPyClientData *)ty->clientdata : NULL;
      if (data) {
        qx_replace_client_data(ring, data, NULL);
        qx_client_data_del(data);
      }
    }
    iter = iter->next;
  } while (iter && iter != ring);
  iter = ring;
  do {
    qx_runtime_info *info = qx_runtime_of(iter);
    if (info) info->release();
    iter = iter->next;
  } while (iter && iter != ring);
  qx_rooms_free();
  qx_spares_free();
}

/* The shared capsule (borrowed: the module "swig_runtime_data4" holds it)
 * for a module that joined a ring made by a module of this runtime; NULL,
 * with no error set, in any other case. */
SWIGINTERN PyObject *qx_shared_capsule(void) {
  PyObject *holder = PyDict_GetItemString(PyImport_GetModuleDict(), "swig_runtime_data" SWIG_RUNTIME_VERSION);
  PyObject *capsule = holder ? PyObject_GetAttrString(holder, SWIGPY_CAPSULE_ATTR_NAME) : NULL;
  swig_module_info *ring = capsule ? (swig_module_info *)PyCapsule_GetPointer(capsule, SWIGPY_CAPSULE_NAME) : NULL;
  swig_module_info *iter = ring;
  PyErr_Clear();
  Py_XDECREF(capsule);
  if (!ring || !qx_runtime_of(ring)) return NULL;
  do {
    if (iter == &swig_module) return capsule;
    iter = iter->next;
  } while (iter && iter != ring);
  return NULL;
}

/* Module init: publishes this module's pointer-object type and method
 * table to the ring, gives the type this runtime's slots (once per process),
 * and makes the cached "this" name the interpreter's interned "this"
 * (attribute look-ups intern their names anyway, and an interned key is
 * found by identity) in place of the str SWIG's init made. Returns -1 with
 * the error set on failure. */
SWIGINTERN int qx_runtime_init(PyMethodDef *methods) {
  PyTypeObject *type = SwigPyObject_type();
  PyObject *name = PyUnicode_InternFromString("this");
  PyMethodDef *def;
  if (!type || !name) {
    Py_XDECREF(name);
    return -1;
  }
  Py_XSETREF(Swig_This_global, name);
  if (!qx_object_new) {
    qx_object_new = PyObject_GetAttrString((PyObject *)&PyBaseObject_Type, "__new__");
    if (!qx_object_new) return -1;
  }
  if (!qx_empty_tuple) {
    qx_empty_tuple = PyTuple_New(0);
    if (!qx_empty_tuple) return -1;
  }
  if (!qx_runtime.object_type) {
    for (def = qx_pointer_methods; def->ml_name; def++) {
      PyObject *descr = PyDescr_NewMethod(type, def);
      int failed = !descr || PyDict_SetItemString(type->tp_dict, def->ml_name, descr) < 0;
      Py_XDECREF(descr);
      if (failed) return -1;
    }
    type->tp_dealloc = qx_pointer_dealloc;
    type->tp_finalize = qx_pointer_finalize;
    type->tp_repr = qx_pointer_repr;
    type->tp_richcompare = qx_pointer_richcompare;
    type->tp_as_number->nb_int = qx_pointer_int;
    type->tp_basicsize = sizeof(qx_pointer); /* as on first use, where no object was made before */
    PyType_Modified(type);
    qx_runtime.object_type = type;
    qx_runtime.methods = methods;
  }
  for (def = methods; def->ml_name; def++) {
    if (strcmp(def->ml_name, "SWIG_PyInstanceMethod_New") == 0) def->ml_meth = qx_instance_method_new;
  }
  swig_module.clientdata = &qx_runtime;
  if (!qx_shared) {
    /* The ring's shared state: another module's, where one made it
     * already. */
    swig_module_info *iter = swig_module.next;
    for (; iter && iter != &swig_module && !qx_shared; iter = iter->next) {
      qx_runtime_info *info = qx_runtime_of(iter);
      if (info && info->shared) qx_shared = info->shared;
    }
    if (!qx_shared) {
      qx_ring *ring = (qx_ring *)calloc(1, sizeof *ring);
      if (!ring) {
        PyErr_NoMemory();
        return -1;
      }
      ring->marked.table.keeps_size = 1; /* sized ahead (qx_marks_room) */
      ring->marks.key_at = QX_INDEX_KEY_AT(qx_mark, area.start, node);
      ring->outside.key_at = QX_INDEX_KEY_AT(qx_member_note, link.key, node);
      if (qx_table_init(&ring->blocks.table) < 0 || qx_table_init(&ring->marked.table) < 0 ||
          qx_table_init(&ring->notes) < 0) {
        free(ring->blocks.table.buckets);
        free(ring->marked.table.buckets);
        free(ring->notes.buckets);
        free(ring);
        return -1;
      }
      qx_shared = ring;
      qx_shared->mark_limit = QX_FREED_MARKS;
      qx_shared->outside_limit = QX_OUTSIDE_NOTES;
    }
    qx_runtime.shared = qx_shared;
    qx_trial_slot = &qx_shared->trial;
  }
  /* The ring's list of pointer-object types gets this module's (a module
   * can run its init again, in another interpreter: listed once). */
  if (qx_ring_object_type(qx_runtime.object_type) == 0) {
    if (qx_shared->object_type_count < QX_RING_TYPES)
      qx_shared->object_types[qx_shared->object_type_count++] = qx_runtime.object_type;
    else
      qx_shared->object_types_full = 1;
  }
  /* The module that made the shared capsule tears it down with this runtime's
   * destroy function; every other module's objects keep that capsule alive
   * too, so that it outlives every object whose destructor it names. */
  if (Swig_Capsule_global && PyCapsule_GetDestructor(Swig_Capsule_global) == SWIG_Python_DestroyModule &&
      PyCapsule_SetDestructor(Swig_Capsule_global, qx_destroy_module) < 0)
    return -1;
  if (!Swig_Capsule_global) Swig_Capsule_global = qx_shared_capsule();
  return 0;
}

/* Attaches a class's registration data to a type. Registering a class
 * again replaces the earlier data wherever it was attached (the type and
 * the types of every module that took it over) and releases it, so that a
 * type holds one registration at a time and repeated registration leaks
 * nothing. */
SWIGRUNTIME void qx_register_client_data(swig_type_info *ti, void *data) {
  void *old = ti->owndata ? ti->clientdata : NULL;
  if (old && old != data) qx_replace_client_data(&swig_module, old, data);
  SWIG_TypeNewClientData(ti, data);
  if (old && old != data) qx_client_data_del((SwigPyClientData *)old);
}
%}
