/*
 * The address index: an ordered set of entries keyed by an address, used
 * for the storage the modules made (keyed by where each block starts) and
 * for the notes of pointer members (keyed by where each member lies), in
 * qx_runtime_storage.i.
 *
 * Rules:
 *  - Every look-up costs the same whatever the index held before: an
 *    exact key, the entry at or before an address (the block an address
 *    may lie in) and the first entry at or after one each take one walk
 *    down a balanced tree (AVL: its height stays below 1.45 log2 of the
 *    number of entries) and a look at the QX_NURSERY newest entries, never
 *    a scan of all entries.
 *  - In an index made so (young_first: the storage the modules made), the
 *    newest entries wait in the nursery, a ring of QX_NURSERY slots, until
 *    as many entries came after them; only then do they go into the tree. Most storage is freed young (a record made and deleted, a
 *    temporary of a call), and an entry that leaves from the nursery costs
 *    no walk of the tree at all.
 *  - Its memory follows what it holds: an entry is a node the user
 *    allocates and frees itself (the index node leads the entry's struct),
 *    so nothing stays allocated for entries that went, however many there
 *    once were.
 *  - Keys are unique: the user takes out the entry of a key before it puts
 *    another in under it (the tree stays sound should two share one).
 * ------------------------------------------------------------------------- */

%header %{
/* The newest entries, outside the tree. */
#define QX_NURSERY 8

typedef struct qx_index_node {
  uintptr_t key;
  struct qx_index_node *left, *right;
  int height;
  int slot; /* its slot in the nursery; -1 in the tree */
} qx_index_node;

typedef struct {
  qx_index_node *root;
  size_t count;
  int young_first;  /* new entries wait in the nursery (else they go
                     * into the tree at once) */
  unsigned young;   /* entries in the nursery */
  unsigned next;    /* the nursery's slot the next entry takes */
  qx_index_node *nursery[QX_NURSERY];
} qx_index;

/* The tree's order: by key, and entries of one key (which the user does
 * not make) by their own address, so that every entry has one place. */
static inline int qx_index_before(const qx_index_node *a, const qx_index_node *b) {
  return a->key < b->key || (a->key == b->key && (uintptr_t)a < (uintptr_t)b);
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

/* The deepest path from the root the index can have: an AVL tree of n
 * entries is less than 1.45 log2(n + 2) high. */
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

SWIGINTERN void qx_index_tree_insert(qx_index *index, qx_index_node *node) {
  qx_index_node **path[QX_INDEX_DEPTH], **link = &index->root;
  int depth = 0;
  while (*link) {
    path[depth++] = link;
    link = qx_index_before(node, *link) ? &(*link)->left : &(*link)->right;
  }
  node->left = node->right = NULL;
  node->height = 1;
  node->slot = -1;
  *link = node;
  qx_index_rebalance(path, depth);
}

SWIGINTERN void qx_index_tree_remove(qx_index *index, qx_index_node *node) {
  qx_index_node **path[QX_INDEX_DEPTH], **link = &index->root;
  int depth = 0;
  while (*link != node) {
    path[depth++] = link;
    link = qx_index_before(node, *link) ? &(*link)->left : &(*link)->right;
  }
  if (!node->left || !node->right) {
    *link = node->left ? node->left : node->right;
  } else {
    /* The entry after it (the first of its right subtree) takes its
     * place. */
    int at = depth;
    qx_index_node **first = &node->right, *next;
    path[depth++] = link;
    while ((*first)->left) {
      path[depth++] = first;
      first = &(*first)->left;
    }
    next = *first;
    *first = next->right;
    next->left = node->left;
    next->right = node->right;
    next->height = node->height;
    *link = next;
    if (depth > at + 1) path[at + 1] = &next->right; /* was &node->right */
  }
  qx_index_rebalance(path, depth);
}

/* Puts `node` (its key set, no entry of that key in the index) in: into
 * the nursery, whose oldest entry goes into the tree where it is full. */
SWIGINTERN void qx_index_insert(qx_index *index, qx_index_node *node) {
  qx_index_node *oldest = index->nursery[index->next];
  index->count++;
  if (!index->young_first) {
    qx_index_tree_insert(index, node);
    return;
  }
  if (oldest) {
    qx_index_tree_insert(index, oldest);
  } else {
    index->young++;
  }
  index->nursery[index->next] = node;
  node->slot = (int)index->next;
  index->next = (index->next + 1) % QX_NURSERY;
}

/* Takes `node`, which is in the index, out of it (the caller frees it). */
SWIGINTERN void qx_index_remove(qx_index *index, qx_index_node *node) {
  if (node->slot >= 0) {
    index->nursery[node->slot] = NULL;
    index->young--;
  } else {
    qx_index_tree_remove(index, node);
  }
  index->count--;
}

/* The entry of `key`; NULL where there is none. The nursery is looked at
 * newest first: storage freed young is most often the newest (a record
 * made and deleted at once), found at the first look. */
static inline qx_index_node *qx_index_find(const qx_index *index, uintptr_t key) {
  qx_index_node *node = index->root;
  unsigned i, slot;
  for (i = 0, slot = index->next; index->young && i < QX_NURSERY; i++) {
    slot = (slot + QX_NURSERY - 1) % QX_NURSERY;
    if (index->nursery[slot] && index->nursery[slot]->key == key) return index->nursery[slot];
  }
  while (node && node->key != key) node = key < node->key ? node->left : node->right;
  return node;
}

/* The entry with the greatest key at or before `key`; NULL where there is
 * none. */
static inline qx_index_node *qx_index_at_or_before(const qx_index *index, uintptr_t key) {
  qx_index_node *node = index->root, *found = NULL;
  int i;
  while (node) {
    if (node->key == key) return node;
    if (node->key < key) {
      found = node;
      node = node->right;
    } else {
      node = node->left;
    }
  }
  for (i = 0; index->young && i < QX_NURSERY; i++) {
    qx_index_node *young = index->nursery[i];
    if (young && young->key <= key && (!found || young->key > found->key)) found = young;
  }
  return found;
}

/* The entry with the least key at or after `key`; NULL where there is
 * none. */
static inline qx_index_node *qx_index_at_or_after(const qx_index *index, uintptr_t key) {
  qx_index_node *node = index->root, *found = NULL;
  int i;
  while (node) {
    if (node->key == key) return node;
    if (node->key > key) {
      found = node;
      node = node->left;
    } else {
      node = node->right;
    }
  }
  for (i = 0; index->young && i < QX_NURSERY; i++) {
    qx_index_node *young = index->nursery[i];
    if (young && young->key >= key && (!found || young->key < found->key)) found = young;
  }
  return found;
}
%}
