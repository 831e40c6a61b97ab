/*
 * The simulated cyclic message engine: the messages defined on each CAN
 * port, and the parity bits, checksums, ramps and break counts attached to
 * their signals.
 *
 * Every operation on a message checks that the message is defined on that
 * port, and every operation on a signal's parity, checksum or ramp checks
 * that one is defined there, failing with a last-error text that names the
 * message (and signal) otherwise. Messages start stopped unless defined
 * with a nonzero send state; the state query reports mode 1 for a running
 * message and 0 for a stopped one.
 *
 * A running message goes on the bus of its port's interface every cycle
 * time (milliseconds of the device's clock), the first time one cycle after
 * it starts, until it is stopped or has been sent its message count of
 * times (0: no end); after every break count of sends it pauses for its
 * break time. Before each send its multiplexed byte takes its next value,
 * its ramps their next values, then its parity bits and checksums are
 * computed (sim/profile.toml says how); the message's data then hold what
 * was sent. A message the interface cannot send (a DLC above 8 on an
 * interface not in FD mode) stops at its first send; a send no node
 * acknowledges puts nothing on the bus (sim/can/interface.c), and the
 * message goes on at its next cycle.
 *
 * What falls due in a long step of a held clock goes out frame by frame as
 * far as the monitors that record a message's frames can hold them: the
 * first frames where a monitor keeps the oldest, the last ones where it
 * overwrites them; the frames between are counted lost at once, and the
 * message's state (its sends, multiplexed byte, ramps, data) moves on by
 * their number in closed form, so that a step costs time with the frames
 * the monitors hold, not with the frames that fell due.
 */
#include <string.h>

#include "can_sim.h"

#define CYC_MAX_MSGS ((int)QXSIM_CAN_LIMITS_CYCLIC_MSGS)
#define CYC_MAX_SIGNALS 32
#define CYC_DATA QX_BUFFER_BYTES
#define CYC_MAX_DLC 15

#define CYC_STOPPED 0
#define CYC_RUNNING 1

typedef struct {
  int used;
  u32_t id;
  u16_t cycle_time;
  u16_t break_count;
  u16_t break_time;
  u8_t group;
  u8_t msg_count;
  u8_t dlc;
  u8_t mode;
  u8_t data[CYC_DATA];
  u32_t property[QX_CAN__CYCLIC_MSGS__PROPERTY_ID__UNKNOWN];
  int multiplexed;
  u8_t mux_byte;  /* the multiplexed byte's index */
  u8_t mux_count; /* its number of values */
  u8_t mux_next;  /* the value it takes at the next send */
  u8_t mux_values[CYC_DATA];
  u8_t mux_mask[CYC_DATA];
  u64_t next_due; /* clock time of the next send */
  u64_t sent;     /* sends since the message started */
  /* a tick's plan for a long step: after `head` more sends, `skip` sends
   * are counted lost at once (0: none) */
  u64_t head;
  u64_t skip;
} cyc_msg;

typedef enum { KIND_PARITY, KIND_CHECKSUM, KIND_RAMP, KIND_BREAK_COUNT } cyc_kind;

static const char *const kind_names[] = {"parity", "checksum", "ramp", "calculation break count"};

/* Something attached to one signal of one message. */
typedef struct {
  int used;
  cyc_kind kind;
  u32_t id;
  Qx_Common_Signal_t signal;
  u8_t mode;
  u16_t min_value;
  u16_t max_value;
  u32_t ramp_sum;
  /* ramps */
  int down;      /* moving down */
  u32_t value;   /* the value at the next send */
  u32_t step;    /* the change of one step */
  u16_t every;   /* sends between two steps */
  u64_t sends;   /* sends of this ramp */
  /* parity and checksums: the bits or bytes they cover */
  u8_t cover[CYC_DATA];
} cyc_signal;

typedef struct {
  uint32_t handle; /* 0: slot free */
  cyc_msg msgs[CYC_MAX_MSGS];
  cyc_signal signals[CYC_MAX_SIGNALS];
} cyc_port;

static cyc_port ports[QXSIM_MAX_PORTS];
static qxsim_port_table table = QXSIM_PORT_TABLE(ports, NULL, NULL);

/* The engine of an open port, made on first use. */
static uint32_t port_of(Qx_PortHandle_t handle, cyc_port **p) { return qxsim_port_state(&table, handle, p); }

static cyc_msg *find_msg(cyc_port *p, u32_t id) {
  int i;
  for (i = 0; i < CYC_MAX_MSGS; i++)
    if (p->msgs[i].used && p->msgs[i].id == id) return &p->msgs[i];
  return NULL;
}

/* The defined message `id` of the port, written into *m (when m is given). */
static uint32_t msg_of(Qx_PortHandle_t handle, u32_t id, cyc_msg **m) {
  cyc_port *p;
  cyc_msg *found;
  QXSIM_TRY(port_of(handle, &p));
  found = find_msg(p, id);
  if (!found)
    return qxsim_fail(QXSIM_ERROR_NOT_FOUND, "no cyclic message 0x%X defined on port 0x%08X", (unsigned)id,
                      (unsigned)handle);
  if (m) *m = found;
  return 0;
}

static u64_t cycle_us(const cyc_msg *m) { return (u64_t)m->cycle_time * 1000u; }

/* The earliest due time of a running message, as the last tick found it
 * (0: to be found again, after a message started or changed its cycle),
 * so that a call with nothing due costs a comparison. */
static u64_t earliest_due;

/* A message started or changed its cycle: the next tick looks at every
 * message again, and a waiting call at when it next must wake. */
static void rescheduled(void) {
  earliest_due = 0;
  qxsim_changed();
}

/* A message (re)starts now: its first send one cycle later. */
static void start(cyc_msg *m) {
  rescheduled();
  m->mode = CYC_RUNNING;
  m->sent = 0;
  m->next_due = qxsim_clock_now() + cycle_us(m);
}

static int same_signal(const Qx_Common_Signal_t *a, const Qx_Common_Signal_t *b) {
  return a->Size == b->Size && a->ByteOrder == b->ByteOrder && a->Offset == b->Offset;
}

static cyc_signal *find_signal(cyc_port *p, cyc_kind kind, u32_t id, const Qx_Common_Signal_t *signal) {
  int i;
  for (i = 0; i < CYC_MAX_SIGNALS; i++) {
    cyc_signal *s = &p->signals[i];
    if (s->used && s->kind == kind && s->id == id && same_signal(&s->signal, signal)) return s;
  }
  return NULL;
}

/* The entry of `kind` on the signal of a defined message, written into *s. */
static uint32_t signal_of(Qx_PortHandle_t handle, cyc_kind kind, u32_t id, const Qx_Common_Signal_t *signal,
                          cyc_signal **s) {
  cyc_port *p;
  QXSIM_TRY(msg_of(handle, id, NULL));
  QXSIM_TRY(port_of(handle, &p));
  *s = find_signal(p, kind, id, signal);
  if (!*s)
    return qxsim_fail(QXSIM_ERROR_NOT_FOUND,
                      "no %s defined on the signal at offset %u (%u bits) of cyclic message 0x%X", kind_names[kind],
                      (unsigned)signal->Offset, (unsigned)signal->Size, (unsigned)id);
  return 0;
}

/* Attaches (or redefines) an entry of `kind` on a signal of a defined
 * message, written into *s. */
static uint32_t attach(Qx_PortHandle_t handle, cyc_kind kind, u32_t id, const Qx_Common_Signal_t *signal,
                       cyc_signal **s) {
  cyc_port *p;
  int i;
  QXSIM_TRY(msg_of(handle, id, NULL));
  QXSIM_TRY(port_of(handle, &p));
  *s = find_signal(p, kind, id, signal);
  for (i = 0; !*s && i < CYC_MAX_SIGNALS; i++)
    if (!p->signals[i].used) *s = &p->signals[i];
  if (!*s) return qxsim_fail(QXSIM_ERROR_INVALID_STATE, "too many signal definitions on port 0x%08X", (unsigned)handle);
  memset(*s, 0, sizeof **s);
  (*s)->used = 1;
  (*s)->kind = kind;
  (*s)->id = id;
  (*s)->signal = *signal;
  /* Parity and checksums cover every byte unless their definition says. */
  memset((*s)->cover, 0xFF, CYC_DATA);
  return 0;
}

static uint32_t detach(Qx_PortHandle_t handle, cyc_kind kind, u32_t id, const Qx_Common_Signal_t *signal) {
  cyc_signal *s;
  QXSIM_TRY(signal_of(handle, kind, id, signal, &s));
  s->used = 0;
  return 0;
}

/* New data bytes: those whose mask bits are set come from `data`. */
static void merge(u8_t *bytes, const u8_t *mask, const u8_t *data, size_t n) {
  size_t i;
  for (i = 0; i < n; i++) bytes[i] = (u8_t)((bytes[i] & ~mask[i]) | (data[i] & mask[i]));
}

static Qx_Error_t check_dlc(u8_t dlc) {
  if (dlc > CYC_MAX_DLC) return qxsim_fail(QXSIM_ERROR_INVALID_ARGUMENT, "DLC %u out of range", dlc);
  return 0;
}

/* ---- Parity, checksums and properties ------------------------------------- */

Qx_Error_t sim_Qx_Can_CyclicMsgs_Parity_Define(Qx_PortHandle_t portHandle, u32_t id,
                                               Qx_Can_CyclicMsgs_Parity_Mode_t mode, Qx_Common_Signal_t const signal,
                                               Qx_Can_Data_t const data) {
  cyc_signal *s;
  QXSIM_TRY(attach(portHandle, KIND_PARITY, id, &signal, &s));
  memcpy(s->cover, data.U8, CYC_DATA);
  s->mode = mode;
  return 0;
}

Qx_Error_t sim_Qx_Can_CyclicMsgs_Parity_Delete(Qx_PortHandle_t portHandle, u32_t id, Qx_Common_Signal_t const signal) {
  return detach(portHandle, KIND_PARITY, id, &signal);
}

Qx_Error_t sim_Qx_Can_CyclicMsgs_Checksum_Define(Qx_PortHandle_t portHandle, Qx_Can_CyclicMsgs_Checksum_Mode_t mode,
                                                 u32_t id, Qx_Common_Signal_t const signal,
                                                 Qx_Can_Data_t const *const data) {
  cyc_signal *s;
  QXSIM_TRY(attach(portHandle, KIND_CHECKSUM, id, &signal, &s));
  if (data) memcpy(s->cover, data->U8, CYC_DATA);
  else memset(s->cover, 0xFF, CYC_DATA);
  s->mode = mode;
  return 0;
}

Qx_Error_t sim_Qx_Can_CyclicMsgs_Checksum_Define_XorWithUserBytes(Qx_PortHandle_t portHandle, u32_t id,
                                                                  Qx_Common_Signal_t const signal,
                                                                  Qx_Can_Data_t const *const data,
                                                                  u8_t numberOfUserBytes, u8_t const *const userBytes) {
  cyc_signal *s;
  (void)data;
  QXSIM_TRY(qxsim_check_port(portHandle));
  QXSIM_TRY(qxsim_need(userBytes || !numberOfUserBytes, "user bytes"));
  return attach(portHandle, KIND_CHECKSUM, id, &signal, &s);
}

Qx_Error_t sim_Qx_Can_CyclicMsgs_Checksum_Define_GeneralCrcWithUserBytes(
    Qx_PortHandle_t portHandle, u32_t id, Qx_Common_Signal_t const signal, Qx_Can_Data_t const *const data,
    Qx_Can_CyclicMsgs_Checksum_Define_GeneralCrc_Parameters_t const *const parameters) {
  cyc_signal *s;
  (void)data;
  QXSIM_TRY(qxsim_check_port(portHandle));
  QXSIM_TRY(qxsim_need(parameters, "parameters"));
  QXSIM_TRY(qxsim_need((parameters->UserBytesBefore || !parameters->NumberOfUserBytesBefore) &&
                           (parameters->UserBytesAfter || !parameters->NumberOfUserBytesAfter),
                       "user bytes"));
  QXSIM_TRY(attach(portHandle, KIND_CHECKSUM, id, &signal, &s));
  /* computed as an XOR checksum (sim/profile.toml) */
  s->mode = QXSIM_CAN_CHECKSUM_MODE_XOR;
  return 0;
}

Qx_Error_t sim_Qx_Can_CyclicMsgs_Checksum_Define_Custom12(
    Qx_PortHandle_t portHandle, u32_t id, Qx_Common_Signal_t const signal, Qx_Can_Data_t const *const data,
    Qx_Can_CyclicMsgs_Checksum_Define_Custom12_Parameters_t const *const parameters) {
  cyc_signal *s;
  (void)data;
  QXSIM_TRY(qxsim_check_port(portHandle));
  QXSIM_TRY(qxsim_need(parameters, "parameters"));
  QXSIM_TRY(qxsim_need(parameters->DataArray || !parameters->DataArray_Size, "data array"));
  QXSIM_TRY(attach(portHandle, KIND_CHECKSUM, id, &signal, &s));
  /* computed as an XOR checksum (sim/profile.toml) */
  s->mode = QXSIM_CAN_CHECKSUM_MODE_XOR;
  return 0;
}

Qx_Error_t sim_Qx_Can_CyclicMsgs_Checksum_Define_AddBytes(
    Qx_PortHandle_t portHandle, u32_t id, Qx_Common_Signal_t const signal, Qx_Can_Data_t const *const data,
    Qx_Can_CyclicMsgs_Checksum_Define_AddBytes_Parameters_t const *const parameters) {
  cyc_signal *s;
  (void)data;
  QXSIM_TRY(qxsim_check_port(portHandle));
  QXSIM_TRY(qxsim_need(parameters, "parameters"));
  QXSIM_TRY(attach(portHandle, KIND_CHECKSUM, id, &signal, &s));
  (void)s;
  return 0;
}

Qx_Error_t sim_Qx_Can_CyclicMsgs_Checksum_Delete(Qx_PortHandle_t portHandle, u32_t id,
                                                 Qx_Common_Signal_t const signal) {
  return detach(portHandle, KIND_CHECKSUM, id, &signal);
}

/* The defined message `id` with a known property `property`. */
static uint32_t check_property(Qx_PortHandle_t portHandle, u32_t id, u16_t property, cyc_msg **m) {
  QXSIM_TRY(msg_of(portHandle, id, m));
  if (property >= QX_CAN__CYCLIC_MSGS__PROPERTY_ID__UNKNOWN)
    return qxsim_fail(QXSIM_ERROR_NOT_SUPPORTED, "unknown cyclic message property %u", property);
  return 0;
}

Qx_Error_t sim_Qx_Can_CyclicMsgs_Property_SetById(Qx_PortHandle_t portHandle,
                                                  Qx_Can_CyclicMsgs_Property_SetById_Cmd_t const *const command) {
  cyc_msg *m;
  QXSIM_TRY(qxsim_check_port(portHandle));
  QXSIM_TRY(qxsim_need(command, "command"));
  QXSIM_TRY(check_property(portHandle, command->CanId, command->PropertyId, &m));
  m->property[command->PropertyId] = command->PropertyValue;
  return 0;
}

Qx_Error_t sim_Qx_Can_CyclicMsgs_Property_GetById(Qx_PortHandle_t portHandle,
                                                  Qx_Can_CyclicMsgs_Property_GetById_Cmd_t const *const command,
                                                  Qx_Can_CyclicMsgs_Property_GetById_Rsp_t *const response) {
  cyc_msg *m;
  QXSIM_TRY(qxsim_check_port(portHandle));
  QXSIM_TRY(qxsim_need(command, "command"));
  QXSIM_TRY(qxsim_need(response, "response record"));
  QXSIM_TRY(check_property(portHandle, command->CanId, command->PropertyId, &m));
  memset(response, 0, sizeof *response);
  response->CanId = command->CanId;
  response->PropertyId = command->PropertyId;
  response->PropertyValue = m->property[command->PropertyId];
  return 0;
}

/* ---- Messages -------------------------------------------------------------- */

Qx_Error_t sim_Qx_Can_CyclicMsgs_DefineMsg(Qx_PortHandle_t portHandle, u32_t id, u16_t cycleTime,
                                           Qx_Can_CyclicMsgs_SendState_t sendState, u8_t group, u8_t msgCount,
                                           u8_t const *const msgData, u8_t dlc) {
  cyc_port *p;
  cyc_msg *m;
  can_sim_port *can;
  int i;
  QXSIM_TRY(port_of(portHandle, &p));
  QXSIM_TRY(qxsim_need(msgData, "message data"));
  QXSIM_TRY(check_dlc(dlc));
  /* The identifier must fit the frames of the port's identifier mode. */
  QXSIM_TRY(can_sim_port_state(portHandle, &can));
  QXSIM_TRY(can_sim_check_id(id, can->id_mode == QXSIM_CAN_ID_MODE_EXTENDED));
  m = find_msg(p, id);
  for (i = 0; !m && i < CYC_MAX_MSGS; i++)
    if (!p->msgs[i].used) m = &p->msgs[i];
  if (!m) return qxsim_fail(QXSIM_ERROR_INVALID_STATE, "too many cyclic messages on port 0x%08X", (unsigned)portHandle);
  memset(m, 0, sizeof *m);
  m->used = 1;
  m->id = id;
  m->cycle_time = cycleTime;
  m->group = group;
  m->msg_count = msgCount;
  m->dlc = dlc;
  memcpy(m->data, msgData, CYC_DATA);
  if (sendState) start(m);
  return 0;
}

Qx_Error_t sim_Qx_Can_CyclicMsgs_DeleteMsg(Qx_PortHandle_t portHandle, u32_t id) {
  cyc_port *p;
  int i;
  cyc_msg *m;
  QXSIM_TRY(msg_of(portHandle, id, &m));
  QXSIM_TRY(port_of(portHandle, &p));
  for (i = 0; i < CYC_MAX_SIGNALS; i++)
    if (p->signals[i].id == id) p->signals[i].used = 0;
  m->used = 0;
  return 0;
}

Qx_Error_t sim_Qx_Can_CyclicMsgs_SetMsgBreakCount(Qx_PortHandle_t portHandle, u32_t id, u16_t breakCount) {
  cyc_msg *m;
  QXSIM_TRY(msg_of(portHandle, id, &m));
  m->break_count = breakCount;
  return 0;
}

Qx_Error_t sim_Qx_Can_CyclicMsgs_SetMsgBreakTime(Qx_PortHandle_t portHandle, u32_t id, u16_t breakTime) {
  cyc_msg *m;
  QXSIM_TRY(msg_of(portHandle, id, &m));
  m->break_time = breakTime;
  return 0;
}

Qx_Error_t sim_Qx_Can_CyclicMsgs_SetCalculationBreakCount(Qx_PortHandle_t portHandle, u32_t id,
                                                          Qx_Common_Signal_t const signal,
                                                          Qx_Can_CyclicMsgs_SetCalculationBreakCount_Mode_t mode,
                                                          u16_t breakCount) {
  cyc_signal *s;
  QXSIM_TRY(attach(portHandle, KIND_BREAK_COUNT, id, &signal, &s));
  s->mode = mode;
  s->ramp_sum = breakCount;
  return 0;
}

Qx_Error_t sim_Qx_Can_CyclicMsgs_DefineDisturbance(Qx_PortHandle_t portHandle, u32_t id, u8_t mode, u16_t numberOfMsgs,
                                                   Qx_Can_Data_t const mask, Qx_Can_Data_t const data) {
  cyc_msg *m;
  QXSIM_TRY(msg_of(portHandle, id, &m));
  (void)m;
  (void)mode;
  (void)numberOfMsgs;
  (void)mask;
  (void)data;
  return 0;
}

Qx_Error_t sim_Qx_Can_CyclicMsgs_ChangeMsg(Qx_PortHandle_t portHandle,
                                           Qx_Can_CyclicMsgs_ChangeMsg_Parameters_t const *const parameters) {
  cyc_msg *m;
  const Qx_Can_CyclicMsgs_ChangeMsg_Parameters_t *c = parameters;
  size_t extended;
  QXSIM_TRY(qxsim_check_port(portHandle));
  QXSIM_TRY(qxsim_need(c, "parameters"));
  QXSIM_TRY(check_dlc(c->Dlc));
  QXSIM_TRY(msg_of(portHandle, c->Id, &m));
  extended = c->ExtendedMaskAndData.Length < sizeof c->ExtendedMaskAndData.Data ? c->ExtendedMaskAndData.Length
                                                                                : sizeof c->ExtendedMaskAndData.Data;
  if (!c->SendState)
    m->mode = CYC_STOPPED;
  else if (m->mode != CYC_RUNNING)
    start(m);
  m->group = c->Group;
  m->msg_count = c->MsgCount;
  m->dlc = c->Dlc;
  merge(m->data, c->Data.Mask, c->Data.Data, sizeof c->Data.Data);
  merge(m->data + sizeof c->Data.Data, c->ExtendedMaskAndData.Mask, c->ExtendedMaskAndData.Data, extended);
  if (c->CycleTime.CycleTime) m->cycle_time = c->CycleTime.CycleTime;
  if (m->mode == CYC_RUNNING && c->CycleTime.CycleTime) m->next_due = qxsim_clock_now() + cycle_us(m);
  rescheduled();
  return 0;
}

static Qx_Error_t change_data(Qx_PortHandle_t portHandle, u32_t id, const u8_t *msgMask, u8_t dlc, const u8_t *msgData,
                              int msg_count) {
  cyc_msg *m;
  QXSIM_TRY(msg_of(portHandle, id, &m));
  QXSIM_TRY(qxsim_need(msgMask && msgData, "mask or data"));
  QXSIM_TRY(check_dlc(dlc));
  merge(m->data, msgMask, msgData, CYC_DATA);
  m->dlc = dlc;
  if (msg_count >= 0) m->msg_count = (u8_t)msg_count;
  return 0;
}

Qx_Error_t sim_Qx_Can_CyclicMsgs_ChangeMsgData(Qx_PortHandle_t portHandle, u32_t id, u8_t const *const msgMask,
                                               u8_t dlc, u8_t const *const msgData,
                                               Qx_Can_CyclicMsgs_ChangeMsgData_ChangeMode_t changeMode,
                                               u16_t numberOfMsgsBeforeRestore) {
  (void)changeMode;
  (void)numberOfMsgsBeforeRestore;
  return change_data(portHandle, id, msgMask, dlc, msgData, -1);
}

Qx_Error_t sim_Qx_Can_CyclicMsgs_ChangeCycleTime(Qx_PortHandle_t portHandle, u32_t id, u16_t cycleTime) {
  cyc_msg *m;
  QXSIM_TRY(msg_of(portHandle, id, &m));
  m->cycle_time = cycleTime;
  if (m->mode == CYC_RUNNING) m->next_due = qxsim_clock_now() + cycle_us(m);
  rescheduled();
  return 0;
}

Qx_Error_t sim_Qx_Can_CyclicMsgs_ChangeMsgDataAndMsgCount(Qx_PortHandle_t portHandle, u32_t id, u8_t msgCount,
                                                          u8_t const *const msgMask, u8_t dlc,
                                                          u8_t const *const msgData,
                                                          Qx_Can_CyclicMsgs_ChangeMsgData_ChangeMode_t changeMode,
                                                          u16_t numberOfMsgsBeforeRestore) {
  (void)changeMode;
  (void)numberOfMsgsBeforeRestore;
  return change_data(portHandle, id, msgMask, dlc, msgData, msgCount);
}

Qx_Error_t sim_Qx_Can_CyclicMsgs_ChangeGroupNumber(Qx_PortHandle_t portHandle, u32_t id, u8_t group) {
  cyc_msg *m;
  QXSIM_TRY(msg_of(portHandle, id, &m));
  m->group = group;
  return 0;
}

Qx_Error_t sim_Qx_Can_CyclicMsgs_StartMsg(Qx_PortHandle_t portHandle, u32_t id) {
  cyc_msg *m;
  QXSIM_TRY(msg_of(portHandle, id, &m));
  start(m);
  return 0;
}

Qx_Error_t sim_Qx_Can_CyclicMsgs_StopMsg(Qx_PortHandle_t portHandle, u32_t id) {
  cyc_msg *m;
  QXSIM_TRY(msg_of(portHandle, id, &m));
  m->mode = CYC_STOPPED;
  return 0;
}

Qx_Error_t sim_Qx_Can_CyclicMsgs_GetMsgState(Qx_PortHandle_t portHandle, u32_t id,
                                             Qx_Can_CyclicMsgs_GetMsgState_Rsp_t *const response) {
  cyc_msg *m;
  QXSIM_TRY(msg_of(portHandle, id, &m));
  QXSIM_TRY(qxsim_need(response, "response record"));
  memset(response, 0, sizeof *response);
  response->Id = m->id;
  response->CycleTime = m->cycle_time;
  response->Group = m->group;
  response->Mode = m->mode;
  response->MsgCount = m->msg_count;
  response->Dlc = m->dlc;
  memcpy(response->Data.U8, m->data, CYC_DATA);
  return 0;
}

static Qx_Error_t set_group_mode(Qx_PortHandle_t portHandle, u8_t group, u8_t mode) {
  cyc_port *p;
  int i, found = 0;
  QXSIM_TRY(port_of(portHandle, &p));
  for (i = 0; i < CYC_MAX_MSGS; i++) {
    if (p->msgs[i].used && p->msgs[i].group == group) {
      if (mode == CYC_RUNNING)
        start(&p->msgs[i]);
      else
        p->msgs[i].mode = mode;
      found = 1;
    }
  }
  if (!found)
    return qxsim_fail(QXSIM_ERROR_NOT_FOUND, "no cyclic message in group %u on port 0x%08X", group,
                      (unsigned)portHandle);
  return 0;
}

Qx_Error_t sim_Qx_Can_CyclicMsgs_StartGroup(Qx_PortHandle_t portHandle, u8_t group) {
  return set_group_mode(portHandle, group, CYC_RUNNING);
}

Qx_Error_t sim_Qx_Can_CyclicMsgs_StopGroup(Qx_PortHandle_t portHandle, u8_t group) {
  return set_group_mode(portHandle, group, CYC_STOPPED);
}

/* ---- Ramps and multiplexed bytes ------------------------------------------- */

Qx_Error_t sim_Qx_Can_CyclicMsgs_MultiplexBytes_Define(Qx_PortHandle_t portHandle, u32_t id, u8_t byteIndex,
                                                       u8_t numberOfValues, Qx_Can_Data_t const *const values,
                                                       Qx_Can_Data_t const *const mask) {
  cyc_msg *m;
  QXSIM_TRY(msg_of(portHandle, id, &m));
  QXSIM_TRY(qxsim_need(values && mask, "values or mask"));
  if (byteIndex >= CYC_DATA || !numberOfValues || numberOfValues > CYC_DATA)
    return qxsim_fail(QXSIM_ERROR_INVALID_ARGUMENT, "%u values at byte %u do not fit a message", numberOfValues,
                      byteIndex);
  m->multiplexed = 1;
  m->mux_byte = byteIndex;
  m->mux_count = numberOfValues;
  m->mux_next = 0;
  memcpy(m->mux_values, values->U8, CYC_DATA);
  memcpy(m->mux_mask, mask->U8, CYC_DATA);
  return 0;
}

/* Given data and mask restore the masked bytes; NULL restores nothing. */
Qx_Error_t sim_Qx_Can_CyclicMsgs_MultiplexBytes_Stop(Qx_PortHandle_t portHandle, u32_t id,
                                                     Qx_Can_Data_t const *const restoreData,
                                                     Qx_Can_Data_t const *const restoreMask) {
  cyc_msg *m;
  QXSIM_TRY(msg_of(portHandle, id, &m));
  if (!m->multiplexed)
    return qxsim_fail(QXSIM_ERROR_INVALID_STATE, "cyclic message 0x%X has no multiplexed bytes", (unsigned)id);
  if (restoreData && restoreMask) merge(m->data, restoreMask->U8, restoreData->U8, CYC_DATA);
  m->multiplexed = 0;
  return 0;
}

Qx_Error_t sim_Qx_Can_CyclicMsgs_Ramp_Define(Qx_PortHandle_t portHandle,
                                             Qx_Can_CyclicMsgs_Ramp_Define_Parameters_t const *const parameters) {
  cyc_signal *s;
  QXSIM_TRY(qxsim_check_port(portHandle));
  QXSIM_TRY(qxsim_need(parameters, "parameters"));
  if (parameters->MinValue > parameters->MaxValue)
    return qxsim_fail(QXSIM_ERROR_INVALID_ARGUMENT, "minimum %u above maximum %u", parameters->MinValue,
                      parameters->MaxValue);
  QXSIM_TRY(attach(portHandle, KIND_RAMP, parameters->Id, &parameters->Signal, &s));
  s->mode = parameters->Mode;
  s->min_value = parameters->MinValue;
  s->max_value = parameters->MaxValue;
  s->ramp_sum = parameters->RampSum;
  s->down = parameters->Direction == QXSIM_CAN_RAMP_DIRECTION_DOWN;
  s->value = s->down ? s->max_value : s->min_value;
  s->step = parameters->Increment >= 1 && parameters->Increment < 65536 ? (u32_t)parameters->Increment : 1u;
  s->every = parameters->UpdateRate ? parameters->UpdateRate : 1u;
  return 0;
}

Qx_Error_t sim_Qx_Can_CyclicMsgs_Ramp_Delete(Qx_PortHandle_t portHandle, u32_t id, Qx_Common_Signal_t const signal) {
  return detach(portHandle, KIND_RAMP, id, &signal);
}

/* Reads numberOfRamps records; a record naming no defined ramp fails the
 * call before any ramp changes its mode. */
Qx_Error_t sim_Qx_Can_CyclicMsgs_Ramp_ChangeMode(Qx_PortHandle_t portHandle, u32_t numberOfRamps,
                                                 Qx_Can_CyclicMsgs_Ramp_ChangeMode_Ramps_t const *const ramps) {
  cyc_signal *s;
  u32_t i;
  QXSIM_TRY(qxsim_check_port(portHandle));
  QXSIM_TRY(qxsim_need(ramps && numberOfRamps, "ramp"));
  for (i = 0; i < numberOfRamps; i++) QXSIM_TRY(signal_of(portHandle, KIND_RAMP, ramps[i].Id, &ramps[i].Signal, &s));
  for (i = 0; i < numberOfRamps; i++) {
    QXSIM_TRY(signal_of(portHandle, KIND_RAMP, ramps[i].Id, &ramps[i].Signal, &s));
    s->mode = ramps[i].Mode;
  }
  return 0;
}

/* State flags: bit 0 set while the message runs; no error flags; the value
 * reported is the one the ramp gives at the next send. */
Qx_Error_t sim_Qx_Can_CyclicMsgs_Ramp_GetState(Qx_PortHandle_t portHandle, u32_t id, Qx_Common_Signal_t const signal,
                                               Qx_Can_CyclicMsgs_Ramp_State_Flags_t *const stateFlags,
                                               Qx_Can_CyclicMsgs_Ramp_State_Flags_t *const errorFlags,
                                               u32_t *const rampSum, u16_t *const currentValue) {
  cyc_signal *s;
  cyc_msg *m;
  QXSIM_TRY(signal_of(portHandle, KIND_RAMP, id, &signal, &s));
  QXSIM_TRY(msg_of(portHandle, id, &m));
  QXSIM_TRY(qxsim_need(stateFlags && errorFlags && rampSum && currentValue, "output cell"));
  *stateFlags = m->mode == CYC_RUNNING ? 1u : 0u;
  *errorFlags = 0;
  *rampSum = s->ramp_sum;
  *currentValue = (u16_t)s->value;
  return 0;
}

Qx_Error_t sim_Qx_Can_CyclicMsgs_Ramp_DefineIncRamp(
    Qx_PortHandle_t portHandle, Qx_Can_CyclicMsgs_Ramp_DefineIncRamp_Parameters_t const *const parameters) {
  const Qx_Can_CyclicMsgs_Ramp_SyncRamp_t *sync;
  cyc_signal *s;
  QXSIM_TRY(qxsim_check_port(portHandle));
  QXSIM_TRY(qxsim_need(parameters, "parameters"));
  sync = parameters->SyncRamp;
  if (sync) QXSIM_TRY(signal_of(portHandle, KIND_RAMP, sync->Id, &sync->Signal, &s));
  QXSIM_TRY(attach(portHandle, KIND_RAMP, parameters->Id, &parameters->Signal, &s));
  s->min_value = parameters->MinValue;
  s->max_value = parameters->MaxValue;
  s->mode = QXSIM_CAN_RAMP_MODE_SAWTOOTH;
  s->value = s->min_value;
  s->step = 1;
  s->every = 1;
  return 0;
}

Qx_Error_t sim_Qx_Can_CyclicMsgs_Ramp_ResetRampSum(Qx_PortHandle_t portHandle, u32_t id,
                                                   Qx_Common_Signal_t const signal) {
  cyc_signal *s;
  QXSIM_TRY(signal_of(portHandle, KIND_RAMP, id, &signal, &s));
  s->ramp_sum = 0;
  return 0;
}

/* ---- sending on the clock ---------------------------------------------------- */

/* Writes `value` into the signal's bits of `data`: Intel order from its
 * offset (the least significant bit) upwards; Motorola order from its
 * offset (the most significant bit) downwards within a byte, then on at bit
 * 7 of the next byte. */
static void put_signal(u8_t *data, const Qx_Common_Signal_t *signal, u64_t value) {
  unsigned i, bit = signal->Offset, size = signal->Size > 64 ? 64 : signal->Size;
  for (i = 0; i < size && bit < CYC_DATA * 8; i++) {
    unsigned from = signal->ByteOrder ? size - 1 - i : i; /* Motorola: the most significant bit first */
    u8_t mask = (u8_t)(1u << (bit % 8));
    if ((value >> from) & 1u)
      data[bit / 8] |= mask;
    else
      data[bit / 8] &= (u8_t)~mask;
    if (!signal->ByteOrder)
      bit++;
    else if (bit % 8 == 0)
      bit += 15;
    else
      bit--;
  }
}

static unsigned ones(u8_t byte) {
  unsigned n = 0;
  for (; byte; byte &= (u8_t)(byte - 1)) n++;
  return n;
}

/* A ramp's state between two changes of its value. */
typedef struct {
  u32_t value;
  int down;
} ramp_state;

/* The change of a ramp's value (every `every` sends). */
static ramp_state ramp_step(const cyc_signal *s, ramp_state r) {
  if (!r.down) {
    if (r.value + s->step <= s->max_value)
      r.value += s->step;
    else if (s->mode == QXSIM_CAN_RAMP_MODE_TRIANGLE)
      r.down = 1, r.value = r.value >= s->min_value + s->step ? r.value - s->step : s->min_value;
    else
      r.value = s->min_value;
  } else {
    if (r.value >= s->min_value + s->step)
      r.value -= s->step;
    else if (s->mode == QXSIM_CAN_RAMP_MODE_TRIANGLE)
      r.down = 0, r.value = r.value + s->step <= s->max_value ? r.value + s->step : s->max_value;
    else
      r.value = s->max_value;
  }
  return r;
}

static int same_state(ramp_state a, ramp_state b) { return a.value == b.value && a.down == b.down; }

/* The ramp's value for this send, then its next one. */
static u32_t ramp_value(cyc_signal *s) {
  u32_t value = s->value;
  ramp_state r = {s->value, s->down};
  s->ramp_sum += value;
  if (s->mode == QXSIM_CAN_RAMP_MODE_HOLD || ++s->sends % s->every) return value;
  r = ramp_step(s, r);
  s->value = r.value;
  s->down = r.down;
  return value;
}

/* The sum of the values of the next `changes` changes of a ramp's value
 * (the value before each), which moves on by them; modulo 2**32, as the
 * ramp's sum counts. The values repeat (a ramp has at most 2 * 65536 states,
 * (value, direction)): past the first turn of their cycle, whole turns are
 * counted at once (the cycle found as Brent's method finds one). */
static u32_t ramp_run(cyc_signal *s, u64_t changes) {
  ramp_state start = {s->value, s->down}, tortoise, hare, r;
  u64_t power = 1, cycle = 1, lead = 0, i, turns;
  u32_t sum = 0, turn = 0;
  tortoise = start;
  hare = ramp_step(s, start);
  while (!same_state(tortoise, hare) && cycle <= changes) {
    if (power == cycle) tortoise = hare, power *= 2, cycle = 0;
    hare = ramp_step(s, hare);
    cycle++;
  }
  if (cycle > changes) {
    /* fewer changes than one turn of the cycle: one by one */
    for (i = 0, r = start; i < changes; i++) sum += r.value, r = ramp_step(s, r);
  } else {
    /* the states before the cycle, then whole turns, then the rest */
    for (tortoise = hare = start, i = 0; i < cycle; i++) hare = ramp_step(s, hare);
    while (!same_state(tortoise, hare)) tortoise = ramp_step(s, tortoise), hare = ramp_step(s, hare), lead++;
    if (lead > changes) lead = changes;
    for (i = 0, r = start; i < lead; i++) sum += r.value, r = ramp_step(s, r);
    for (i = 0, hare = r; i < cycle; i++) turn += hare.value, hare = ramp_step(s, hare);
    turns = (changes - lead) / cycle;
    sum += turn * (u32_t)turns;
    for (i = 0; i < (changes - lead) % cycle; i++) sum += r.value, r = ramp_step(s, r);
  }
  s->value = r.value;
  s->down = r.down;
  return sum;
}

/* `k` sends of the ramp, as ramp_value makes them one by one. */
static void ramp_skip(cyc_signal *s, u64_t k) {
  u64_t to_change;
  if (!k) return;
  if (s->mode == QXSIM_CAN_RAMP_MODE_HOLD) {
    s->ramp_sum += s->value * (u32_t)k;
    return;
  }
  /* the value of now lasts until the send that makes the sends a multiple
   * of `every`, then each value lasts `every` sends */
  to_change = s->every - s->sends % s->every;
  if (k < to_change) {
    s->ramp_sum += s->value * (u32_t)k;
    s->sends += k;
    return;
  }
  s->ramp_sum += s->value * (u32_t)to_change;
  s->sends += to_change;
  k -= to_change;
  {
    ramp_state r = ramp_step(s, (ramp_state){s->value, s->down});
    s->value = r.value;
    s->down = r.down;
  }
  s->ramp_sum += s->every * ramp_run(s, k / s->every);
  s->ramp_sum += s->value * (u32_t)(k % s->every);
  s->sends += k;
}

/* The data of the message's next send (sim/profile.toml: multiplexed bytes,
 * ramps, parity, checksums, in that order). */
static void next_data(cyc_port *p, cyc_msg *m) {
  cyc_signal *computed[CYC_MAX_SIGNALS];
  int i, n = 0, pass;
  if (m->multiplexed && m->mux_count) {
    u8_t k = m->mux_next;
    m->data[m->mux_byte] = (u8_t)((m->data[m->mux_byte] & ~m->mux_mask[k]) | (m->mux_values[k] & m->mux_mask[k]));
    m->mux_next = (u8_t)((k + 1) % m->mux_count);
  }
  for (i = 0; i < CYC_MAX_SIGNALS; i++) {
    cyc_signal *s = &p->signals[i];
    if (s->used && s->kind == KIND_RAMP && s->id == m->id) put_signal(m->data, &s->signal, ramp_value(s));
  }
  /* Parity bits, then checksums, each in the order defined, cover the data
   * as they stand then, leaving out their own bits and those computed after
   * them: no send's data depend on what the send before computed. */
  for (pass = 0; pass < 2; pass++)
    for (i = 0; i < CYC_MAX_SIGNALS; i++) {
      cyc_signal *s = &p->signals[i];
      if (s->used && s->kind == (pass ? KIND_CHECKSUM : KIND_PARITY) && s->id == m->id) computed[n++] = s;
    }
  for (i = 0; i < n; i++) {
    cyc_signal *s = computed[i];
    u8_t covered[CYC_DATA];
    unsigned j, sum = 0;
    int later;
    memcpy(covered, m->data, CYC_DATA);
    for (later = i; later < n; later++) put_signal(covered, &computed[later]->signal, 0);
    for (j = 0; j < CYC_DATA; j++) {
      u8_t bits = (u8_t)(covered[j] & s->cover[j]);
      if (s->kind == KIND_PARITY)
        sum += ones(bits);
      else if (s->mode == QXSIM_CAN_CHECKSUM_MODE_SUM)
        sum += bits;
      else if (s->cover[j])
        sum ^= covered[j];
    }
    if (s->kind == KIND_PARITY)
      put_signal(m->data, &s->signal, (sum + (s->mode == QXSIM_CAN_PARITY_MODE_ODD ? 1u : 0u)) % 2u);
    else
      put_signal(m->data, &s->signal, sum);
  }
}

/* Sends the message once, at its due time. */
static void send(cyc_port *p, cyc_msg *m) {
  can_sim_port *port;
  can_sim_tx frame;
  u64_t at = m->next_due;
  if (can_sim_port_state(p->handle, &port) || (m->dlc > 8 && !can_sim_fd_allowed(p->handle))) {
    m->mode = CYC_STOPPED;
    return;
  }
  next_data(p, m);
  if (can_sim_frame_check(p->handle, port, m->id, 0, m->dlc, m->data, CAN_SIM_BY_ID_MODE, &frame)) {
    m->mode = CYC_STOPPED;
    return;
  }
  /* (a send no node acknowledges is a failed attempt: the message goes on) */
  can_sim_bus_send(p->handle, &frame, at);
  m->sent++;
  m->next_due += cycle_us(m);
  if (m->break_count && m->sent % m->break_count == 0) m->next_due += (u64_t)m->break_time * 1000u;
  if (m->msg_count && m->sent >= m->msg_count) m->mode = CYC_STOPPED;
}

/* The time of the j-th send (j >= 1) of a running message from its next
 * one on: a cycle after each, and its break time after every break count
 * of sends; UINT64_MAX past the clock's end. */
static u64_t due_of(const cyc_msg *m, u64_t j) {
  unsigned __int128 t = (unsigned __int128)m->next_due + (unsigned __int128)(j - 1) * cycle_us(m);
  if (m->break_count)
    t += (unsigned __int128)m->break_time * 1000u *
         ((m->sent + j - 1) / m->break_count - m->sent / m->break_count);
  return t > UINT64_MAX ? UINT64_MAX : (u64_t)t;
}

/* How many sends of a message fall due up to `now`. */
static u64_t sends_due(const cyc_msg *m, u64_t now) {
  u64_t low = 0, high;
  if (m->mode != CYC_RUNNING || !m->cycle_time || m->next_due > now) return 0;
  high = (now - m->next_due) / cycle_us(m) + 1;
  if (m->msg_count) {
    u64_t left = m->msg_count > m->sent ? m->msg_count - m->sent : 0;
    if (high > left) high = left;
  }
  while (low < high) {
    u64_t mid = low + (high - low + 1) / 2;
    if (due_of(m, mid) <= now)
      low = mid;
    else
      high = mid - 1;
  }
  return low;
}

/* `k` sends of the message that no monitor keeps: its state moves on as
 * `k` sends move it (the last one made as a send makes it, so that its data
 * are those of the last send), and the monitors that record its frames
 * count them lost. */
static void skip(cyc_port *p, cyc_msg *m, u64_t k) {
  can_sim_port *port;
  can_sim_tx frame;
  u64_t next = due_of(m, k + 1);
  int i;
  if (m->multiplexed && m->mux_count) m->mux_next = (u8_t)((m->mux_next + (k - 1) % m->mux_count) % m->mux_count);
  for (i = 0; i < CYC_MAX_SIGNALS; i++)
    if (p->signals[i].used && p->signals[i].kind == KIND_RAMP && p->signals[i].id == m->id)
      ramp_skip(&p->signals[i], k - 1);
  next_data(p, m);
  if (!can_sim_port_state(p->handle, &port) &&
      !can_sim_frame_check(p->handle, port, m->id, 0, m->dlc, m->data, CAN_SIM_BY_ID_MODE, &frame))
    can_sim_bus_skip(p->handle, &frame, k);
  m->sent += k;
  m->next_due = next;
  if (m->msg_count && m->sent >= m->msg_count) m->mode = CYC_STOPPED;
}

/* A tick sends this many frames one by one at most before it plans skips. */
#define CATCH_UP_SENDS 4096

/* The running messages of a tick, and their ports. */
static cyc_msg *running[QXSIM_MAX_PORTS * CYC_MAX_MSGS];
static cyc_port *running_port[QXSIM_MAX_PORTS * CYC_MAX_MSGS];

/* Plans the skips of a long step: each running message sends as many of
 * its frames due as a monitor recording them holds (the first ones where it
 * keeps the oldest, the last ones where it overwrites them), and skips the
 * rest between. */
static void plan(int count, u64_t now) {
  int i;
  for (i = 0; i < count; i++) {
    cyc_msg *m = running[i];
    can_sim_port *port;
    can_sim_tx frame;
    u64_t n = sends_due(m, now), keep, latest;
    if (!n || can_sim_port_state(running_port[i]->handle, &port) ||
        (m->dlc > 8 && !can_sim_fd_allowed(running_port[i]->handle)) ||
        can_sim_frame_check(running_port[i]->handle, port, m->id, 0, m->dlc, m->data, CAN_SIM_BY_ID_MODE, &frame))
      continue;
    can_sim_bus_reach(running_port[i]->handle, &frame, &keep, &latest);
    if (n - 1 > keep + latest) {
      m->head = keep;
      m->skip = n - keep - latest;
    }
  }
}

/* Sends every message that fell due up to `now`, in the order of their due
 * times across all ports; when something next falls due. */
static u64_t cyclic_tick(u64_t now) {
  int count = 0, i;
  u64_t total = 0;
  size_t k;
  if (now < earliest_due) return earliest_due;
  for (k = 0; k < QXSIM_MAX_PORTS; k++) {
    int j;
    if (!ports[k].handle) continue;
    for (j = 0; j < CYC_MAX_MSGS; j++) {
      cyc_msg *m = &ports[k].msgs[j];
      if (m->used && m->mode == CYC_RUNNING && m->cycle_time) {
        running[count] = m;
        running_port[count++] = &ports[k];
        /* (at most this many sends fell due: breaks only make fewer) */
        if (total <= CATCH_UP_SENDS && m->next_due <= now) total += (now - m->next_due) / cycle_us(m) + 1;
      }
    }
  }
  if (total > CATCH_UP_SENDS) plan(count, now);
  for (;;) {
    cyc_msg *due = NULL;
    cyc_port *due_port = NULL;
    for (i = 0; i < count; i++) {
      cyc_msg *m = running[i];
      if (m->used && m->mode == CYC_RUNNING && m->cycle_time && (!due || m->next_due < due->next_due)) {
        due = m;
        due_port = running_port[i];
      }
    }
    if (!due || due->next_due > now) {
      for (i = 0; i < count; i++) running[i]->head = running[i]->skip = 0;
      earliest_due = due ? due->next_due : UINT64_MAX;
      return earliest_due;
    }
    if (due->skip && !due->head) {
      skip(due_port, due, due->skip);
      due->skip = 0;
    } else {
      if (due->skip) due->head--;
      send(due_port, due);
    }
  }
}

__attribute__((constructor)) static void cyclic_init(void) { qxsim_on_tick(cyclic_tick); }
