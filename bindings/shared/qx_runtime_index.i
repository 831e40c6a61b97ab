/*
 * The address index: an ordered set of entries keyed by an address, used
 * for the storage the modules made (keyed by where each block starts) and
 * for the notes of pointer members (keyed by where each member lies), in
 * qx_runtime_storage.i.
 *
 * Rules:
 *  - Every look-up costs the same whatever the index held before: an
 *    exact key, the entry at or before an address (the block an address
 *    may lie in) and the first entry at or after one all take a walk from
 *    the root of a balanced tree (AVL: its height stays below 1.45 log2 of
 *    the number of entries), never a scan of the entries.
 *  - Its memory follows what it holds: an entry is a node the user
 *    allocates and frees itself (the index node leads the entry's struct),
 *    so nothing stays allocated for entries that went, however many there
 *    once were.
 *  - Keys are unique: the user takes out the entry of a key before it puts
 *    another in under it.
 * ------------------------------------------------------------------------- */

%header %{
typedef struct qx_index_node {
  uintptr_t key;
  struct qx_index_node *left, *right;
  int height;
} qx_index_node;

typedef struct {
  qx_index_node *root;
  size_t count;
} qx_index;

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

SWIGINTERN qx_index_node *qx_index_put(qx_index_node *root, qx_index_node *node) {
  if (!root) return node;
  if (node->key < root->key) {
    root->left = qx_index_put(root->left, node);
  } else {
    root->right = qx_index_put(root->right, node);
  }
  return qx_index_balance(root);
}

/* Puts `node` (its key set, no entry of that key in the index) in. */
SWIGINTERN void qx_index_insert(qx_index *index, qx_index_node *node) {
  node->left = node->right = NULL;
  node->height = 1;
  index->root = qx_index_put(index->root, node);
  index->count++;
}

SWIGINTERN qx_index_node *qx_index_take_first(qx_index_node *root, qx_index_node **first) {
  if (!root->left) {
    *first = root;
    return root->right;
  }
  root->left = qx_index_take_first(root->left, first);
  return qx_index_balance(root);
}

SWIGINTERN qx_index_node *qx_index_take(qx_index_node *root, uintptr_t key) {
  if (!root) return NULL;
  if (key < root->key) {
    root->left = qx_index_take(root->left, key);
  } else if (key > root->key) {
    root->right = qx_index_take(root->right, key);
  } else {
    /* The entry after it takes its place. */
    qx_index_node *left = root->left, *right = root->right, *next;
    if (!right) return left;
    right = qx_index_take_first(right, &next);
    next->left = left;
    next->right = right;
    return qx_index_balance(next);
  }
  return qx_index_balance(root);
}

/* Takes `node`, which is in the index, out of it (the caller frees it). */
SWIGINTERN void qx_index_remove(qx_index *index, qx_index_node *node) {
  index->root = qx_index_take(index->root, node->key);
  index->count--;
}

/* The entry of `key`; NULL where there is none. */
static inline qx_index_node *qx_index_find(const qx_index *index, uintptr_t key) {
  qx_index_node *node = index->root;
  while (node && node->key != key) node = key < node->key ? node->left : node->right;
  return node;
}

/* The entry with the greatest key at or before `key`; NULL where there is
 * none. */
static inline qx_index_node *qx_index_at_or_before(const qx_index *index, uintptr_t key) {
  qx_index_node *node = index->root, *found = NULL;
  while (node) {
    if (node->key == key) return node;
    if (node->key < key) {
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
static inline qx_index_node *qx_index_at_or_after(const qx_index *index, uintptr_t key) {
  qx_index_node *node = index->root, *found = NULL;
  while (node) {
    if (node->key == key) return node;
    if (node->key > key) {
      found = node;
      node = node->left;
    } else {
      node = node->right;
    }
  }
  return found;
}
%}
