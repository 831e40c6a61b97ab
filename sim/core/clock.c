/*
 * The simulated device's clock: microseconds since the device started,
 * counted from QXSIM_CLOCK_EPOCH (above 2**32, so that a 32-bit path shows)
 * with the machine's monotonic clock, kept whole in 64 bits. A test holds
 * it and steps it (qxsim.h), so that what the device does in time is exact.
 *
 * The libraries whose engines act in time (the cyclic messages) register a
 * tick (qxsim_on_tick): it runs when a call into any simulated library
 * starts and when a held clock is stepped, and does what fell due up to the
 * clock's time. The device has no thread of its own and never calls into
 * Python.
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

uint64_t qxsim_clock_now(void) { return held ? base : base + (real_us() - base_real); }

void qxsim_clock_hold(int hold) {
  base = qxsim_clock_now();
  base_real = real_us();
  held = hold != 0;
}

int qxsim_clock_held(void) { return held; }

void qxsim_clock_step(uint64_t microseconds) {
  if (!held) qxsim_clock_hold(1);
  base += microseconds;
  qxsim_tick();
}

void qxsim_clock_restart(void) {
  base = QXSIM_CLOCK_EPOCH;
  base_real = real_us();
  held = 0;
}

void qxsim_on_tick(qxsim_tick_hook hook) {
  int i;
  for (i = 0; i < tick_count; i++)
    if (ticks[i] == hook) return;
  if (tick_count == QXSIM_MAX_TICKS) abort(); /* raise QXSIM_MAX_TICKS */
  ticks[tick_count++] = hook;
}

void qxsim_tick(void) {
  int i;
  uint64_t now;
  /* A tick may put frames into a monitor whose native callback calls a
   * library again: that call does not tick a second time. */
  if (ticking) return;
  ticking = 1;
  now = qxsim_clock_now();
  for (i = 0; i < tick_count; i++) ticks[i](now);
  ticking = 0;
}

__attribute__((constructor)) static void clock_start(void) { qxsim_clock_restart(); }
