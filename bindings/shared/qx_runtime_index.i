/*
 * The address indexes, used in qx_runtime_storage.i: an ordered one for
 * the sets whose size the modules bound (the freed marks, the notes of
 * members lying in storage made outside the modules), where a look-up asks
 * for the entries around an address, and a table for the sets that grow
 * with what the process holds (the live storage the modules made, the
 * notes of members lying in it), where every step costs the same whatever
 * the table holds.
 *
 * Rules of the ordered index (qx_index):
 *  - An exact key, the entry at or before an address and the first entry
 *    at or after one each take one walk down a balanced tree (AVL: its
 *    height stays below 1.45 log2 of the number of entries plus 2, in
 *    whatever order the keys come), never a scan of all entries; putting
 *    an entry in or taking it out walks it once and balances on the way
 *    back up, stopping where a subtree's height stays.
 *  - Keys are unique: the user takes out the entry of a key before it puts
 *    another in under it (the tree stays sound should two share one).
 *  - A walk keeps its path in a fixed array (QX_INDEX_DEPTH links), far
 *    deeper than a balanced tree grows, and checks the depth as it goes:
 *    a tree that a balancing fault left deeper makes putting an entry in
 *    refuse, with nothing written, and taking one out skip the balancing;
 *    neither writes past the array.
 *
 * Rules of the table (qx_table):
 *  - Entries are chained in buckets chosen by a multiplicative hash of
 *    their key; the table holds at most one entry per bucket on average,
 *    doubling when it would hold more and halving when it holds less than
 *    an eighth (down to QX_TABLE_MIN_BITS of buckets), so that a bucket
 *    holds a few entries at any size. Finding,
 *    putting in and taking out look at one bucket; only a resize walks
 *    every entry, once for as many steps as it did.
 *  - Taking an entry out asks the C heap for no storage: halving merges
 *    bucket pairs in place (the hash's high bits pick the bucket) and
 *    gives the upper half back. A table that keeps its size (keeps_size:
 *    the freed marks', sized ahead for the marks to come) never halves.
 *  - Several entries may share a key (the user says which one it wants).
 *
 * In both, an entry is a node the user allocates and frees itself (the
 * node is a member of the entry's struct): the memory of an index follows
 * what it holds, however much it held once. An ordered index reads an
 * entry's key where the entry keeps it (qx_index.key_at), so that a key
 * the entry holds anyway (a mark's start, a note's member) is not stored
 * twice.
 * ------------------------------------------------------------------------- */

%header %{
typedef struct qx_index_node {
  struct qx_index_node *left, *right;
  int height;
} qx_index_node;

/* key_at: where each entry's key (a uint64_t of the entry's struct, as a
 * table's keys are) lies, in bytes from its node (QX_INDEX_KEY_AT). */
typedef struct {
  qx_index_node *root;
  size_t count;
  ptrdiff_t key_at;
} qx_index;

#define QX_INDEX_KEY_AT(type, key, node) ((ptrdiff_t)offsetof(type, key) - (ptrdiff_t)offsetof(type, node))

static inline uint64_t qx_index_key(const qx_index *index, const qx_index_node *node) {
  return *(const uint64_t *)((const char *)node + index->key_at);
}

/* The tree's order: by key, and entries of one key (which the user does
 * not make) by their own address, so that every entry has one place. */
static inline int qx_index_before(const qx_index *index, const qx_index_node *a, const qx_index_node *b) {
  uint64_t ka = qx_index_key(index, a), kb = qx_index_key(index, b);
  return ka < kb || (ka == kb && (uintptr_t)a < (uintptr_t)b);
}

static inline int qx_index_height(const qx_index_node *node) {
  return node ? node->height : 0;
}

static inline void qx_index_measure(qx_index_node *node) {
  int left = qx_index_height(node->left), right = qx_index_height(node->right);
  node->height = 1 + (left > right ? left : right);
}

SWIGINTERN qx_index_node *qx_index_rotate_right(qx_index_node *node) {
  qx_index_node *top = node->left;
  node->left = top->right;
  top->right = node;
  qx_index_measure(node);
  qx_index_measure(top);
  return top;
}

SWIGINTERN qx_index_node *qx_index_rotate_left(qx_index_node *node) {
  qx_index_node *top = node->right;
  node->right = top->left;
  top->left = node;
  qx_index_measure(node);
  qx_index_measure(top);
  return top;
}

/* The subtree rooted at `node`, whose two subtrees are balanced and differ
 * in height by at most 2, balanced again; its new root. */
SWIGINTERN qx_index_node *qx_index_balance(qx_index_node *node) {
  int lean = qx_index_height(node->left) - qx_index_height(node->right);
  if (lean > 1) {
    if (qx_index_height(node->left->left) < qx_index_height(node->left->right))
      node->left = qx_index_rotate_left(node->left);
    return qx_index_rotate_right(node);
  }
  if (lean < -1) {
    if (qx_index_height(node->right->right) < qx_index_height(node->right->left))
      node->right = qx_index_rotate_right(node->right);
    return qx_index_rotate_left(node);
  }
  qx_index_measure(node);
  return node;
}

/* The deepest path from the root the index keeps: an AVL tree of n
 * entries is less than 1.45 log2(n + 2) high, so a balanced tree never
 * comes near it; only a balancing fault could. Insert and remove record
 * their path in an array of this many links, and check the depth as they
 * walk, so that such a fault never writes past it. */
#define QX_INDEX_DEPTH 96

/* Balances the subtrees on `path` (the links from the root down, `depth`
 * of them) again from the deepest up, after one below them changed height,
 * and stops where a subtree's height stays as it was: nothing above it
 * changed. */
SWIGINTERN void qx_index_rebalance(qx_index_node **path[], int depth) {
  while (depth > 0) {
    qx_index_node **link = path[--depth];
    int height = (*link)->height;
    *link = qx_index_balance(*link);
    if ((*link)->height == height) return;
  }
}

/* Puts `node` (its entry's key set, no entry of that key in the index) in: 0; or
 * -1 where its place lies deeper than QX_INDEX_DEPTH (a tree a balancing
 * fault left), with nothing written and no exception set. */
SWIGINTERN int qx_index_insert(qx_index *index, qx_index_node *node) {
  qx_index_node **path[QX_INDEX_DEPTH], **link = &index->root;
  int depth = 0;
  while (*link) {
    if (depth == QX_INDEX_DEPTH) return -1;
    path[depth++] = link;
    link = qx_index_before(index, node, *link) ? &(*link)->left : &(*link)->right;
  }
  node->left = node->right = NULL;
  node->height = 1;
  *link = node;
  index->count++;
  qx_index_rebalance(path, depth);
  return 0;
}

/* Takes `node`, which is in the index, out of it (the caller frees it).
 * This never fails: where the entry, or the one that takes its place, lies
 * deeper than QX_INDEX_DEPTH (a tree a balancing fault left), it is taken
 * out all the same, and the tree, still in order, is not balanced again. */
SWIGINTERN void qx_index_remove(qx_index *index, qx_index_node *node) {
  qx_index_node **path[QX_INDEX_DEPTH], **link = &index->root;
  int depth = 0;
#define QX_INDEX_STEP(l) (depth < QX_INDEX_DEPTH ? (void)(path[depth] = (l)) : (void)0, depth++)
  while (*link != node) {
    QX_INDEX_STEP(link);
    link = qx_index_before(index, node, *link) ? &(*link)->left : &(*link)->right;
  }
  if (!node->left || !node->right) {
    *link = node->left ? node->left : node->right;
  } else {
    /* The entry after it (the first of its right subtree) takes its
     * place. */
    int at = depth;
    qx_index_node **first = &node->right, *next;
    QX_INDEX_STEP(link);
    while ((*first)->left) {
      QX_INDEX_STEP(first);
      first = &(*first)->left;
    }
    next = *first;
    *first = next->right;
    next->left = node->left;
    next->right = node->right;
    next->height = node->height;
    *link = next;
    if (depth > at + 1 && at + 1 < QX_INDEX_DEPTH) path[at + 1] = &next->right; /* was &node->right */
  }
#undef QX_INDEX_STEP
  index->count--;
  if (depth <= QX_INDEX_DEPTH) qx_index_rebalance(path, depth);
}

/* The entry with the greatest key at or before `key`; NULL where there is
 * none. */
static inline qx_index_node *qx_index_at_or_before(const qx_index *index, uint64_t key) {
  qx_index_node *node = index->root, *found = NULL;
  while (node) {
    uint64_t at = qx_index_key(index, node);
    if (at == key) return node;
    if (at < key) {
      found = node;
      node = node->right;
    } else {
      node = node->left;
    }
  }
  return found;
}

/* The entry with the least key at or after `key`; NULL where there is
 * none. */
static inline qx_index_node *qx_index_at_or_after(const qx_index *index, uint64_t key) {
  qx_index_node *node = index->root, *found = NULL;
  while (node) {
    uint64_t at = qx_index_key(index, node);
    if (at == key) return node;
    if (at > key) {
      found = node;
      node = node->left;
    } else {
      node = node->right;
    }
  }
  return found;
}

/* ---- the table ----------------------------------------------------------- */

typedef struct qx_table_link {
  uint64_t key;
  struct qx_table_link *next; /* the next entry of its bucket */
} qx_table_link;

typedef struct {
  qx_table_link **buckets; /* `size` of them, 2**(64 - shift) */
  size_t size, count;
  size_t shrink_below; /* the count below which the table halves (0: it
                        * has the fewest buckets, or keeps its size) */
  unsigned shift;
  int keeps_size;
} qx_table;

/* The fewest buckets a table keeps once it has any. */
#define QX_TABLE_MIN_BITS 6

/* The bucket of `key` (Fibonacci hashing: the high bits of the key times
 * 2**64 over the golden ratio, so that keys a fixed stride apart, such as
 * addresses, spread over all buckets). */
static inline qx_table_link **qx_table_bucket(const qx_table *table, uint64_t key) {
  return &table->buckets[(size_t)((key * 0x9E3779B97F4A7C15ull) >> table->shift)];
}

static inline void qx_table_link_in(qx_table_link **bucket, qx_table_link *link) {
  link->next = *bucket;
  *bucket = link;
}

/* Rehashes the table into 2**bits buckets; 0, or -1 where they cannot be
 * allocated (the table stays as it was). */
SWIGINTERN int qx_table_resize(qx_table *table, unsigned bits) {
  size_t size = table->size, i;
  qx_table_link **old = table->buckets;
  table->buckets = (qx_table_link **)calloc((size_t)1 << bits, sizeof *table->buckets);
  if (!table->buckets) {
    table->buckets = old;
    return -1;
  }
  table->size = (size_t)1 << bits;
  table->shrink_below = bits > QX_TABLE_MIN_BITS && !table->keeps_size ? table->size / 8 : 0;
  table->shift = 64 - bits;
  for (i = 0; i < size; i++) {
    qx_table_link *link = old[i], *next;
    for (; link; link = next) {
      next = link->next;
      qx_table_link_in(qx_table_bucket(table, link->key), link);
    }
  }
  free(old);
  return 0;
}

/* Halves the table in place: the bucket of a key among half as many is
 * its bucket's number halved (Fibonacci hashing keeps the high bits), so
 * buckets 2i and 2i + 1 become bucket i, and the upper half of the array
 * is given back (qx_shrink: no storage is asked for). */
SWIGINTERN void qx_table_halve(qx_table *table) {
  size_t half = table->size / 2, i;
  qx_table_link **buckets = table->buckets;
  for (i = 0; i < half; i++) {
    qx_table_link *first = buckets[2 * i], *second = buckets[2 * i + 1], *last = first;
    if (!first) {
      buckets[i] = second;
      continue;
    }
    while (last->next) last = last->next;
    last->next = second;
    buckets[i] = first;
  }
  table->buckets = (qx_table_link **)qx_shrink(buckets, half * sizeof *buckets);
  table->size = half;
  table->shift++;
  table->shrink_below = half > ((size_t)1 << QX_TABLE_MIN_BITS) ? half / 8 : 0;
}

/* The first entry of `key`; NULL where there is none. */
static inline qx_table_link *qx_table_find(const qx_table *table, uint64_t key) {
  qx_table_link *link = *qx_table_bucket(table, key);
  while (link && link->key != key) link = link->next;
  return link;
}

/* Readies an empty table: 0, or -1 with MemoryError. From then on it keeps
 * its buckets, and putting an entry in never fails. */
SWIGINTERN int qx_table_init(qx_table *table) {
  if (qx_table_resize(table, QX_TABLE_MIN_BITS) < 0) {
    PyErr_NoMemory();
    return -1;
  }
  return 0;
}

/* Puts `link` (its key set) in a table made ready. A table that cannot
 * grow takes the entry all the same. */
static inline void qx_table_insert(qx_table *table, qx_table_link *link) {
  if (table->count >= table->size) qx_table_resize(table, 65 - table->shift);
  qx_table_link_in(qx_table_bucket(table, link->key), link);
  table->count++;
}

/* Takes `link`, which is in the table, out of it (the caller frees it):
 * its bucket is walked to the link before it (an entry carries no link
 * back, which would cost every entry a word). */
static inline void qx_table_remove(qx_table *table, qx_table_link *link) {
  qx_table_link **at = qx_table_bucket(table, link->key);
  while (*at != link) at = &(*at)->next;
  *at = link->next;
  if (--table->count < table->shrink_below) qx_table_halve(table);
}
%}
