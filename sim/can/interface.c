/*
 * Simulated CAN interfaces: per-port state, interface initialisation and the
 * bus. The device's CAN interfaces are joined on bus 1 as two channels on
 * one cable; the control interface (qxsim_can_join) puts an interface on a
 * bus of its own, or none, and stalls an interface's transmit FIFOs
 * (qxsim_can_stall) so that queued frames wait there.
 */
#include <stdlib.h>
#include <string.h>

#include "can_sim.h"

/* Control interface of the simulated CAN library (reached through ctypes on
 * libqx_api_can.so; tests/qxsim.py, qx_sim). */
QXSIM_EXPORT int qxsim_can_join(const char *interface, int bus);
QXSIM_EXPORT int qxsim_can_bus(const char *interface);
QXSIM_EXPORT int qxsim_can_stall(const char *interface, int stalled);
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

/* The bus of each interface (0: none), and whether it is stalled. */
static int bus_of[QXSIM_INTERFACES];
static int stalled[QXSIM_INTERFACES];
/* Queue allocations still to fail (qxsim_can_fail_allocations). */
static int allocations_to_fail;

static void can_sim_reset(void) {
  int i;
  allocations_to_fail = 0;
  for (i = 0; i < QXSIM_INTERFACES; i++) {
    bus_of[i] = qxsim_interface_at(i)->type == QX_INTERFACE_TYPE__CAN ? 1 : 0;
    stalled[i] = 0;
  }
}

__attribute__((constructor)) static void can_sim_init(void) {
  can_sim_reset();
  qxsim_on_reset(can_sim_reset);
}

uint32_t can_sim_port_state(u32_t handle, can_sim_port **port) { return qxsim_port_state(&table, handle, port); }

u8_t can_sim_dlc_length(u8_t dlc) {
  static const u8_t fd_lengths[] = {12, 16, 20, 24, 32, 48, 64};
  if (dlc <= 8) return dlc;
  if (dlc <= 15) return fd_lengths[dlc - 9];
  return 64;
}

/* ---- queues ----------------------------------------------------------------- */

int qxsim_can_fail_allocations(int count) {
  allocations_to_fail = count;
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
}

const can_sim_frame *can_sim_queue_front(const can_sim_queue *queue) {
  return queue->count ? &queue->frames[queue->first] : NULL;
}

void can_sim_queue_pop(can_sim_queue *queue) {
  if (!queue->count) return;
  queue->first = (queue->first + 1) % queue->capacity;
  queue->count--;
}

static u32_t add_lost(u32_t a, u32_t b) { return a > UINT32_MAX - b ? UINT32_MAX : a + b; }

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
      u32_t dropped = add_lost(queue->frames[queue->first].lost, 1);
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
}

/* ---- monitors --------------------------------------------------------------- */

static int filter_passes(const can_sim_port *port, const can_sim_frame *frame) {
  int extended = (frame->flags & QXSIM_CAN_ITEM_FLAGS_EXTENDED) != 0;
  if (frame->flags & QXSIM_CAN_ITEM_FLAGS_USER_EVENT) return 1;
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
  return (frame->id & port->filter_mask) == (port->filter_code & port->filter_mask);
}

/* One port's monitor records a frame seen on its bus. */
static void monitor_record(can_sim_port *port, const can_sim_frame *seen, int echo) {
  can_sim_frame frame = *seen;
  if (!filter_passes(port, &frame)) return;
  if (echo) frame.flags |= QXSIM_CAN_ITEM_FLAGS_ECHO;
  if (port->buffer_mode && !(echo && port->no_echo)) {
    if (port->buffer_callback) {
      Qx_Can_Monitor_BufferItem_t item;
      memset(&item, 0, sizeof item);
      item.Timestamp = frame.timestamp;
      item.Id = frame.id;
      item.Flags = frame.flags;
      item.Dlc = frame.dlc;
      item.DataLength = frame.length > 8 ? 8 : frame.length;
      memcpy(item.Data, frame.data, item.DataLength);
      port->buffer_callback(port->handle, 1, &item);
    } else {
      queue_push(&port->buffer, &frame);
    }
  }
  if (port->list_mode) queue_push(&port->list, &frame);
}

void can_sim_monitor_event(can_sim_port *port, u8_t id, u8_t length, const u8_t *data) {
  can_sim_frame frame;
  memset(&frame, 0, sizeof frame);
  frame.timestamp = qxsim_clock_now();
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
  extended = (flags & QXSIM_CAN_ITEM_FLAGS_EXTENDED) != 0;
  memset(frame, 0, sizeof *frame);
  frame->id = id & (extended ? CAN_SIM_EXTENDED_ID_MASK : CAN_SIM_STANDARD_ID_MASK);
  frame->flags = flags;
  frame->dlc = dlc;
  frame->length = (flags & QXSIM_CAN_ITEM_FLAGS_REMOTE) ? 0 : can_sim_dlc_length(dlc);
  if (!(flags & QXSIM_CAN_ITEM_FLAGS_FD) && frame->length > 8) frame->length = 8;
  frame->data = data;
  return 0;
}

void can_sim_bus_send(u32_t handle, const can_sim_tx *tx, u64_t timestamp) {
  int from = qxsim_port_interface(handle);
  size_t i;
  can_sim_frame frame;
  memset(&frame, 0, sizeof frame);
  frame.timestamp = timestamp;
  frame.id = tx->id;
  frame.flags = tx->flags;
  frame.dlc = tx->dlc;
  frame.length = tx->length;
  if (tx->data) memcpy(frame.data, tx->data, frame.length);
  for (i = 0; i < QXSIM_MAX_PORTS; i++) {
    int at;
    if (!ports[i].handle) continue;
    at = qxsim_port_interface(ports[i].handle);
    if (at < 0) continue;
    if (at == from)
      monitor_record(&ports[i], &frame, 1);
    else if (from >= 0 && bus_of[from] && bus_of[at] == bus_of[from])
      monitor_record(&ports[i], &frame, 0);
  }
}

/* A frame kept in a stalled FIFO holds its own copy of the data. */
static void fifo_keep(can_sim_port *port, const can_sim_tx *tx) {
  can_sim_frame frame;
  memset(&frame, 0, sizeof frame);
  frame.id = tx->id;
  frame.flags = tx->flags;
  frame.dlc = tx->dlc;
  frame.length = tx->length;
  if (tx->data) memcpy(frame.data, tx->data, frame.length);
  queue_push(&port->fifo, &frame);
}

uint32_t can_sim_fifo_ready(can_sim_port *port) {
  int at = qxsim_port_interface(port->handle);
  if (port->fifo.frames || !((at >= 0 && stalled[at]) || port->fifo.count)) return 0;
  return can_sim_queue_start(&port->fifo, QXSIM_CAN_LIMITS_TX_FIFO, 0, "transmit FIFO messages");
}

void can_sim_transmit(can_sim_port *port, const can_sim_tx *tx) {
  int at = qxsim_port_interface(port->handle);
  if ((at >= 0 && stalled[at]) || port->fifo.count)
    fifo_keep(port, tx);
  else
    can_sim_bus_send(port->handle, tx, qxsim_clock_now());
}

/* Sends what the FIFOs of the interface's ports hold, in order. */
static void fifo_release(int interface) {
  size_t i;
  for (i = 0; i < QXSIM_MAX_PORTS; i++) {
    can_sim_port *port = &ports[i];
    if (!port->handle || qxsim_port_interface(port->handle) != interface) continue;
    while (port->fifo.count) {
      const can_sim_frame *kept = can_sim_queue_front(&port->fifo);
      can_sim_tx tx = {kept->id, kept->flags, kept->dlc, kept->length, kept->data};
      can_sim_bus_send(port->handle, &tx, qxsim_clock_now());
      can_sim_queue_pop(&port->fifo);
    }
  }
}

/* ---- control interface --------------------------------------------------------- */

/* The index of the interface configured under `name`, or -1. */
static int named(const char *name) { return name ? qxsim_interface_named(name) : -1; }

int qxsim_can_join(const char *interface, int bus) {
  int at = named(interface);
  if (at < 0 || bus < 0) return -1;
  bus_of[at] = bus;
  return 0;
}

int qxsim_can_bus(const char *interface) {
  int at = named(interface);
  return at < 0 ? -1 : bus_of[at];
}

int qxsim_can_stall(const char *interface, int stall) {
  int at = named(interface);
  if (at < 0) return -1;
  stalled[at] = stall != 0;
  if (!stall) fifo_release(at);
  return 0;
}

/* ---- interface initialisation ---------------------------------------------------- */

Qx_Error_t sim_Qx_Can_InitInterface(Qx_PortHandle_t portHandle, Qx_Can_IdMode_t idMode,
                                    Qx_Can_InitInterface_CmdFlags_t flags) {
  can_sim_port *port;
  (void)flags;
  QXSIM_TRY(can_sim_port_state(portHandle, &port));
  if (qxsim_interface_at(qxsim_port_interface(portHandle))->type != QX_INTERFACE_TYPE__CAN)
    return qxsim_fail(QXSIM_ERROR_NOT_SUPPORTED, "port 0x%08X is not a CAN interface", (unsigned)portHandle);
  port->initialised = 1;
  port->id_mode = idMode;
  return 0;
}
