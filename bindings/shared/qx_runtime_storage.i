/*
 * What the modules know of storage: the blocks they made, the freed marks,
 * the lifelines and notes of pointer members, and what an address that a
 * pointer member holds reaches.
 *
 * Rules:
 *  - The storage the modules made. Every object made owning storage of a
 *    known size (a constructor's record, a storage array or cell, a
 *    getter's copy, an owned record of a returned list) enters that
 *    storage, a block, into one table for all the modules of the ring
 *    (qx_ring.blocks), until it is freed: storage one module made is set
 *    into another's records. A block is filed under its level (the
 *    smallest grain of 64 bytes times a power of 8 that its size does not
 *    exceed) and the grain its start lies in; a block of a level starts
 *    in the grain an address inside it lies in, or in the one before. So
 *    making or freeing a block looks at one bucket, and finding the block
 *    an address lies in at two buckets for each level that holds blocks:
 *    the same cost with a few blocks live or millions. The QX_YOUNG
 *    newest blocks wait in a ring before they are filed: most storage is
 *    freed young (a record made and deleted, a temporary of a call) and
 *    then costs no filing at all; a look-up looks at them first.
 *  - Freed marks. A block that a pointer member was set to or into, or
 *    that holds a pointer member that was set (the object made owning it
 *    has a lifeline), leaves a mark "freed" in its place when it is freed,
 *    for a member that still holds an address in it, in an ordered index
 *    of the marks (qx_ring.marks), and filed by level and grain as the live
 *    blocks are (qx_ring.marked): the marks an address lies in, or that
 *    storage made overlaps, are found at a few buckets (an ordered walk
 *    only for storage much larger than some marks). A mark is forgotten
 *    when the modules make storage over any byte of it, and they keep at
 *    most qx_ring.mark_limit marks (QX_FREED_MARKS unless the test helpers
 *    set another), the oldest forgotten first. An address whose mark is gone
 *    is unknown storage again, as an address written by hand is. No live
 *    block and no mark overlap one another.
 *  - What each costs. Every live block carries only what a live block
 *    needs: where it lies, its entry in the table, its maker and its notes.
 *    The mark it will leave is made with its lifeline (below), in the same
 *    allocation, which can fail cleanly with MemoryError before anything
 *    changed: freeing storage allocates nothing, so no failure can make a
 *    block go without its mark, or a mark be forgotten before the bound.
 *  - Block records set aside. A binding that makes objects owning storage
 *    of what its native call returned (the records of a returned list, a
 *    response record) sets their block records aside before the call
 *    (qx_blocks_set_aside), spares first, and the objects draw from that
 *    chain alone: once the native side acted, entering their storage asks
 *    the C heap for nothing, so that no allocation of the modules fails
 *    after a call whose effect (frames read, a setting changed) would be
 *    lost with the result. What the call did not draw goes back to the
 *    spares, or is freed.
 *  - Rooms kept between calls. The room of a returned list (the storage of
 *    as many records as its capacity, and their block records) is kept
 *    when the call is over, one room for each record size, up to
 *    QX_ROOM_KEPT_BYTES of the C heap each: the next call of that size
 *    makes only what the last one's list took, so that a poll costs what
 *    it returns, not its capacity. The records of a list freed give their
 *    storage and block records back to the room of their size (past the
 *    spares, within its bound), unless their storage leaves a freed mark:
 *    a poll after poll of as many records asks the C heap for none. A call takes the kept room whole before
 *    anything of it is used, and gives it back once the list is made:
 *    Python code that runs in between (a later argument's conversion, a
 *    registered class's __new__, a finalizer, another thread while the
 *    native call runs) and calls a binding of the same size finds no room
 *    kept and makes its own, never sharing one.
 *  - Lifelines. The object made owning storage carries a lifeline of it
 *    once a pointer member was set to that storage or into it, or in it:
 *    whether the storage was freed since, and its maker while that lives.
 *    The notes of the members set to it share it, and so does the mark
 *    its block leaves, which lies in the lifeline's own allocation where
 *    the storage is a live block.
 *  - Notes. A pointer member holds a bare address. Its setter knows more
 *    of the object it was given: the bytes it reaches and the object made
 *    owning them. It notes both for the member itself (qx_note_member),
 *    keyed by the member's own address in the ring's table of notes: the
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
 *    nothing for it.
 *  - Where a note lies. A note of a member lying in a live block is that
 *    block's, and goes when the block is freed: the record that the
 *    allocator puts there next is another one. A note of a member lying
 *    in storage made outside the modules (a record the native side or
 *    another library holds), whose freeing the modules never see, goes
 *    when the modules make storage over the member, and the ring keeps at
 *    most qx_ring.outside_limit of them (QX_OUTSIDE_NOTES unless the test
 *    helpers set another), the one set longest ago forgotten first, in an
 *    ordered index of their own (qx_ring.outside). A member whose note was
 *    forgotten is looked up as one that no setter noted.
 *  - Addresses nobody noted. A member holding an address other than the
 *    one its setter stored (written as bytes, by the native side, copied
 *    into another record) reaches what the storage the modules made says
 *    of the address (qx_made_lookup): inside a live block the rest of that
 *    block, keeping its maker alive; inside a freed mark nothing; anywhere
 *    else storage of unknown extent, read as far as asked.
 *  - Every look-up and change costs the same whatever the process holds
 *    or once held: the tables of live blocks, marks and notes look at a
 *    bucket or a few, the live block found last is looked at before them
 *    (a script reuses its records), and the ordered indexes hold a bounded
 *    number of entries. The memory of each follows what it holds.
 */

%header %{
/* The freed marks, and the notes of members in storage made outside the
 * modules, that the ring keeps at most, unless the test helpers set another
 * bound (qx_ring.mark_limit, qx_ring.outside_limit). */
#define QX_FREED_MARKS 4096
#define QX_OUTSIDE_NOTES 4096

/* Blocks that went are kept for the next ones, at most this many: making
 * and freeing a record costs no allocation of the runtime's own. */
#define QX_SPARE_BLOCKS 64

/* The grains of the blocks' table: level 0 is 2**QX_GRAIN_BITS bytes, each
 * level QX_GRAIN_STEP bits more, the last (QX_LEVELS - 1) 2**63. A key is
 * the grain's number and the level in its low QX_LEVEL_BITS bits. */
#define QX_GRAIN_BITS 6
#define QX_GRAIN_STEP 3
#define QX_LEVEL_BITS 5

/* What a live block and a freed mark share: the bytes they stand for and
 * their entry in a table of grains (qx_grains), whose key holds their
 * level. */
typedef struct {
  qx_table_link cell;
  uint64_t start; /* an address, of the width of the keys (a mark's is the
                   * key of its node in the marks' index) */
  size_t size;
} qx_area;

/* A live block of the storage the modules made. Every live object made
 * owning storage carries one, so it holds only what a live block needs
 * (56 bytes on a 64-bit host: malloc's 64-byte chunk); what a freed mark
 * needs besides is a record of its own (qx_mark). */
typedef struct qx_block {
  qx_area area;
  PyObject *owner; /* borrowed: the object made owning it; NULL once that
                    * object went without freeing it */
  union {
    struct qx_member_note *notes; /* the notes of the members lying in it */
    struct qx_block *next_spare;  /* a spare's: the next spare */
  };
  signed char young; /* its slot among the newest; -1: filed */
} qx_block;

/* A freed mark: where a live block was, in the marks' ordered index and
 * their table of grains, and between the marks made before and after it. */
typedef struct qx_mark {
  qx_area area;
  qx_index_node node; /* key: area.start */
  struct qx_mark *older, *newer;
} qx_mark;

/* The key of a mark's node: its start. */
#define QX_MARK_KEY(node) qx_index_key(&qx_shared->marks, node)

/* The lifeline of storage that is a live block, with room for the mark the
 * block leaves when it is freed (qx_made_mark): the mark holds a reference
 * to the lifeline while it is kept. 88 bytes on a 64-bit host (malloc's
 * 96-byte chunk): the marks' index reads a mark's key from its start. */
typedef struct {
  qx_lifeline life;
  qx_mark mark;
} qx_marked_lifeline;

#define QX_LIFE_OF_MARK(m) ((qx_lifeline *)((char *)(m) - offsetof(qx_marked_lifeline, mark)))

#define QX_AREA_LEVEL(a) ((int)((a)->cell.key & ((1u << QX_LEVEL_BITS) - 1)))
#define QX_AREA_OF_CELL(link) ((qx_area *)((char *)(link) - offsetof(qx_area, cell)))
#define QX_MARK_OF_NODE(n) ((qx_mark *)((char *)(n) - offsetof(qx_mark, node)))

typedef enum { QX_MADE_UNKNOWN, QX_MADE_LIVE, QX_MADE_FREED } qx_made_state;

/* What the setter of the pointer member at the key noted (88 bytes on a
 * 64-bit host: malloc's 96-byte chunk). */
typedef struct qx_member_note {
  qx_table_link link; /* key: the member's address */
  const void *target; /* the address the setter stored */
  size_t extent;      /* the bytes the object given reached */
  qx_lifeline *life;  /* the storage at `target`; NULL where the object
                       * given was of unknown extent */
  qx_block *home;     /* the live block the member lies in; NULL: storage
                       * made outside the modules */
  struct qx_member_note *prev, *next; /* home's notes; or the notes outside
                                       * the modules, set longest ago first */
  qx_index_node node; /* outside the modules: its entry in their index (key:
                       * link.key) */
} qx_member_note;

#define QX_NOTE_OF_NODE(n) ((qx_member_note *)((char *)(n) - offsetof(qx_member_note, node)))

SWIGINTERN __attribute__((noinline)) void qx_lifeline_release(qx_lifeline *life) {
  if (life && --life->refs == 0) free(life);
}

/* Readies the marks' table for one mark more to come (a live block whose
 * storage got a lifeline): buckets for the marks kept and those to come,
 * up to the bound, so that putting a mark in as storage is freed never
 * makes the table grow. 0, or -1 with MemoryError (nothing changed). */
SWIGINTERN int qx_marks_room(void) {
  qx_table *table = &qx_shared->marked.table;
  size_t need = qx_shared->marks.count + qx_shared->marks_to_come + 1;
  unsigned bits = 64 - table->shift;
  if (need > qx_shared->mark_limit + 1) need = qx_shared->mark_limit + 1;
  if (table->size >= need) return 0;
  while (((size_t)1 << bits) < need) bits++;
  if (qx_table_resize(table, bits) < 0) {
    PyErr_NoMemory();
    return -1;
  }
  return 0;
}

/* The lifeline of the storage `maker` was made owning, made on first use,
 * with room for its block's mark where the storage is a live block (and
 * the marks' table readied for it); NULL with MemoryError (nothing
 * changed). */
SWIGINTERN qx_lifeline *qx_lifeline_of(PyObject *maker) {
  qx_lifeline *life = ((qx_pointer *)maker)->life;
  int marked = ((qx_pointer *)maker)->block != NULL;
  if (life) return life;
  life = (qx_lifeline *)malloc(marked ? sizeof(qx_marked_lifeline) : sizeof(qx_lifeline));
  if (!life || (marked && qx_marks_room() < 0)) {
    if (life) free(life);
    else PyErr_NoMemory();
    return NULL;
  }
  qx_shared->marks_to_come += marked;
  life->refs = 1; /* the maker's */
  life->owner = maker;
  life->gone = 0;
  ((qx_pointer *)maker)->life = life;
  return life;
}

/* Takes back the lifeline that qx_lifeline_of made for `maker` in a step
 * that then failed: nothing shares it yet. */
SWIGINTERN void qx_lifeline_undo(PyObject *maker) {
  qx_shared->marks_to_come -= ((qx_pointer *)maker)->block != NULL;
  free(((qx_pointer *)maker)->life);
  ((qx_pointer *)maker)->life = NULL;
}

/* ---- the live blocks and the marks ------------------------------------- */

/* The level of `size` bytes. */
static inline int qx_block_level(size_t size) {
  int bits;
  if (size <= (size_t)1 << QX_GRAIN_BITS) return 0;
  bits = 64 - __builtin_clzll((unsigned long long)(size - 1)); /* 2**bits >= size */
  bits = (bits - QX_GRAIN_BITS + QX_GRAIN_STEP - 1) / QX_GRAIN_STEP;
  return bits < QX_LEVELS ? bits : QX_LEVELS - 1;
}

/* The number of the grain of `level` that `at` lies in. */
static inline uint64_t qx_grain(uintptr_t at, int level) {
  return (uint64_t)at >> (QX_GRAIN_BITS + QX_GRAIN_STEP * level);
}

static inline uint64_t qx_grain_key(uint64_t grain, int level) {
  return grain << QX_LEVEL_BITS | (uint64_t)level;
}

/* Gives the area the key of its level and grain. */
static inline void qx_area_key(qx_area *area) {
  int level = qx_block_level(area->size);
  area->cell.key = qx_grain_key(qx_grain(area->start, level), level);
}

/* Whether `at` lies in the area (or the area holds no bytes and starts
 * there). */
static inline int qx_area_holds(const qx_area *area, uintptr_t at) {
  return at - area->start < area->size || at == area->start;
}

/* The area of `grains` filed under `key` that `at` lies in; NULL where
 * there is none. */
static inline qx_area *qx_grains_probe(const qx_grains *grains, uint64_t key, uintptr_t at) {
  qx_table_link *link = *qx_table_bucket(&grains->table, key);
  for (; link; link = link->next)
    if (link->key == key && qx_area_holds(QX_AREA_OF_CELL(link), at)) return QX_AREA_OF_CELL(link);
  return NULL;
}

/* The area of `grains` that `at` lies in; NULL where there is none. An
 * area of a level starts in the grain `at` lies in or the one before. */
SWIGINTERN qx_area *qx_grains_around(const qx_grains *grains, uintptr_t at) {
  unsigned levels;
  for (levels = grains->level_mask; levels; levels &= levels - 1) {
    int level = __builtin_ctz(levels);
    uint64_t grain = qx_grain(at, level);
    qx_area *area = qx_grains_probe(grains, qx_grain_key(grain, level), at);
    if (area || (grain && (area = qx_grains_probe(grains, qx_grain_key(grain - 1, level), at)))) return area;
  }
  return NULL;
}

/* The grains of a level that a search for the areas overlapping some
 * storage looks at, at most (beyond, the caller walks an ordered index). */
#define QX_GRAIN_SPAN 8

/* An area of `grains` that overlaps the `end - at` bytes at `at`; NULL
 * where there is none. *wide is set where such an area may lie in more
 * than QX_GRAIN_SPAN grains of a level (storage much larger than the areas
 * of that level): the caller looks again another way. */
SWIGINTERN qx_area *qx_grains_overlapping(const qx_grains *grains, uintptr_t at, uintptr_t end, int *wide) {
  unsigned levels;
  for (levels = grains->level_mask; levels; levels &= levels - 1) {
    int level = __builtin_ctz(levels);
    uint64_t first = qx_grain(at, level), last = qx_grain(end - 1, level), grain;
    if (first) first--; /* an area starting in the grain before may reach into it */
    if (last - first >= QX_GRAIN_SPAN) {
      *wide = 1;
      continue;
    }
    for (grain = first; grain <= last; grain++) {
      uint64_t key = qx_grain_key(grain, level);
      qx_table_link *link = *qx_table_bucket(&grains->table, key);
      for (; link; link = link->next) {
        qx_area *area = QX_AREA_OF_CELL(link);
        if (link->key == key && area->start < end && (area->start >= at || at - area->start < area->size))
          return area;
      }
    }
  }
  return NULL;
}

/* Files the area (its key set). */
static inline void qx_grains_insert(qx_grains *grains, qx_area *area) {
  int level = QX_AREA_LEVEL(area);
  qx_table_insert(&grains->table, &area->cell);
  if (grains->level_count[level]++ == 0) grains->level_mask |= 1u << level;
}

static inline void qx_grains_remove(qx_grains *grains, qx_area *area) {
  int level = QX_AREA_LEVEL(area);
  qx_table_remove(&grains->table, &area->cell);
  if (--grains->level_count[level] == 0) grains->level_mask ^= 1u << level;
}

/* The live block that `at` lies in; NULL where there is none. The block
 * found last is looked at first (a script reuses its records), then the
 * newest, then the grains. */
static inline qx_block *qx_blocks_around(uintptr_t at) {
  qx_block *block = qx_shared->last_found;
  int i;
  if (block && qx_area_holds(&block->area, at)) return block;
  for (i = 0; i < QX_YOUNG; i++)
    if ((block = qx_shared->young[i]) && qx_area_holds(&block->area, at)) break;
  if (i == QX_YOUNG) block = (qx_block *)qx_grains_around(&qx_shared->blocks, at);
  if (block) qx_shared->last_found = block;
  return block;
}

/* An entry that an ordered index refused (a tree deeper than a balanced
 * one grows: qx_index_insert): RuntimeError, -1. */
SWIGINTERN int qx_index_refused(void) {
  PyErr_SetString(PyExc_RuntimeError, "the address index is deeper than a balanced tree grows: entry refused");
  return -1;
}

/* ---- notes ------------------------------------------------------------- */

static inline qx_member_note *qx_note_at(const void *slot) {
  return qx_shared ? (qx_member_note *)qx_table_find(&qx_shared->notes, (uintptr_t)slot) : NULL;
}

/* The note of the member at `slot` while it still holds the address its
 * setter stored (`value`); NULL where there is none. */
static inline const qx_member_note *qx_note_of(const void *slot, const void *value) {
  const qx_member_note *note = value ? qx_note_at(slot) : NULL;
  return note && note->target == value ? note : NULL;
}

/* Takes the note out of the list it is on: its block's, or that of the
 * notes outside the modules. */
SWIGINTERN void qx_note_unlink(qx_member_note *note) {
  if (note->home) {
    *(note->prev ? &note->prev->next : &note->home->notes) = note->next;
    if (note->next) note->next->prev = note->prev;
  } else {
    *(note->prev ? &note->prev->next : &qx_shared->oldest_outside) = note->next;
    *(note->next ? &note->next->prev : &qx_shared->newest_outside) = note->prev;
  }
}

/* Puts the note of a member outside the modules last on their list: the
 * one set most recently. */
SWIGINTERN void qx_note_newest_outside(qx_member_note *note) {
  note->next = NULL;
  note->prev = qx_shared->newest_outside;
  *(note->prev ? &note->prev->next : &qx_shared->oldest_outside) = note;
  qx_shared->newest_outside = note;
}

SWIGINTERN __attribute__((noinline)) void qx_note_forget(qx_member_note *note) {
  qx_table_remove(&qx_shared->notes, &note->link);
  qx_note_unlink(note);
  if (!note->home) qx_index_remove(&qx_shared->outside, &note->node);
  qx_lifeline_release(note->life);
  free(note);
}

/* Forgets the notes outside the modules set longest ago until at most
 * `limit` stay. */
SWIGINTERN void qx_outside_notes_trim(size_t limit) {
  while (qx_shared->outside.count > limit) qx_note_forget(qx_shared->oldest_outside);
}

/* Notes that the pointer member at `slot` now holds `value`, given as an
 * object reaching `extent` bytes (QX_EXTENT_UNKNOWN: nobody knows) of
 * storage made by `maker` (the converted object's, see qx_origin.pinned),
 * the member lying in record storage made by `home` (NULL: none known),
 * whose storage is then marked when it is freed. A null value leaves no
 * note, nor does a member outside the modules while they keep none there.
 * 0, or -1 with MemoryError (nothing changed). */
SWIGINTERN int qx_note_member(const void *slot, const void *value, size_t extent, PyObject *maker, PyObject *home) {
  qx_member_note *note = qx_note_at(slot);
  qx_block *block = NULL;
  qx_lifeline *life = NULL;
  /* The lifelines this call makes, taken back where a later step fails:
   * a failed set changes nothing. */
  PyObject *made[2] = {NULL, NULL};
  if (!value) {
    if (note) qx_note_forget(note);
    return 0;
  }
  if (maker && extent != QX_EXTENT_UNKNOWN) {
    if (!((qx_pointer *)maker)->life) made[0] = maker;
    if (!(life = qx_lifeline_of(maker))) return -1;
  }
  if (home) {
    if (!((qx_pointer *)home)->life) made[1] = home;
    if (!qx_lifeline_of(home)) goto failed;
  }
  if (!note) {
    block = qx_blocks_around((uintptr_t)slot);
    if (!block && !qx_shared->outside_limit) return 0;
    if (!(note = (qx_member_note *)malloc(sizeof *note))) {
      PyErr_NoMemory();
      goto failed;
    }
    note->link.key = (uintptr_t)slot;
    if (!block && qx_index_insert(&qx_shared->outside, &note->node) < 0) {
      free(note);
      qx_index_refused();
      goto failed;
    }
    qx_table_insert(&qx_shared->notes, &note->link);
    note->life = NULL;
    note->home = block;
    if (block) {
      note->prev = NULL;
      note->next = block->notes;
      if (note->next) note->next->prev = note;
      block->notes = note;
    } else {
      qx_note_newest_outside(note);
    }
  } else if (!note->home && note != qx_shared->newest_outside) {
    qx_note_unlink(note);
    qx_note_newest_outside(note);
  }
  if (life) life->refs++;
  qx_lifeline_release(note->life);
  note->target = value;
  note->extent = extent;
  note->life = life;
  if (!note->home) qx_outside_notes_trim(qx_shared->outside_limit);
  return 0;
failed:
  if (made[1]) qx_lifeline_undo(made[1]);
  if (made[0]) qx_lifeline_undo(made[0]);
  return -1;
}

/* ---- the storage the modules made -------------------------------------- */

/* The mark that `at` lies in (or a mark of no bytes starting there); NULL
 * where there is none. */
static inline qx_mark *qx_marks_around(uintptr_t at) {
  return qx_shared->marks.count ? (qx_mark *)qx_grains_around(&qx_shared->marked, at) : NULL;
}

/* Takes the block out of the live blocks' table, with the notes lying in
 * it. */
QX_HOT_INLINE void qx_blocks_remove(qx_block *block) {
  while (block->notes) qx_note_forget(block->notes);
  if (block == qx_shared->last_found) qx_shared->last_found = NULL;
  if (block->young >= 0)
    qx_shared->young[block->young] = NULL;
  else
    qx_grains_remove(&qx_shared->blocks, &block->area);
}

/* Keeps a block record that no storage uses for the next one, or frees
 * it. */
QX_HOT_INLINE void qx_block_spare(qx_block *block) {
  if (qx_shared->spares < QX_SPARE_BLOCKS) {
    block->next_spare = qx_shared->spare_blocks;
    qx_shared->spare_blocks = block;
    qx_shared->spares++;
  } else {
    free(block);
  }
}

SWIGINTERN int qx_room_takes_block(qx_block *block, void *storage);

/* The storage that the room of its record size took from the destructor
 * converting it (qx_room_takes_block), for that destructor, which then
 * frees nothing (qx_disown, qx_records.i); NULL where none. */
static void *qx_room_kept_storage;

/* Takes the live block out of the table and keeps it for the next one: a
 * spare while there are few, else in the room kept for records of its size
 * where there is one that takes it (qx_room_takes_block), else it is
 * freed. `storage`, where not NULL, is the block's storage, about to be
 * freed by a destructor and known to leave no freed mark: the room that
 * takes the block record takes it too where it has place for it
 * (qx_room_kept_storage tells the destructor). */
QX_HOT_INLINE void qx_made_forget_keeping(qx_block *block, void *storage) {
  qx_blocks_remove(block);
  if (__builtin_expect(qx_shared->spares >= QX_SPARE_BLOCKS, 0) && qx_room_takes_block(block, storage)) return;
  qx_block_spare(block);
}

QX_HOT_INLINE void qx_made_forget(qx_block *block) {
  qx_made_forget_keeping(block, NULL);
}

/* Gives back the block records of a chain set aside (below) that the call
 * did not draw: kept for the next ones, or freed. Allocates nothing. */
SWIGINTERN void qx_blocks_give_back(qx_block **aside) {
  qx_block *block;
  while ((block = *aside)) {
    *aside = block->next_spare;
    qx_block_spare(block);
  }
}

/* Block records set aside by a binding before its native call, for the
 * objects owning storage that it makes of the call's results after it (the
 * records of a returned list, a response record): a chain through
 * next_spare, `*aside`, the call's own (empty before), that only that call
 * draws from (qx_made_enter), so that entering those objects' storage asks
 * the C heap for nothing once the native side acted. `count` are set
 * aside, the spares first. 0, or -1 with MemoryError and the chain given
 * back (qx_blocks_give_back). */
SWIGINTERN int qx_blocks_set_aside(qx_block **aside, size_t count) {
  if (!qx_shared) return 0; /* (no storage is entered before the ring) */
  while (count--) {
    qx_block *block = qx_shared->spare_blocks;
    if (block) {
      qx_shared->spare_blocks = block->next_spare;
      qx_shared->spares--;
    } else if (!(block = (qx_block *)malloc(sizeof *block))) {
      qx_blocks_give_back(aside);
      PyErr_NoMemory();
      return -1;
    }
    block->next_spare = *aside;
    *aside = block;
  }
  return 0;
}

/* ---- the rooms of returned lists --------------------------------------- */

/* The C heap that the ring keeps at most for the room of each record
 * size. */
#define QX_ROOM_KEPT_BYTES ((size_t)2 << 20)

/* A capacity whose room's bytes reach this much is tried as one block of
 * the C library first (qx_room_affordable). */
#define QX_ROOM_PROBE_BYTES ((size_t)256 << 20)

/* The block records that a room takes back, at most, from the storage of
 * its record size that was freed (qx_room_takes_block): a list of that
 * many records, freed, leaves the next one as many to draw. */
#define QX_ROOM_BLOCKS_BACK 4096

/* The bytes of a record's storage in a room: at least its link. */
#define QX_ROOM_RECORD(size) ((size) > sizeof(void *) ? (size) : sizeof(void *))

/* The C heap a block of `n` bytes takes: the C library's chunk. */
static inline size_t qx_heap_chunk(size_t n) {
  n = (n + sizeof(size_t) + 15) & ~(size_t)15;
  return n < 32 ? 32 : n;
}

/* The C heap one record of a room of `size`-byte records takes: its
 * storage and its block record. */
static inline size_t qx_room_record_heap(size_t size) {
  return qx_heap_chunk(QX_ROOM_RECORD(size)) + qx_heap_chunk(sizeof(qx_block));
}

/* The bytes the room of a list of `n` records of `size` bytes needs with
 * its block (the MemoryError's message names them). */
static inline size_t qx_room_bytes(Py_ssize_t n, size_t size) {
  return (size_t)n * (size + QX_ROOM_RECORD(size) + sizeof(qx_block));
}

/* The ring's room kept for records of `size` bytes, or else a slot that
 * holds none; NULL where every slot holds another size. */
static inline qx_records_room *qx_room_slot(size_t size) {
  qx_records_room *unused = NULL;
  int i;
  for (i = 0; i < QX_ROOM_SIZES; i++) {
    qx_records_room *slot = &qx_shared->rooms[i];
    if (slot->size == size) return slot;
    if (!slot->size && !unused) unused = slot;
  }
  return unused;
}

/* The records a room of `size`-byte records keeps at most, and as many
 * block records: QX_ROOM_KEPT_BYTES of the C heap. */
static inline Py_ssize_t qx_room_bound(size_t size) {
  return (Py_ssize_t)(QX_ROOM_KEPT_BYTES / qx_room_record_heap(size));
}

/* Keeps the block record of storage that was freed (the spares being full)
 * in the room kept for records of the storage's size, where the ring has
 * one: the next list of those records draws it, and asks the C heap for no
 * block record of its own, as the records of a list are freed together and
 * the next poll makes as many. `storage`, where not NULL, is that block's
 * storage, which leaves no freed mark (its object has no lifeline): the
 * room takes it as one of its records too (and sets qx_room_kept_storage
 * to it, so that its destructor does not free it), so that the next list neither
 * makes that record anew nor looks for marks over it (none can lie over
 * storage the modules held since it was made). Each at most
 * QX_ROOM_BLOCKS_BACK and the room's bound. 1 where the room took the
 * block record, else 0 (nothing changed). A room
 * that a call holds meanwhile finds them when it is given back
 * (qx_records_room_free). Allocates nothing. */
static int qx_room_took_last; /* the ring's slot that took the last one */

SWIGINTERN __attribute__((noinline)) int qx_room_takes_block(qx_block *block, void *storage) {
  size_t size = block->area.size;
  int i, first = qx_room_took_last;
  for (i = 0; i < QX_ROOM_SIZES; i++) {
    qx_records_room *slot = &qx_shared->rooms[(first + i) % QX_ROOM_SIZES];
    if (slot->size != size) continue;
    qx_room_took_last = (first + i) % QX_ROOM_SIZES;
    /* (the bound's product, not its quotient: no division per block) */
    if (slot->asides >= QX_ROOM_BLOCKS_BACK ||
        (size_t)(slot->asides + 1) * qx_room_record_heap(size) > QX_ROOM_KEPT_BYTES)
      return 0;
    block->next_spare = slot->aside;
    slot->aside = block;
    slot->asides++;
    if (!storage || size < sizeof(void *) || slot->count >= QX_ROOM_BLOCKS_BACK ||
        (size_t)(slot->count + 1) * qx_room_record_heap(size) > QX_ROOM_KEPT_BYTES)
      return 1;
    *(void **)storage = slot->records;
    slot->records = storage;
    slot->count++;
    qx_room_kept_storage = storage;
    return 1;
  }
  return 0;
}

/* Frees the room's records beyond the first `keep`, and its block records
 * beyond as many (kept for the next objects, or freed). Allocates
 * nothing. */
SWIGINTERN void qx_room_trim(qx_records_room *room, Py_ssize_t keep) {
  while (room->count > keep) {
    void *record = room->records;
    room->records = *(void **)record;
    free(record);
    room->count--;
  }
  while (room->asides > keep) {
    qx_block *block = room->aside;
    room->aside = block->next_spare;
    qx_block_spare(block);
    room->asides--;
  }
}

/* Whether the C library can give a room of `n` more records of `size`
 * bytes: a capacity far beyond the memory there is fails at once, without
 * making one record after another until the C heap refuses (and touching
 * what it gave meanwhile). One block of the C library's, freed at once,
 * tried only for rooms of QX_ROOM_PROBE_BYTES or more. */
static inline int qx_room_affordable(Py_ssize_t n, size_t size) {
  size_t bytes = (size_t)n * qx_room_record_heap(size);
  void *probe;
  if (bytes < QX_ROOM_PROBE_BYTES) return 1;
  probe = (malloc)(bytes);
  (free)(probe);
  return probe != NULL;
}

/* Whether `slot` (where the room was taken from, or NULL) still takes a
 * room of `size`-byte records back: one that no call claimed for another
 * size since. */
static inline int qx_room_slot_takes(const qx_records_room *slot, size_t size) {
  return slot && (slot->size == size || !slot->size);
}

/* Joins to the room what its slot took while a call held it: the block
 * records and storage of records freed meanwhile, or the room of a call
 * that ran in between and gave it back first. (Out of line: the polls
 * inline the give-back below.) */
SWIGINTERN __attribute__((noinline)) void qx_room_join(qx_records_room *room, qx_records_room *slot) {
  while (slot->aside) {
    qx_block *block = slot->aside;
    slot->aside = block->next_spare;
    block->next_spare = room->aside;
    room->aside = block;
    room->asides++;
  }
  while (slot->records) {
    void *record = slot->records;
    slot->records = *(void **)record;
    *(void **)record = room->records;
    room->records = record;
    room->count++;
  }
  slot->count = slot->asides = 0;
}

/* Gives the room back once its call is over: kept for the next call of
 * its size (in `slot`, the ring's slot it came from, where that still
 * takes it), up to QX_ROOM_KEPT_BYTES, the rest freed (the block records
 * kept for the next objects, or freed). Allocates nothing. */
static inline void qx_records_room_free(qx_records_room *room, qx_records_room *slot) {
  Py_ssize_t bound = qx_room_bound(room->size);
  if (!qx_room_slot_takes(slot, room->size)) slot = qx_shared && room->size ? qx_room_slot(room->size) : NULL;
  if (slot) {
    if (__builtin_expect(slot->aside != NULL || slot->records != NULL, 0)) qx_room_join(room, slot);
    if (__builtin_expect(room->count > bound || room->asides > bound, 0)) qx_room_trim(room, bound);
    *slot = *room;
  } else {
    qx_room_trim(room, 0);
  }
  room->records = NULL;
  room->aside = NULL;
  room->count = room->asides = 0;
}

SWIGINTERN void qx_marks_forget_over(uintptr_t at, uintptr_t end);

/* Makes what the room lacks of `n` records of `size` bytes (below). The
 * freed marks over a record go as it is made, where the allocator handed
 * their storage out again: the room holds it from then on, so that none
 * lies over it when an object takes it (qx_made_enter, `unmarked`), and a
 * list's records enter without a search each. */
static __attribute__((noinline)) int qx_records_room_fill(qx_records_room *room, qx_records_room *slot, Py_ssize_t n,
                                                          size_t size, const char *binding) {
  if (room->count < n && !qx_room_affordable(n - room->count, size)) goto no_memory;
  while (room->count < n) {
    void *record = malloc(QX_ROOM_RECORD(size));
    if (!record) goto no_memory;
    if (qx_shared && qx_shared->marks.count) qx_marks_forget_over((uintptr_t)record, (uintptr_t)record + size);
    *(void **)record = room->records;
    room->records = record;
    room->count++;
  }
  /* (no storage is entered before the ring) */
  while (qx_shared && room->asides < n) {
    qx_block *block = qx_shared->spare_blocks;
    if (block) {
      qx_shared->spare_blocks = block->next_spare;
      qx_shared->spares--;
    } else if (!(block = (qx_block *)malloc(sizeof *block))) {
      goto no_memory;
    }
    block->next_spare = room->aside;
    room->aside = block;
    room->asides++;
  }
  return 0;
no_memory:
  qx_records_room_free(room, slot);
  qx_capacity_no_memory(binding, n, qx_room_bytes(n, size));
  return -1;
}

/* Makes, before the call, the room of at most `n` records of `size` bytes
 * that the binding `binding` returns as a list: the room kept for that
 * size, taken whole, with what it lacks made (the storage of each record
 * made with the runtime's allocator, as new_R makes a record, so that
 * delete_R frees it; block records the spares first). `*slot` is where it
 * goes back (qx_records_room_free). 0, or -1 with MemoryError naming the
 * binding, the capacity and the bytes it needed, the room given back. */
static inline int qx_records_room_make(qx_records_room *room, qx_records_room **slot, Py_ssize_t n, size_t size,
                                       const char *binding) {
  qx_records_room *kept = *slot = qx_shared ? qx_room_slot(size) : NULL;
  if (kept && kept->size == size) {
    *room = *kept;
    kept->records = NULL;
    kept->aside = NULL;
    kept->count = kept->asides = 0;
  }
  room->size = size;
  if (__builtin_expect(room->count >= n && room->asides >= n, 1)) return 0;
  return qx_records_room_fill(room, kept, n, size, binding);
}

/* Readies the live blocks' table for `n` more entries at once, the records
 * of a list, which are filed together as they leave the newest: one rehash
 * to the buckets they need, not a doubling after each of several sizes (a
 * poll after poll, as each list's records are freed and the table halves
 * again). Where the buckets cannot be made, the entries take their places
 * all the same (qx_table_insert): nothing is refused. */
SWIGINTERN void qx_blocks_make_room_for(Py_ssize_t n) {
  qx_table *table;
  size_t need;
  unsigned bits;
  if (!qx_shared || n <= QX_YOUNG) return;
  table = &qx_shared->blocks.table;
  need = table->count + (size_t)n;
  if (!table->size || need <= table->size) return;
  bits = 64 - table->shift;
  while (((size_t)1 << bits) < need) bits++;
  qx_table_resize(table, bits);
}

/* The records and block records the ring's rooms keep. */
SWIGINTERN Py_ssize_t qx_rooms_kept(void) {
  Py_ssize_t kept = 0;
  int i;
  for (i = 0; qx_shared && i < QX_ROOM_SIZES; i++) kept += qx_shared->rooms[i].count + qx_shared->rooms[i].asides;
  return kept;
}

/* Frees the rooms the ring keeps, their block records too. */
SWIGINTERN void qx_rooms_free(void) {
  int i;
  for (i = 0; qx_shared && i < QX_ROOM_SIZES; i++) {
    qx_records_room *slot = &qx_shared->rooms[i];
    while (slot->aside) {
      qx_block *block = slot->aside;
      slot->aside = block->next_spare;
      free(block);
    }
    slot->asides = 0;
    qx_room_trim(slot, 0);
    slot->size = 0;
  }
}

/* Frees the block records kept for the next objects. */
SWIGINTERN void qx_spares_free(void) {
  while (qx_shared && qx_shared->spare_blocks) {
    qx_block *block = qx_shared->spare_blocks;
    qx_shared->spare_blocks = block->next_spare;
    free(block);
  }
  if (qx_shared) qx_shared->spares = 0;
}

/* Takes the mark out of the marks, and lets go of the lifeline it lies
 * in. */
SWIGINTERN void qx_mark_forget(qx_mark *mark) {
  *(mark->older ? &mark->older->newer : &qx_shared->oldest_mark) = mark->newer;
  *(mark->newer ? &mark->newer->older : &qx_shared->newest_mark) = mark->older;
  qx_index_remove(&qx_shared->marks, &mark->node);
  qx_grains_remove(&qx_shared->marked, &mark->area);
  qx_lifeline_release(QX_LIFE_OF_MARK(mark));
}

/* Forgets the oldest marks until at most `limit` stay. */
SWIGINTERN void qx_marks_trim(size_t limit) {
  while (qx_shared->marks.count > limit) qx_mark_forget(qx_shared->oldest_mark);
}

/* Forgets the freed marks over any of the `end - at` bytes at `at`: the
 * allocator handed that storage out again. */
SWIGINTERN __attribute__((noinline)) void qx_marks_forget_over(uintptr_t at, uintptr_t end) {
  qx_area *stale;
  qx_index_node *node;
  int wide = 0;
  while ((stale = qx_grains_overlapping(&qx_shared->marked, at, end, &wide))) qx_mark_forget((qx_mark *)stale);
  if (wide) {
    /* storage much larger than some marks: their index in order of
     * address, from the mark around its start on */
    if ((node = qx_index_at_or_before(&qx_shared->marks, at)) &&
        at - QX_MARK_KEY(node) < QX_MARK_OF_NODE(node)->area.size)
      qx_mark_forget(QX_MARK_OF_NODE(node));
    while ((node = qx_index_at_or_after(&qx_shared->marks, at)) && QX_MARK_KEY(node) < end)
      qx_mark_forget(QX_MARK_OF_NODE(node));
  }
}

/* Enters `size` bytes of live storage at `start`, with no owner yet. The
 * freed marks over any of its bytes go (unless `unmarked`: storage the
 * modules held since they forgot those, a room's record,
 * qx_records_room_fill), and so do the notes of members outside the
 * modules that lay there: the allocator hands that storage out again. The
 * block record is drawn from the chain `aside` (qx_blocks_set_aside) where
 * one is given and holds one, which asks the C heap for nothing; else it
 * is a spare or a new one. The block, whose owner the caller sets; NULL
 * with MemoryError (nothing changed). */
static QX_HOT qx_block *qx_made_enter(void *start, size_t size, qx_block **aside, int unmarked) {
  uintptr_t at = (uintptr_t)start, end;
  qx_block *block, *oldest;
  qx_index_node *node;
  if (aside && (block = *aside)) {
    *aside = block->next_spare;
  } else if ((block = qx_shared->spare_blocks)) {
    qx_shared->spare_blocks = block->next_spare;
    qx_shared->spares--;
  } else if (!(block = (qx_block *)malloc(sizeof *block))) {
    PyErr_NoMemory();
    return NULL;
  }
  block->area.start = at;
  block->area.size = size;
  /* The newest wait in the ring (most storage is freed young, and never
   * filed); the one whose slot it takes is filed now. */
  if ((oldest = qx_shared->young[qx_shared->young_next])) {
    qx_area_key(&oldest->area);
    oldest->young = -1;
    qx_grains_insert(&qx_shared->blocks, &oldest->area);
  }
  qx_shared->young[qx_shared->young_next] = block;
  block->young = (signed char)qx_shared->young_next;
  qx_shared->young_next = (qx_shared->young_next + 1) % QX_YOUNG;
  block->owner = NULL;
  block->notes = NULL;
  if (!((unmarked ? 0 : qx_shared->marks.count) | qx_shared->outside.count)) return block;
  end = at + (size ? size : 1);
  if (!unmarked && qx_shared->marks.count) qx_marks_forget_over(at, end);
  /* (A member whose bytes began before the block would lie over the
   * allocator's own bytes in front of it: none does.) */
  while (qx_shared->outside.count && (node = qx_index_at_or_after(&qx_shared->outside, at)) &&
         QX_NOTE_OF_NODE(node)->link.key < end)
    qx_note_forget(QX_NOTE_OF_NODE(node));
  return block;
}

/* The live block, freed while a pointer member may still hold an address
 * in it (its storage has the lifeline `life`), becomes the newest freed
 * mark: the mark that the lifeline has room for takes its place, and the
 * block's record goes. Nothing is allocated. Where the marks' index
 * refuses it (a tree deeper than a balanced one grows), the block goes
 * without a mark, as a mark forgotten at the bound does. */
SWIGINTERN __attribute__((noinline)) void qx_made_mark(qx_block *block, qx_lifeline *life) {
  qx_mark *mark = &((qx_marked_lifeline *)life)->mark;
  mark->area.start = block->area.start;
  mark->area.size = block->area.size;
  qx_made_forget(block);
  if (qx_index_insert(&qx_shared->marks, &mark->node) < 0) return;
  life->refs++; /* the mark's */
  mark->newer = NULL;
  mark->older = qx_shared->newest_mark;
  *(mark->older ? &mark->older->newer : &qx_shared->oldest_mark) = mark;
  qx_shared->newest_mark = mark;
  qx_area_key(&mark->area);
  qx_grains_insert(&qx_shared->marked, &mark->area);
  qx_marks_trim(qx_shared->mark_limit);
}

/* The storage of `link`, the object made owning it, was freed: whatever
 * notes it knows it is gone, the notes of the members that lay in it go,
 * and its block goes too or, where a pointer member may still hold an
 * address in it (the object has a lifeline), becomes a freed mark. */
QX_HOT_INLINE void qx_storage_freed_keeping(SwigPyObject *link, void *storage) {
  qx_pointer *maker = (qx_pointer *)link;
  qx_block *block = maker->block;
  maker->block = NULL;
  if (!maker->life) {
    if (block) qx_made_forget_keeping(block, storage);
    return;
  }
  maker->life->gone = 1;
  if (block) {
    qx_shared->marks_to_come--;
    qx_made_mark(block, maker->life);
  }
}

QX_HOT_INLINE void qx_storage_freed(SwigPyObject *link) {
  qx_storage_freed_keeping(link, NULL);
}

/* `maker` goes without freeing the storage it was made owning (it had given
 * it away, or nothing frees it): the storage stays, with no maker to
 * keep. */
QX_HOT_INLINE void qx_made_orphaned(qx_pointer *maker) {
  if (!maker->block) return;
  maker->block->owner = NULL;
  qx_shared->marks_to_come -= maker->life != NULL; /* no mark comes from it */
}

/* What the indexes say of the address `at`: inside live storage (*extent
 * the bytes from `at` to its end, *owner its maker, borrowed, NULL where
 * none lives), inside a freed mark, or nothing known. */
SWIGINTERN qx_made_state qx_made_lookup(const void *at, size_t *extent, PyObject **owner) {
  uintptr_t p = (uintptr_t)at;
  qx_block *block;
  qx_mark *mark;
  if (!qx_shared || !p) return QX_MADE_UNKNOWN;
  if ((block = qx_blocks_around(p))) {
    *extent = block->area.size - (size_t)(p - block->area.start);
    *owner = block->owner;
    return QX_MADE_LIVE;
  }
  mark = qx_marks_around(p);
  return mark && p - mark->area.start < mark->area.size ? QX_MADE_FREED : QX_MADE_UNKNOWN;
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
