/*
 * The simulated CAN node: bit timing, FD settings, transceiver and the node
 * properties of every CAN port.
 *
 * Each port has a table of node properties (indexed by the
 * QX_CAN__NODE__PROPERTY_ID__ values); the dedicated functions read and
 * write the same table, so that a baud rate set with Qx_Can_Node_Baudrate_Set
 * reads back through Qx_Can_Node_Property_GetById and the other way round.
 * The controller runs at 80 MHz; bit timings are chosen so that the baud
 * rate divides the clock exactly.
 */
#include <string.h>

#include "can_sim.h"

/* The property table has one cell per id below the UNKNOWN id. The by-id accessors reject any id
   at or above it before the id can index the table. */
#define NODE_PROPERTIES QX_CAN__NODE__PROPERTY_ID__UNKNOWN
/* Every stored timing divides this clock exactly. find_timing accepts only quanta counts whose bit
   clocks divide it without remainder, and the stored rates are recomputed from it. */
#define NODE_CLOCK 80000000u

/* Bounds used where a bounds record leaves a field 0. */
#define NODE_TQ_MIN 8
/* Default search range when the caller gives no quanta bounds: 25 quanta per bit down to
   NODE_TQ_MIN. */
#define NODE_TQ_MAX 25
/* Sample point aimed at, in percent, before find_timing clamps it into the caller's sample-point
   range. */
#define NODE_SAMPLE_POINT 80
/* Default cap on SJW. The chosen SJW is the smaller of TSeg2 and this cap. */
#define NODE_SJW_MAX 4

/* Per-port node record, zeroed slot when free and filled by node_defaults when the table hands it
   out. */
typedef struct {
  uint32_t handle; /* 0: slot free */
  /* Indexed by property id. The BAUD_RATE and BAUD_RATE_FD cells mirror the Baudrate fields of
     timing and fd_timing; store_timing, store_fd_timing and the by-id setter keep them in step. */
  u32_t property[NODE_PROPERTIES];
  /* Last full arbitration-phase timing, handed back unchanged by Baudrate_Get and by Baudrate_Set. */
  Qx_Can_Node_Baudrate_ActualValues_t timing;
  /* Data-phase timing, including the transmitter delay offset, handed back unchanged by
     BaudrateFd_Get. */
  Qx_Can_Node_BaudrateFd_Get_Rsp_t fd_timing;
  /* Raw register value as last given, including bit 31, which the decoded timing does not carry. */
  u32_t baudrate_register;
  Qx_Can_Node_TransceiverType_t transceiver_type;
  /* Read by ErrorFrameCounter_Get and cleared by ErrorFrameCounter_Reset. */
  u32_t error_frames;
} node_port;

/* One record per simulated port, reached through the port table by handle. */
static node_port ports[QXSIM_MAX_PORTS];

/* Bounds of a bit timing search; a zero field of the caller's bounds keeps
 * the default. */
typedef struct {
  /* The sample point is in percent; every other field is in time quanta. */
  unsigned sp_min, sp_max, tq_min, tq_max, tseg1_min, tseg1_max, tseg2_min, tseg2_max, sjw_min, sjw_max;
} timing_bounds;

typedef struct {
  /* prescaler is controller clocks per quantum, tq is quanta per bit (1 + tseg1 + tseg2), and
     sample_point is the percent of the bit before the sample. */
  unsigned prescaler, tq, tseg1, tseg2, sjw, sample_point;
} bit_timing;

/* A zero bound means "not given", so a bound of 0 can never be requested. */
static unsigned bound(u8_t given, unsigned fallback) { return given ? given : fallback; }

/* With all zeros this gives the full default ranges: sample point 50-90 %, 8-25 quanta, TSeg1
   1-255, TSeg2 1-128 and SJW 1-4. */
static timing_bounds make_bounds(u8_t sp_min, u8_t sp_max, u8_t tq_min, u8_t tq_max, u8_t tseg1_min, u8_t tseg1_max,
                                 u8_t tseg2_min, u8_t tseg2_max, u8_t sjw_min, u8_t sjw_max) {
  timing_bounds b;
  b.sp_min = bound(sp_min, 50);
  b.sp_max = bound(sp_max, 90);
  b.tq_min = bound(tq_min, NODE_TQ_MIN);
  b.tq_max = bound(tq_max, NODE_TQ_MAX);
  b.tseg1_min = bound(tseg1_min, 1);
  b.tseg1_max = bound(tseg1_max, 255);
  b.tseg2_min = bound(tseg2_min, 1);
  b.tseg2_max = bound(tseg2_max, 128);
  b.sjw_min = bound(sjw_min, 1);
  b.sjw_max = bound(sjw_max, NODE_SJW_MAX);
  return b;
}

/* Finds a bit timing for `baudrate` at the node clock within `b`, trying the
 * largest number of time quanta first; 0 when there is none. */
static int find_timing(u32_t baudrate, const timing_bounds *b, bit_timing *t) {
  unsigned tq, target = NODE_SAMPLE_POINT;
  if (!baudrate) return 0;
  /* The aim is clamped into the caller's range first. For example, a maximum of 75 moves the 80 %
     aim to 75 %. */
  if (target < b->sp_min) target = b->sp_min;
  if (target > b->sp_max) target = b->sp_max;
  /* Counting down prefers the finest quanta. The floor of 3 leaves a sync quantum plus one quantum
     in each segment. */
  for (tq = b->tq_max; tq >= b->tq_min && tq >= 3; tq--) {
    /* 64-bit product, because a large rate times up to 255 quanta can pass 32 bits. */
    uint64_t bit_clocks = (uint64_t)baudrate * tq;
    unsigned tseg1, tseg2, sp, sjw;
    /* Only counts that give an integer prescaler survive. At 500 kbit/s, 25 to 21 quanta give
       12.5, 12, 11.5, 11 and 10.5 million clocks, none of which divides 80 MHz. 20 quanta give 10
       million, which does. */
    if (bit_clocks > NODE_CLOCK || NODE_CLOCK % bit_clocks) continue;
    /* TSeg2 is rounded to the nearest quantum: 20 quanta at 80 % gives (20*20+50)/100 = 4. */
    tseg2 = (tq * (100 - target) + 50) / 100;
    if (tseg2 < 1) tseg2 = 1;
    /* TSeg1 is what remains after the sync quantum and TSeg2: 20 - 1 - 4 = 15. */
    tseg1 = tq - 1 - tseg2;
    /* The achieved sample point is truncated to a whole percent, (1+15)*100/20 = 80. Rounding can
       push it outside the caller's range, which the checks below catch. */
    sp = (1 + tseg1) * 100 / tq;
    /* SJW is as large as allowed but never above TSeg2. With TSeg2 4 and the default cap of 4 it
       is 4. */
    sjw = tseg2 < b->sjw_max ? tseg2 : b->sjw_max;
    /* A count whose segments miss the bounds is skipped, and the next lower count is tried. */
    if (tseg1 < b->tseg1_min || tseg1 > b->tseg1_max || tseg2 < b->tseg2_min || tseg2 > b->tseg2_max) continue;
    if (sp < b->sp_min || sp > b->sp_max || sjw < b->sjw_min) continue;
    /* 80 MHz / 10 million bit clocks = prescaler 8 in the 500 kbit/s example. */
    t->prescaler = (unsigned)(NODE_CLOCK / bit_clocks);
    t->tq = tq;
    t->tseg1 = tseg1;
    t->tseg2 = tseg2;
    t->sjw = sjw;
    t->sample_point = sp;
    return 1;
  }
  /* No count in range both divides the clock and yields segments inside the bounds. */
  return 0;
}

/* Replaces the whole arbitration record, so no field of an earlier timing survives. The rate
   stored is the achieved one, and the property cell follows it. */
static void store_timing(node_port *p, const bit_timing *t) {
  memset(&p->timing, 0, sizeof p->timing);
  /* 80 MHz / (8 * 20) = 500000 for the default timing. */
  p->timing.Baudrate = NODE_CLOCK / (t->prescaler * t->tq);
  p->timing.CanControllerClock = NODE_CLOCK;
  p->timing.SamplePoint = (u8_t)t->sample_point;
  p->timing.NumberOfTimeQuanta = (u8_t)t->tq;
  p->timing.TSeg1 = (u8_t)t->tseg1;
  p->timing.TSeg2 = (u8_t)t->tseg2;
  p->timing.Sjw = (u8_t)t->sjw;
  p->property[QX_CAN__NODE__PROPERTY_ID__BAUD_RATE] = p->timing.Baudrate;
}

/* Same as store_timing for the data phase. A tdc_offset of 0 computes the offset: for 2 Mbit/s at
   prescaler 2 with TSeg1 15, that is 2 * (1 + 15) = 32 clocks. */
static void store_fd_timing(node_port *p, const bit_timing *t, u32_t tdc_offset) {
  Qx_Can_Node_BaudrateFd_Get_Rsp_t *fd = &p->fd_timing;
  memset(fd, 0, sizeof *fd);
  fd->Baudrate = NODE_CLOCK / (t->prescaler * t->tq);
  fd->CanControllerClock = NODE_CLOCK;
  fd->SamplePoint = (u8_t)t->sample_point;
  fd->NumberOfTimeQuanta = (u8_t)t->tq;
  fd->TSeg1 = (u8_t)t->tseg1;
  fd->TSeg2 = (u8_t)t->tseg2;
  fd->Sjw = (u8_t)t->sjw;
  /* Without a given offset the transmitter delay is compensated at the
   * sample point, counted in controller clocks. */
  fd->TdcOffset = tdc_offset ? tdc_offset : t->prescaler * (1 + t->tseg1);
  p->property[QX_CAN__NODE__PROPERTY_ID__BAUD_RATE_FD] = fd->Baudrate;
}

/* Start state of a port: 500 kbit/s, 2 Mbit/s FD data phase, transceiver
 * in normal mode, no termination. */
static void node_defaults(void *record) {
  /* The record arrives untyped because the port table calls this for any port record. */
  node_port *p = record;
  /* All-zero bounds select every default range. */
  timing_bounds b = make_bounds(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  bit_timing t;
  u32_t *prop = p->property;
  /* The transceiver pins start high (enabled, not standby, no wake, no error, inhibit), which
     matches the normal mode set further down. */
  prop[QX_CAN__NODE__PROPERTY_ID__BUS_IDLE_TIME__MS] = 3;
  prop[QX_CAN__NODE__PROPERTY_ID__TRANSCEIVER_INPUT__EN] = 1;
  prop[QX_CAN__NODE__PROPERTY_ID__TRANSCEIVER_INPUT__STB_N] = 1;
  prop[QX_CAN__NODE__PROPERTY_ID__TRANSCEIVER_INPUT__WAKE_N] = 1;
  prop[QX_CAN__NODE__PROPERTY_ID__TRANSCEIVER_OUTPUT__ERR_N] = 1;
  prop[QX_CAN__NODE__PROPERTY_ID__TRANSCEIVER_OUTPUT__INH] = 1;
  prop[QX_CAN__NODE__PROPERTY_ID__FD_MODE] = QX_CAN__FD_MODE__NO_FD;
  prop[QX_CAN__NODE__PROPERTY_ID__FD__TX_BRS__GLOBAL] = QX_CAN__TX_BRS__GLOBAL__NONE;
  prop[QX_CAN__NODE__PROPERTY_ID__FD__TX_BRS__INIT_VALUE] = QX_CAN__TX_BRS__INIT_VALUE__DISABLED;
  prop[QX_CAN__NODE__PROPERTY_ID__FD__TX_ESI__GLOBAL] = QX_CAN__TX_ESI__GLOBAL__DEPENDS_ON_ERROR_PASSIVE_FLAG;
  prop[QX_CAN__NODE__PROPERTY_ID__FD__TX_ESI__INIT_VALUE] = QX_CAN__TX_ESI__INIT_VALUE__ERROR_ACTIVE;
  prop[QX_CAN__NODE__PROPERTY_ID__FD__SUPPORTED] = 1;
  /* These cells only report bounds; the timing search uses make_bounds, not these values. */
  prop[QX_CAN__NODE__PROPERTY_ID__BIT_TIMING__TSEG1__MIN] = 1;
  prop[QX_CAN__NODE__PROPERTY_ID__BIT_TIMING__TSEG1__MAX] = 255;
  prop[QX_CAN__NODE__PROPERTY_ID__BIT_TIMING__TSEG2__MIN] = 1;
  prop[QX_CAN__NODE__PROPERTY_ID__BIT_TIMING__TSEG2__MAX] = 128;
  prop[QX_CAN__NODE__PROPERTY_ID__BIT_TIMING__SJW__MIN] = 1;
  prop[QX_CAN__NODE__PROPERTY_ID__BIT_TIMING__SJW__MAX] = 128;
  prop[QX_CAN__NODE__PROPERTY_ID__TRANSCEIVER_MODE] = QX_CAN__TRANSCEIVER_MODE__NORMAL;
  prop[QX_CAN__NODE__PROPERTY_ID__BUS_ACTIVITY__THRESHOLD_IN_US] = 1000;
  /* The default search gives 500 kbit/s as prescaler 8, 20 quanta, TSeg1 15, TSeg2 4, SJW 4 at 80
     %. */
  if (find_timing(500000, &b, &t)) store_timing(p, &t);
  /* 2 Mbit/s finds 20 quanta at prescaler 2 with the same segments, and a computed TDC offset of
     32 clocks. */
  if (find_timing(2000000, &b, &t)) store_fd_timing(p, &t, 0);
}

/* Binds the port records to node_defaults as their initializer. */
static qxsim_port_table table = QXSIM_PORT_TABLE(ports, node_defaults, NULL);

/* The node of an open port, made on first use. */
static uint32_t node_of(Qx_PortHandle_t handle, node_port **p) { return qxsim_port_state(&table, handle, p); }

/* ---- Baud rates and bit timing -------------------------------------------- */

/* Register layout: bits 0-9 prescaler - 1, 10-17 TSeg1 - 1, 18-24 TSeg2 - 1,
 * 25-30 SJW - 1, bit 31 three samples per bit. */
Qx_Error_t sim_Qx_Can_Node_CalculateBaudrateRegisterValue(Qx_PortHandle_t portHandle, u32_t *registerValue,
                                                          double canControllerClock, double baudrate, u8_t samplePoint,
                                                          u8_t numberOfTimeQuanta, u8_t sjw, u8_t numberOfSamples) {
  double prescaler;
  unsigned tseg1, tseg2, rounded;
  node_port *p;
  /* Only checks that the handle is open; the node is neither read nor changed. */
  QXSIM_TRY(node_of(portHandle, &p));
  (void)p;
  QXSIM_TRY(qxsim_need(registerValue, "output cell"));
  /* The negated comparisons also reject NaN, which fails every ordered comparison. */
  if (!(canControllerClock > 0) || !(baudrate > 0))
    return qxsim_fail(QXSIM_ERROR_INVALID_ARGUMENT, "clock and baud rate must be positive");
  if (numberOfTimeQuanta < 3 || samplePoint < 1 || samplePoint > 99)
    return qxsim_fail(QXSIM_ERROR_INVALID_ARGUMENT, "%u time quanta with a sample point of %u%% is no bit timing",
                      numberOfTimeQuanta, samplePoint);
  /* For example, 80e6 / (500000 * 20) = 8.0. */
  prescaler = canControllerClock / (baudrate * numberOfTimeQuanta);
  /* Quotients from 0.5 to 1024.5 are accepted, so rounding gives a prescaler of at least 1. */
  if (!(prescaler >= 0.5) || prescaler > 1024.5)
    return qxsim_fail(QXSIM_ERROR_INVALID_ARGUMENT, "baud rate out of reach of the clock");
  /* Rounds to the nearest prescaler, so 7.6 becomes 8, and the resulting rate can differ from the
     one asked for. */
  rounded = (unsigned)(prescaler + 0.5);
  /* Same TSeg2 rounding as find_timing, so both paths split a bit alike. */
  tseg2 = (numberOfTimeQuanta * (100u - samplePoint) + 50) / 100;
  if (tseg2 < 1) tseg2 = 1;
  tseg1 = numberOfTimeQuanta - 1u - tseg2;
  /* SJW may not exceed TSeg2 or 64, the most its six-bit field minus one can hold. */
  if (sjw < 1 || sjw > tseg2 || sjw > 64)
    return qxsim_fail(QXSIM_ERROR_INVALID_ARGUMENT, "SJW %u does not fit a TSeg2 of %u", sjw, tseg2);
  /* For 80 MHz, 500 kbit/s, 20 quanta, 80 %, SJW 4 and one sample, the value is 7 | 14<<10 | 3<<18
     | 3<<25 = 0x060C3807. */
  if (numberOfSamples != 1 && numberOfSamples != 3)
    return qxsim_fail(QXSIM_ERROR_INVALID_ARGUMENT, "%u samples per bit (1 or 3)", numberOfSamples);
  *registerValue = (u32_t)(rounded - 1) | (u32_t)(tseg1 - 1) << 10 | (u32_t)(tseg2 - 1) << 18 | (u32_t)(sjw - 1) << 25 |
                   (numberOfSamples == 3 ? 0x80000000u : 0);
  return 0;
}

Qx_Error_t sim_Qx_Can_Node_SetBaudrateRegisterAndTransceiverType(Qx_PortHandle_t portHandle, u32_t registerValue,
                                                                 Qx_Can_Node_TransceiverType_t transceiverType) {
  bit_timing t;
  node_port *p;
  QXSIM_TRY(node_of(portHandle, &p));
  /* Each field holds its value minus one, so one is added back. 0x060C3807 decodes to prescaler 8,
     TSeg1 15, TSeg2 4 and SJW 4. */
  t.prescaler = (registerValue & 0x3FFu) + 1;
  t.tseg1 = ((registerValue >> 10) & 0xFFu) + 1;
  t.tseg2 = ((registerValue >> 18) & 0x7Fu) + 1;
  t.sjw = ((registerValue >> 25) & 0x3Fu) + 1;
  /* The quanta count is rebuilt from the segments plus the sync quantum, and store_timing then
     gives the rate: 80 MHz / (8 * 20) = 500000. */
  t.tq = 1 + t.tseg1 + t.tseg2;
  t.sample_point = (1 + t.tseg1) * 100 / t.tq;
  p->baudrate_register = registerValue;
  p->transceiver_type = transceiverType;
  store_timing(p, &t);
  return 0;
}

Qx_Error_t sim_Qx_Can_Node_Baudrate_Set(Qx_PortHandle_t portHandle, u32_t baudrate,
                                        Qx_Can_Node_Baudrate_Set_ExtendedParam_t const *const extendedParam,
                                        Qx_Can_Node_Baudrate_ActualValues_t *actualValues) {
  /* A NULL extended record acts like one with every bound 0, which means all defaults. */
  const Qx_Can_Node_Baudrate_Set_ExtendedParam_t none = {0};
  const Qx_Can_Node_Baudrate_Set_ExtendedParam_t *e = extendedParam ? extendedParam : &none;
  timing_bounds b =
      make_bounds(e->SamplePoint_Min, e->SamplePoint_Max, e->NumberOfTimeQuanta_Min, e->NumberOfTimeQuanta_Max,
                  e->TSeg1_Min, e->TSeg1_Max, e->TSeg2_Min, e->TSeg2_Max, e->Sjw_Min, e->Sjw_Max);
  bit_timing t;
  node_port *p;
  QXSIM_TRY(node_of(portHandle, &p));
  QXSIM_TRY(qxsim_need(actualValues, "record for the actual values"));
  /* On failure the stored timing is left as it was. */
  if (!find_timing(baudrate, &b, &t))
    return qxsim_fail(QXSIM_ERROR_INVALID_ARGUMENT, "no bit timing for %u bit/s within the bounds", (unsigned)baudrate);
  /* The timing is stored before it is copied out, so the caller sees exactly what Baudrate_Get
     will return. */
  store_timing(p, &t);
  *actualValues = p->timing;
  return 0;
}

Qx_Error_t sim_Qx_Can_Node_Baudrate_Get(Qx_PortHandle_t portHandle, Qx_Can_Node_Baudrate_ActualValues_t *actualValues) {
  node_port *p;
  QXSIM_TRY(node_of(portHandle, &p));
  QXSIM_TRY(qxsim_need(actualValues, "record for the actual values"));
  *actualValues = p->timing;
  return 0;
}

Qx_Error_t sim_Qx_Can_Node_BaudrateFd_Set(Qx_PortHandle_t portHandle,
                                          Qx_Can_Node_BaudrateFd_Set_Cmd_t const *const command,
                                          Qx_Can_Node_BaudrateFd_Set_Rsp_t *response) {
  timing_bounds b;
  bit_timing t;
  node_port *p;
  QXSIM_TRY(node_of(portHandle, &p));
  QXSIM_TRY(qxsim_need(command, "command"));
  QXSIM_TRY(qxsim_need(response, "response record"));
  b = make_bounds(command->SamplePoint_Min, command->SamplePoint_Max, command->NumberOfTimeQuanta_Min,
                  command->NumberOfTimeQuanta_Max, command->TSeg1_Min, command->TSeg1_Max, command->TSeg2_Min,
                  command->TSeg2_Max, command->Sjw_Min, command->Sjw_Max);
  /* As in Baudrate_Set, a failed search leaves the stored data-phase timing unchanged. */
  if (!find_timing(command->BaudRate, &b, &t))
    return qxsim_fail(QXSIM_ERROR_INVALID_ARGUMENT, "no bit timing for %u bit/s within the bounds",
                      (unsigned)command->BaudRate);
  /* A TdcOffset of 0 in the command makes store_fd_timing compute the offset at the sample point. */
  store_fd_timing(p, &t, command->TdcOffset);
  /* The response is zeroed first, so any fields not copied below read as 0. */
  memset(response, 0, sizeof *response);
  response->BaudRate = p->fd_timing.Baudrate;
  response->CanControllerClock = p->fd_timing.CanControllerClock;
  response->SamplePoint = p->fd_timing.SamplePoint;
  response->NumberOfTimeQuanta = p->fd_timing.NumberOfTimeQuanta;
  response->TSeg1 = p->fd_timing.TSeg1;
  response->TSeg2 = p->fd_timing.TSeg2;
  response->Sjw = p->fd_timing.Sjw;
  response->TdcOffset = p->fd_timing.TdcOffset;
  return 0;
}

Qx_Error_t sim_Qx_Can_Node_BaudrateFd_Get(Qx_PortHandle_t portHandle, Qx_Can_Node_BaudrateFd_Get_CmdFlags_t flags,
                                          Qx_Can_Node_BaudrateFd_Get_Rsp_t *response) {
  node_port *p;
  QXSIM_TRY(node_of(portHandle, &p));
  (void)flags;
  QXSIM_TRY(qxsim_need(response, "response record"));
  *response = p->fd_timing;
  return 0;
}

/* ---- Node state, transceiver and properties ------------------------------- */

Qx_Error_t sim_Qx_Can_Node_ErrorFrameCounter_Get(Qx_PortHandle_t portHandle, u32_t *errorFrameCounter) {
  node_port *p;
  QXSIM_TRY(node_of(portHandle, &p));
  QXSIM_TRY(qxsim_need(errorFrameCounter, "output cell"));
  *errorFrameCounter = p->error_frames;
  return 0;
}

/* Only this call clears the counter. */
Qx_Error_t sim_Qx_Can_Node_ErrorFrameCounter_Reset(Qx_PortHandle_t portHandle) {
  node_port *p;
  QXSIM_TRY(node_of(portHandle, &p));
  p->error_frames = 0;
  return 0;
}

Qx_Error_t sim_Qx_Can_Node_GetState(Qx_PortHandle_t portHandle, Qx_Can_Node_GetState_Mode_t mode,
                                    Qx_Can_Node_GetState_Rsp_t *response) {
  node_port *p;
  QXSIM_TRY(node_of(portHandle, &p));
  (void)mode;
  QXSIM_TRY(qxsim_need(response, "response record"));
  /* Zeroed first, so fields not set below read 0. */
  memset(response, 0, sizeof *response);
  /* (the counter of the interface's controller: acknowledgement errors
   * alone take it no higher than 135) */
  response->TxErrorCounter = (u8_t)can_sim_tx_error_counter(portHandle);
  /* The warning level and init state are fixed values. */
  response->ErrorWarningLevel = 96;
  response->InitState = 1;
  /* The pins come from the property table, so they follow set_transceiver_mode and the by-id
     setter. */
  response->TransceiverPin_Enable = (u8_t)p->property[QX_CAN__NODE__PROPERTY_ID__TRANSCEIVER_INPUT__EN];
  response->TransceiverPin_NotStandby = (u8_t)p->property[QX_CAN__NODE__PROPERTY_ID__TRANSCEIVER_INPUT__STB_N];
  response->TransceiverPin_NotWake = (u8_t)p->property[QX_CAN__NODE__PROPERTY_ID__TRANSCEIVER_INPUT__WAKE_N];
  response->TransceiverPin_NotError = (u8_t)p->property[QX_CAN__NODE__PROPERTY_ID__TRANSCEIVER_OUTPUT__ERR_N];
  return 0;
}

/* Transceiver mode and the EN / STB_N pins that select it. */
static Qx_Error_t set_transceiver_mode(node_port *p, u32_t mode) {
  int enable = 1, not_standby = 1;
  /* Modes above SINGLE_WIRE_ON_CAN_LOW are rejected before anything changes. */
  if (mode > QX_CAN__TRANSCEIVER_MODE__SINGLE_WIRE_ON_CAN_LOW)
    return qxsim_fail(QXSIM_ERROR_INVALID_ARGUMENT, "unknown transceiver mode %u", (unsigned)mode);
  if (mode == QX_CAN__TRANSCEIVER_MODE__SLEEP) {
    enable = 0;
    not_standby = 0;
  } else if (mode == QX_CAN__TRANSCEIVER_MODE__WAKE_UP) {
    enable = 0;
  }
  p->property[QX_CAN__NODE__PROPERTY_ID__TRANSCEIVER_MODE] = mode;
  p->property[QX_CAN__NODE__PROPERTY_ID__TRANSCEIVER_INPUT__EN] = (u32_t)enable;
  p->property[QX_CAN__NODE__PROPERTY_ID__TRANSCEIVER_INPUT__STB_N] = (u32_t)not_standby;
  return 0;
}

Qx_Error_t sim_Qx_Can_Node_Transceiver_SetMode(Qx_PortHandle_t portHandle, Qx_Can_Node_Transceiver_Mode_t mode) {
  node_port *p;
  QXSIM_TRY(node_of(portHandle, &p));
  return set_transceiver_mode(p, mode);
}

/* Mode 0 enables the software transmit path, 1 disables it. */
Qx_Error_t sim_Qx_Can_Node_TxPath_Control(Qx_PortHandle_t portHandle, Qx_Can_Node_TxPath_Mode_t mode) {
  node_port *p;
  QXSIM_TRY(node_of(portHandle, &p));
  /* Any value above 1 is rejected, and the accepted value is stored as given. */
  if (mode > 1) return qxsim_fail(QXSIM_ERROR_INVALID_ARGUMENT, "unknown mode %u", mode);
  p->property[QX_CAN__NODE__PROPERTY_ID__DISABLE_SOFTWARE_TX_PATH] = mode;
  return 0;
}

/* Writes the cell without any range or read-only check; the callers pass fixed ids. */
static Qx_Error_t set_flag(Qx_PortHandle_t portHandle, int property, u32_t value) {
  node_port *p;
  QXSIM_TRY(node_of(portHandle, &p));
  p->property[property] = value;
  return 0;
}

Qx_Error_t sim_Qx_Can_Node_BusTermination_Enable(Qx_PortHandle_t portHandle) {
  return set_flag(portHandle, QX_CAN__NODE__PROPERTY_ID__ENABLE_BUS_TERMINATION, 1);
}

Qx_Error_t sim_Qx_Can_Node_BusTermination_Disable(Qx_PortHandle_t portHandle) {
  return set_flag(portHandle, QX_CAN__NODE__PROPERTY_ID__ENABLE_BUS_TERMINATION, 0);
}

Qx_Error_t sim_Qx_Can_Node_InternalVBat_Enable(Qx_PortHandle_t portHandle) {
  return set_flag(portHandle, QX_CAN__NODE__PROPERTY_ID__ENABLE_INTERNAL_VBAT, 1);
}

Qx_Error_t sim_Qx_Can_Node_InternalVBat_Disable(Qx_PortHandle_t portHandle) {
  return set_flag(portHandle, QX_CAN__NODE__PROPERTY_ID__ENABLE_INTERNAL_VBAT, 0);
}

Qx_Error_t sim_Qx_Can_Node_BusIdleTime_Get(Qx_PortHandle_t portHandle, u32_t *busIdleTime) {
  node_port *p;
  QXSIM_TRY(node_of(portHandle, &p));
  QXSIM_TRY(qxsim_need(busIdleTime, "output cell"));
  *busIdleTime = p->property[QX_CAN__NODE__PROPERTY_ID__BUS_IDLE_TIME__MS];
  return 0;
}

Qx_Error_t sim_Qx_Can_Node_FdState_Get(Qx_PortHandle_t portHandle, Qx_Can_Node_FdState_Get_CmdFlags_t flags,
                                       Qx_Can_Node_FdState_Get_Rsp_t *response) {
  node_port *p;
  QXSIM_TRY(node_of(portHandle, &p));
  (void)flags;
  QXSIM_TRY(qxsim_need(response, "response record"));
  memset(response, 0, sizeof *response);
  response->FdMode = (u8_t)p->property[QX_CAN__NODE__PROPERTY_ID__FD_MODE];
  response->TxBrs_Global = (u8_t)p->property[QX_CAN__NODE__PROPERTY_ID__FD__TX_BRS__GLOBAL];
  response->TxBrs_InitValue = (u8_t)p->property[QX_CAN__NODE__PROPERTY_ID__FD__TX_BRS__INIT_VALUE];
  response->TxEsi_Global = (u8_t)p->property[QX_CAN__NODE__PROPERTY_ID__FD__TX_ESI__GLOBAL];
  response->TxEsi_InitValue = (u8_t)p->property[QX_CAN__NODE__PROPERTY_ID__FD__TX_ESI__INIT_VALUE];
  /* The frame format comes from the NON_ISO cell. */
  response->FdFrameFormatSpec = (u8_t)p->property[QX_CAN__NODE__PROPERTY_ID__FD__NON_ISO];
  /* The rate comes from the property cell, which BaudrateFd_Set, FdState_Set and by-id writes all
     keep current. */
  response->BaudRateFd = p->property[QX_CAN__NODE__PROPERTY_ID__BAUD_RATE_FD];
  return 0;
}

/* Largest valid value of each property that holds a family value. */
static int property_limit(int id) {
  switch (id) {
    case QX_CAN__NODE__PROPERTY_ID__FD_MODE:
      return QX_CAN__FD_MODE__UNKNOWN - 1;
    case QX_CAN__NODE__PROPERTY_ID__FD__TX_BRS__GLOBAL:
      return QX_CAN__TX_BRS__GLOBAL__UNKNOWN - 1;
    case QX_CAN__NODE__PROPERTY_ID__FD__TX_BRS__INIT_VALUE:
      return QX_CAN__TX_BRS__INIT_VALUE__UNKNOWN - 1;
    case QX_CAN__NODE__PROPERTY_ID__FD__TX_ESI__GLOBAL:
      return QX_CAN__TX_ESI__GLOBAL__UNKNOWN - 1;
    case QX_CAN__NODE__PROPERTY_ID__FD__TX_ESI__INIT_VALUE:
      return QX_CAN__TX_ESI__INIT_VALUE__UNKNOWN - 1;
    case QX_CAN__NODE__PROPERTY_ID__FD__NON_ISO:
      return QX_CAN__FD_FRAME_FORMAT_SPEC__UNKNOWN - 1;
    default:
      return -1;
  }
}

static Qx_Error_t check_family(int id, u32_t value) {
  int limit = property_limit(id);
  if (limit >= 0 && value > (u32_t)limit)
    return qxsim_fail(QXSIM_ERROR_INVALID_ARGUMENT, "value %u out of range for property %d", (unsigned)value, id);
  return 0;
}

Qx_Error_t sim_Qx_Can_Node_FdState_Set(Qx_PortHandle_t portHandle, Qx_Can_Node_FdState_Set_Cmd_t const *const command) {
  /* The table is filled before the NULL check below, so each read is guarded by command ?. */
  const struct {
    int id;
    u32_t value;
  } fields[] = {
      {QX_CAN__NODE__PROPERTY_ID__FD__TX_BRS__GLOBAL, command ? command->TxBrs_Global : 0},
      {QX_CAN__NODE__PROPERTY_ID__FD__TX_BRS__INIT_VALUE, command ? command->TxBrs_InitValue : 0},
      {QX_CAN__NODE__PROPERTY_ID__FD__TX_ESI__GLOBAL, command ? command->TxEsi_Global : 0},
      {QX_CAN__NODE__PROPERTY_ID__FD__TX_ESI__INIT_VALUE, command ? command->TxEsi_InitValue : 0},
      {QX_CAN__NODE__PROPERTY_ID__FD__NON_ISO, command ? command->FdFrameFormatSpec : 0},
  };
  size_t i;
  node_port *p;
  QXSIM_TRY(node_of(portHandle, &p));
  QXSIM_TRY(qxsim_need(command, "command"));
  /* Every value is checked before any is written, so one bad value leaves all five unchanged. */
  for (i = 0; i < sizeof fields / sizeof fields[0]; i++) QXSIM_TRY(check_family(fields[i].id, fields[i].value));
  /* FD_MODE is not in the table, so this call never changes it. */
  for (i = 0; i < sizeof fields / sizeof fields[0]; i++) p->property[fields[i].id] = fields[i].value;
  /* A zero rate keeps the current one. A nonzero rate replaces only the rate field, and the stored
     segments stay as they are. */
  if (command->BaudRateFd)
    p->property[QX_CAN__NODE__PROPERTY_ID__BAUD_RATE_FD] = p->fd_timing.Baudrate = command->BaudRateFd;
  return 0;
}

static int read_only(int id) {
  return id == QX_CAN__NODE__PROPERTY_ID__TRANSCEIVER_OUTPUT__ERR_N ||
         id == QX_CAN__NODE__PROPERTY_ID__TRANSCEIVER_OUTPUT__INH || id == QX_CAN__NODE__PROPERTY_ID__BUS_OFF_COUNTER ||
         id == QX_CAN__NODE__PROPERTY_ID__FD__SUPPORTED || id == QX_CAN__NODE__PROPERTY_ID__BUS_ACTIVITY__STATE;
}

Qx_Error_t sim_Qx_Can_Node_Property_SetById(Qx_PortHandle_t portHandle,
                                            Qx_Can_Node_Property_SetById_Cmd_t const *const command) {
  int id;
  node_port *p;
  QXSIM_TRY(node_of(portHandle, &p));
  QXSIM_TRY(qxsim_need(command, "command"));
  id = command->PropertyId;
  /* Ids are range-checked before any array access; the read-only check comes next. */
  if (id >= NODE_PROPERTIES) return qxsim_fail(QXSIM_ERROR_NOT_SUPPORTED, "unknown node property %d", id);
  if (read_only(id)) return qxsim_fail(QXSIM_ERROR_NOT_SUPPORTED, "node property %d is read-only", id);
  /* A transceiver mode write goes through set_transceiver_mode, so the EN and STB_N cells follow
     it and unknown modes fail. */
  if (id == QX_CAN__NODE__PROPERTY_ID__TRANSCEIVER_MODE) return set_transceiver_mode(p, command->Value);
  QXSIM_TRY(check_family(id, command->Value));
  p->property[id] = command->Value;
  /* Only the rate field of the cached timing changes; its segments are not recomputed. */
  if (id == QX_CAN__NODE__PROPERTY_ID__BAUD_RATE) p->timing.Baudrate = command->Value;
  if (id == QX_CAN__NODE__PROPERTY_ID__BAUD_RATE_FD) p->fd_timing.Baudrate = command->Value;
  return 0;
}

Qx_Error_t sim_Qx_Can_Node_Property_GetById(Qx_PortHandle_t portHandle,
                                            Qx_Can_Node_Property_GetById_Cmd_t const *const command,
                                            Qx_Can_Node_Property_GetById_Rsp_t *response) {
  int id;
  node_port *p;
  QXSIM_TRY(node_of(portHandle, &p));
  QXSIM_TRY(qxsim_need(command, "command"));
  QXSIM_TRY(qxsim_need(response, "response record"));
  id = command->PropertyId;
  /* Reading has no read-only rule, so every id below the limit can be read. */
  if (id >= NODE_PROPERTIES) return qxsim_fail(QXSIM_ERROR_NOT_SUPPORTED, "unknown node property %d", id);
  memset(response, 0, sizeof *response);
  response->PropertyId = command->PropertyId;
  response->Value = p->property[id];
  return 0;
}

/* Returns NO_FD when the handle has no port state instead of reporting an error. */
u32_t can_sim_node_fd_mode(u32_t handle) {
  node_port *p;
  if (qxsim_port_state(&table, handle, &p)) return QX_CAN__FD_MODE__NO_FD;
  return p->property[QX_CAN__NODE__PROPERTY_ID__FD_MODE];
}
