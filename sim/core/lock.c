/*
 * The simulated device's lock, its one way to wait, and its host events
 * (qxsim.h, "threads").
 *
 * One lock guards all of the device's state. It is recursive for the
 * thread that holds it, so that a native callback the device calls may
 * call into a library again; it is kept as a plain mutex, an owner and a
 * depth, so that a wait can let go of it whole (whatever the depth) and
 * take it back as it was.
 *
 * A call that waits lets go of the lock until what it waits for is there,
 * its deadline on the device's clock passes or the clock is held; every
 * time the lock is let go of for good (a call or a control ends), the
 * threads waiting are woken to look again. A waiting thread also wakes when
 * the next cyclic message falls due, and sends it (the ticks): what falls
 * due during a wait goes on the bus at its time.
 */
#include <errno.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "qxsim.h"

static pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t changed; /* on CLOCK_MONOTONIC, set up below */
/* The holder, as its thread's pthread_self() (0: none), read without the
 * lock only to tell whether this thread holds it. */
static uintptr_t owner;
static int depth;
static int waiters;
/* Whether the holder changed what a waiting thread may wait for
 * (qxsim_changed): the waiting threads are woken as the lock is let go of. */
static int changed_since;

static uintptr_t self(void) { return (uintptr_t)pthread_self(); }

__attribute__((constructor)) static void lock_init(void) {
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&changed, &attr);
  pthread_condattr_destroy(&attr);
}

void qxsim_lock(void) {
  if (__atomic_load_n(&owner, __ATOMIC_RELAXED) == self()) {
    depth++;
    return;
  }
  pthread_mutex_lock(&mutex);
  __atomic_store_n(&owner, self(), __ATOMIC_RELAXED);
  depth = 1;
}

void qxsim_changed(void) { changed_since = 1; }

void qxsim_unlock(void) {
  int wake;
  if (--depth) return;
  __atomic_store_n(&owner, 0, __ATOMIC_RELAXED);
  wake = waiters && changed_since;
  changed_since = 0;
  pthread_mutex_unlock(&mutex);
  /* The waiting threads look again once the lock is free to take (a
   * thread that starts to wait after the unlock looks at the state first);
   * a call that changed nothing they wait for wakes none. */
  if (wake) pthread_cond_broadcast(&changed);
}

int qxsim_lock_depth(void) { return __atomic_load_n(&owner, __ATOMIC_RELAXED) == self() ? depth : 0; }

/* The machine's monotonic time, in microseconds, of the device's clock time
 * `at` on the running clock. */
static struct timespec real_time_of(uint64_t at) {
  uint64_t now = qxsim_clock_now(), us = at > now ? at - now : 0;
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  /* (a wait of more than a day wakes once a day to look again) */
  if (us > 86400000000ull) us = 86400000000ull;
  t.tv_sec += (time_t)(us / 1000000u);
  t.tv_nsec += (long)(us % 1000000u) * 1000;
  if (t.tv_nsec >= 1000000000L) {
    t.tv_sec++;
    t.tv_nsec -= 1000000000L;
  }
  return t;
}

int qxsim_wait(uint64_t timeout_us, qxsim_ready ready, void *context) {
  uint64_t deadline;
  int held_depth;
  if (ready(context)) return 1;
  /* A held clock never waits, and neither does a call made from within
   * another (a native callback's): the state the outer call is using must
   * not change under it. */
  if (!timeout_us || qxsim_clock_held() || depth != 1) return 0;
  deadline = qxsim_clock_now();
  deadline = deadline > UINT64_MAX - timeout_us ? UINT64_MAX : deadline + timeout_us;
  held_depth = depth;
  for (;;) {
    uint64_t wake = qxsim_tick(), now;
    struct timespec until;
    if (ready(context)) return 1;
    now = qxsim_clock_now();
    if (qxsim_clock_held() || now >= deadline) return 0;
    until = real_time_of(wake < deadline ? wake : deadline);
    waiters++;
    __atomic_store_n(&owner, 0, __ATOMIC_RELAXED);
    depth = 0;
    while (pthread_cond_timedwait(&changed, &mutex, &until) == EINTR) {
    }
    __atomic_store_n(&owner, self(), __ATOMIC_RELAXED);
    depth = held_depth;
    waiters--;
  }
}

/* ---- host events ------------------------------------------------------------ */

#define QXSIM_EVENTS 64

static struct {
  size_t handle; /* 0: slot free */
  int signalled;
} events[QXSIM_EVENTS];
/* Handles count on across resets: a handle from before one names no event
 * after it. */
static size_t next_event = 1;

static void events_reset(void) {
  memset(events, 0, sizeof events);
  qxsim_changed();
}

__attribute__((constructor)) static void events_init(void) { qxsim_on_reset(events_reset); }

static int find_event(size_t handle) {
  int i;
  for (i = 0; handle && i < QXSIM_EVENTS; i++)
    if (events[i].handle == handle) return i;
  return -1;
}

size_t qxsim_event_allocate(void) {
  int i;
  for (i = 0; i < QXSIM_EVENTS; i++)
    if (!events[i].handle) {
      events[i].handle = next_event++;
      events[i].signalled = 0;
      return events[i].handle;
    }
  return 0;
}

int qxsim_event_free(size_t handle) {
  int i = find_event(handle);
  if (i < 0) return -1;
  events[i].handle = 0;
  qxsim_changed();
  return 0;
}

int qxsim_event_exists(size_t handle) { return find_event(handle) >= 0; }

void qxsim_event_signal(size_t handle) {
  int i = find_event(handle);
  if (i < 0) return;
  events[i].signalled = 1;
  qxsim_changed();
}

/* Ready when the event is signalled, or gone (freed, or the device reset). */
static int event_ready(void *context) {
  int i = find_event(*(const size_t *)context);
  return i < 0 || events[i].signalled;
}

int qxsim_event_wait(size_t handle, uint64_t timeout_us) {
  int i;
  qxsim_wait(timeout_us, event_ready, &handle);
  i = find_event(handle);
  if (i < 0) return -1;
  if (!events[i].signalled) return 0;
  events[i].signalled = 0;
  return 1;
}
