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
  u64_t lost; /* frames the monitor dropped before this one, not yet told */
  u32_t id;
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
  u64_t lost;    /* frames dropped since the last item that told it */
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
  size_t event; /* the host event buffer mode signals when it records an item */
  int list_mode;
  can_sim_queue list;
  Qx_Can_Monitor_ListMode_GetItem_Async_Callback_t list_callback;
} can_sim_port;

/* Helpers shared by this library's sources only, not exported. */
#define CAN_SIM_INTERNAL __attribute__((visibility("hidden")))

/* The state of an open port, made on first use, written into *port: 0, or
 * the failure status of qxsim_port_state. */
CAN_SIM_INTERNAL uint32_t can_sim_port_state(u32_t handle, can_sim_port **port);
/* The state of an open port that has one, else NULL (nothing made, no last
 * error): what a waiting call looks at after each wake. */
CAN_SIM_INTERNAL can_sim_port *can_sim_port_found(u32_t handle);
/* A timeout argument (milliseconds, the profile's can.units.timeout) in
 * the microseconds qxsim_wait takes. */
#define CAN_SIM_TIMEOUT_US(timeout) ((u64_t)(timeout) * 1000u)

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
  u8_t given; /* the bytes `data` holds (the rest of `length`: zeros) */
} can_sim_tx;
/* How a frame says its kind: by the port's identifier mode (a DLC above 8
 * making an FD frame), by the identifier mode with at most 8 data bytes (a
 * classic record, whose 8 bytes an FD frame of a longer DLC pads with
 * zeros), or by its transmit flags. */
enum { CAN_SIM_BY_ID_MODE, CAN_SIM_CLASSIC_RECORD, CAN_SIM_FLAGGED };
/* 0 when the identifier fits its frame (11 bits, or 29 bits for an
 * extended one), else the failure status: it is refused, never cut. */
CAN_SIM_INTERNAL uint32_t can_sim_check_id(u32_t id, int extended);
CAN_SIM_INTERNAL uint32_t can_sim_frame_check(u32_t handle, const can_sim_port *port, u32_t id, u8_t tx_flags, u8_t dlc,
                                              const u8_t *data, int use_flags, can_sim_tx *frame);

/* Puts a checked frame on the bus of the port's interface at `timestamp`,
 * where a node acknowledges it: the sending port's running monitor records
 * it as an echo, and every running monitor of every other port on the wire
 * (its own interface's other ports, and those of the other interfaces on
 * its bus) as received; each monitor's acceptance filter applies. A
 * successful transmission lowers the interface's transmit error counter by
 * 1. Where no node acknowledges it, nothing records it, the counter rises
 * as CAN's rules say, and -1 is returned. */
CAN_SIM_INTERNAL int can_sim_bus_send(u32_t handle, const can_sim_tx *frame, u64_t timestamp);

/* What the monitors on the bus do with frames like `frame` sent from the
 * port: the largest room left in a monitor that keeps its oldest frames
 * (*keep) and the largest size of one that overwrites them (*latest), among
 * those that record them. */
CAN_SIM_INTERNAL void can_sim_bus_reach(u32_t handle, const can_sim_tx *frame, u64_t *keep, u64_t *latest);
/* `count` frames like `frame` sent from the port, each of which every
 * monitor that records it drops (for want of room) and counts: what a step
 * of the clock does at once with frames beyond what the monitors hold.
 * Where no node acknowledges them, they are failed attempts instead. */
CAN_SIM_INTERNAL void can_sim_bus_skip(u32_t handle, const can_sim_tx *frame, u64_t count);

/* Sends a checked frame from a port through its transmit FIFO: at once,
 * or kept in the FIFO while the port's interface is stalled or no node
 * acknowledges its frames. */
CAN_SIM_INTERNAL void can_sim_transmit(can_sim_port *port, const can_sim_tx *frame);
/* Makes the room of the port's transmit FIFO where its frames are to wait
 * (its interface stalled or unacknowledged): 0, or the failure status (no
 * memory), before a call sends anything. */
CAN_SIM_INTERNAL uint32_t can_sim_fifo_ready(can_sim_port *port);

/* The transmit error counter of the port's interface (the controller the
 * port's node reports). */
CAN_SIM_INTERNAL u32_t can_sim_tx_error_counter(u32_t handle);

/* A user event in the port's own monitor only. */
CAN_SIM_INTERNAL void can_sim_monitor_event(can_sim_port *port, u8_t id, u8_t length, const u8_t *data);

/* The FD mode of a port (node property FD_MODE, a QX_CAN__FD_MODE__ value). */
CAN_SIM_INTERNAL u32_t can_sim_node_fd_mode(u32_t handle);
/* Nonzero when that FD mode lets the port send FD frames. */
CAN_SIM_INTERNAL int can_sim_fd_allowed(u32_t handle);

#endif
