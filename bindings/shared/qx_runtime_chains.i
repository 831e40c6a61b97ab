/*
 * Chains (append, _swiginit) and collection (finalize, dealloc).
 *
 * Rules:
 *  - Chains of pointer objects (append, _swiginit) never form a cycle, also
 *    through the makers that views keep: an append that would let an
 *    object keep itself alive raises TypeError. repr walks a chain
 *    iteratively (qx_runtime_objects.i), and dealloc lets go of what an
 *    object holds (its chain, its keeper) from the outermost dealloc, so
 *    freeing a structure of any size takes no more C stack than one object
 *    does. A link that its Python destructor keeps alive keeps the rest of
 *    its chain.
 *  - Collection frees owned storage through the registered class's
 *    destructor (a destructor binding called directly, any other callable
 *    as the finalizer), through free() for a value copy, or reports the
 *    leak where no class is registered.
 */

%header %{
/* -------------------------------------------------------------------------
 * Slots and methods of the pointer-object type
 * ------------------------------------------------------------------------- */

/* Calls a destructor that is no destructor binding (delargs 1), with the
 * object alive (reached through PyObject_CallFinalizerFromDealloc). */
SWIGRUNTIME void qx_pointer_finalize(PyObject *v) {
  SwigPyObject *sobj = (SwigPyObject *)v;
  SwigPyClientData *data = sobj->ty ? (SwigPyClientData *)sobj->ty->clientdata : 0;
  PyObject *destroy, *res, *etype, *evalue, *etb;
  if (sobj->own != SWIG_POINTER_OWN || !data || !data->destroy || !data->delargs) return;
  destroy = data->destroy;
  Py_INCREF(destroy);
  PyErr_Fetch(&etype, &evalue, &etb);
  res = PyObject_CallOneArg(destroy, v);
  if (res) {
    Py_DECREF(res);
  } else {
    PyErr_WriteUnraisable(destroy);
  }
  PyErr_Restore(etype, evalue, etb);
  Py_DECREF(destroy);
}

/* Pointer objects whose dealloc is done but for letting go of what they
 * hold (their keeper, the rest of their chain) and of their memory: a
 * stack linked through qx_pointer.u.next_dying, which the outermost dealloc
 * of this module drains. Letting go of a keeper or a link deallocates it
 * in turn, and so on through a structure of any size; each such dealloc
 * only pushes itself here, so the C stack does not grow with the
 * structure. */
static qx_pointer *qx_dying;
static int qx_draining;

SWIGRUNTIME QX_HOT void qx_pointer_dealloc(PyObject *v) {
  SwigPyObject *sobj = (SwigPyObject *)v;
  if (sobj->own == SWIG_POINTER_OWN) {
    swig_type_info *ty = sobj->ty;
    SwigPyClientData *data = ty ? (SwigPyClientData *)ty->clientdata : 0;
    PyObject *destroy = data ? data->destroy : 0;
    if (destroy && data->delargs) {
      /* The destructor kept it: it keeps all it holds, its chain too. */
      if (PyObject_CallFinalizerFromDealloc(v) < 0) return;
    } else if (destroy) {
      /* A destructor binding: converts the object without a reference.
       * An exception pending (collection during its unwinding) waits
       * aside. */
      PyObject *res, *etype = NULL, *evalue = NULL, *etb = NULL;
      int pending = PyErr_Occurred() != NULL;
      if (pending) PyErr_Fetch(&etype, &evalue, &etb);
      res = PyCFunction_GET_FUNCTION(destroy)(PyCFunction_GET_SELF(destroy), v);
      if (res) {
        Py_DECREF(res);
      } else {
        PyErr_WriteUnraisable(destroy);
      }
      if (pending) PyErr_Restore(etype, evalue, etb);
    } else if (((qx_pointer *)v)->frees) {
      void *storage = sobj->ptr;
      qx_storage_freed(sobj);
      sobj->ptr = 0;
      free(storage);
    } else {
      const char *name = SWIG_TypePrettyName(ty);
      printf("swig/python detected a memory leak of type '%s', no destructor found.\n", (name ? name : "unknown"));
    }
  }
  /* Storage that it was made owning and did not free (it gave it away, or
   * nothing frees it) outlives it, with no maker. */
  qx_made_orphaned((qx_pointer *)v);
  if (((qx_pointer *)v)->life) {
    /* Storage that it no longer owns, or that nothing freed, outlives it
     * (a freed one is marked where it was freed). */
    qx_lifeline *life = ((qx_pointer *)v)->life;
    life->owner = NULL;
    ((qx_pointer *)v)->life = NULL;
    qx_lifeline_release(life);
  }
  ((qx_pointer *)v)->u.next_dying = qx_dying;
  qx_dying = (qx_pointer *)v;
  if (qx_draining) return;
  qx_draining = 1;
  while (qx_dying) {
    qx_pointer *dead = qx_dying;
    PyObject *next = dead->base.next, *keeper = dead->keeper;
    qx_dying = dead->u.next_dying;
    PyObject_Free(dead);
    /* The rest of its chain, and the storage its view pointed into, may
     * go now. */
    Py_XDECREF(next);
    Py_XDECREF(keeper);
    Py_XDECREF(Swig_Capsule_global);
  }
  qx_draining = 0;
}


/* Whether putting `next` right behind `v` in v's chain (next's own former
 * chain given up for the rest of v's chain) would let an object keep
 * itself alive. A pointer object holds two references, to the next link
 * of its chain and to its keeper (a view's maker); none of them is known
 * to the collector, so such a cycle would never be freed. Any cycle the
 * append makes runs through one of its two new references, v -> next or
 * next -> the rest of v's chain: the walk follows the references as they
 * would be from `next` on, and finds one when it meets `v` or `next`
 * again. Every object is visited once (its mark), with a stack of its
 * own, so the walk takes time and C stack that do not grow with the
 * structure beyond what it reaches. 1 (a cycle), 0, or -1 with
 * MemoryError. */
SWIGINTERN int qx_append_closes_cycle(PyObject *v, PyObject *next) {
  PyObject *local[64], **stack = local, *tail = ((SwigPyObject *)v)->next;
  size_t depth = 0, room = sizeof local / sizeof local[0];
  size_t mark = ++qx_shared->walks; /* one count for the objects of every module */
  int found = 0;
  ((qx_pointer *)next)->u.mark = mark;
  stack[depth++] = tail;
  stack[depth++] = ((qx_pointer *)next)->keeper;
  while (depth > 0 && !found) {
    PyObject *at = stack[--depth];
    if (!at) continue;
    if (at == v || at == next) {
      found = 1;
      break;
    }
    if (((qx_pointer *)at)->u.mark == mark) continue;
    ((qx_pointer *)at)->u.mark = mark;
    if (depth + 2 > room) {
      PyObject **grown = (PyObject **)malloc(2 * room * sizeof *grown);
      if (!grown) {
        if (stack != local) free(stack);
        PyErr_NoMemory();
        return -1;
      }
      memcpy(grown, stack, depth * sizeof *grown);
      if (stack != local) free(stack);
      stack = grown;
      room *= 2;
    }
    stack[depth++] = ((SwigPyObject *)at)->next;
    stack[depth++] = ((qx_pointer *)at)->keeper;
  }
  if (stack != local) free(stack);
  return found;
}

/* Puts `next` right behind `v` in v's chain (next's own former chain is
 * released). Refused when `next` is already in v's chain: the chain would
 * become a cycle. */
SWIGRUNTIME PyObject *qx_pointer_append(PyObject *v, PyObject *next) {
  SwigPyObject *sobj = (SwigPyObject *)v, *link;
  PyObject *former;
  if (!qx_is_pointer_object(next)) {
    PyErr_SetString(PyExc_TypeError, "Attempt to append a non SwigPyObject");
    return NULL;
  }
  for (link = sobj; link; link = (SwigPyObject *)link->next) {
    if ((PyObject *)link == next) {
      PyErr_SetString(PyExc_TypeError, "Attempt to append a SwigPyObject already in the chain");
      return NULL;
    }
  }
  switch (qx_append_closes_cycle(v, next)) {
    case 0: break;
    case 1: PyErr_SetString(PyExc_TypeError, "Attempt to append a SwigPyObject that keeps the chain alive");
    /* fall through */
    default: return NULL;
  }
  former = ((SwigPyObject *)next)->next;
  ((SwigPyObject *)next)->next = sobj->next;
  Py_INCREF(next);
  sobj->next = next;
  Py_XDECREF(former);
  return SWIG_Py_Void();
}

/* SharedSwigInit (every _swiginit entry): sets "this" of the instance, or
 * appends to the pointer object it already holds. A "this" that would lead
 * back to the instance is refused. */
SWIGINTERN PyObject *qx_init_shadow_instance(PyObject *args) {
  PyObject *obj[2], *held;
  SwigPyObject *sthis;
  int raised, leads;
  if (!SWIG_Python_UnpackTuple(args, "swiginit", 2, 2, obj)) return NULL;
  sthis = qx_swig_this(obj[0], &held, &raised);
  if (raised) return NULL;
  if (sthis) {
    PyObject *appended = qx_pointer_append((PyObject *)sthis, obj[1]);
    Py_XDECREF(held);
    if (!appended) return NULL;
    Py_DECREF(appended);
    return SWIG_Py_Void();
  }
  leads = qx_this_leads_to(obj[1], obj[0]);
  if (leads < 0) return NULL;
  if (leads) {
    PyErr_SetString(PyExc_TypeError, "Attempt to set a 'this' that leads back to the instance");
    return NULL;
  }
  if (qx_set_swig_this(obj[0], obj[1]) != 0) return NULL;
  return SWIG_Py_Void();
}

/* SWIG_PyInstanceMethod_New: an instance method wrapping the function
 * itself (the modules keep no separate documentation table, so there is
 * nothing to copy the function for). */
SWIGRUNTIME PyObject *qx_instance_method_new(PyObject *SWIGUNUSEDPARM(self), PyObject *func) {
  return PyInstanceMethod_New(func);
}

static PyMethodDef qx_pointer_methods[] = {
  {"own", qx_pointer_own, METH_VARARGS, "returns/sets ownership of the pointer"},
  {"acquire", qx_pointer_acquire, METH_NOARGS, "acquires ownership of the pointer"},
  {"append", qx_pointer_append, METH_O, "appends another 'this' object"},
  {"__repr__", qx_pointer_repr_method, METH_NOARGS, "returns object representation"},
  {"__eq__", qx_pointer_eq, METH_O, "Return self==value."},
  {"__ne__", qx_pointer_ne, METH_O, "Return self!=value."},
  {0, 0, 0, 0}
};
%}
