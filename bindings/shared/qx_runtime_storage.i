/*
 * What the modules know of storage: the blocks they made, the freed marks,
 * the lifelines and notes of pointer members, and what an address that a
 * pointer member holds reaches.
 *
 * Rules:
 *  - The storage the modules made. Every object made owning storage of a
 *    known size (a constructor's record, a storage array or cell, a
 *    getter's copy, an owned record of a returned list) enters that
 *    storage, a block, into one address index for all the modules of the
 *    ring (qx_ring.blocks), until it is freed: storage one module made is
 *    set into another's records.
 *  - Freed marks. A block that a pointer member was set to or into, or
 *    that holds a pointer member that was set (the object made owning it
 *    has a lifeline), leaves a mark "freed" in its place when it is freed,
 *    for a member that still holds an address in it, in an index of the
 *    marks (qx_ring.marks). A mark is forgotten when the modules make
 *    storage over any byte of it, and the index keeps at most
 *    qx_ring.mark_limit marks (QX_FREED_MARKS unless the test helpers set
 *    another), the oldest forgotten first: what the two indexes hold is
 *    what is live plus a bounded number of marks, whatever the allocator
 *    does with addresses and however long the process runs. An address
 *    whose mark is gone is unknown storage again, as an address written by
 *    hand is. No live block and no mark overlap one another.
 *  - Lifelines. The object made owning storage carries a lifeline of it
 *    once a pointer member was set to that storage or into it, or in it:
 *    whether the storage was freed since, and its maker while that lives.
 *    The notes of the members set to it share it.
 *  - Notes. A pointer member holds a bare address. Its setter knows more
 *    of the object it was given: the bytes it reaches and the object made
 *    owning them. It notes both for the member itself (qx_note_member),
 *    keyed by the member's own address in the ring's note index: the
 *    address it stored, the extent, and the lifeline of that storage. What
 *    the member's getter returns then reaches exactly that storage and
 *    keeps its maker alive (qx_new_member_view), or, once the storage was
 *    freed, holds a null address, refused at its next use like a deleted
 *    record and never read; so does every check that reads the member's
 *    storage before a native call (qx_member_room). An object of unknown
 *    extent (made outside the modules) gives a note of unknown extent,
 *    whatever the modules made or freed at its address. A note speaks only
 *    for its own member, so storage that another record notes later at the
 *    same address (the allocator handing a freed block out again) changes
 *    nothing for it. The notes of members that lay in storage go when that
 *    storage is freed: the record that the allocator puts there next is
 *    another one.
 *  - Addresses nobody noted. A member holding an address other than the
 *    one its setter stored (written as bytes, by the native side, copied
 *    into another record) reaches what the index says of the address
 *    (qx_made_lookup): inside a live block the rest of that block, keeping
 *    its maker alive; inside a freed mark nothing; anywhere else storage
 *    of unknown extent, read as far as asked.
 *  - Every look-up and change walks a balanced index once or a few times
 *    (qx_runtime_index.i), and a look-up of an address in the live block
 *    found last not at all: none looks at the entries one by one, and the
 *    memory of the indexes follows what they hold.
 */

%header %{
/* The freed marks the index keeps at most, unless the test helpers set
 * another bound (qx_ring.mark_limit). */
#define QX_FREED_MARKS 4096

/* Blocks that went are kept for the next ones, at most this many: making
 * and freeing a record costs no allocation of the runtime's own. */
#define QX_SPARE_BLOCKS 64

/* A block of the storage the modules made, live or a freed mark. */
typedef struct qx_block {
  qx_index_node node; /* key: where the block starts */
  size_t size;
  PyObject *owner; /* borrowed: the object made owning it; NULL once that
                    * object went without freeing it, and for a mark */
  int freed;       /* a freed mark */
  struct qx_block *older, *newer; /* a mark's neighbours among the marks */
} qx_block;

typedef enum { QX_MADE_UNKNOWN, QX_MADE_LIVE, QX_MADE_FREED } qx_made_state;

/* What the setter of the pointer member at the key noted. */
typedef struct {
  qx_index_node node; /* key: the member's address */
  const void *target; /* the address the setter stored */
  size_t extent;      /* the bytes the object given reached */
  qx_lifeline *life;  /* the storage at `target`; NULL where the object
                       * given was of unknown extent */
} qx_member_note;

SWIGINTERN void qx_lifeline_release(qx_lifeline *life) {
  if (life && --life->refs == 0) free(life);
}

/* The lifeline of the storage `maker` was made owning (made on first use);
 * NULL with MemoryError. */
SWIGINTERN qx_lifeline *qx_lifeline_of(PyObject *maker) {
  qx_lifeline *life = ((qx_pointer *)maker)->life;
  if (life) return life;
  life = (qx_lifeline *)malloc(sizeof *life);
  if (!life) {
    PyErr_NoMemory();
    return NULL;
  }
  life->refs = 1; /* the maker's */
  life->owner = maker;
  life->gone = 0;
  ((qx_pointer *)maker)->life = life;
  return life;
}

/* ---- notes ------------------------------------------------------------- */

static inline qx_member_note *qx_note_at(const void *slot) {
  return qx_shared ? (qx_member_note *)qx_index_find(&qx_shared->notes, (uintptr_t)slot) : NULL;
}

/* The note of the member at `slot` while it still holds the address its
 * setter stored (`value`); NULL where there is none. */
static inline const qx_member_note *qx_note_of(const void *slot, const void *value) {
  const qx_member_note *note = value ? qx_note_at(slot) : NULL;
  return note && note->target == value ? note : NULL;
}

SWIGINTERN void qx_note_forget(qx_member_note *note) {
  qx_index_remove(&qx_shared->notes, &note->node);
  qx_lifeline_release(note->life);
  free(note);
}

/* The notes of the members that lay in the `size` bytes at `start` go. */
SWIGINTERN void qx_notes_forget_in(uintptr_t start, size_t size) {
  qx_index_node *node;
  if (!qx_shared->notes.count) return;
  while ((node = qx_index_at_or_after(&qx_shared->notes, start)) && node->key - start < size)
    qx_note_forget((qx_member_note *)node);
}

/* Notes that the pointer member at `slot` now holds `value`, given as an
 * object reaching `extent` bytes (QX_EXTENT_UNKNOWN: nobody knows) of
 * storage made by `maker` (the converted object's, see qx_origin.pinned),
 * the member lying in record storage made by `home` (NULL: none known),
 * whose storage is then marked when it is freed. A null value leaves no
 * note. 0, or -1 with MemoryError (nothing changed). */
SWIGINTERN int qx_note_member(const void *slot, const void *value, size_t extent, PyObject *maker, PyObject *home) {
  qx_member_note *note = qx_note_at(slot);
  qx_lifeline *life = NULL;
  if (!value) {
    if (note) qx_note_forget(note);
    return 0;
  }
  if ((maker && extent != QX_EXTENT_UNKNOWN && !(life = qx_lifeline_of(maker))) || (home && !qx_lifeline_of(home)))
    return -1;
  if (!note) {
    if (!(note = (qx_member_note *)malloc(sizeof *note))) {
      PyErr_NoMemory();
      return -1;
    }
    note->node.key = (uintptr_t)slot;
    note->life = NULL;
    qx_index_insert(&qx_shared->notes, &note->node);
  }
  if (life) life->refs++;
  qx_lifeline_release(note->life);
  note->target = value;
  note->extent = extent;
  note->life = life;
  return 0;
}

/* ---- the storage the modules made -------------------------------------- */

/* The live block that starts at `start`; NULL where there is none. */
static inline qx_block *qx_made_find(const void *start) {
  return qx_shared && start ? (qx_block *)qx_index_find(&qx_shared->blocks, (uintptr_t)start) : NULL;
}

/* The block of `index` that `at` lies in (or a block of no bytes starting
 * there); NULL where there is none. */
static inline qx_block *qx_made_around(const qx_index *index, uintptr_t at) {
  qx_block *block = (qx_block *)qx_index_at_or_before(index, at);
  return block && (block->node.key == at || at - block->node.key < block->size) ? block : NULL;
}

/* Takes the block out of its index (a mark out of the marks too) and keeps
 * it for the next one, or frees it. */
SWIGINTERN void qx_made_forget(qx_block *block) {
  if (block == qx_shared->last_found) qx_shared->last_found = NULL;
  if (block->freed) {
    *(block->older ? &block->older->newer : &qx_shared->oldest_mark) = block->newer;
    *(block->newer ? &block->newer->older : &qx_shared->newest_mark) = block->older;
    qx_index_remove(&qx_shared->marks, &block->node);
  } else {
    qx_index_remove(&qx_shared->blocks, &block->node);
  }
  if (qx_shared->spares < QX_SPARE_BLOCKS) {
    block->older = qx_shared->spare_blocks;
    qx_shared->spare_blocks = block;
    qx_shared->spares++;
  } else {
    free(block);
  }
}

/* Forgets the oldest marks until at most `limit` stay. */
SWIGINTERN void qx_marks_trim(size_t limit) {
  while (qx_shared->marks.count > limit) qx_made_forget(qx_shared->oldest_mark);
}

/* Enters `size` bytes of live storage at `start`, with no owner yet; the
 * freed marks over any of its bytes go (the allocator hands that storage
 * out again). The block, whose owner the caller sets; NULL with
 * MemoryError (nothing changed). */
SWIGINTERN qx_block *qx_made_enter(void *start, size_t size) {
  uintptr_t at = (uintptr_t)start, end = at + (size ? size : 1);
  qx_block *block = qx_shared->spare_blocks, *stale;
  qx_index_node *node;
  if (block) {
    qx_shared->spare_blocks = block->older;
    qx_shared->spares--;
  } else if (!(block = (qx_block *)malloc(sizeof *block))) {
    PyErr_NoMemory();
    return NULL;
  }
  if (qx_shared->marks.count) {
    if ((stale = qx_made_around(&qx_shared->marks, at))) qx_made_forget(stale);
    while ((node = qx_index_at_or_after(&qx_shared->marks, at)) && node->key < end) qx_made_forget((qx_block *)node);
  }
  block->node.key = at;
  block->size = size;
  block->owner = NULL;
  block->freed = 0;
  block->older = block->newer = NULL;
  qx_index_insert(&qx_shared->blocks, &block->node);
  return block;
}

/* The storage at `start` was freed: the notes of the members that lay in
 * it go, and its block goes too or, where a pointer member may still hold
 * an address in it (`kept`), becomes the newest freed mark. */
SWIGINTERN void qx_made_freed(const void *start, int kept) {
  qx_block *block = qx_made_find(start);
  if (!block) return;
  qx_notes_forget_in(block->node.key, block->size);
  if (!kept) {
    qx_made_forget(block);
    return;
  }
  qx_index_remove(&qx_shared->blocks, &block->node);
  if (block == qx_shared->last_found) qx_shared->last_found = NULL;
  block->owner = NULL;
  block->freed = 1;
  block->newer = NULL;
  block->older = qx_shared->newest_mark;
  *(block->older ? &block->older->newer : &qx_shared->oldest_mark) = block;
  qx_shared->newest_mark = block;
  qx_index_insert(&qx_shared->marks, &block->node);
  qx_marks_trim(qx_shared->mark_limit);
}

/* `owner` went without freeing the storage at `start` (it had given it
 * away, or nothing frees it): the storage stays, with no maker to keep. */
SWIGINTERN void qx_made_orphaned(const void *start, PyObject *owner) {
  qx_block *block = qx_made_find(start);
  if (block && block->owner == owner) block->owner = NULL;
}

/* The storage of `link` was freed: whatever notes it knows it is gone, and
 * so does the index of the storage the modules made. */
SWIGINTERN void qx_storage_freed(SwigPyObject *link) {
  qx_lifeline *life = ((qx_pointer *)link)->life;
  if (life) life->gone = 1;
  qx_made_freed(link->ptr, life != NULL);
}

/* What the indexes say of the address `at` (the live block found last is
 * looked at first: a script reuses its records): inside live storage (*extent
 * the bytes from `at` to its end, *owner its maker, borrowed, NULL where
 * none lives), inside a freed mark, or nothing known. */
SWIGINTERN qx_made_state qx_made_lookup(const void *at, size_t *extent, PyObject **owner) {
  uintptr_t p = (uintptr_t)at;
  qx_block *block;
  if (!qx_shared || !p) return QX_MADE_UNKNOWN;
  block = qx_shared->last_found;
  if ((block && p - block->node.key < block->size) || (block = qx_made_around(&qx_shared->blocks, p))) {
    qx_shared->last_found = block;
    *extent = block->size - (size_t)(p - block->node.key);
    *owner = block->owner;
    return QX_MADE_LIVE;
  }
  block = qx_shared->marks.count ? qx_made_around(&qx_shared->marks, p) : NULL;
  return block && p - block->node.key < block->size ? QX_MADE_FREED : QX_MADE_UNKNOWN;
}

/* ---- what a pointer member reaches --------------------------------------- */

/* The bytes known to be reachable through the pointer member at `slot`
 * holding `value`: what its note says (0 where the storage was freed
 * since), else what the index says of the address (the rest of live
 * storage, 0 inside a freed mark), else QX_EXTENT_UNKNOWN. */
SWIGINTERN size_t qx_member_room(const void *slot, const void *value) {
  const qx_member_note *note = qx_note_of(slot, value);
  size_t extent;
  PyObject *owner;
  if (note) return note->life && note->life->gone ? 0 : note->extent;
  switch (qx_made_lookup(value, &extent, &owner)) {
    case QX_MADE_LIVE: return extent;
    case QX_MADE_FREED: return 0;
    default: return QX_EXTENT_UNKNOWN;
  }
}

/* Whether the pointer member at `slot` holding `value` is known to reach
 * fewer than `need` bytes (its storage freed since: none). */
static inline int qx_member_short(const void *slot, const void *value, unsigned long long need) {
  size_t room;
  if (!value || !need) return 0;
  room = qx_member_room(slot, value);
  return room != QX_EXTENT_UNKNOWN && (unsigned long long)room < need;
}

/* What the getter of the pointer member at `slot` returns for its value
 * `ptr`: None for a null address; for noted storage, or else for storage
 * the index knows (qx_made_lookup), an object reaching what the member
 * reaches that keeps the storage's maker alive, or, once the storage was
 * freed, an object holding a null address; else an object of unknown
 * extent keeping nothing. */
SWIGRUNTIME PyObject *qx_new_member_view(void *ptr, swig_type_info *type, const void *slot) {
  const qx_member_note *note = qx_note_of(slot, ptr);
  size_t extent;
  PyObject *owner;
  if (note) {
    if (note->life && note->life->gone) return qx_make_object(NULL, type, 0, 0, NULL, 0);
    return qx_new_object(ptr, type, 0, note->extent, note->life ? note->life->owner : NULL, 0);
  }
  if (!ptr) return SWIG_Py_Void();
  switch (qx_made_lookup(ptr, &extent, &owner)) {
    case QX_MADE_LIVE: return qx_new_object(ptr, type, 0, extent, owner, 0);
    case QX_MADE_FREED: return qx_make_object(NULL, type, 0, 0, NULL, 0);
    default: return qx_new_object(ptr, type, 0, QX_EXTENT_UNKNOWN, NULL, 0);
  }
}
%}
