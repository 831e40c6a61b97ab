/*
 * The simulated device's clock: microseconds since the device started,
 * counted from QXSIM_CLOCK_EPOCH (above 2**32, so that a 32-bit path shows)
 * with the machine's monotonic clock, kept whole in 64 bits. A test holds
 * it and steps it (qxsim.h), so that what the device does in time is exact.
 * It only goes forward: a step that would pass 2**64 - 1 is refused.
 *
 * The libraries whose engines act in time (the cyclic messages) register a
 * tick (qxsim_on_tick): it runs when a call into any simulated library
 * starts, when a held clock is stepped, while a call waits and before a
 * frame is stamped, and does what fell due up to the clock's time. The
 * device has no thread of its own and never calls into Python.
 */
#include <stdlib.h>
#include <time.h>

#include "qxsim.h"

static uint64_t base;      /* the clock's time at base_real */
static uint64_t base_real; /* the monotonic clock's microseconds then */
static int held;

#define QXSIM_MAX_TICKS 8
static qxsim_tick_hook ticks[QXSIM_MAX_TICKS];
static int tick_count;
static int ticking;

static uint64_t real_us(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (uint64_t)now.tv_sec * 1000000u + (uint64_t)now.tv_nsec / 1000u;
}

/* The time on the running clock, which stops at 2**64 - 1. */
static uint64_t now_locked(void) {
  uint64_t ran;
  if (held) return base;
  ran = real_us() - base_real;
  return base > UINT64_MAX - ran ? UINT64_MAX : base + ran;
}

uint64_t qxsim_clock_now(void) {
  uint64_t now;
  qxsim_lock();
  now = now_locked();
  qxsim_unlock();
  return now;
}

static void hold_locked(int hold) {
  base = now_locked();
  base_real = real_us();
  held = hold != 0;
  /* (a held clock ends every wait) */
  qxsim_changed();
}

void qxsim_clock_hold(int hold) {
  qxsim_lock();
  hold_locked(hold);
  qxsim_unlock();
}

int qxsim_clock_held(void) {
  int h;
  qxsim_lock();
  h = held;
  qxsim_unlock();
  return h;
}

int qxsim_clock_step(uint64_t microseconds) {
  int status = 0;
  qxsim_lock();
  if (!held) hold_locked(1);
  if (microseconds > UINT64_MAX - base) {
    status = -1;
  } else {
    base += microseconds;
    qxsim_tick();
  }
  qxsim_unlock();
  return status;
}

void qxsim_clock_restart(void) {
  qxsim_lock();
  base = QXSIM_CLOCK_EPOCH;
  base_real = real_us();
  held = 0;
  qxsim_changed();
  qxsim_unlock();
}

void qxsim_on_tick(qxsim_tick_hook hook) {
  int i;
  for (i = 0; i < tick_count; i++)
    if (ticks[i] == hook) return;
  if (tick_count == QXSIM_MAX_TICKS) abort(); /* raise QXSIM_MAX_TICKS */
  ticks[tick_count++] = hook;
}

/* Runs the ticks up to `now`; the earliest time something next falls due. */
static uint64_t tick_to(uint64_t now) {
  uint64_t next = UINT64_MAX;
  int i;
  /* A tick may put frames into a monitor whose native callback calls a
   * library again: that call does not tick a second time. */
  if (ticking) return next;
  ticking = 1;
  qxsim_quiet(1);
  for (i = 0; i < tick_count; i++) {
    uint64_t due = ticks[i](now);
    if (due < next) next = due;
  }
  qxsim_quiet(-1);
  ticking = 0;
  return next;
}

uint64_t qxsim_tick(void) {
  uint64_t next;
  qxsim_lock();
  next = tick_to(now_locked());
  qxsim_unlock();
  return next;
}

uint64_t qxsim_tick_now(void) {
  uint64_t now;
  qxsim_lock();
  now = now_locked();
  tick_to(now);
  qxsim_unlock();
  return now;
}

__attribute__((constructor)) static void clock_start(void) { qxsim_clock_restart(); }
