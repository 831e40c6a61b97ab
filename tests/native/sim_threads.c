/*
 * The simulated device's CAN functions and controls from several threads at
 * once, built with ThreadSanitizer (tests/CMakeLists.txt) and run by
 * tests/can/test_can_storm.py: any data race, or a frame lost unsaid,
 * duplicated or corrupted, fails it.
 *
 *   qx_sim_threads [seconds]
 *
 * Two senders queue numbered frames on CAN1 (each through a port of its
 * own); a reader takes them from a port on CAN2 whose filter passes them
 * alone, in reads that wait; beside them, threads start and stop monitors,
 * step, hold and release the clock, run and stop cyclic messages, stall
 * CAN1, take the acknowledging node off and back, open and close ports,
 * wait for events and read the journal. At the end every frame sent is
 * received once, whole, or counted lost by the reader's monitor. Prints a
 * line of counts; exits 0, or 1 with what went wrong.
 */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "qx_api.h"
#include "qx_api_can.h"
#include "qx_api_can_node.h"
#include "qx_api_common.h"
#include "qxsim.h"
#include "qxsim_profile.h"

int qxsim_can_stall(const char *interface, int stalled);
int qxsim_can_acknowledging_node(int bus, int present);

#define SENDERS 2
#define BATCH 16
#define READ_ROOM 512
#define MAGIC 0xA5

static int running = 1;
#define RUNNING __atomic_load_n(&running, __ATOMIC_RELAXED)
static unsigned long long sent[SENDERS];
static unsigned char *seen[SENDERS];
#define MOST_SENT (1u << 24)
static unsigned long long received, lost, failures;
static const char *failure;

static void fail(const char *what) {
  __atomic_add_fetch(&failures, 1, __ATOMIC_RELAXED);
  __atomic_store_n(&failure, what, __ATOMIC_RELAXED);
}

static Qx_PortHandle_t open_port(const char *name) {
  Qx_PortHandle_t port = 0;
  if (Qx_Common_OpenInterface(name, &port) || Qx_Can_InitInterface(port, QXSIM_CAN_ID_MODE_STANDARD, 0)) {
    fail("a port did not open");
    return 0;
  }
  return port;
}

static void *sender(void *arg) {
  int me = (int)(size_t)arg;
  Qx_PortHandle_t port = open_port("CAN1");
  Qx_Can_TxFifo_MsgItem2_t items[BATCH];
  while (RUNNING && sent[me] + BATCH < MOST_SENT) {
    int i;
    memset(items, 0, sizeof items);
    for (i = 0; i < BATCH; i++) {
      unsigned long long n = sent[me] + (unsigned)i;
      items[i].Id = 0x100u + (u32_t)me;
      items[i].Dlc = 8;
      items[i].Data[0] = MAGIC;
      items[i].Data[1] = (u8_t)me;
      memcpy(items[i].Data + 2, &n, 6);
    }
    /* (a FIFO a stall keeps full refuses the batch: then nothing of it went) */
    if (!Qx_Can_TxFifo_QueueMsgs2(port, 0, 20, BATCH, items)) sent[me] += BATCH;
  }
  return NULL;
}

static void take(const Qx_Can_Monitor_BufferItem_Large_t *item) {
  unsigned long long n = 0;
  int who = item->Data[1];
  if (item->DataLength != 8 || item->Data[0] != MAGIC || who >= SENDERS || item->Id != 0x100u + (u32_t)who) {
    fail("a frame came corrupted");
    return;
  }
  memcpy(&n, item->Data + 2, 6);
  if (n >= MOST_SENT || seen[who][n]) {
    fail("a frame came twice");
    return;
  }
  seen[who][n] = 1;
  received++;
}

static Qx_PortHandle_t reader_port;

/* Reads what the reader's monitor holds: whether anything came. */
static int read_all(void) {
  static Qx_Can_Monitor_BufferItem_Large_t items[READ_ROOM];
  u32_t count = READ_ROOM, flags = 0, i;
  if (Qx_Can_Monitor_BufferMode_GetItems_Large(reader_port, &flags, &count, items)) {
    fail("the reader's monitor could not be read");
    return 0;
  }
  for (i = 0; i < count; i++) take(&items[i]);
  if (flags & QXSIM_CAN_RESPONSE_FLAGS_FRAMES_LOST) lost += flags >> QXSIM_CAN_RESPONSE_FLAGS_LOST_COUNT_SHIFT;
  return count || flags;
}

static void *reader(void *arg) {
  (void)arg;
  while (RUNNING) {
    u32_t none = 0;
    /* a read that waits (lets go of the device's lock), taking nothing */
    Qx_Can_Monitor_BufferMode_GetItems(reader_port, 2, &none, NULL);
    read_all();
  }
  return NULL;
}

static void *monitors(void *arg) {
  Qx_PortHandle_t port = open_port("CAN2");
  (void)arg;
  while (RUNNING) {
    Qx_Can_Monitor_BufferItem_t items[8];
    u32_t count = 8;
    Qx_Can_Monitor_BufferMode_Start2(port, QXSIM_CAN_BUFFER_FLAGS_OVERWRITE_OLDEST, 64);
    Qx_Can_Monitor_ListMode_Start(port);
    Qx_Can_Monitor_BufferMode_GetItems(port, 1, &count, items);
    Qx_Can_Monitor_ListMode_GetItem(port, 1, NULL, NULL, NULL, NULL, items[0].Data);
    Qx_Can_Monitor_DefineFilter(port, QXSIM_CAN_FILTER_MODE_ALL, 0x600, 0x700);
    Qx_Can_Monitor_BufferMode_Stop(port);
    Qx_Can_Monitor_ListMode_Stop(port);
  }
  return NULL;
}

static void *clock_and_bus(void *arg) {
  unsigned n = 0;
  (void)arg;
  while (RUNNING) {
    switch (n++ % 6) {
      case 0: qxsim_clock_step(1000 + n % 3000); break;
      case 1: qxsim_clock_hold(0); break;
      case 2: qxsim_can_stall("CAN1", 1); break;
      case 3: qxsim_can_stall("CAN1", 0); break;
      case 4: qxsim_can_acknowledging_node(1, 0); break;
      default: qxsim_can_acknowledging_node(1, 1); break;
    }
    qxsim_clock_now();
  }
  qxsim_can_stall("CAN1", 0);
  qxsim_can_acknowledging_node(1, 1);
  qxsim_clock_hold(0);
  return NULL;
}

static void *cyclic(void *arg) {
  Qx_PortHandle_t port = open_port("CAN1");
  u8_t data[64] = {1, 2, 3};
  unsigned i = 0;
  (void)arg;
  for (i = 0; i < 32; i++) Qx_Can_CyclicMsgs_DefineMsg(port, 0x600 + i, 1, 1, 1, 0, data, 3);
  while (RUNNING) {
    Qx_Can_CyclicMsgs_GetMsgState_Rsp_t state;
    u32_t id = 0x600 + i++ % 32;
    Qx_Can_CyclicMsgs_StopMsg(port, id);
    Qx_Can_CyclicMsgs_GetMsgState(port, id, &state);
    Qx_Can_CyclicMsgs_StartMsg(port, id);
  }
  Qx_Common_CloseInterface(port);
  return NULL;
}

static void *ports_and_events(void *arg) {
  (void)arg;
  while (RUNNING) {
    Qx_PortHandle_t port = open_port("CAN2");
    Qx_Common_EventHandle_t event = 0;
    if (!port) continue;
    Qx_Can_Monitor_BufferMode_Start(port, 0, 16);
    if (!Qx_Common_Events_AllocateEvent(port, &event)) {
      Qx_Can_Monitor_BufferMode_EnableEvent(port, &event);
      Qx_Common_Events_WaitForSingleEvent(port, &event, 1);
      Qx_Common_Events_DeallocateEvent(port, &event);
    }
    Qx_Common_CloseInterface(port);
    qxsim_journal_length();
    qxsim_journal_function(0);
    qxsim_call_count("Qx_Can_TxFifo_QueueMsgs2");
    Qx_GetLastErrorDescription();
  }
  return NULL;
}

int main(int argc, char **argv) {
  double seconds = argc > 1 ? atof(argv[1]) : 2.0;
  pthread_t threads[SENDERS + 5];
  void *(*bodies[])(void *) = {reader, monitors, clock_and_bus, cyclic, ports_and_events};
  struct timespec pause;
  unsigned long long total = 0;
  int i, n = 0;
  for (i = 0; i < SENDERS; i++) seen[i] = calloc(MOST_SENT, 1);
  reader_port = open_port("CAN2");
  Qx_Can_Monitor_DefineFilter(reader_port, QXSIM_CAN_FILTER_MODE_STANDARD, 0x100, 0x700);
  Qx_Can_Monitor_BufferMode_Start(reader_port, QXSIM_CAN_BUFFER_MODE_KEEP_OLDEST, 4096);
  qxsim_clock_hold(0);
  for (i = 0; i < SENDERS; i++) pthread_create(&threads[n++], NULL, sender, (void *)(size_t)i);
  for (i = 0; i < 5; i++) pthread_create(&threads[n++], NULL, bodies[i], NULL);
  pause.tv_sec = (time_t)seconds;
  pause.tv_nsec = (long)((seconds - (double)pause.tv_sec) * 1e9);
  nanosleep(&pause, NULL);
  __atomic_store_n(&running, 0, __ATOMIC_RELAXED);
  for (i = 0; i < n; i++) pthread_join(threads[i], NULL);
  /* what the FIFOs kept went out once nothing held them: read it all */
  while (read_all()) {
  }
  for (i = 0; i < SENDERS; i++) total += sent[i];
  printf("sent %llu, received %llu, lost %llu\n", total, received, lost);
  if (!failures && received + lost != total) fail("frames went missing");
  if (failures) {
    printf("failed: %s\n", failure);
    return 1;
  }
  return 0;
}
