/*
 * Simulated CAN interfaces: per-port state, interface initialisation, the
 * CAN library's check of the ports it is given, and the bus.
 *
 * The device's CAN interfaces are joined on bus 1 as two channels on one
 * cable; each open of an interface is a port of its own (a client, as
 * several applications on one channel of a real device), with its own
 * monitor. Each bus has, by default, a node that acknowledges every frame
 * and sends nothing. The control interface (qxsim_can_join, ..._stall,
 * ..._acknowledging_node) puts an interface on a bus of its own or none,
 * keeps an interface's queued frames in its transmit FIFOs, and takes a
 * bus's acknowledging node off (and back on).
 *
 * A frame no node acknowledges is not sent: the sender retries it at once,
 * its interface's transmit error counter rising by 8 a failed attempt until
 * it is error passive (128), where acknowledgement errors no longer count
 * (no bus-off from them alone); a frame of the transmit FIFO stays queued
 * and goes out once a node acknowledges (another initialised interface on
 * the bus, or its acknowledging node back). Each successful transmission
 * lowers the counter by 1.
 */
#include <stdlib.h>
#include <string.h>

#include "can_sim.h"

/* Control interface of the simulated CAN library (reached through ctypes on
 * libqx_api_can.so; tests/qxsim.py, qx_sim). Each runs under the device's
 * lock. */
QXSIM_EXPORT int qxsim_can_join(const char *interface, int bus);
QXSIM_EXPORT int qxsim_can_bus(const char *interface);
QXSIM_EXPORT int qxsim_can_stall(const char *interface, int stalled);
/* Takes bus `bus`'s acknowledging node off (present 0) or puts it back;
 * whether it was there before (-1: bus below 0, or the node of more than
 * eight buses taken off). */
QXSIM_EXPORT int qxsim_can_acknowledging_node(int bus, int present);
/* The next `count` allocations of a monitor's or FIFO's frames fail, as
 * where the C heap has no room (a test's). */
QXSIM_EXPORT int qxsim_can_fail_allocations(int count);

static void port_close(void *record) {
  can_sim_port *port = record;
  can_sim_queue_free(&port->fifo);
  can_sim_queue_free(&port->buffer);
  can_sim_queue_free(&port->list);
}

static can_sim_port ports[QXSIM_MAX_PORTS];
static qxsim_port_table table = QXSIM_PORT_TABLE(ports, NULL, port_close);

/* The bus of each interface (0: none), whether it is stalled, and its
 * transmit error counter. */
static int bus_of[QXSIM_INTERFACES];
static int stalled[QXSIM_INTERFACES];
static u32_t tx_errors[QXSIM_INTERFACES];
/* The buses whose acknowledging node is off (a short list: every other bus
 * has it). */
#define SILENT_BUSES 8
static int silent[SILENT_BUSES];
static int silent_count;
/* Queue allocations still to fail (qxsim_can_fail_allocations). */
static int allocations_to_fail;

static void can_sim_reset(void) {
  int i;
  allocations_to_fail = 0;
  silent_count = 0;
  for (i = 0; i < QXSIM_INTERFACES; i++) {
    bus_of[i] = qxsim_interface_at(i)->type == QX_INTERFACE_TYPE__CAN ? 1 : 0;
    stalled[i] = 0;
    tx_errors[i] = 0;
  }
}

__attribute__((constructor)) static void can_sim_init(void) {
  can_sim_reset();
  qxsim_on_reset(can_sim_reset);
}

/* Every function of the CAN library refuses an open port of another kind of
 * interface, before it acts (a handle that names no port is left to the
 * function, which refuses it as its own). */
uint32_t sim_port_guard(uint32_t portHandle) {
  int at = qxsim_port_interface(portHandle);
  if (at >= 0 && qxsim_interface_at(at)->type != QX_INTERFACE_TYPE__CAN)
    return qxsim_fail(QXSIM_ERROR_NOT_SUPPORTED, "port 0x%08X is not a CAN interface", (unsigned)portHandle);
  return 0;
}

uint32_t can_sim_port_state(u32_t handle, can_sim_port **port) { return qxsim_port_state(&table, handle, port); }

can_sim_port *can_sim_port_found(u32_t handle) {
  size_t i;
  for (i = 0; handle && i < QXSIM_MAX_PORTS; i++)
    if (ports[i].handle == handle) return &ports[i];
  return NULL;
}

u8_t can_sim_dlc_length(u8_t dlc) {
  static const u8_t fd_lengths[] = {12, 16, 20, 24, 32, 48, 64};
  if (dlc <= 8) return dlc;
  if (dlc <= 15) return fd_lengths[dlc - 9];
  return 64;
}

/* ---- queues ----------------------------------------------------------------- */

int qxsim_can_fail_allocations(int count) {
  qxsim_lock();
  allocations_to_fail = count;
  qxsim_unlock();
  return 0;
}

uint32_t can_sim_queue_start(can_sim_queue *queue, u32_t capacity, int overwrite, const char *what) {
  can_sim_queue_free(queue);
  if (allocations_to_fail > 0)
    allocations_to_fail--;
  else
    queue->frames = calloc(capacity ? capacity : 1, sizeof *queue->frames);
  if (!queue->frames)
    return qxsim_fail(QXSIM_ERROR_BUFFER_TOO_SMALL, "no memory for %u %s", (unsigned)capacity, what);
  queue->capacity = capacity;
  queue->overwrite = overwrite;
  return 0;
}

void can_sim_queue_free(can_sim_queue *queue) {
  free(queue->frames);
  memset(queue, 0, sizeof *queue);
  qxsim_changed(); /* (a monitor stopped, a FIFO emptied) */
}

const can_sim_frame *can_sim_queue_front(const can_sim_queue *queue) {
  return queue->count ? &queue->frames[queue->first] : NULL;
}

void can_sim_queue_pop(can_sim_queue *queue) {
  if (!queue->count) return;
  queue->first = (queue->first + 1) % queue->capacity;
  queue->count--;
}

static u64_t add_lost(u64_t a, u64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

/* Records a frame; a full queue drops a frame (the new one, or the oldest
 * when it overwrites) and counts it, to be told with the next item. */
static void queue_push(can_sim_queue *queue, const can_sim_frame *frame) {
  can_sim_frame *slot;
  if (!queue->frames || !queue->capacity) return;
  if (queue->count == queue->capacity) {
    if (!queue->overwrite) {
      queue->lost = add_lost(queue->lost, 1);
      return;
    }
    {
      u64_t dropped = add_lost(queue->frames[queue->first].lost, 1);
      can_sim_queue_pop(queue);
      if (queue->count) queue->frames[queue->first].lost = add_lost(queue->frames[queue->first].lost, dropped);
      else queue->lost = add_lost(queue->lost, dropped);
    }
  }
  slot = &queue->frames[(queue->first + queue->count) % queue->capacity];
  *slot = *frame;
  slot->lost = queue->lost;
  queue->lost = 0;
  queue->count++;
  qxsim_changed(); /* (an item a read may wait for) */
}

/* ---- monitors --------------------------------------------------------------- */

static int filter_passes(const can_sim_port *port, u32_t id, u16_t flags) {
  int extended = (flags & QXSIM_CAN_ITEM_FLAGS_EXTENDED) != 0;
  if (flags & QXSIM_CAN_ITEM_FLAGS_USER_EVENT) return 1;
  switch (port->filter_mode) {
    case QXSIM_CAN_FILTER_MODE_OFF:
      return 1;
    case QXSIM_CAN_FILTER_MODE_STANDARD:
      if (extended) return 0;
      break;
    case QXSIM_CAN_FILTER_MODE_EXTENDED:
      if (!extended) return 0;
      break;
    default:
      break;
  }
  return (id & port->filter_mask) == (port->filter_code & port->filter_mask);
}

/* The queues of a port's monitor that record a frame of that identifier
 * and flags (an echo or not): the buffer mode's (NULL where it hands its
 * items to a callback), and the list mode's. Their number. */
static int recording_queues(can_sim_port *port, u32_t id, u16_t flags, int echo, can_sim_queue *queues[2]) {
  int n = 0;
  if (!filter_passes(port, id, flags)) return 0;
  if (port->buffer_mode && !(echo && port->no_echo)) queues[n++] = port->buffer_callback ? NULL : &port->buffer;
  if (port->list_mode) queues[n++] = &port->list;
  return n;
}

/* One port's monitor records a frame seen on its bus. */
static void monitor_record(can_sim_port *port, const can_sim_frame *seen, int echo) {
  can_sim_frame frame = *seen;
  can_sim_queue *queues[2];
  int i, n = recording_queues(port, frame.id, frame.flags, echo, queues);
  if (echo) frame.flags |= QXSIM_CAN_ITEM_FLAGS_ECHO;
  for (i = 0; i < n; i++) {
    if (queues[i]) {
      queue_push(queues[i], &frame);
      if (queues[i] == &port->buffer && port->event) qxsim_event_signal(port->event);
    } else {
      Qx_Can_Monitor_BufferItem_t item;
      memset(&item, 0, sizeof item);
      item.Timestamp = frame.timestamp;
      item.Id = frame.id;
      item.Flags = frame.flags;
      item.Dlc = frame.dlc;
      item.DataLength = frame.length > 8 ? 8 : frame.length;
      memcpy(item.Data, frame.data, item.DataLength);
      port->buffer_callback(port->handle, 1, &item);
    }
  }
}

void can_sim_monitor_event(can_sim_port *port, u8_t id, u8_t length, const u8_t *data) {
  can_sim_frame frame;
  memset(&frame, 0, sizeof frame);
  frame.timestamp = qxsim_tick_now();
  frame.id = id;
  frame.flags = QXSIM_CAN_ITEM_FLAGS_USER_EVENT;
  frame.dlc = length;
  frame.length = length > sizeof frame.data ? (u8_t)sizeof frame.data : length;
  if (data) memcpy(frame.data, data, frame.length);
  monitor_record(port, &frame, 0);
}

/* ---- the bus ------------------------------------------------------------------ */

static int fd_allowed(u32_t mode) {
  return mode == QX_CAN__FD_MODE__FD || mode == QX_CAN__FD_MODE__TX_FD || mode == QX_CAN__FD_MODE__TX_FD_BRS;
}

int can_sim_fd_allowed(u32_t handle) { return fd_allowed(can_sim_node_fd_mode(handle)); }

uint32_t can_sim_check_id(u32_t id, int extended) {
  u32_t widest = extended ? CAN_SIM_EXTENDED_ID_MASK : CAN_SIM_STANDARD_ID_MASK;
  if (id <= widest) return 0;
  return qxsim_fail(QXSIM_ERROR_INVALID_ARGUMENT, "identifier 0x%X too wide for %s frame (at most 0x%X)", (unsigned)id,
                    extended ? "an extended" : "a standard", (unsigned)widest);
}

uint32_t can_sim_frame_check(u32_t handle, const can_sim_port *port, u32_t id, u8_t tx_flags, u8_t dlc,
                             const u8_t *data, int use_flags, can_sim_tx *frame) {
  u32_t fd_mode = can_sim_node_fd_mode(handle);
  u16_t flags = 0;
  int extended;
  if (use_flags == CAN_SIM_FLAGGED) {
    if (tx_flags & QXSIM_CAN_TX_FLAGS_EXTENDED) flags |= QXSIM_CAN_ITEM_FLAGS_EXTENDED;
    if (tx_flags & QXSIM_CAN_TX_FLAGS_REMOTE) flags |= QXSIM_CAN_ITEM_FLAGS_REMOTE;
    if (tx_flags & QXSIM_CAN_TX_FLAGS_FD) flags |= QXSIM_CAN_ITEM_FLAGS_FD;
    if (tx_flags & QXSIM_CAN_TX_FLAGS_BRS) flags |= QXSIM_CAN_ITEM_FLAGS_BRS;
    if (tx_flags & QXSIM_CAN_TX_FLAGS_ESI) flags |= QXSIM_CAN_ITEM_FLAGS_ESI;
  } else if (port->id_mode == QXSIM_CAN_ID_MODE_EXTENDED) {
    flags |= QXSIM_CAN_ITEM_FLAGS_EXTENDED;
  }
  extended = (flags & QXSIM_CAN_ITEM_FLAGS_EXTENDED) != 0;
  QXSIM_TRY(can_sim_check_id(id, extended));
  if (dlc > 15)
    return qxsim_fail(QXSIM_ERROR_INVALID_ARGUMENT, "DLC %u of frame 0x%X out of range (0 to 15)", (unsigned)dlc,
                      (unsigned)id);
  if (fd_mode == QX_CAN__FD_MODE__TX_FD) flags |= QXSIM_CAN_ITEM_FLAGS_FD;
  if (fd_mode == QX_CAN__FD_MODE__TX_FD_BRS) flags |= QXSIM_CAN_ITEM_FLAGS_FD | QXSIM_CAN_ITEM_FLAGS_BRS;
  /* A classic record's DLC above 8 stands for 8 bytes, as classic CAN has
   * it; elsewhere it makes an FD frame. */
  if (dlc > 8 && use_flags != CAN_SIM_CLASSIC_RECORD && !(flags & QXSIM_CAN_ITEM_FLAGS_REMOTE))
    flags |= QXSIM_CAN_ITEM_FLAGS_FD;
  if ((flags & QXSIM_CAN_ITEM_FLAGS_FD) && !fd_allowed(fd_mode))
    return qxsim_fail(QXSIM_ERROR_NOT_SUPPORTED,
                      "frame 0x%X: an FD frame (DLC %u) on an interface not in FD mode (FD mode %u)", (unsigned)id,
                      (unsigned)dlc, (unsigned)fd_mode);
  if ((flags & QXSIM_CAN_ITEM_FLAGS_FD) && (flags & QXSIM_CAN_ITEM_FLAGS_REMOTE))
    return qxsim_fail(QXSIM_ERROR_INVALID_ARGUMENT, "frame 0x%X: an FD frame cannot be a remote frame", (unsigned)id);
  if (!(flags & QXSIM_CAN_ITEM_FLAGS_FD)) flags &= (u16_t)~(QXSIM_CAN_ITEM_FLAGS_BRS | QXSIM_CAN_ITEM_FLAGS_ESI);
  memset(frame, 0, sizeof *frame);
  frame->id = id;
  frame->flags = flags;
  frame->dlc = dlc;
  frame->length = (flags & QXSIM_CAN_ITEM_FLAGS_REMOTE) ? 0 : can_sim_dlc_length(dlc);
  if (!(flags & QXSIM_CAN_ITEM_FLAGS_FD) && frame->length > 8) frame->length = 8;
  frame->data = data;
  /* (a classic record holds 8 data bytes: an FD frame of it is padded) */
  frame->given = use_flags == CAN_SIM_CLASSIC_RECORD && frame->length > 8 ? 8 : frame->length;
  return 0;
}

static int silent_bus(int bus) {
  int i;
  for (i = 0; i < silent_count; i++)
    if (silent[i] == bus) return 1;
  return 0;
}

/* Whether a node acknowledges what interface `from` sends: its bus's
 * acknowledging node, or another CAN interface on its bus with an
 * initialised port (bus 0 is no bus: there the acknowledging node alone). */
static int acknowledged(int from) {
  size_t i;
  if (!silent_bus(bus_of[from])) return 1;
  for (i = 0; bus_of[from] && i < QXSIM_MAX_PORTS; i++) {
    int at = ports[i].handle ? qxsim_port_interface(ports[i].handle) : -1;
    if (at >= 0 && at != from && ports[i].initialised && bus_of[at] == bus_of[from]) return 1;
  }
  return 0;
}

/* A transmission no node acknowledged: retried at once until the
 * interface is error passive. */
static void unacknowledged(int from) {
  while (tx_errors[from] < QXSIM_CAN_ERRORS_ERROR_PASSIVE) tx_errors[from] += QXSIM_CAN_ERRORS_FAILED_ATTEMPT;
}

/* Whether port `i` is on the wire of interface `from` (`to`: its
 * interface). */
static int on_wire(int from, int to) { return to == from || (bus_of[from] && bus_of[to] == bus_of[from]); }

int can_sim_bus_send(u32_t handle, const can_sim_tx *tx, u64_t timestamp) {
  int from = qxsim_port_interface(handle);
  size_t i;
  can_sim_frame frame;
  if (from < 0) return -1;
  if (!acknowledged(from)) {
    unacknowledged(from);
    return -1;
  }
  if (tx_errors[from]) tx_errors[from]--;
  memset(&frame, 0, sizeof frame);
  frame.timestamp = timestamp;
  frame.id = tx->id;
  frame.flags = tx->flags;
  frame.dlc = tx->dlc;
  frame.length = tx->length;
  if (tx->data) memcpy(frame.data, tx->data, tx->given);
  for (i = 0; i < QXSIM_MAX_PORTS; i++) {
    int at = ports[i].handle ? qxsim_port_interface(ports[i].handle) : -1;
    if (at >= 0 && on_wire(from, at)) monitor_record(&ports[i], &frame, ports[i].handle == handle);
  }
  return 0;
}

/* The queues (of every monitor on the wire) that record frames like `tx`
 * sent from port `handle`, a callback's monitor left out (it takes the
 * frames given it only): their number. */
static int recorders(u32_t handle, int from, const can_sim_tx *tx, can_sim_queue *found[2 * QXSIM_MAX_PORTS]) {
  size_t i;
  int n = 0;
  for (i = 0; i < QXSIM_MAX_PORTS; i++) {
    int at = ports[i].handle ? qxsim_port_interface(ports[i].handle) : -1;
    can_sim_queue *queues[2];
    int j, k;
    if (at < 0 || !on_wire(from, at)) continue;
    k = recording_queues(&ports[i], tx->id, tx->flags, ports[i].handle == handle, queues);
    for (j = 0; j < k; j++)
      if (queues[j] && queues[j]->frames) found[n++] = queues[j];
  }
  return n;
}

void can_sim_bus_reach(u32_t handle, const can_sim_tx *tx, u64_t *keep, u64_t *latest) {
  int from = qxsim_port_interface(handle), i, n;
  can_sim_queue *found[2 * QXSIM_MAX_PORTS];
  *keep = *latest = 0;
  if (from < 0 || !acknowledged(from)) return;
  n = recorders(handle, from, tx, found);
  for (i = 0; i < n; i++) {
    const can_sim_queue *q = found[i];
    if (q->overwrite && q->capacity > *latest) *latest = q->capacity;
    if (!q->overwrite && q->capacity - q->count > *keep) *keep = q->capacity - q->count;
  }
}

void can_sim_bus_skip(u32_t handle, const can_sim_tx *tx, u64_t count) {
  int from = qxsim_port_interface(handle), i, n;
  can_sim_queue *found[2 * QXSIM_MAX_PORTS];
  if (from < 0 || !count) return;
  if (!acknowledged(from)) {
    unacknowledged(from);
    return;
  }
  tx_errors[from] = count >= tx_errors[from] ? 0 : tx_errors[from] - (u32_t)count;
  n = recorders(handle, from, tx, found);
  for (i = 0; i < n; i++) found[i]->lost = add_lost(found[i]->lost, count);
}

u32_t can_sim_tx_error_counter(u32_t handle) {
  int at = qxsim_port_interface(handle);
  return at < 0 ? 0 : tx_errors[at];
}

/* Whether the transmit FIFOs of interface `at` keep what they queue: the
 * interface stalled, or no node acknowledging its frames. */
static int holding(int at) { return at >= 0 && (stalled[at] || !acknowledged(at)); }

/* A frame kept in the FIFO holds its own copy of the data. */
static void fifo_keep(can_sim_port *port, const can_sim_tx *tx) {
  can_sim_frame frame;
  memset(&frame, 0, sizeof frame);
  frame.id = tx->id;
  frame.flags = tx->flags;
  frame.dlc = tx->dlc;
  frame.length = tx->length;
  if (tx->data) memcpy(frame.data, tx->data, tx->given);
  queue_push(&port->fifo, &frame);
}

uint32_t can_sim_fifo_ready(can_sim_port *port) {
  int at = qxsim_port_interface(port->handle);
  if (port->fifo.frames || !(holding(at) || port->fifo.count)) return 0;
  return can_sim_queue_start(&port->fifo, QXSIM_CAN_LIMITS_TX_FIFO, 0, "transmit FIFO messages");
}

void can_sim_transmit(can_sim_port *port, const can_sim_tx *tx) {
  int at = qxsim_port_interface(port->handle);
  if (holding(at) || port->fifo.count) {
    if (at >= 0 && !stalled[at] && !acknowledged(at)) unacknowledged(at);
    fifo_keep(port, tx);
  } else {
    can_sim_bus_send(port->handle, tx, qxsim_tick_now());
  }
}

/* Sends what the FIFOs hold where nothing keeps them any more, in order:
 * after a stall ends, a node joins a bus or comes back. */
static void fifo_release(void) {
  size_t i;
  for (i = 0; i < QXSIM_MAX_PORTS; i++) {
    can_sim_port *port = &ports[i];
    if (!port->handle || !port->fifo.count || holding(qxsim_port_interface(port->handle))) continue;
    while (port->fifo.count) {
      const can_sim_frame *kept = can_sim_queue_front(&port->fifo);
      can_sim_tx tx = {kept->id, kept->flags, kept->dlc, kept->length, kept->data, kept->length};
      can_sim_bus_send(port->handle, &tx, qxsim_tick_now());
      can_sim_queue_pop(&port->fifo);
      qxsim_changed(); /* (room a queueing call may wait for) */
    }
  }
}

/* ---- control interface --------------------------------------------------------- */

/* The index of the interface configured under `name`, or -1. */
static int named(const char *name) { return name ? qxsim_interface_named(name) : -1; }

int qxsim_can_join(const char *interface, int bus) {
  int at, status = -1;
  qxsim_lock();
  at = named(interface);
  if (at >= 0 && bus >= 0) {
    bus_of[at] = bus;
    fifo_release();
    status = 0;
  }
  qxsim_unlock();
  return status;
}

int qxsim_can_bus(const char *interface) {
  int at, bus;
  qxsim_lock();
  at = named(interface);
  bus = at < 0 ? -1 : bus_of[at];
  qxsim_unlock();
  return bus;
}

int qxsim_can_stall(const char *interface, int stall) {
  int at, status = -1;
  qxsim_lock();
  at = named(interface);
  if (at >= 0) {
    stalled[at] = stall != 0;
    fifo_release();
    status = 0;
  }
  qxsim_unlock();
  return status;
}

int qxsim_can_acknowledging_node(int bus, int present) {
  int i, was;
  if (bus < 0) return -1;
  qxsim_lock();
  was = !silent_bus(bus);
  if (present && !was) {
    for (i = 0; silent[i] != bus; i++) {
    }
    silent[i] = silent[--silent_count];
    fifo_release();
  } else if (!present && was) {
    if (silent_count == SILENT_BUSES)
      was = -1;
    else
      silent[silent_count++] = bus;
  }
  qxsim_unlock();
  return was;
}

/* ---- interface initialisation ---------------------------------------------------- */

Qx_Error_t sim_Qx_Can_InitInterface(Qx_PortHandle_t portHandle, Qx_Can_IdMode_t idMode,
                                    Qx_Can_InitInterface_CmdFlags_t flags) {
  can_sim_port *port;
  (void)flags;
  QXSIM_TRY(can_sim_port_state(portHandle, &port));
  port->initialised = 1;
  port->id_mode = idMode;
  /* a node joined: what waited for one goes out */
  fifo_release();
  return 0;
}
