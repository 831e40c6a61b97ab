/*
 * State of the simulated CAN controllers shared by the behaviours of the
 * interface, the transmit FIFO, the bus monitor and the cyclic messages:
 * one state per open port, dropped when the port closes or the simulated
 * device is reset, and the bus that joins the CAN interfaces.
 *
 * Every value the CAN functions pass unchanged means what the simulated
 * device's profile (sim/profile.toml, as macros in qxsim_profile.h) says.
 */
#ifndef CAN_SIM_H
#define CAN_SIM_H

#include "qx_api_can_behaviour.h"
#include "qxsim_device.h"
#include "qxsim_profile.h"

/* The largest identifier of each identifier kind. */
#define CAN_SIM_STANDARD_ID_MASK 0x7FFu
#define CAN_SIM_EXTENDED_ID_MASK 0x1FFFFFFFu

/* One frame (or user event) as it went on the bus; `flags` are the monitor
 * item flags of the profile, without echo and frames_lost, which each
 * monitor adds as it records the frame. */
typedef struct {
  u64_t timestamp;
  u32_t id;
  u32_t lost; /* frames the monitor dropped before this one */
  u16_t flags;
  u8_t dlc;
  u8_t length;
  u8_t data[QX_BUFFER_BYTES]; /* a CAN FD frame's data (api/qx_buffer.h) */
} can_sim_frame;

/* A ring of frames of a fixed capacity, allocated when it starts. */
typedef struct {
  can_sim_frame *frames;
  u32_t capacity;
  u32_t first;
  u32_t count;
  u32_t lost;    /* frames dropped since the last item that told it */
  int overwrite; /* when full, drop the oldest frame (else the new one) */
} can_sim_queue;

typedef struct {
  u32_t handle; /* 0: slot free */
  int initialised;
  u8_t id_mode;
  /* transmit FIFO: frames wait here only while the bus is stalled */
  can_sim_queue fifo;
  Qx_Can_TxFifo_GetState_Async_Callback_t fifo_callback;
  /* monitor */
  u8_t filter_mode;
  u32_t filter_code;
  u32_t filter_mask;
  int buffer_mode;
  int no_echo;
  can_sim_queue buffer;
  Qx_Can_Monitor_BufferMode_Async_Callback_t buffer_callback;
  int event_enabled;
  int list_mode;
  can_sim_queue list;
  Qx_Can_Monitor_ListMode_GetItem_Async_Callback_t list_callback;
} can_sim_port;

/* Helpers shared by this library's sources only, not exported. */
#define CAN_SIM_INTERNAL __attribute__((visibility("hidden")))

/* The state of an open port, made on first use, written into *port: 0, or
 * the failure status of qxsim_port_state. */
CAN_SIM_INTERNAL uint32_t can_sim_port_state(u32_t handle, can_sim_port **port);

/* Number of data bytes of a CAN (FD) frame of the given DLC. */
CAN_SIM_INTERNAL u8_t can_sim_dlc_length(u8_t dlc);

/* Starts a queue of `capacity` frames (0, or the failure status: "no memory
 * for <capacity> <what>"). */
CAN_SIM_INTERNAL uint32_t can_sim_queue_start(can_sim_queue *queue, u32_t capacity, int overwrite, const char *what);
CAN_SIM_INTERNAL void can_sim_queue_free(can_sim_queue *queue);
/* The oldest frame, or NULL; and dropping it. */
CAN_SIM_INTERNAL const can_sim_frame *can_sim_queue_front(const can_sim_queue *queue);
CAN_SIM_INTERNAL void can_sim_queue_pop(can_sim_queue *queue);

/* A frame to send from a port: its identifier, transmit flags (profile
 * tx_flags), DLC and data (the DLC's length of bytes, or NULL for zeros).
 * Checks it against the port's identifier and FD modes and completes its
 * flags as the FD mode says: 0, or the failure status (nothing sent).
 * `use_flags` is one of the kinds below. */
typedef struct {
  u32_t id;
  u16_t flags; /* item flags of the profile */
  u8_t dlc;
  u8_t length;
  const u8_t *data;
} can_sim_tx;
/* How a frame says its kind: by the port's identifier mode (a DLC above 8
 * making an FD frame), by the identifier mode with at most 8 data bytes (a
 * classic record), or by its transmit flags. */
enum { CAN_SIM_BY_ID_MODE, CAN_SIM_CLASSIC_RECORD, CAN_SIM_FLAGGED };
CAN_SIM_INTERNAL uint32_t can_sim_frame_check(u32_t handle, const can_sim_port *port, u32_t id, u8_t tx_flags, u8_t dlc,
                                              const u8_t *data, int use_flags, can_sim_tx *frame);

/* Puts a checked frame on the bus of the port's interface at `timestamp`:
 * every running monitor of a port on that interface records it as an echo,
 * and every one of a port on another interface on the same bus as received;
 * each monitor's acceptance filter applies. */
CAN_SIM_INTERNAL void can_sim_bus_send(u32_t handle, const can_sim_tx *frame, u64_t timestamp);

/* Sends a checked frame from a port through its transmit FIFO: at once,
 * or kept in the FIFO while the port's interface is stalled. */
CAN_SIM_INTERNAL void can_sim_transmit(can_sim_port *port, const can_sim_tx *frame);
/* Makes the room of the port's transmit FIFO where its frames are to wait
 * (its interface stalled): 0, or the failure status (no memory), before a
 * call sends anything. */
CAN_SIM_INTERNAL uint32_t can_sim_fifo_ready(can_sim_port *port);

/* A user event in the port's own monitor only. */
CAN_SIM_INTERNAL void can_sim_monitor_event(can_sim_port *port, u8_t id, u8_t length, const u8_t *data);

/* The FD mode of a port (node property FD_MODE, a QX_CAN__FD_MODE__ value). */
CAN_SIM_INTERNAL u32_t can_sim_node_fd_mode(u32_t handle);
/* Nonzero when that FD mode lets the port send FD frames. */
CAN_SIM_INTERNAL int can_sim_fd_allowed(u32_t handle);

#endif
