/*
 * The C heap as the modules use it: every malloc, calloc, realloc and free
 * of the runtime and of the generated wrappers (the records' constructors,
 * the returned lists, the blocks, lifelines and notes of the storage the
 * modules know) goes through one entry, shared by the modules of the ring.
 *
 * Outside the tests it passes each call to the C library. The test helpers
 * start a trial (qxt_allocation_trial): while it runs, the entry counts the
 * allocations asked for and the blocks the modules hold (allocated less
 * freed), can be told to fail one allocation, the k-th from a given point,
 * or every one from it on (qxt_fail_allocations), so that each failure is
 * seen to end in MemoryError with nothing lost, and records where each
 * allocation was asked for if asked to.
 *
 * Plain C; included by the runtime before every other part, after the
 * system headers (the names below are macros from here on).
 */
#ifndef QX_ALLOC_H
#define QX_ALLOC_H

#include <stdlib.h>
#include <string.h>

/* A trial of the modules' allocations, which the test helpers start
 * (qx_ring.trial; none outside the tests):
 *   asked    the allocations asked for since it started;
 *   held     the blocks allocated less those freed since;
 *   fail_at  0: none fails; else the number (of `asked`) of the one that
 *            fails, and with fail_rest every one after it too;
 *   failed   the allocations made to fail;
 *   site     where set, called with the function and the line of each
 *            allocation asked for (the test helpers' record), `sites`
 *            being theirs. */
typedef struct qx_alloc_trial {
  unsigned long long asked, fail_at, failed;
  long long held;
  int fail_rest;
  void (*site)(struct qx_alloc_trial *trial, const char *function, int line);
  void *sites;
  /* Where set, the block the C heap hands out again: when the modules free
   * `recycle`, the entry keeps it (`recycled`), and hands it out (zeroed
   * for calloc) at the next allocation of `recycle_size` bytes, as the C
   * library may do with a block just freed, but always. */
  void *recycle;
  size_t recycle_size;
  int recycled;
} qx_alloc_trial;

/* Where the ring keeps its trial (&qx_ring.trial), once the module joined
 * it; before, a place that holds none. */
static qx_alloc_trial *qx_no_trial;
static qx_alloc_trial *const *qx_trial_slot = &qx_no_trial;

/* Whether the allocation asked for now, in `function` at `line`, fails,
 * counted by the trial that runs. */
static __attribute__((noinline, cold, unused)) int qx_trial_fails(qx_alloc_trial *trial, const char *function, int line) {
  unsigned long long n = ++trial->asked;
  if (trial->site) trial->site(trial, function, line);
  if (!trial->fail_at || n < trial->fail_at || (n > trial->fail_at && !trial->fail_rest)) return 0;
  trial->failed++;
  return 1;
}

/* A new block asked for while a trial runs: the block the trial keeps, for
 * an allocation of its size, else the C library's (calloc's where `zero`). */
static __attribute__((noinline, cold, unused)) void *qx_trial_alloc(qx_alloc_trial *trial, size_t count, size_t size, int zero, const char *function,
                            int line) {
  void *block;
  if (qx_trial_fails(trial, function, line)) return NULL;
  if (trial->recycled && size && count <= (size_t)-1 / size && count * size == trial->recycle_size) {
    block = trial->recycle;
    trial->recycle = NULL;
    trial->recycled = 0;
    if (zero) memset(block, 0, count * size);
  } else {
    block = zero ? calloc(count, size) : malloc(count * size);
  }
  if (block) trial->held++;
  return block;
}

/* Outside a trial each is one load and one predicted branch before the C
 * library's own, inlined wherever it is called (the compiler's choice
 * would depend on how many callers the whole module has, and move the
 * code of the hot paths with it); what a trial does is out of line. */
static inline __attribute__((always_inline)) void *qx_malloc_at(size_t size, const char *function, int line) {
  qx_alloc_trial *trial = *qx_trial_slot;
  if (__builtin_expect(trial != NULL, 0)) return qx_trial_alloc(trial, 1, size, 0, function, line);
  return malloc(size);
}

static inline __attribute__((always_inline)) void *qx_calloc_at(size_t count, size_t size, const char *function, int line) {
  qx_alloc_trial *trial = *qx_trial_slot;
  if (__builtin_expect(trial != NULL, 0)) return qx_trial_alloc(trial, count, size, 1, function, line);
  return calloc(count, size);
}

/* (A failed realloc leaves the block as it was.) */
static inline __attribute__((always_inline)) void *qx_realloc_at(void *block, size_t size, const char *function, int line) {
  qx_alloc_trial *trial = *qx_trial_slot;
  if (__builtin_expect(trial != NULL, 0)) {
    if (!block) return qx_trial_alloc(trial, 1, size, 0, function, line);
    if (qx_trial_fails(trial, function, line)) return NULL;
  }
  return realloc(block, size);
}

/* Gives back the end of a block, keeping its first `size` bytes: a
 * realloc that shrinks, which needs no storage. Not an allocation of the
 * trial's (none is asked for; none fails): the block, moved or kept as it
 * was where the C library cannot shrink it. */
static inline void *qx_shrink(void *block, size_t size) {
  void *kept = realloc(block, size);
  return kept ? kept : block;
}

/* A block freed while a trial runs: 1 where the trial keeps it to hand
 * out again (not freed), else 0, the block counted as given back. */
static __attribute__((noinline, cold, unused)) int qx_trial_keeps(qx_alloc_trial *trial, void *block) {
  trial->held--;
  if (block == trial->recycle && !trial->recycled) {
    trial->recycled = 1;  /* kept, to be handed out again */
    return 1;
  }
  return 0;
}

static inline __attribute__((always_inline)) void qx_free(void *block) {
  qx_alloc_trial *trial = *qx_trial_slot;
  if (__builtin_expect(trial != NULL, 0) && block && qx_trial_keeps(trial, block)) return;
  free(block);
}

#define malloc(size) qx_malloc_at((size), __func__, __LINE__)
#define calloc(count, size) qx_calloc_at((count), (size), __func__, __LINE__)
#define realloc(block, size) qx_realloc_at((block), (size), __func__, __LINE__)
#define free(block) qx_free(block)

#endif
