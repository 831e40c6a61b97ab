/* Simulated transmit FIFO: queued messages go on the bus at once, in order
 * (sim/can/interface.c), unless the control interface stalls the port's
 * interface or no node acknowledges its frames: then they wait in the FIFO,
 * up to its size, until the stall ends or a node acknowledges. A call
 * given a timeout waits that long for room for all its messages; one whose
 * messages do not all fit then, or any of which the interface cannot send
 * (an FD frame on an interface not in FD mode, an identifier too wide for
 * its frame), sends none. */
#include <string.h>

#include "can_sim.h"

#define FIFO_SIZE QXSIM_CAN_LIMITS_TX_FIFO

/* A call that waits for room for `count` messages in a port's FIFO: ready
 * when they fit, or when the port closed (the call then finds it so). */
typedef struct {
  u32_t handle;
  u32_t count;
} room_wait;

static int room_for(void *context) {
  const room_wait *w = context;
  const can_sim_port *port = can_sim_port_found(w->handle);
  return !port || w->count <= FIFO_SIZE - port->fifo.count;
}

/* Waits up to `timeout` (ms) for room for `count` messages, then finds the
 * port's state again. */
static uint32_t wait_room(Qx_PortHandle_t portHandle, u32_t timeout, u32_t count, can_sim_port **port) {
  room_wait w = {portHandle, count};
  /* (more than the FIFO holds never fits: refused at once) */
  if (!timeout || count > FIFO_SIZE || room_for(&w)) return 0;
  qxsim_wait(CAN_SIM_TIMEOUT_US(timeout), room_for, &w);
  return can_sim_port_state(portHandle, port);
}

static Qx_Error_t queue_room(can_sim_port *port, u32_t count) {
  QXSIM_TRY(can_sim_fifo_ready(port));
  if (count > FIFO_SIZE - port->fifo.count)
    return qxsim_fail(QXSIM_CAN_TIMEOUTS_FIFO_ROOM, "transmit FIFO full (%u of %u messages queued, %u more given)",
                      (unsigned)port->fifo.count, FIFO_SIZE, (unsigned)count);
  return 0;
}

Qx_Error_t sim_Qx_Can_TxFifo_GetState(Qx_PortHandle_t portHandle, u32_t *const queuedMsgs, u32_t *const freeMsgs) {
  can_sim_port *port;
  QXSIM_TRY(can_sim_port_state(portHandle, &port));
  if (queuedMsgs) *queuedMsgs = port->fifo.count;
  if (freeMsgs) *freeMsgs = FIFO_SIZE - port->fifo.count;
  return 0;
}

Qx_Error_t sim_Qx_Can_TxFifo_GetState_Async_AddCallback(Qx_PortHandle_t portHandle,
                                                        Qx_Can_TxFifo_GetState_Async_Callback_t const callback) {
  can_sim_port *port;
  QXSIM_TRY(can_sim_port_state(portHandle, &port));
  QXSIM_TRY(qxsim_need(callback, "callback"));
  port->fifo_callback = callback;
  return 0;
}

Qx_Error_t sim_Qx_Can_TxFifo_GetState_Async_RemoveCallback(Qx_PortHandle_t portHandle) {
  can_sim_port *port;
  QXSIM_TRY(can_sim_port_state(portHandle, &port));
  port->fifo_callback = NULL;
  return 0;
}

Qx_Error_t sim_Qx_Can_TxFifo_GetState_Async(Qx_PortHandle_t portHandle) {
  can_sim_port *port;
  QXSIM_TRY(can_sim_port_state(portHandle, &port));
  if (!port->fifo_callback) return qxsim_fail(QXSIM_ERROR_INVALID_STATE, "no callback registered");
  port->fifo_callback(portHandle, port->fifo.count, FIFO_SIZE - port->fifo.count);
  return 0;
}

Qx_Error_t sim_Qx_Can_TxFifo_Reset(Qx_PortHandle_t portHandle) {
  can_sim_port *port;
  QXSIM_TRY(can_sim_port_state(portHandle, &port));
  can_sim_queue_free(&port->fifo);
  return 0;
}

Qx_Error_t sim_Qx_Can_TxFifo_QueueMsg(Qx_PortHandle_t portHandle, u32_t id, u8_t const *const msgData, u8_t dlc) {
  can_sim_port *port;
  can_sim_tx frame;
  QXSIM_TRY(can_sim_port_state(portHandle, &port));
  QXSIM_TRY(queue_room(port, 1));
  QXSIM_TRY(can_sim_frame_check(portHandle, port, id, 0, dlc, msgData, CAN_SIM_BY_ID_MODE, &frame));
  can_sim_transmit(port, &frame);
  return 0;
}

/* Checks every message of a call before any goes out. */
#define QUEUE_ALL(port, count, CHECK)                  \
  do {                                                 \
    can_sim_tx frame;                                  \
    u32_t i;                                           \
    QXSIM_TRY(queue_room(port, count));                \
    for (i = 0; i < (count); i++) QXSIM_TRY(CHECK);    \
    for (i = 0; i < (count); i++) {                    \
      CHECK;                                           \
      can_sim_transmit(port, &frame);                  \
    }                                                  \
  } while (0)

Qx_Error_t sim_Qx_Can_TxFifo_QueueMsgs(Qx_PortHandle_t portHandle, u32_t timeout, u32_t const msgCount,
                                       Qx_Can_TxFifo_MsgItem_t const *const msgs) {
  can_sim_port *port;
  QXSIM_TRY(can_sim_port_state(portHandle, &port));
  QXSIM_TRY(qxsim_need(msgs || !msgCount, "messages"));
  QXSIM_TRY(wait_room(portHandle, timeout, msgCount, &port));
  QUEUE_ALL(port, msgCount,
            can_sim_frame_check(portHandle, port, msgs[i].Id, 0, msgs[i].Dlc, msgs[i].Data, CAN_SIM_CLASSIC_RECORD, &frame));
  return 0;
}

Qx_Error_t sim_Qx_Can_TxFifo_QueueMsgs2(Qx_PortHandle_t portHandle, Qx_Can_TxFifo_QueueMsgs2_CmdFlags_t flags,
                                        u32_t timeout, u32_t const msgCount,
                                        Qx_Can_TxFifo_MsgItem2_t const *const msgs) {
  can_sim_port *port;
  (void)flags;
  QXSIM_TRY(can_sim_port_state(portHandle, &port));
  QXSIM_TRY(qxsim_need(msgs || !msgCount, "messages"));
  QXSIM_TRY(wait_room(portHandle, timeout, msgCount, &port));
  QUEUE_ALL(port, msgCount,
            can_sim_frame_check(portHandle, port, msgs[i].Id, msgs[i].Flags, msgs[i].Dlc, msgs[i].Data, CAN_SIM_FLAGGED, &frame));
  return 0;
}
