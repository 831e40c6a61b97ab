/*
 * Test-only module: joins the shared type table and makes pointer objects
 * with chosen content, which no module of the system makes (u8_t, u16_t,
 * u32_t and u64_t arrays, native callbacks of the declared types). Its
 * objects have an unknown extent, as any object made outside the modules,
 * except those of qxt_view_reaching.
 * Storage made here is not owned by the returned objects; qxt_release_all()
 * frees it.
 */
%module qx_testhelpers

/* The modules' pointer-object runtime: objects made here are recognised by
 * the modules, and theirs here. */
%include "qx_runtime.i"

%{
#include "qx_api.h"

/* The helpers' own allocations are the C library's, never counted or made
 * to fail with the modules' (qx_alloc.h): only the runtime's functions
 * above, which this module shares, go through the entry. */
#undef malloc
#undef calloc
#undef realloc
#undef free

static void **qxt_blocks;
static size_t qxt_count;

static void *qxt_keep(void *block) {
  qxt_blocks = (void **)realloc(qxt_blocks, (qxt_count + 1) * sizeof(void *));
  qxt_blocks[qxt_count++] = block;
  return block;
}

/* Fills a fresh zeroed array of `width`-byte elements from a sequence of
 * Python ints (each taken modulo 2**(8*width)). */
static void *qxt_array(PyObject *seq, size_t width) {
  Py_ssize_t n, i;
  unsigned char *block;
  if (!PySequence_Check(seq)) {
    PyErr_SetString(PyExc_TypeError, "expected a sequence of ints");
    return NULL;
  }
  n = PySequence_Size(seq);
  block = (unsigned char *)qxt_keep(calloc(n ? (size_t)n : 1, width));
  for (i = 0; i < n; i++) {
    PyObject *item = PySequence_GetItem(seq, i);
    unsigned long long v = item ? PyLong_AsUnsignedLongLongMask(item) : 0;
    Py_XDECREF(item);
    if (PyErr_Occurred()) return NULL;
    memcpy(block + (size_t)i * width, &v, width); /* little-endian host */
  }
  return block;
}

static PyObject *qxt_read(const void *p, size_t width, Py_ssize_t n) {
  Py_ssize_t i;
  PyObject *list = PyList_New(n);
  for (i = 0; list && i < n; i++) {
    unsigned long long v = 0;
    memcpy(&v, (const unsigned char *)p + (size_t)i * width, width);
    PyList_SET_ITEM(list, i, PyLong_FromUnsignedLongLong(v));
  }
  return list;
}

static void qxt_on_data(u32_t const port, void *const context, u8_t const *const data, u32_t const length) {
  (void)port; (void)context; (void)data; (void)length;
}
static void qxt_on_cleanup(u32_t const port, void *const context) {
  (void)port; (void)context;
}
void qxt_on_error(u32_t const port, u32_t const error, u8_t const *const data, u32_t const length) {
  (void)port; (void)error; (void)data; (void)length;
}
%}

%import "qx_api.h"

%typemap(in) PyObject *values "$1 = $input;";
%typemap(in) PyObject *obj "$1 = $input;";
%typemap(in) Py_ssize_t count, Py_ssize_t offset "$1 = PyLong_AsSsize_t($input); if ($1 < 0) SWIG_fail;";
%typemap(in) void const *pointer (void *argp = 0) {
  if (!SWIG_IsOK(SWIG_ConvertPtr($input, &argp, 0, 0)) || !argp) SWIG_exception_fail(SWIG_TypeError, "expected a pointer object");
  $1 = argp;
}
%typemap(out) PyObject * "$result = $1;";

%inline %{
u8_t *qxt_u8_array(PyObject *values) { return (u8_t *)qxt_array(values, 1); }
u16_t *qxt_u16_array(PyObject *values) { return (u16_t *)qxt_array(values, 2); }
u32_t *qxt_u32_array(PyObject *values) { return (u32_t *)qxt_array(values, 4); }
u64_t *qxt_u64_array(PyObject *values) { return (u64_t *)qxt_array(values, 8); }
PyObject *qxt_read_u8(void const *pointer, Py_ssize_t count) { return qxt_read(pointer, 1, count); }
PyObject *qxt_read_u16(void const *pointer, Py_ssize_t count) { return qxt_read(pointer, 2, count); }
PyObject *qxt_read_u32(void const *pointer, Py_ssize_t count) { return qxt_read(pointer, 4, count); }
PyObject *qxt_read_u64(void const *pointer, Py_ssize_t count) { return qxt_read(pointer, 8, count); }

/* Views (non-owning pointer objects) of type `type` ("R *") onto storage
 * that stays until qxt_release_all(): `count` zeroed bytes (storage for
 * several records, as a native array would be), or the given bytes (a
 * sequence of ints, each taken modulo 256: records the tests packed from
 * the layout tables). */
static PyObject *qxt_typed_view(const char *type, void *block) {
  swig_type_info *info = SWIG_TypeQuery(type);
  if (!block) return NULL;
  if (!info) {
    PyErr_Format(PyExc_LookupError, "type %s is unknown", type);
    return NULL;
  }
  return SWIG_NewPointerObj(block, info, 0);
}
PyObject *qxt_view(const char *type, Py_ssize_t count) {
  return qxt_typed_view(type, qxt_keep(calloc(count ? (size_t)count : 1, 1)));
}
PyObject *qxt_view_of(const char *type, PyObject *values) { return qxt_typed_view(type, qxt_array(values, 1)); }

/* The same, its bytes starting `offset` bytes into storage that malloc
 * aligned: offset 4 gives an address that is a multiple of 4 but not of 8,
 * where the native layouts may leave an 8-byte member. */
PyObject *qxt_view_at(const char *type, PyObject *values, Py_ssize_t offset) {
  unsigned char *bytes = (unsigned char *)qxt_array(values, 1);
  unsigned char *block;
  Py_ssize_t n;
  if (!bytes) return NULL;
  n = PySequence_Size(values);
  block = (unsigned char *)qxt_keep(calloc((size_t)(offset + n) + 1, 1));
  memcpy(block + offset, bytes, (size_t)n);
  return qxt_typed_view(type, block + offset);
}

/* A view of type `type` at an address the test names (an int), of unknown
 * extent, as a pointer that the native side returned would be. */
PyObject *qxt_view_at_address(const char *type, PyObject *obj) {
  void *address = PyLong_AsVoidPtr(obj);
  if (!address && PyErr_Occurred()) return NULL;
  return qxt_typed_view(type, address);
}

/* A view of type `type` onto `count` zeroed bytes that knows its extent, as
 * the views the modules make do (a member of a record, an array member): it
 * reaches exactly those bytes. */
PyObject *qxt_view_reaching(const char *type, Py_ssize_t count) {
  swig_type_info *info = SWIG_TypeQuery(type);
  void *block = qxt_keep(calloc(count ? (size_t)count : 1, 1));
  if (!info) {
    PyErr_Format(PyExc_LookupError, "type %s is unknown", type);
    return NULL;
  }
  return qx_new_object(block, info, 0, (size_t)count, NULL, 0);
}

/* Sets the bound of the freed marks the modules keep (qx_runtime_storage.i)
 * to `obj` for the rest of the process, forgetting the oldest marks beyond
 * it at once; the bound before. */
PyObject *qxt_freed_marks(PyObject *obj) {
  size_t n = PyLong_AsSize_t(obj), before;
  if (n == (size_t)-1 && PyErr_Occurred()) return NULL;
  before = qx_shared->mark_limit;
  qx_shared->mark_limit = n;
  qx_marks_trim(n);
  return PyLong_FromSize_t(before);
}

/* Sets the bound of the notes of members lying in storage made outside the
 * modules (qx_runtime_storage.i) to `obj` for the rest of the process,
 * forgetting those set longest ago beyond it at once; the bound before. */
PyObject *qxt_outside_notes(PyObject *obj) {
  size_t n = PyLong_AsSize_t(obj), before;
  if (n == (size_t)-1 && PyErr_Occurred()) return NULL;
  before = qx_shared->outside_limit;
  qx_shared->outside_limit = n;
  qx_outside_notes_trim(n);
  return PyLong_FromSize_t(before);
}

/* The trial of the modules' allocations from the C heap (qx_alloc.h):
 * qxt_allocation_trial(1) starts one (counting from 0), 0 ends it. */
static qx_alloc_trial qxt_trial;

static qx_alloc_trial *qxt_running_trial(void) {
  if (!qx_shared->trial) PyErr_SetString(PyExc_RuntimeError, "no allocation trial runs (qxt_allocation_trial)");
  return qx_shared->trial;
}

PyObject *qxt_allocation_trial(int on) {
  void *kept = qxt_trial.recycled ? qxt_trial.recycle : NULL;
  qx_shared->trial = NULL;
  free(kept);  /* a block kept to be handed out again, which no allocation took */
  if (on) memset(&qxt_trial, 0, sizeof qxt_trial);
  qx_shared->trial = on ? &qxt_trial : NULL;
  Py_RETURN_NONE;
}

/* Makes the C heap hand the block at `address` out again, as the C library
 * may do with a block just freed, where it always happens: once the
 * modules free it (or at once with `freed`, for a block of the C heap that
 * another library made and frees, which it then must not), the trial keeps
 * it for the modules' next allocation of `size` bytes. */
PyObject *qxt_recycle(PyObject *address, PyObject *size, int freed) {
  qx_alloc_trial *trial = qxt_running_trial();
  void *block = PyLong_AsVoidPtr(address);
  size_t n = PyLong_AsSize_t(size);
  if (!trial || PyErr_Occurred()) return NULL;
  trial->recycle = block;
  trial->recycle_size = n;
  trial->recycled = freed;
  Py_RETURN_NONE;
}

/* What the trial counted: (allocations asked for, made to fail, blocks
 * held, of those the block records kept for the next ones and the records
 * and block records of the rooms kept for returned lists). */
PyObject *qxt_allocations(void) {
  qx_alloc_trial *trial = qxt_running_trial();
  if (!trial) return NULL;
  return Py_BuildValue("(KKLn)", trial->asked, trial->failed, trial->held,
                       (Py_ssize_t)qx_shared->spares + qx_rooms_kept());
}

/* Frees the rooms kept for returned lists (qx_runtime_storage.i), so that
 * the next list's call makes its whole room; the records and block records
 * freed. */
PyObject *qxt_drop_rooms(void) {
  Py_ssize_t dropped = qx_rooms_kept();
  qx_rooms_free();
  return PyLong_FromSsize_t(dropped);
}

/* The rooms kept for returned lists: {record size: (records, block
 * records)}. */
PyObject *qxt_rooms(void) {
  PyObject *rooms = PyDict_New();
  int i;
  for (i = 0; rooms && i < QX_ROOM_SIZES; i++) {
    qx_records_room *slot = &qx_shared->rooms[i];
    PyObject *key, *value;
    int failed;
    if (!slot->size || !(slot->count | slot->asides)) continue;
    key = PyLong_FromSize_t(slot->size);
    value = Py_BuildValue("(nn)", slot->count, slot->asides);
    failed = !key || !value || PyDict_SetItem(rooms, key, value) < 0;
    Py_XDECREF(key);
    Py_XDECREF(value);
    if (failed) Py_CLEAR(rooms);
  }
  return rooms;
}

/* Frees the block records that the modules keep for the next objects made
 * owning storage (qx_runtime_storage.i), so that the objects made next ask
 * the C heap for theirs; the number freed. */
PyObject *qxt_drop_spare_blocks(void) {
  Py_ssize_t dropped = (Py_ssize_t)qx_shared->spares;
  while (qx_shared->spare_blocks) {
    qx_block *block = qx_shared->spare_blocks;
    qx_shared->spare_blocks = block->next_spare;
    qx_free(block);
  }
  qx_shared->spares = 0;
  return PyLong_FromSsize_t(dropped);
}

/* Rehashes the table of the live blocks into the fewest buckets that hold
 * its entries (the table's least at fewest), so that a test sees how it
 * grows from there, whatever the tests before left; its buckets then. */
PyObject *qxt_fit_blocks_table(void) {
  qx_table *table = &qx_shared->blocks.table;
  unsigned bits = QX_TABLE_MIN_BITS;
  while (((size_t)1 << bits) < table->count) bits++;
  if (qx_table_resize(table, bits) < 0) return PyErr_NoMemory();
  return PyLong_FromSize_t(table->size);
}

/* Makes the modules' `k`-th allocation from the C heap from now fail (k 1:
 * the next one), and with `rest` every one after it too; k 0 makes none
 * fail. */
PyObject *qxt_fail_allocations(PyObject *obj, int rest) {
  unsigned long long k = PyLong_AsUnsignedLongLong(obj);
  qx_alloc_trial *trial = qxt_running_trial();
  if (!trial || (k == (unsigned long long)-1 && PyErr_Occurred())) return NULL;
  trial->fail_at = k ? trial->asked + k : 0;
  trial->fail_rest = rest;
  Py_RETURN_NONE;
}

/* Where the modules' allocations are asked for, recorded while
 * qxt_record_allocation_sites(1) is on, in a table of plain C (the entry is
 * called inside the runtime's own steps, where no Python code may run):
 * each function and line, with the number of allocations asked for
 * there. */
#define QXT_SITES 4096
typedef struct {
  const char *function;
  int line;
  unsigned long count;
} qxt_site;

static void qxt_note_site(qx_alloc_trial *trial, const char *function, int line) {
  qxt_site *sites = (qxt_site *)trial->sites;
  size_t at = ((uintptr_t)function * 31u + (size_t)line) % QXT_SITES, tries;
  for (tries = 0; tries < QXT_SITES; tries++, at = (at + 1) % QXT_SITES) {
    if (!sites[at].function) {
      sites[at].function = function;
      sites[at].line = line;
    }
    if (sites[at].function == function && sites[at].line == line) {
      sites[at].count++;
      return;
    }
  }
}

/* Starts (on 1) or stops (on 0) recording where the modules' allocations
 * are asked for. Stopping returns what was recorded: a dict of (function,
 * line) to the number of allocations asked for there (a function shared
 * by several modules adds up). */
PyObject *qxt_record_allocation_sites(int on) {
  qx_alloc_trial *trial = qxt_running_trial();
  qxt_site *sites = trial ? (qxt_site *)trial->sites : NULL;
  PyObject *found;
  size_t i;
  if (!trial) return NULL;
  trial->site = NULL;
  trial->sites = NULL;
  if (on) {
    free(sites);
    if (!(sites = (qxt_site *)calloc(QXT_SITES, sizeof *sites))) return PyErr_NoMemory();
    trial->sites = sites;
    trial->site = qxt_note_site;
    Py_RETURN_NONE;
  }
  found = PyDict_New();
  for (i = 0; found && sites && i < QXT_SITES; i++) {
    PyObject *key, *count, *before;
    long n;
    if (!sites[i].function) continue;
    key = Py_BuildValue("(si)", sites[i].function, sites[i].line);
    before = key ? PyDict_GetItemWithError(found, key) : NULL;
    n = before ? PyLong_AsLong(before) : 0;
    count = key && !PyErr_Occurred() ? PyLong_FromUnsignedLong(sites[i].count + (unsigned long)n) : NULL;
    if (!count || PyDict_SetItem(found, key, count) < 0) Py_CLEAR(found);
    Py_XDECREF(key);
    Py_XDECREF(count);
  }
  free(sites);
  return found;
}

/* What the modules hold of storage: (live blocks, freed marks, member
 * notes, of those the notes lying in storage made outside the modules). */
PyObject *qxt_known_storage(void) {
  Py_ssize_t live = (Py_ssize_t)qx_shared->blocks.table.count;
  int i;
  for (i = 0; i < QX_YOUNG; i++) live += qx_shared->young[i] != NULL;
  return Py_BuildValue("(nnnn)", live, (Py_ssize_t)qx_shared->marks.count,
                       (Py_ssize_t)qx_shared->notes.count, (Py_ssize_t)qx_shared->outside.count);
}

static int qxt_tree_height(const qx_index_node *node) {
  int left, right;
  if (!node) return 0;
  left = qxt_tree_height(node->left);
  right = qxt_tree_height(node->right);
  return 1 + (left > right ? left : right);
}

static Py_ssize_t qxt_longest_chain(const qx_table *table) {
  size_t i, size = table->size;
  Py_ssize_t longest = 0;
  for (i = 0; i < size; i++) {
    Py_ssize_t n = 0;
    const qx_table_link *link;
    for (link = table->buckets[i]; link; link = link->next) n++;
    if (n > longest) longest = n;
  }
  return longest;
}

/* The shape of what the modules hold, measured from the structures
 * themselves: (the longest bucket of the live blocks' table, its buckets,
 * the longest bucket of the notes' table, its buckets, the height of the
 * freed marks' index, the height of the index of the notes outside the
 * modules). */
PyObject *qxt_storage_shape(void) {
  return Py_BuildValue("(nnnnii)", qxt_longest_chain(&qx_shared->blocks.table), (Py_ssize_t)qx_shared->blocks.table.size,
                       qxt_longest_chain(&qx_shared->notes), (Py_ssize_t)qx_shared->notes.size,
                       qxt_tree_height(qx_shared->marks.root), qxt_tree_height(qx_shared->outside.root));
}

/* An entry of the helpers' own ordered indexes: a key and its node. */
typedef struct {
  uint64_t key;
  qx_index_node node;
} qxt_entry;

#define QXT_INDEX {NULL, 0, QX_INDEX_KEY_AT(qxt_entry, key, node)}
#define QXT_ENTRY_OF(n) ((qxt_entry *)((char *)(n) - offsetof(qxt_entry, node)))

/* An ordered index of the runtime's own, fed `keys` (ints) in that order,
 * then emptied of the entries at the positions `removed` (indices into
 * keys) in that order: (the greatest height its tree had after any step,
 * its height at the end), both as the tree records them, the one at the end
 * checked against the tree itself (ValueError where they differ). */
PyObject *qxt_index_heights(PyObject *keys, PyObject *removed) {
  qx_index index = QXT_INDEX;
  Py_ssize_t n = PySequence_Size(keys), m = PySequence_Size(removed), i;
  qxt_entry *entries;
  int greatest = 0, height;
  if (n < 0 || m < 0) return NULL;
  if (!(entries = (qxt_entry *)calloc(n ? (size_t)n : 1, sizeof *entries))) return PyErr_NoMemory();
  for (i = 0; i < n + m; i++) {
    PyObject *item = PySequence_GetItem(i < n ? keys : removed, i < n ? i : i - n);
    unsigned long long value = item ? PyLong_AsUnsignedLongLong(item) : 0;
    Py_XDECREF(item);
    if (PyErr_Occurred()) break;
    if (i < n) {
      entries[i].key = (uint64_t)value;
      if (qx_index_insert(&index, &entries[i].node) < 0) {
        qx_index_refused();
        break;
      }
    } else if (value >= (unsigned long long)n || entries[value].node.height == 0) {
      PyErr_Format(PyExc_IndexError, "no entry at position %llu", value);
      break;
    } else {
      qx_index_remove(&index, &entries[value].node);
      entries[value].node.height = 0; /* out */
    }
    if (qx_index_height(index.root) > greatest) greatest = qx_index_height(index.root);
  }
  height = qx_index_height(index.root);
  if (!PyErr_Occurred() && qxt_tree_height(index.root) != height)
    PyErr_Format(PyExc_ValueError, "the root records height %d, the tree is %d high", height,
                 qxt_tree_height(index.root));
  free(entries);
  return PyErr_Occurred() ? NULL : Py_BuildValue("(ii)", greatest, height);
}

/* An ordered index of the runtime's own whose tree is a chain of `depth`
 * entries (keys 1 to depth), each the right child of the one before, with
 * the heights of a chain: what a balancing fault that never rotates a
 * right-heavy subtree would leave after keys put in in rising order (no
 * balanced index of fewer than 2**60 entries is that deep). Then an entry
 * of key depth + 1 is put in (take_out 0), or the last entry is taken out
 * (take_out 1): (whether the entry was refused, the keys in order, the
 * count the index records). */
PyObject *qxt_index_chain(int depth, int take_out) {
  qx_index index = QXT_INDEX;
  qxt_entry *entries;
  qx_index_node **stack, *node;
  int i, top = 0;
  int refused = 0;
  PyObject *keys;
  if (depth < 1) {
    PyErr_SetString(PyExc_ValueError, "a chain holds one entry or more");
    return NULL;
  }
  entries = (qxt_entry *)calloc((size_t)depth + 1, sizeof *entries);
  stack = (qx_index_node **)calloc((size_t)depth + 1, sizeof *stack);
  if (!entries || !stack) {
    free(entries);
    free(stack);
    return PyErr_NoMemory();
  }
  for (i = 0; i < depth; i++) {
    entries[i].key = (uint64_t)(i + 1);
    entries[i].node.right = i + 1 < depth ? &entries[i + 1].node : NULL;
    entries[i].node.height = (int)(depth - i);
  }
  index.root = &entries[0].node;
  index.count = (size_t)depth;
  if (take_out) {
    qx_index_remove(&index, &entries[depth - 1].node);
  } else {
    entries[depth].key = (uint64_t)depth + 1;
    refused = qx_index_insert(&index, &entries[depth].node) < 0;
  }
  keys = PyList_New(0);
  for (node = index.root; keys && (node || top);) {
    PyObject *key;
    if (node) {
      stack[top++] = node;
      node = node->left;
      continue;
    }
    node = stack[--top];
    key = PyLong_FromUnsignedLongLong(QXT_ENTRY_OF(node)->key);
    if (!key || PyList_Append(keys, key) < 0) Py_CLEAR(keys);
    Py_XDECREF(key);
    node = node->right;
  }
  free(entries);
  free(stack);
  return keys ? Py_BuildValue("(iNn)", refused, keys, (Py_ssize_t)index.count) : NULL;
}

void qxt_release_all(void) {
  size_t i;
  for (i = 0; i < qxt_count; i++) free(qxt_blocks[i]);
  free(qxt_blocks);
  qxt_blocks = NULL;
  qxt_count = 0;
}

/* Native function pointers of the declared callback types. */
Qx_AsyncCommunication_CallbackFunction_t qxt_data_callback(void) { return qxt_on_data; }
Qx_AsyncCommunication_CleanUpFunction_t qxt_cleanup_callback(void) { return qxt_on_cleanup; }
Qx_AsyncCommunication_ErrorCallback_t qxt_error_callback(void) { return qxt_on_error; }
%}

/* The same error callback as a built-in whose doc carries "swig_ptr: ". */
%callback("%s_cb");
void qxt_on_error(u32_t const port, u32_t const error, u8_t const *const data, u32_t const length);
%nocallback;

/* The helpers of each library this build makes (tests/helpers/helpers_<key>.i,
 * listed by tests/CMakeLists.txt from the registry). */
%include "qx_testhelpers_libraries.i"
