/* Simulated bus monitor: an acceptance filter, a buffer mode that collects
 * the frames seen on the bus for batch reads (or hands each to a native
 * callback, or signals a host event as it records one), a list mode read
 * one frame at a time, user events and the monitor clock (the device's
 * clock, sim/core/clock.c). Modes, flags and units are the profile's
 * (sim/profile.toml); a monitor that drops frames for want of room counts
 * them and tells the count with the next item, carrying to the items after
 * it what a count field cannot hold. A read given a timeout waits (the
 * device's one way, qxsim_wait) until the monitor holds an item. */
#include <string.h>

#include "can_sim.h"

#define queue_front can_sim_queue_front
#define queue_pop can_sim_queue_pop

/* The most frames lost one count field tells (16 bits). */
#define LOST_TOLD_MAX 0xFFFFu

/* Tells at most LOST_TOLD_MAX of `lost` frames, carrying the rest to what
 * the queue tells next: its oldest item left, or its count after the last
 * item. The number told. */
static u32_t tell_lost(can_sim_queue *queue, u64_t lost) {
  u64_t rest = lost > LOST_TOLD_MAX ? lost - LOST_TOLD_MAX : 0;
  if (rest) {
    if (queue->count)
      queue->frames[queue->first].lost += rest;
    else
      queue->lost += rest;
  }
  return (u32_t)(lost - rest);
}

/* A read of the port's monitor that waits: for an item in buffer mode
 * (`list` 0) or in list mode. Ready also when the port closed or the mode
 * stopped: the read then finds it so. */
typedef struct {
  u32_t handle;
  int list;
} monitor_wait;

static int item_waiting(void *context) {
  const monitor_wait *w = context;
  const can_sim_port *port = can_sim_port_found(w->handle);
  if (!port) return 1;
  return w->list ? !port->list_mode || port->list.count : !port->buffer_mode || port->buffer.count;
}

/* Waits up to `timeout` (ms) for an item of the port's monitor, then finds
 * the port's state again. */
static uint32_t wait_item(Qx_PortHandle_t portHandle, u32_t timeout, int list, can_sim_port **port) {
  monitor_wait w = {portHandle, list};
  if ((list ? (*port)->list.count : (*port)->buffer.count) || !timeout) return 0;
  qxsim_wait(CAN_SIM_TIMEOUT_US(timeout), item_waiting, &w);
  return can_sim_port_state(portHandle, port);
}

/* An item's flags, with frames_lost where frames were dropped before it. */
static u32_t item_flags(const can_sim_frame *frame) {
  return frame->flags | (frame->lost ? QXSIM_CAN_ITEM_FLAGS_FRAMES_LOST : 0u);
}

Qx_Error_t sim_Qx_Can_Monitor_DefineFilter(Qx_PortHandle_t portHandle, Qx_Can_Monitor_DefineFilter_Mode_t mode,
                                           u32_t acceptanceCode, u32_t acceptanceMask) {
  can_sim_port *port;
  QXSIM_TRY(can_sim_port_state(portHandle, &port));
  if (mode > QXSIM_CAN_FILTER_MODE_ALL)
    return qxsim_fail(QXSIM_ERROR_INVALID_ARGUMENT, "filter mode %u unknown (%u to %u)", (unsigned)mode,
                      QXSIM_CAN_FILTER_MODE_OFF, QXSIM_CAN_FILTER_MODE_ALL);
  port->filter_mode = mode;
  port->filter_code = acceptanceCode;
  port->filter_mask = acceptanceMask;
  return 0;
}

static Qx_Error_t buffer_start(can_sim_port *port, u32_t bufferSize, int overwrite, int no_echo) {
  if (port->buffer_mode) return qxsim_fail(QXSIM_ERROR_INVALID_STATE, "buffer mode already running");
  if (!bufferSize) return qxsim_fail(QXSIM_ERROR_INVALID_ARGUMENT, "buffer size 0");
  if (bufferSize > QXSIM_CAN_LIMITS_MONITOR_BUFFER)
    return qxsim_fail(QXSIM_ERROR_INVALID_ARGUMENT, "buffer size %u above %u items", (unsigned)bufferSize,
                      QXSIM_CAN_LIMITS_MONITOR_BUFFER);
  QXSIM_TRY(can_sim_queue_start(&port->buffer, bufferSize, overwrite, "monitor items"));
  port->buffer_mode = 1;
  port->no_echo = no_echo;
  return 0;
}

/* Another mode than overwrite_oldest keeps the oldest (sim/profile.toml). */
static Qx_Error_t buffer_mode(u8_t mode, int *overwrite) {
  *overwrite = mode == QXSIM_CAN_BUFFER_MODE_OVERWRITE_OLDEST;
  return 0;
}

Qx_Error_t sim_Qx_Can_Monitor_BufferMode_Start(Qx_PortHandle_t portHandle, Qx_Can_Monitor_BufferMode_Mode_t mode,
                                               u32_t bufferSize) {
  can_sim_port *port;
  int overwrite = 0;
  QXSIM_TRY(can_sim_port_state(portHandle, &port));
  QXSIM_TRY(buffer_mode(mode, &overwrite));
  return buffer_start(port, bufferSize, overwrite, 0);
}

Qx_Error_t sim_Qx_Can_Monitor_BufferMode_Start2(Qx_PortHandle_t portHandle,
                                                Qx_Can_Monitor_BufferMode_Start2_CmdFlags_t flags, u32_t bufferSize) {
  can_sim_port *port;
  QXSIM_TRY(can_sim_port_state(portHandle, &port));
  return buffer_start(port, bufferSize, (flags & QXSIM_CAN_BUFFER_FLAGS_OVERWRITE_OLDEST) != 0,
                      (flags & QXSIM_CAN_BUFFER_FLAGS_NO_ECHO) != 0);
}

Qx_Error_t sim_Qx_Can_Monitor_BufferMode_Stop(Qx_PortHandle_t portHandle) {
  can_sim_port *port;
  QXSIM_TRY(can_sim_port_state(portHandle, &port));
  port->buffer_mode = 0;
  port->buffer_callback = NULL;
  can_sim_queue_free(&port->buffer);
  return 0;
}

static Qx_Error_t buffer_ready(can_sim_port *port, const u32_t *itemCount, const void *items) {
  if (!port->buffer_mode) return qxsim_fail(QXSIM_ERROR_INVALID_STATE, "buffer mode not running");
  QXSIM_TRY(qxsim_need(itemCount && (items || !*itemCount), "item buffer"));
  return 0;
}

Qx_Error_t sim_Qx_Can_Monitor_BufferMode_GetItems(Qx_PortHandle_t portHandle, u32_t timeout, u32_t *const itemCount,
                                                  Qx_Can_Monitor_BufferItem_t *const items) {
  u32_t n = 0;
  can_sim_port *port;
  QXSIM_TRY(can_sim_port_state(portHandle, &port));
  QXSIM_TRY(buffer_ready(port, itemCount, items));
  /* (with a capacity of 0 it waits all the same, and takes none) */
  QXSIM_TRY(wait_item(portHandle, timeout, 0, &port));
  QXSIM_TRY(buffer_ready(port, itemCount, items));
  while (n < *itemCount && port->buffer.count) {
    const can_sim_frame *frame = queue_front(&port->buffer);
    Qx_Can_Monitor_BufferItem_t *item = &items[n++];
    memset(item, 0, sizeof *item);
    item->Timestamp = frame->timestamp;
    item->Id = frame->id;
    item->Flags = (Qx_Can_Monitor_BufferItem_Flags_t)item_flags(frame);
    item->Dlc = frame->dlc;
    item->DataLength = frame->length > 8 ? 8 : frame->length;
    memcpy(item->Data, frame->data, item->DataLength);
    queue_pop(&port->buffer);
  }
  *itemCount = n;
  return 0;
}

Qx_Error_t sim_Qx_Can_Monitor_BufferMode_GetItems_Large(
    Qx_PortHandle_t portHandle, Qx_Can_Monitor_BufferMode_GetItems_Large_RspFlags_t *const flags,
    u32_t *const itemCount, Qx_Can_Monitor_BufferItem_Large_t *const largeItems) {
  u32_t n = 0, told;
  u64_t lost = 0;
  can_sim_port *port;
  QXSIM_TRY(can_sim_port_state(portHandle, &port));
  QXSIM_TRY(buffer_ready(port, itemCount, largeItems));
  while (n < *itemCount && port->buffer.count) {
    const can_sim_frame *frame = queue_front(&port->buffer);
    Qx_Can_Monitor_BufferItem_Large_t *item = &largeItems[n++];
    memset(item, 0, sizeof *item);
    lost = lost > UINT64_MAX - frame->lost ? UINT64_MAX : lost + frame->lost;
    item->Timestamp = frame->timestamp;
    item->Id = frame->id;
    item->Flags = (Qx_Can_Monitor_BufferItem_Large_Flags_t)frame->flags;
    item->Dlc = frame->dlc;
    item->DataLength = frame->length;
    memcpy(item->Data, frame->data, frame->length);
    queue_pop(&port->buffer);
  }
  /* Frames dropped after the last item read are told now, once. */
  if (!port->buffer.count && port->buffer.lost) {
    lost = lost > UINT64_MAX - port->buffer.lost ? UINT64_MAX : lost + port->buffer.lost;
    port->buffer.lost = 0;
  }
  told = tell_lost(&port->buffer, lost);
  *itemCount = n;
  if (flags)
    *flags = (port->buffer.count ? QXSIM_CAN_RESPONSE_FLAGS_MORE_ITEMS : 0u) |
             (told ? QXSIM_CAN_RESPONSE_FLAGS_FRAMES_LOST | told << QXSIM_CAN_RESPONSE_FLAGS_LOST_COUNT_SHIFT : 0u);
  return 0;
}

Qx_Error_t sim_Qx_Can_Monitor_BufferMode_Async_Start(Qx_PortHandle_t portHandle, Qx_Can_Monitor_BufferMode_Mode_t mode,
                                                     Qx_Can_Monitor_BufferMode_Async_Callback_t const callback) {
  can_sim_port *port;
  int overwrite = 0;
  QXSIM_TRY(can_sim_port_state(portHandle, &port));
  QXSIM_TRY(buffer_mode(mode, &overwrite));
  QXSIM_TRY(qxsim_need(callback, "callback"));
  QXSIM_TRY(buffer_start(port, 1, overwrite, 0));
  port->buffer_callback = callback;
  return 0;
}

Qx_Error_t sim_Qx_Can_Monitor_BufferMode_Async_Stop(Qx_PortHandle_t portHandle) {
  can_sim_port *port;
  QXSIM_TRY(can_sim_port_state(portHandle, &port));
  if (!port->buffer_callback) return qxsim_fail(QXSIM_ERROR_INVALID_STATE, "asynchronous buffer mode not running");
  port->buffer_mode = 0;
  port->buffer_callback = NULL;
  can_sim_queue_free(&port->buffer);
  return 0;
}

Qx_Error_t sim_Qx_Can_Monitor_BufferMode_EnableEvent(Qx_PortHandle_t portHandle,
                                                     Qx_Common_EventHandle_t const *const eventHandle) {
  can_sim_port *port;
  QXSIM_TRY(can_sim_port_state(portHandle, &port));
  QXSIM_TRY(qxsim_need(eventHandle, "event handle"));
  port->event_enabled = 1;
  port->event = *eventHandle;
  return 0;
}

Qx_Error_t sim_Qx_Can_Monitor_BufferMode_DisableEvent(Qx_PortHandle_t portHandle) {
  can_sim_port *port;
  QXSIM_TRY(can_sim_port_state(portHandle, &port));
  port->event_enabled = 0;
  port->event = 0;
  return 0;
}

Qx_Error_t sim_Qx_Can_Monitor_ListMode_Start(Qx_PortHandle_t portHandle) {
  can_sim_port *port;
  QXSIM_TRY(can_sim_port_state(portHandle, &port));
  port->list_mode = 0; /* (a start that fails leaves list mode stopped) */
  QXSIM_TRY(can_sim_queue_start(&port->list, QXSIM_CAN_LIMITS_LIST_MODE, 0, "list-mode items"));
  port->list_mode = 1;
  return 0;
}

Qx_Error_t sim_Qx_Can_Monitor_ListMode_Stop(Qx_PortHandle_t portHandle) {
  can_sim_port *port;
  QXSIM_TRY(can_sim_port_state(portHandle, &port));
  port->list_mode = 0;
  can_sim_queue_free(&port->list);
  return 0;
}

Qx_Error_t sim_Qx_Can_Monitor_ListMode_GetItem(Qx_PortHandle_t portHandle, u32_t timeout, u64_t *const timestamp,
                                               u32_t *const id, Qx_Can_Monitor_ListMode_GetItem_RspFlags_t *const flags,
                                               u8_t *const dlc, u8_t *const itemData) {
  can_sim_frame frame;
  can_sim_port *port;
  QXSIM_TRY(can_sim_port_state(portHandle, &port));
  if (!port->list_mode) return qxsim_fail(QXSIM_ERROR_INVALID_STATE, "list mode not running");
  QXSIM_TRY(wait_item(portHandle, timeout, 1, &port));
  if (!port->list_mode) return qxsim_fail(QXSIM_ERROR_INVALID_STATE, "list mode not running");
  if (!port->list.count) return qxsim_fail(QXSIM_CAN_TIMEOUTS_LIST_ITEM, "no item within %u ms", (unsigned)timeout);
  frame = *queue_front(&port->list);
  queue_pop(&port->list);
  if (timestamp) *timestamp = frame.timestamp;
  if (id) *id = frame.id;
  if (flags)
    *flags = item_flags(&frame) | tell_lost(&port->list, frame.lost) << QXSIM_CAN_LIST_FLAGS_LOST_COUNT_SHIFT;
  if (dlc) *dlc = frame.dlc;
  if (itemData) memcpy(itemData, frame.data, 8);
  return 0;
}

Qx_Error_t sim_Qx_Can_Monitor_ListMode_GetItem_Async_AddCallback(
    Qx_PortHandle_t portHandle, Qx_Can_Monitor_ListMode_GetItem_Async_Callback_t const callback) {
  can_sim_port *port;
  QXSIM_TRY(can_sim_port_state(portHandle, &port));
  QXSIM_TRY(qxsim_need(callback, "callback"));
  port->list_callback = callback;
  return 0;
}

Qx_Error_t sim_Qx_Can_Monitor_ListMode_GetItem_Async_RemoveCallback(Qx_PortHandle_t portHandle) {
  can_sim_port *port;
  QXSIM_TRY(can_sim_port_state(portHandle, &port));
  port->list_callback = NULL;
  return 0;
}

Qx_Error_t sim_Qx_Can_Monitor_ListMode_GetItem_Async(Qx_PortHandle_t portHandle, u32_t timeout) {
  can_sim_frame frame;
  can_sim_port *port;
  QXSIM_TRY(can_sim_port_state(portHandle, &port));
  if (!port->list_callback) return qxsim_fail(QXSIM_ERROR_INVALID_STATE, "no callback registered");
  if (!port->list_mode) return qxsim_fail(QXSIM_ERROR_INVALID_STATE, "list mode not running");
  QXSIM_TRY(wait_item(portHandle, timeout, 1, &port));
  if (!port->list_callback) return qxsim_fail(QXSIM_ERROR_INVALID_STATE, "no callback registered");
  if (!port->list_mode) return qxsim_fail(QXSIM_ERROR_INVALID_STATE, "list mode not running");
  /* The answer comes through the callback: the oldest frame, or an empty
   * report (status 1) when none came within the timeout. */
  if (port->list.count) {
    u32_t told;
    frame = *queue_front(&port->list);
    queue_pop(&port->list);
    told = tell_lost(&port->list, frame.lost);
    port->list_callback(portHandle, 0, frame.timestamp, frame.id,
                        item_flags(&frame) | told << QXSIM_CAN_LIST_FLAGS_LOST_COUNT_SHIFT, frame.dlc, frame.data);
  } else {
    static const u8_t none[8];
    port->list_callback(portHandle, 1, 0, 0, 0, 0, none);
  }
  return 0;
}

Qx_Error_t sim_Qx_Can_Monitor_WriteUserEvent(Qx_PortHandle_t portHandle, u8_t eventId, u8_t eventDataLength,
                                             u8_t const *const eventData) {
  can_sim_port *port;
  QXSIM_TRY(can_sim_port_state(portHandle, &port));
  if (eventDataLength > QX_BUFFER_BYTES)
    return qxsim_fail(QXSIM_ERROR_INVALID_ARGUMENT, "%u data bytes, at most %u", (unsigned)eventDataLength,
                      (unsigned)QX_BUFFER_BYTES);
  can_sim_monitor_event(port, eventId, eventDataLength, eventData);
  return 0;
}

Qx_Error_t sim_Qx_Can_Monitor_MonitorTime_Get(Qx_PortHandle_t portHandle,
                                              Qx_Can_Monitor_MonitorTime_Get_RspFlags_t *const flags,
                                              u64_t *const monitorTime, u64_t *const hostTime) {
  u64_t now = qxsim_clock_now();
  can_sim_port *port;
  QXSIM_TRY(can_sim_port_state(portHandle, &port));
  if (flags) *flags = 0;
  if (monitorTime) *monitorTime = now;
  /* The host clock runs in 100 ns steps from its own epoch. */
  if (hostTime) *hostTime = now * 10u;
  return 0;
}
