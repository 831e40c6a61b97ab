/*
 * The pointer-object runtime of every module (_qx_api, _qx_api_common,
 * _qx_api_can, _qx_api_trovix, the storage module and the test helpers).
 *
 * SWIG's Python runtime stays in the wrapper as SWIG emits it, with its data
 * layouts (SwigPyObject, SwigPyClientData, swig_module_info) unchanged, so
 * that the modules still share one type table through SWIG's capsule. This
 * runtime replaces its behaviour in three ways, all applied before the
 * module makes or takes any pointer object:
 *
 *  1. Functions that wrappers and typemaps reach through the runtime's names
 *     are defined in its parts (in the header section, after SWIG's runtime
 *     and before every wrapper) and those names are #defined to them at the
 *     end of this file:
 *       SWIG_Python_ConvertPtrAndOwn   (SWIG_ConvertPtr, SWIG_ConvertPtrAndOwn)
 *       SWIG_Python_ConvertFunctionPtr (SWIG_ConvertFunctionPtr)
 *       SWIG_Python_NewPointerObj      (SWIG_NewPointerObj, SWIG_NewFunctionPtrObj)
 *       SWIG_Python_NewShadowInstance, SWIG_Python_GetSwigThis,
 *       SWIG_Python_SetSwigThis, SWIG_Python_InitShadowInstance (every
 *       _swiginit entry), SwigPyObject_Check, SwigPyObject_append,
 *       SwigPyClientData_New (SWIG_NewClientData, every _swigregister entry),
 *       SWIG_TypeNewClientData, SWIG_Python_TypeQuery (SWIG_TypeQuery),
 *       SWIG_Error.
 *     SWIG's own versions stay compiled but nothing calls them any more.
 *  2. The pointer-object type that SWIG's runtime builds in each module is
 *     given this runtime's slot functions when the module initialises:
 *     dealloc, finalize, repr, richcompare, int and the methods own,
 *     acquire, append, __repr__, __eq__ and __ne__ (the other methods -
 *     disown, next - stay SWIG's: they take no argument; the ordering
 *     comparisons never read the other operand).
 *  3. The shared capsule, where this module made it, gets this runtime's
 *     destroy function (the teardown at interpreter exit), and every
 *     module's pointer objects keep the capsule alive, not only the maker's.
 *
 * The parts, each opening with the rules it keeps:
 *   qx_runtime.i            the data every part uses: the pointer object
 *                           (qx_pointer), what a binding found out about
 *                           the object it makes views from (qx_source),
 *                           what the modules of the ring publish to each
 *                           other (qx_runtime_info) and share (qx_ring)
 *   qx_runtime_index.i      the address indexes: an ordered, balanced one
 *                           and a table, so that no look-up scans what
 *                           they hold
 *   qx_runtime_storage.i    what the modules know of storage: the blocks
 *                           they made, the freed marks, the lifelines and
 *                           notes of pointer members, and what an address a
 *                           pointer member holds reaches
 *   qx_runtime_objects.i    pointer objects: recognising them, "this", the
 *                           holds of a call, conversion, comparison and
 *                           int(), ownership claims
 *   qx_runtime_instances.i  making returned objects, views and copies,
 *                           instances of registered classes and their
 *                           failed creations, registration, type query
 *   qx_runtime_chains.i     chains (append, _swiginit) and collection
 *                           (finalize, dealloc)
 *   qx_runtime_teardown.i   the module's start in the ring and the teardown
 *                           of the shared table at exit
 */

%header %{
#include "qx_alloc.h"
#include "qx_convert.h"

/* The functions that every record made and freed runs, besides the
 * wrappers' own (converting the object, making it, entering its storage
 * among those the modules made, its dealloc): kept in one section of their
 * own, each from the start of a cache line, the section from the start of
 * a page (QX_HOT_FIRST, on one of them), with what they inline fixed
 * (QX_HOT_INLINE) and what they call only on rare paths out of line
 * (noinline, cold). Their code and places then depend on their own source
 * alone. Left to the compiler, both follow the module as a whole: its
 * inlining stops once the module grew by some share, so that code added to
 * the polls elsewhere once made these functions call the allocation
 * entry's free and the storage's bookkeeping out of line, and moved them
 * among the rest, which cost a record made and freed a tenth of its time
 * while it ran fewer instructions. */
#define QX_HOT __attribute__((hot, noinline, aligned(64), section(".text.hot.qx_objects")))
#define QX_HOT_FIRST __attribute__((hot, noinline, aligned(4096), section(".text.hot.qx_objects")))
/* What those functions inline, whatever the compiler would choose for the
 * module as a whole (its choice depends on how large the module grew). */
#define QX_HOT_INLINE static inline __attribute__((always_inline))

/* Resolving "this" stops after this many attribute look-ups. */
#define QX_THIS_DEPTH 32

/* Conversion flag of a destructor's argument (beyond SWIG's flag bits):
 * when the converted link owns its storage, take the ownership away and
 * clear the link's address (the destructor frees the storage). A link that
 * owns nothing is left as it is. */
#define QX_POINTER_DELETE 0x100

/* The tag names the layout of the pointer objects (qx_pointer), of
 * qx_runtime_info and of qx_ring: modules recognise each other's objects
 * and runtimes only under the same tag. */
#define QX_RUNTIME_TAG "qx-runtime-11"

/* The extent of an object that the modules did not make (the test helpers'
 * views, pointers a native function returned): a binding passes it as it
 * is. */
#define QX_EXTENT_UNKNOWN ((size_t)-1)

/* The extent of a view that reaches what its source reaches from the
 * view's address on (a pointer class's cast and frompointer). */
#define QX_EXTENT_OF_SOURCE ((size_t)-2)

/* The conversion code of a destructor given a pinned object. */
#define QX_ERROR_IN_USE (-201)

/* The conversion code of an object whose "this" raised an exception of its
 * own: that exception is set, and the argument's message does not replace
 * it (qx_error). */
#define QX_ERROR_RAISED (-202)

/* What the modules know of storage that a pointer member was set to, or
 * that holds a pointer member that was set (qx_runtime_storage.i): whether
 * it was freed since, and the object made owning it (which owns it, or
 * would, taking it back with acquire()) while that object lives. Shared by
 * that object and by the notes naming the storage; freed with the last of
 * them. */
typedef struct qx_lifeline {
  PyObject *owner; /* borrowed: the object clears it when it goes */
  unsigned refs;   /* (each note is of a member set in live storage: a
                    * process holds far fewer than 2**32) */
  int gone;        /* the storage was freed */
} qx_lifeline;

/* A pointer object of the modules: SWIG's object (its layout unchanged, so
 * that SWIG's own methods keep working on it) followed by
 *   extent  bytes the object reaches from its address: an owned object its
 *           allocation, a view the member it designates, a pointer class's
 *           cell the cell; QX_EXTENT_UNKNOWN where nobody knows;
 *   keeper  for a view, a reference to the object made owning the storage
 *           it points into (NULL: none known), whether or not that object
 *           owns it now, released with the view;
 *   frees   owned storage that collection frees with free() when no
 *           destructor is registered for its type (value copies), instead
 *           of reporting a leak;
 *   made    the object was made owning its storage (a constructor's record,
 *           a storage array or cell, a copy): its address is the start of
 *           an allocation that it, and no other object, may free. Only such
 *           an object can take its ownership back (acquire(), own(True));
 *           a view, or an object at an address the modules did not
 *           allocate for it, never owns (qx_claim);
 *   pins    the number of calls in progress that converted the object, or
 *           a view of its storage (the holds, qx_runtime_objects.i): while
 *           it is pinned, a destructor refuses to free its storage;
 *   life    the lifeline of the storage it was made owning, once a pointer
 *           member was set to that storage or in it (NULL before);
 *   block   the block of the storage the modules made that it was made
 *           owning, while that storage is live and entered there
 *           (qx_runtime_storage.i; NULL: none);
 *   u       the mark of the last walk of qx_append_closes_cycle that
 *           visited it while it lives, and the next object of the dying
 *           list once its dealloc began (no walk reaches it then).
 * The extent stays with the object through disown, acquire and chains. */
struct qx_block;
typedef struct qx_pointer {
  SwigPyObject base;
  size_t extent;
  PyObject *keeper;
  unsigned char frees;
  unsigned char made;
  int pins;
  qx_lifeline *life;
  struct qx_block *block;
  union {
    size_t mark;
    struct qx_pointer *next_dying;
  } u;
} qx_pointer;

/* Where a binding converted the object it makes a view from (the record of
 * an accessor, the cell of a pointer class), what it found: the object that
 * keeps the storage alive, the converted address and the size of its type
 * (the storage a member lies in), and the bytes the object reaches. */
typedef struct {
  PyObject *keeper;
  const char *start;
  size_t size;
  size_t extent;
} qx_source;
%}

%include "qx_runtime_index.i"

%header %{
/* Blocks filed by their level and the grain their start lies in, with the
 * number of blocks of each level and the levels that hold any
 * (qx_runtime_storage.i). */
#define QX_LEVELS 20
typedef struct {
  qx_table table;
  size_t level_count[QX_LEVELS];
  unsigned level_mask;
} qx_grains;

/* The state that the modules of the ring share, made by the first of them
 * and found through the ring by the others: storage one module made is set
 * into another's records, and a chain can hold objects of several modules.
 *   blocks, young, young_next, last_found, spare_blocks, spares
 *           the live storage the modules made: filed, and the newest
 *           waiting in a ring; the block found last, blocks kept for the
 *           next ones (qx_runtime_storage.i);
 *   marks, marked, oldest_mark, newest_mark, mark_limit, marks_to_come
 *           the freed marks: in order of address, by grain, from the
 *           oldest to the newest, and their bound; the live blocks whose
 *           storage has a lifeline, each leaving a mark when freed
 *           (qx_runtime_storage.i);
 *   notes   the notes of pointer members (qx_runtime_storage.i), and of
 *           those lying in storage made outside the modules
 *   outside, oldest_outside, newest_outside, outside_limit
 *           their index, list and bound;
 *   walks   the mark of the last walk of qx_append_closes_cycle
 *           (qx_runtime_chains.i);
 *   rooms   the rooms of returned lists' records kept between calls, one
 *           for each record size (qx_runtime_storage.i);
 *   trial   the trial of the modules' allocations from the C heap that
 *           the test helpers run (qx_alloc.h; NULL: none);
 *   object_types, object_type_count
 *           the pointer-object types of the modules that joined the ring,
 *           so that an object of another module is known as one at a
 *           glance (qx_is_pointer_object) and converts as fast as one of
 *           the module's own (qx_convert); object_types_full once a module
 *           found no room, after which the ring itself is walked. */
#define QX_RING_TYPES 16
struct qx_member_note;
struct qx_mark;
struct qx_block;
/* The room of the records a binding returns as a list
 * (qx_runtime_storage.i): the storage of records not yet taken by an
 * object, chained through their first bytes (`records`, `count` of them),
 * their block records, chained through next_spare (`aside`, `asides`),
 * and the size of those records (0: a slot of the ring that holds none). */
typedef struct {
  void *records;
  struct qx_block *aside;
  Py_ssize_t count, asides;
  size_t size;
} qx_records_room;
#define QX_NO_RECORDS_ROOM {NULL, NULL, 0, 0, 0}
/* The record sizes the ring keeps rooms for (the modules return lists of
 * six). */
#define QX_ROOM_SIZES 8
/* The newest live blocks wait this many to a ring before they are filed
 * (qx_runtime_storage.i). */
#define QX_YOUNG 8
typedef struct {
  qx_grains blocks;
  struct qx_block *young[QX_YOUNG];
  unsigned young_next;
  struct qx_block *last_found, *spare_blocks;
  size_t spares;
  qx_index marks;
  qx_grains marked;
  struct qx_mark *oldest_mark, *newest_mark;
  size_t mark_limit, marks_to_come;
  qx_table notes;
  qx_index outside;
  struct qx_member_note *oldest_outside, *newest_outside;
  size_t outside_limit;
  size_t walks;
  qx_records_room rooms[QX_ROOM_SIZES];
  qx_alloc_trial *trial;
  PyTypeObject *object_types[QX_RING_TYPES];
  int object_type_count;
  int object_types_full;
} qx_ring;

/* This module's pointer to the ring's state (NULL before the module's init,
 * which makes no owned object before). */
static qx_ring *qx_shared;

/* What a module publishes to the others through its swig_module_info:
 * its pointer-object type and method table, for the teardown of the
 * shared table (whichever module runs it) the module's pointer to the
 * capsule and the function that drops what the module's runtime caches,
 * and the ring's state. */
typedef struct {
  char tag[sizeof(QX_RUNTIME_TAG)];
  PyTypeObject *object_type;
  PyMethodDef *methods;
  PyObject **capsule;
  void (*release)(void);
  qx_ring *shared;
} qx_runtime_info;

/* Drops this module's cached "this" name and type cache (at the teardown
 * of the shared table; both are made again should the module run on). */
SWIGINTERN void qx_release_runtime(void) {
  Py_CLEAR(Swig_This_global);
  Py_CLEAR(Swig_Globals_global);
  Py_CLEAR(Swig_TypeCache_global);
}

static qx_runtime_info qx_runtime = {QX_RUNTIME_TAG, 0, 0, &Swig_Capsule_global, qx_release_runtime, 0};
static PyObject *qx_object_new;  /* object.__new__ */
static PyObject *qx_empty_tuple;

/* Made by qx_runtime_instances.i, and used before it (a pointer member's
 * getter makes objects). */
SWIGRUNTIME PyObject *qx_new_object(void *ptr, swig_type_info *type, int flags, size_t extent, PyObject *keeper,
                                    int frees);
SWIGRUNTIME PyObject *qx_make_object(void *ptr, swig_type_info *type, int flags, size_t extent, PyObject *keeper,
                                     int frees);
%}

%include "qx_runtime_storage.i"
%include "qx_runtime_objects.i"
%include "qx_runtime_instances.i"
%include "qx_runtime_chains.i"
%include "qx_runtime_teardown.i"

%header %{
/* The runtime's names, from here on. */
#undef SWIG_Error
#define SWIG_Error(code, msg) qx_error(code, msg)
#undef SWIG_Python_ConvertPtrAndOwn
#define SWIG_Python_ConvertPtrAndOwn(obj, pptr, type, flags, own) qx_convert_ptr(obj, pptr, type, flags, own)
#undef SWIG_Python_ConvertFunctionPtr
#define SWIG_Python_ConvertFunctionPtr(obj, pptr, type) qx_convert_function_ptr(obj, pptr, type)
#undef SWIG_Python_NewPointerObj
#define SWIG_Python_NewPointerObj(self, ptr, type, flags) qx_new_pointer_obj(self, ptr, type, flags)
#undef SWIG_Python_NewShadowInstance
#define SWIG_Python_NewShadowInstance(data, swig_this) qx_new_shadow_instance(data, swig_this)
#undef SWIG_Python_GetSwigThis
#define SWIG_Python_GetSwigThis(obj) qx_get_swig_this(obj)
#undef SWIG_Python_SetSwigThis
#define SWIG_Python_SetSwigThis(inst, swig_this) qx_set_swig_this(inst, swig_this)
#undef SWIG_Python_InitShadowInstance
#define SWIG_Python_InitShadowInstance(args) qx_init_shadow_instance(args)
#undef SwigPyObject_Check
#define SwigPyObject_Check(op) qx_is_pointer_object(op)
#undef SwigPyObject_append
#define SwigPyObject_append(v, next) qx_pointer_append(v, next)
#undef SwigPyClientData_New
#define SwigPyClientData_New(klass) qx_client_data_new(klass)
#undef SWIG_Python_TypeQuery
#define SWIG_Python_TypeQuery(type) qx_type_query(type)
/* A registration whose data cannot be made returns NULL from the entry;
 * one that can replaces the type's earlier registration. */
#undef SWIG_TypeNewClientData
#define SWIG_TypeNewClientData(ti, clientdata) __extension__({ \
    void *qx_clientdata_ = (clientdata); \
    if (!qx_clientdata_) return NULL; \
    qx_register_client_data(ti, qx_clientdata_); })
%}

%init %{
  if (qx_runtime_init(SwigMethods) < 0) {
    Py_DECREF(m);
    return NULL;
  }
%}
