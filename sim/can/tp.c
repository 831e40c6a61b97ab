/*
 * Simulated transport-protocol channels, broadcast transfers and diagnostic
 * sessions of the CAN library (what the library does: qxsim_can_tp.h).
 */
#include <string.h>

#include "qx_api_can_behaviour.h"
#include "qxsim_can_tp.h"
#include "qxsim_device.h"

/* Transport protocols a channel can be configured for. */
enum { TP_NONE, TP_GMLAN, TP_ISOTP, TP_J1939, TP_TP_1_6, TP_TP_2_0, TP_ISO15765, TP_PROTOCOLS };
/* One bit per protocol, used in the transports masks of the session table. */
#define TP_BIT(protocol) (1u << (protocol))
/* ISO-based sessions run over a channel configured for either ISO-TP or ISO 15765. */
#define TP_ANY_ISO (TP_BIT(TP_ISOTP) | TP_BIT(TP_ISO15765))

/* Indexed by protocol value; used only in error messages. */
static const char *const protocol_names[TP_PROTOCOLS] = {"none", "GMLAN", "ISO-TP", "J1939", "TP 1.6", "TP 2.0",
                                                         "ISO 15765"};

/* Each diagnostic session type: the transports it runs over and the most
 * tester-present data bytes its record holds (0: no tester-present data). */
static const struct {
  unsigned transports;
  u8_t tester_bytes;
} sessions[] = {
    [QXSIM_CAN_DIAG_TYPE_GMLAN] = {TP_BIT(TP_GMLAN), 8},
    [QXSIM_CAN_DIAG_TYPE_J1939] = {TP_BIT(TP_J1939), 11},
    [QXSIM_CAN_DIAG_TYPE_KW2000_ISOTP] = {TP_ANY_ISO, 8},
    [QXSIM_CAN_DIAG_TYPE_KW2000_TP_1_6] = {TP_BIT(TP_TP_1_6), 0},
    [QXSIM_CAN_DIAG_TYPE_KW2000_TP_2_0] = {TP_BIT(TP_TP_2_0), 0},
    [QXSIM_CAN_DIAG_TYPE_UDS_ISOTP] = {TP_ANY_ISO, 8},
    [QXSIM_CAN_DIAG_TYPE_UDS] = {TP_ANY_ISO, 8},
};

/* Each channel record is zeroed whole when it is taken or freed, so an all-zero record is its
   start state. */
typedef struct {
  int taken;
  /* Stored as given, without a range check. */
  u8_t monitor_filter;
  /* transport protocol and its record as configured */
  u8_t protocol;
  /* Holds only the record of the configured protocol. It is zero-filled before each copy, so a
     shorter record leaves the rest at 0. */
  union {
    Qx_Can_Tp_Config_GmLan_Parameters_t gmlan;
    Qx_Can_Tp_Config_IsoTp_Parameters_t isotp;
    Qx_Can_Tp_Config_J1939_Parameters_t j1939;
    Qx_Can_Tp_Config_Tp_1_6_Parameters_t tp_1_6;
    Qx_Can_Tp_Config_Tp_2_0_Parameters_t tp_2_0;
    Qx_Can_Tp_Config_Iso15765_Cmd_t iso15765;
  } config;
  /* broadcast */
  int transmitting;
  /* tx_mode, tx_length and tx_data keep the latest transmission, which replaces any earlier one. */
  u8_t tx_mode;
  u32_t tx_length;
  u8_t tx_data[QXSIM_CAN_TP_BROADCAST_BYTES];
  /* Number of received bytes waiting at the front of rx_data; reads take from the front. */
  u32_t rx_count;
  u8_t rx_data[QXSIM_CAN_TP_RECEIVE_BYTES];
  Qx_Can_Tp_Broadcast_GetData_Async_Callback_t rx_callback;
  /* diagnostic session: configuration and state */
  u8_t diag_type;
  /* Mode, value and flags are kept as the session's configure call passed them. */
  u8_t diag_mode;
  u32_t diag_value;
  u32_t diag_flags;
  union {
    Qx_Can_Diag_Config_GmLan_Parameters_t gmlan;
    Qx_Can_Diag_Config_J1939_Parameters_t j1939;
    Qx_Can_Diag_Config_Kw2000_IsoTp_Parameters_t kw2000_isotp;
    Qx_Can_Diag_Config_Kw2000_Tp_1_6_Parameters_t kw2000_tp_1_6;
    /* The TP 2.0 session keeps p2max and then the tester-present cycle. */
    u16_t kw2000_tp_2_0[2];
    Qx_Can_Diag_Config_Uds_IsoTp_Parameters_t uds_isotp;
    Qx_Can_Diag_Config_Uds_Parameters_t uds;
  } diag_config;
  /* state_error, state and state_flags are set by qxsim_can_diag_state. diag_off sets them to OFF
     and start_session to READY. */
  Qx_Error_t state_error;
  u8_t state;
  u32_t state_flags;
  Qx_Can_Diag_GetState_Async_Callback_t state_callback;
} tp_channel;

typedef struct {
  uint32_t handle; /* 0: slot free */
  /* One channel callback per port, used by GetChannel_Async. */
  Qx_Can_Tp_GetChannel_Async_Callback_t channel_callback;
  tp_channel channels[QXSIM_CAN_TP_CHANNELS];
} tp_port;

static tp_port ports[QXSIM_MAX_PORTS];
/* No initializer, so a port's channels all start free. */
static qxsim_port_table table = QXSIM_PORT_TABLE(ports, NULL, NULL);

static uint32_t port_of(Qx_PortHandle_t handle, tp_port **port) { return qxsim_port_state(&table, handle, port); }

/* The taken channel `number` of an open port. */
static uint32_t channel_of(Qx_PortHandle_t handle, u8_t number, tp_channel **channel) {
  tp_port *port;
  *channel = NULL;
  QXSIM_TRY(port_of(handle, &port));
  /* Channels are numbered from 1, so channel 3 is channels[2]. */
  if (number < 1 || number > QXSIM_CAN_TP_CHANNELS)
    return qxsim_fail(QXSIM_ERROR_INVALID_ARGUMENT, "no channel %u (channels are 1 to %u)", (unsigned)number,
                      QXSIM_CAN_TP_CHANNELS);
  if (!port->channels[number - 1].taken)
    return qxsim_fail(QXSIM_ERROR_NOT_FOUND, "channel %u is not taken", (unsigned)number);
  *channel = &port->channels[number - 1];
  return 0;
}

/* The same for the control entries: no last error, -1 on failure. */
static tp_channel *controlled_channel(uint32_t handle, uint8_t number) {
  tp_port *port;
  /* The interface check comes first, so a handle without an interface never reaches the port
     table. */
  if (qxsim_port_interface(handle) < 0 || number < 1 || number > QXSIM_CAN_TP_CHANNELS) return NULL;
  if (port_of(handle, &port)) return NULL;
  return port->channels[number - 1].taken ? &port->channels[number - 1] : NULL;
}

/* Takes the lowest free slot. With channels 1 and 2 taken, it returns 3. */
static uint32_t take_channel(Qx_PortHandle_t handle, u8_t *number) {
  tp_port *port;
  unsigned i;
  QXSIM_TRY(port_of(handle, &port));
  for (i = 0; i < QXSIM_CAN_TP_CHANNELS; i++) {
    if (!port->channels[i].taken) {
      /* Clearing the slot drops anything left over from an earlier user. */
      memset(&port->channels[i], 0, sizeof port->channels[i]);
      port->channels[i].taken = 1;
      *number = (u8_t)(i + 1);
      return 0;
    }
  }
  return qxsim_fail(QXSIM_ERROR_INVALID_STATE, "all %u channels are taken", QXSIM_CAN_TP_CHANNELS);
}

/* ---- channels ----------------------------------------------------------------- */

Qx_Error_t sim_Qx_Can_Tp_GetChannel(Qx_PortHandle_t portHandle, u8_t *const channel) {
  tp_port *port;
  QXSIM_TRY(port_of(portHandle, &port));
  /* The port is checked before the output cell; take_channel looks the port up again. */
  QXSIM_TRY(qxsim_need(channel, "channel cell"));
  return take_channel(portHandle, channel);
}

Qx_Error_t sim_Qx_Can_Tp_GetChannel_Async_AddCallback(Qx_PortHandle_t portHandle,
                                                      Qx_Can_Tp_GetChannel_Async_Callback_t const callback) {
  tp_port *port;
  QXSIM_TRY(port_of(portHandle, &port));
  QXSIM_TRY(qxsim_need(callback, "callback"));
  port->channel_callback = callback;
  return 0;
}

Qx_Error_t sim_Qx_Can_Tp_GetChannel_Async_RemoveCallback(Qx_PortHandle_t portHandle) {
  tp_port *port;
  QXSIM_TRY(port_of(portHandle, &port));
  port->channel_callback = NULL;
  return 0;
}

Qx_Error_t sim_Qx_Can_Tp_GetChannel_Async(Qx_PortHandle_t portHandle) {
  tp_port *port;
  u8_t number = 0;
  QXSIM_TRY(port_of(portHandle, &port));
  if (!port->channel_callback) return qxsim_fail(QXSIM_ERROR_INVALID_STATE, "no callback registered");
  /* No channel is taken and no callback is made when the callback is missing or every channel is
     in use. */
  QXSIM_TRY(take_channel(portHandle, &number));
  /* The callback runs within this call, after the channel is already taken. */
  port->channel_callback(portHandle, number);
  return 0;
}

Qx_Error_t sim_Qx_Can_Tp_FreeChannel(Qx_PortHandle_t portHandle, u8_t channel) {
  tp_channel *ch;
  QXSIM_TRY(channel_of(portHandle, channel, &ch));
  /* Clears everything, including the protocol, session, waiting bytes and callbacks. */
  memset(ch, 0, sizeof *ch);
  return 0;
}

/* Ends the session only; the transport configuration and broadcast data stay. */
static void diag_off(tp_channel *ch) {
  ch->diag_type = QXSIM_CAN_DIAG_TYPE_NONE;
  ch->diag_mode = 0;
  ch->diag_value = 0;
  ch->diag_flags = 0;
  memset(&ch->diag_config, 0, sizeof ch->diag_config);
  ch->state_error = 0;
  ch->state = QXSIM_CAN_DIAG_STATE_OFF;
  ch->state_flags = 0;
}

Qx_Error_t sim_Qx_Can_Tp_Config_Off(Qx_PortHandle_t portHandle, u8_t channel) {
  tp_channel *ch;
  QXSIM_TRY(channel_of(portHandle, channel, &ch));
  /* Fails when there is nothing to turn off, so a second call reports INVALID_STATE. */
  if (ch->protocol == TP_NONE)
    return qxsim_fail(QXSIM_ERROR_INVALID_STATE, "no transport protocol configured on channel %u", (unsigned)channel);
  /* The session runs over the transport: it ends with it. */
  diag_off(ch);
  ch->protocol = TP_NONE;
  memset(&ch->config, 0, sizeof ch->config);
  return 0;
}

Qx_Error_t sim_Qx_Can_Tp_SetMonitorFilter(Qx_PortHandle_t portHandle, u8_t channel,
                                          Qx_Can_Tp_SetMonitorFilter_Mode_t mode) {
  tp_channel *ch;
  QXSIM_TRY(channel_of(portHandle, channel, &ch));
  ch->monitor_filter = mode;
  return 0;
}

/* ---- broadcast ---------------------------------------------------------------- */

Qx_Error_t sim_Qx_Can_Tp_Broadcast_StartTransmission(Qx_PortHandle_t portHandle, u8_t channel,
                                                     Qx_Can_Tp_BroadCast_TransmissionMode_t mode,
                                                     u8_t const *const transmitData, u32_t dataLength) {
  tp_channel *ch;
  QXSIM_TRY(channel_of(portHandle, channel, &ch));
  QXSIM_TRY(qxsim_need(transmitData, "data"));
  /* Zero bytes are allowed, but a data pointer is still required. */
  if (dataLength > QXSIM_CAN_TP_BROADCAST_BYTES)
    return qxsim_fail(QXSIM_ERROR_INVALID_ARGUMENT, "%u data bytes, at most %u", (unsigned)dataLength,
                      QXSIM_CAN_TP_BROADCAST_BYTES);
  /* A new transmission replaces the one running. */
  ch->transmitting = 1;
  ch->tx_mode = mode;
  ch->tx_length = dataLength;
  memcpy(ch->tx_data, transmitData, dataLength);
  return 0;
}

Qx_Error_t sim_Qx_Can_Tp_Broadcast_StopTransmission(Qx_PortHandle_t portHandle, u8_t channel) {
  tp_channel *ch;
  QXSIM_TRY(channel_of(portHandle, channel, &ch));
  /* Stopping twice fails the second time. */
  if (!ch->transmitting)
    return qxsim_fail(QXSIM_ERROR_INVALID_STATE, "no broadcast transmission running on channel %u",
                      (unsigned)channel);
  ch->transmitting = 0;
  return 0;
}

/* count must not exceed rx_count. With 10 bytes waiting and 4 read, bytes 4 to 9 move to the front
   and 6 remain. */
static void received_drop(tp_channel *ch, u32_t count) {
  memmove(ch->rx_data, ch->rx_data + count, ch->rx_count - count);
  ch->rx_count -= count;
}

Qx_Error_t sim_Qx_Can_Tp_Broadcast_GetData(Qx_PortHandle_t portHandle, u8_t channel, u8_t *const receivedData,
                                           u32_t *const receivedLength) {
  tp_channel *ch;
  u32_t count;
  QXSIM_TRY(channel_of(portHandle, channel, &ch));
  /* *receivedLength is in/out: the caller's capacity in, the count out. The data pointer may be
     NULL only for a capacity of 0, and the && keeps the length from being read through NULL. */
  QXSIM_TRY(qxsim_need(receivedLength && (receivedData || !*receivedLength), "data buffer"));
  /* Copies the smaller of the waiting bytes and the capacity. With 6 waiting and room for 4, it
     copies 4, leaves 2 and reports 4. */
  count = ch->rx_count < *receivedLength ? ch->rx_count : *receivedLength;
  memcpy(receivedData, ch->rx_data, count);
  received_drop(ch, count);
  *receivedLength = count;
  return 0;
}

Qx_Error_t sim_Qx_Can_Tp_Broadcast_GetData_Async_AddCallback(
    Qx_PortHandle_t portHandle, u8_t channel, Qx_Can_Tp_Broadcast_GetData_Async_Callback_t const callback) {
  tp_channel *ch;
  QXSIM_TRY(channel_of(portHandle, channel, &ch));
  QXSIM_TRY(qxsim_need(callback, "callback"));
  ch->rx_callback = callback;
  return 0;
}

Qx_Error_t sim_Qx_Can_Tp_Broadcast_GetData_Async_RemoveCallback(Qx_PortHandle_t portHandle, u8_t channel) {
  tp_channel *ch;
  QXSIM_TRY(channel_of(portHandle, channel, &ch));
  ch->rx_callback = NULL;
  return 0;
}

Qx_Error_t sim_Qx_Can_Tp_Broadcast_GetData_Async(Qx_PortHandle_t portHandle, u8_t channel) {
  tp_channel *ch;
  /* The local buffer has full receive capacity, so it holds every waiting byte. */
  u8_t data[QXSIM_CAN_TP_RECEIVE_BYTES];
  u32_t count;
  QXSIM_TRY(channel_of(portHandle, channel, &ch));
  if (!ch->rx_callback)
    return qxsim_fail(QXSIM_ERROR_INVALID_STATE, "no callback registered for channel %u", (unsigned)channel);
  /* Every waiting byte (possibly none), from a copy: the callback may call
   * into the library. */
  count = ch->rx_count;
  memcpy(data, ch->rx_data, count);
  received_drop(ch, count);
  ch->rx_callback(portHandle, channel, data, count);
  return 0;
}

static int broadcast_arrive(uint32_t port, uint8_t channel, const void *bytes, int length) {
  /* An unknown port or channel returns -1 without touching any last error. */
  tp_channel *ch = controlled_channel(port, channel);
  u32_t room, count;
  if (!ch || length < 0 || (!bytes && length)) return -1;
  room = QXSIM_CAN_TP_RECEIVE_BYTES - ch->rx_count;
  /* Bytes beyond the free room are dropped. With 5 bytes of room and 8 offered, 5 are stored. */
  count = (u32_t)length < room ? (u32_t)length : room;
  if (count) memcpy(ch->rx_data + ch->rx_count, bytes, count);
  ch->rx_count += count;
  /* Reports how many bytes were taken, which is 0 when the buffer is full. */
  return (int)count;
}

/* (a control function: under the device's lock) */
int qxsim_can_tp_broadcast_arrive(uint32_t port, uint8_t channel, const void *bytes, int length) {
  int count;
  /* The lock keeps the buffer update from interleaving with library calls. */
  qxsim_lock();
  count = broadcast_arrive(port, channel, bytes, length);
  qxsim_unlock();
  return count;
}

/* ---- transport-protocol configuration ---------------------------------------- */

static uint32_t configure(Qx_PortHandle_t portHandle, u8_t channel, u8_t protocol, const void *record, size_t size) {
  tp_channel *ch;
  QXSIM_TRY(channel_of(portHandle, channel, &ch));
  QXSIM_TRY(qxsim_need(record, "parameters"));
  /* Another protocol ends the session that ran over the previous one. */
  if (ch->protocol != protocol) diag_off(ch);
  ch->protocol = protocol;
  /* The union is zeroed because the copied record can be smaller than its largest member. */
  memset(&ch->config, 0, sizeof ch->config);
  memcpy(&ch->config, record, size);
  return 0;
}

/* Relies on parameters named portHandle and channel in the calling function. */
#define CONFIGURE(protocol, record) configure(portHandle, channel, (protocol), (record), sizeof *(record))

Qx_Error_t sim_Qx_Can_Tp_Config_GmLan(Qx_PortHandle_t portHandle, u8_t channel,
                                      Qx_Can_Tp_Config_GmLan_Parameters_t const *const parameters) {
  return CONFIGURE(TP_GMLAN, parameters);
}

Qx_Error_t sim_Qx_Can_Tp_Config_IsoTp(Qx_PortHandle_t portHandle, u8_t channel,
                                      Qx_Can_Tp_Config_IsoTp_Parameters_t const *const parameters) {
  return CONFIGURE(TP_ISOTP, parameters);
}

Qx_Error_t sim_Qx_Can_Tp_Config_J1939(Qx_PortHandle_t portHandle, u8_t channel,
                                      Qx_Can_Tp_Config_J1939_Parameters_t const *const parameters) {
  return CONFIGURE(TP_J1939, parameters);
}

Qx_Error_t sim_Qx_Can_Tp_Config_Tp_1_6(Qx_PortHandle_t portHandle, u8_t channel,
                                       Qx_Can_Tp_Config_Tp_1_6_Parameters_t const *const parameters) {
  return CONFIGURE(TP_TP_1_6, parameters);
}

Qx_Error_t sim_Qx_Can_Tp_Config_Tp_2_0(Qx_PortHandle_t portHandle, u8_t channel,
                                       Qx_Can_Tp_Config_Tp_2_0_Parameters_t const *const parameters) {
  return CONFIGURE(TP_TP_2_0, parameters);
}

Qx_Error_t sim_Qx_Can_Tp_Config_Iso15765(Qx_PortHandle_t portHandle, u8_t channel,
                                         Qx_Can_Tp_Config_Iso15765_Cmd_t const *const command) {
  /* The format checks run only for a non-NULL command and before the channel lookup. A NULL
     command reaches configure, which fails on it. */
  if (command && command->AddressingFormat_Physical >= QX_CAN__TP__ISO_15765__ADDRESSING_FORMAT__UNKNOWN_LAST)
    return qxsim_fail(QXSIM_ERROR_INVALID_ARGUMENT, "physical addressing format %u unknown",
                      (unsigned)command->AddressingFormat_Physical);
  if (command && command->AddressingFormat_Functional >= QX_CAN__TP__ISO_15765__ADDRESSING_FORMAT__UNKNOWN_LAST)
    return qxsim_fail(QXSIM_ERROR_INVALID_ARGUMENT, "functional addressing format %u unknown",
                      (unsigned)command->AddressingFormat_Functional);
  return CONFIGURE(TP_ISO15765, command);
}

/* ---- diagnostic sessions ------------------------------------------------------ */

/* Starts session `type` on a taken channel whose transport carries it; the
 * record (NULL for KWP2000 over TP 2.0, which passes its values) is kept. */
static uint32_t start_session(Qx_PortHandle_t portHandle, u8_t channel, u8_t type, u8_t mode, u32_t value,
                              u32_t flags, const void *record, size_t size, u8_t tester_data_length) {
  tp_channel *ch;
  QXSIM_TRY(channel_of(portHandle, channel, &ch));
  /* Checks run in this order: channel taken, transport configured, transport carries the session,
     tester data length. */
  if (ch->protocol == TP_NONE)
    return qxsim_fail(QXSIM_ERROR_INVALID_STATE, "no transport protocol configured on channel %u", (unsigned)channel);
  /* For example, a UDS session on a J1939 channel fails with NOT_SUPPORTED. */
  if (!(sessions[type].transports & TP_BIT(ch->protocol)))
    return qxsim_fail(QXSIM_ERROR_NOT_SUPPORTED, "the session does not run over %s (channel %u)",
                      protocol_names[ch->protocol], (unsigned)channel);
  /* The TP 1.6 and TP 2.0 sessions pass 0, so they always pass this check. */
  if (tester_data_length > sessions[type].tester_bytes)
    return qxsim_fail(QXSIM_ERROR_INVALID_ARGUMENT, "tester-present data length %u, at most %u",
                      (unsigned)tester_data_length, (unsigned)sessions[type].tester_bytes);
  /* Any earlier session is cleared before the new one is stored. */
  diag_off(ch);
  ch->diag_type = type;
  ch->diag_mode = mode;
  ch->diag_value = value;
  ch->diag_flags = flags;
  /* size is that of the caller's record type, so it fits in the union. */
  memcpy(&ch->diag_config, record, size);
  ch->state = QXSIM_CAN_DIAG_STATE_READY;
  return 0;
}

/* Needs parameters, mode, modeValue and flags in the caller's scope. A NULL record fails through
   qxsim_need before start_session runs. */
#define SESSION(type, record)                                                                                 \
  (parameters ? start_session(portHandle, channel, (type), mode, modeValue, flags, parameters, sizeof *(record), \
                              (record)->TesterPresent.DataLength)                                             \
              : qxsim_need(0, "parameters"))

Qx_Error_t sim_Qx_Can_Diag_Config_GmLan(Qx_PortHandle_t portHandle, u8_t channel, Qx_Can_Diag_Config_Mode_t mode,
                                        u32_t modeValue, Qx_Can_Diag_Config_CmdFlags_t flags,
                                        Qx_Can_Diag_Config_GmLan_Parameters_t const *const parameters) {
  return SESSION(QXSIM_CAN_DIAG_TYPE_GMLAN, parameters);
}

Qx_Error_t sim_Qx_Can_Diag_Config_J1939(Qx_PortHandle_t portHandle, u8_t channel, Qx_Can_Diag_Config_Mode_t mode,
                                        u32_t modeValue, Qx_Can_Diag_Config_CmdFlags_t flags,
                                        Qx_Can_Diag_Config_J1939_Parameters_t const *const parameters) {
  return SESSION(QXSIM_CAN_DIAG_TYPE_J1939, parameters);
}

Qx_Error_t sim_Qx_Can_Diag_Config_Kw2000_IsoTp(Qx_PortHandle_t portHandle, u8_t channel,
                                               Qx_Can_Diag_Config_Mode_t mode, u32_t modeValue,
                                               Qx_Can_Diag_Config_CmdFlags_t flags,
                                               Qx_Can_Diag_Config_Kw2000_IsoTp_Parameters_t const *const parameters) {
  return SESSION(QXSIM_CAN_DIAG_TYPE_KW2000_ISOTP, parameters);
}

Qx_Error_t sim_Qx_Can_Diag_Config_Kw2000_Tp_1_6(
    Qx_PortHandle_t portHandle, u8_t channel, Qx_Can_Diag_Config_Mode_t mode, u32_t modeValue,
    Qx_Can_Diag_Config_CmdFlags_t flags, Qx_Can_Diag_Config_Kw2000_Tp_1_6_Parameters_t const *const parameters) {
  /* No tester-present data is taken for TP 1.6, so its length is passed as 0. */
  if (!parameters) return qxsim_need(0, "parameters");
  return start_session(portHandle, channel, QXSIM_CAN_DIAG_TYPE_KW2000_TP_1_6, mode, modeValue, flags, parameters,
                       sizeof *parameters, 0);
}

Qx_Error_t sim_Qx_Can_Diag_Config_Kw2000_Tp_2_0(Qx_PortHandle_t portHandle, u8_t channel,
                                                Qx_Can_Diag_Config_Mode_t mode, u32_t modeValue,
                                                Qx_Can_Diag_Config_CmdFlags_t flags, u16_t p2max,
                                                u16_t testerPresentCycle) {
  /* Copied into the session record in this order. */
  const u16_t values[2] = {p2max, testerPresentCycle};
  return start_session(portHandle, channel, QXSIM_CAN_DIAG_TYPE_KW2000_TP_2_0, mode, modeValue, flags, values,
                       sizeof values, 0);
}

Qx_Error_t sim_Qx_Can_Diag_Config_Uds_IsoTp(Qx_PortHandle_t portHandle, u8_t channel, Qx_Can_Diag_Config_Mode_t mode,
                                            u32_t modeValue, Qx_Can_Diag_Config_CmdFlags_t flags,
                                            Qx_Can_Diag_Config_Uds_IsoTp_Parameters_t const *const parameters) {
  return SESSION(QXSIM_CAN_DIAG_TYPE_UDS_ISOTP, parameters);
}

Qx_Error_t sim_Qx_Can_Diag_Config_Uds(Qx_PortHandle_t portHandle, u8_t channel, Qx_Can_Diag_Config_Mode_t mode,
                                      u32_t modeValue, Qx_Can_Diag_Config_CmdFlags_t flags,
                                      Qx_Can_Diag_Config_Uds_Parameters_t const *const parameters) {
  return SESSION(QXSIM_CAN_DIAG_TYPE_UDS, parameters);
}

Qx_Error_t sim_Qx_Can_Diag_Config_Off(Qx_PortHandle_t portHandle, u8_t channel) {
  tp_channel *ch;
  QXSIM_TRY(channel_of(portHandle, channel, &ch));
  /* Fails when no session is configured. */
  if (ch->diag_type == QXSIM_CAN_DIAG_TYPE_NONE)
    return qxsim_fail(QXSIM_ERROR_INVALID_STATE, "no diagnostic session configured on channel %u", (unsigned)channel);
  diag_off(ch);
  return 0;
}

/* ---- diagnostic state ------------------------------------------------------------ */

Qx_Error_t sim_Qx_Can_Diag_GetState(Qx_PortHandle_t portHandle, u8_t channel, Qx_Can_Diag_GetState_CmdFlags_t flags,
                                    Qx_Error_t *const diagError, Qx_Can_Diag_State_t *const diagState,
                                    Qx_Can_Diag_Type_t *const diagType,
                                    Qx_Can_Diag_GetState_RspFlags_t *const rspFlags) {
  tp_channel *ch;
  (void)flags;
  QXSIM_TRY(channel_of(portHandle, channel, &ch));
  /* All four output cells are required; none is written unless all are given. */
  QXSIM_TRY(qxsim_need(diagError && diagState && diagType && rspFlags, "state cells"));
  *diagError = ch->state_error;
  *diagState = ch->state;
  *diagType = ch->diag_type;
  *rspFlags = ch->state_flags;
  return 0;
}

Qx_Error_t sim_Qx_Can_Diag_GetState_Async_AddCallback(Qx_PortHandle_t portHandle, u8_t channel,
                                                      Qx_Can_Diag_GetState_Async_Callback_t const callback) {
  tp_channel *ch;
  QXSIM_TRY(channel_of(portHandle, channel, &ch));
  QXSIM_TRY(qxsim_need(callback, "callback"));
  ch->state_callback = callback;
  return 0;
}

Qx_Error_t sim_Qx_Can_Diag_GetState_Async_RemoveCallback(Qx_PortHandle_t portHandle, u8_t channel) {
  tp_channel *ch;
  QXSIM_TRY(channel_of(portHandle, channel, &ch));
  ch->state_callback = NULL;
  return 0;
}

Qx_Error_t sim_Qx_Can_Diag_GetState_Async(Qx_PortHandle_t portHandle, u8_t channel,
                                          Qx_Can_Diag_GetState_CmdFlags_t flags) {
  tp_channel *ch;
  (void)flags;
  QXSIM_TRY(channel_of(portHandle, channel, &ch));
  if (!ch->state_callback)
    return qxsim_fail(QXSIM_ERROR_INVALID_STATE, "no callback registered for channel %u", (unsigned)channel);
  /* The callback runs within this call and gets the same values GetState would return. */
  ch->state_callback(portHandle, channel, ch->state_error, ch->state, ch->diag_type, ch->state_flags);
  return 0;
}

/* Sets the session state from outside under the device lock; the session type and configuration
   stay unchanged. */
int qxsim_can_diag_state(uint32_t port, uint8_t channel, uint32_t error, uint8_t state, uint32_t flags) {
  tp_channel *ch;
  qxsim_lock();
  /* An unknown port or channel changes nothing and returns -1. The state values are stored without
     a range check. */
  ch = controlled_channel(port, channel);
  if (ch) {
    ch->state_error = error;
    ch->state = state;
    ch->state_flags = flags;
  }
  qxsim_unlock();
  return ch ? 0 : -1;
}
