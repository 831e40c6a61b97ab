"""Every count that a binding checks storage or a bound against, which the
modules check as the caller gives it (bindings/shared/qx_scalars.i): the
arguments (CALLS) and the record members that a call's check reads
(MEMBERS, and the user-byte counts of the Trovix checksums, CHECKSUMS),
with what each call needs around them. tests/rules/test_rules_counts.py
tries each; tests/rules/test_rules_members.py gives the members their rule.

A call's arguments are written as the Python call takes them: COUNT and
STORE stand for the count and for the storage it is checked against (bytes
of the storage module, an array of its records, or a list of ints), a
callable for an argument made at the call from the test helper module."""
from collections import namedtuple

import layouts

COUNT, STORE = object(), object()

# The largest value of each count type.
LARGEST = {"u8_t": 0xFF, "u16_t": 0xFFFF, "u32_t": 0xFFFFFFFF}


def signal(qxt):
    """A Qx_Common_Signal_t, which _qx_api_can takes by value."""
    return qxt.qxt_view_of("Qx_Common_Signal_t *", bytes(layouts.size("Qx_Common_Signal_t")))


# key: the library; args: the Python call; count, store: the native argument
# numbers (as the messages count them) and declared types of the count and
# of its storage; unit: "bytes", the record of a records array, or "list"
# (ints the binding copies into its buffer of QX_BUFFER_BYTES, 64).
Call = namedtuple("Call", "key binding args count count_type store store_type unit")

BYTES = "bytes"

CALLS = [
    Call("base", "Qx_Fpga_WriteFifo", (0, STORE, COUNT), 3, "u32_t", 2, "u8_t const *const", BYTES),
    Call("base", "Qx_Apix_Command", (0, 0, 0, COUNT, STORE), 4, "u32_t", 5, "u8_t const *const", BYTES),
    Call("base", "Qx_Apix_CommandWithResponse", (0, 0, 0, COUNT, STORE, None, None), 4, "u32_t",
         5, "u8_t const *const", BYTES),
    Call("base", "Qx_Apix_Write", (0, COUNT, STORE), 2, "u32_t", 3, "u8_t const *const", BYTES),
    Call("base", "Qx_Fw_Write", (0, 0, 0, COUNT, STORE), 4, "u32_t", 5, "u8_t const *const", BYTES),
    # the filter stands before its length
    Call("base", "Qx_AsyncCommunication_AddCallback", (0, 0, 0, STORE, COUNT, None, None, 0, None), 5, "u8_t",
         4, "u8_t const *const", BYTES),
    Call("base", "Qx_AsyncCommunication_RemoveCallback", (0, 0, 0, STORE, COUNT), 5, "u8_t",
         4, "u8_t const *", BYTES),
    Call("common", "Qx_Common_Xcp_Cmd_Unlock", (0, 0, COUNT, STORE), 3, "u8_t", 4, "u8_t const *const", BYTES),
    Call("common", "Qx_Common_Xcp_ReadDtoRxFifo2", (0, 0, 0, COUNT, STORE, None, None), 4, "u32_t",
         5, "u8_t *const", BYTES),
    Call("common", "Qx_Common_Xcp_ReadDtoRxFifo2Ts", (0, 0, 0, COUNT, STORE, None, None), 4, "u32_t",
         5, "u8_t *const", BYTES),
    Call("common", "Qx_Common_Xcp_Daq_SetSignals", (0, 0, 0, COUNT, STORE), 4, "u32_t",
         5, "Qx_Common_Xcp_Daq_Signal_t const *const", "Qx_Common_Xcp_Daq_Signal_t"),
    Call("common", "Qx_Common_Xcp_WriteDtoTxFifo", (0, 0, COUNT, STORE), 3, "u32_t",
         4, "Qx_Common_Xcp_WriteDtoTxFifo_Frame_t const *const", "Qx_Common_Xcp_WriteDtoTxFifo_Frame_t"),
    Call("common", "Qx_Common_Xcp_WriteCtoTxFifo", (0, 0, COUNT, STORE), 3, "u32_t",
         4, "Qx_Common_Xcp_WriteCtoTxFifo_Frame_t const *const", "Qx_Common_Xcp_WriteCtoTxFifo_Frame_t"),
    Call("can", "Qx_Can_CyclicMsgs_Ramp_ChangeMode", (0, COUNT, STORE), 2, "u32_t",
         3, "Qx_Can_CyclicMsgs_Ramp_ChangeMode_Ramps_t const *const", "Qx_Can_CyclicMsgs_Ramp_ChangeMode_Ramps_t"),
    Call("can", "Qx_Can_CyclicMsgs_Checksum_Define_XorWithUserBytes", (0, 0, signal, None, COUNT, STORE), 5, "u8_t",
         6, "u8_t const *const", BYTES),
    Call("can", "Qx_Can_Ccp_Command_Download", (0, 0, COUNT, STORE, None), 3, "u8_t", 4, None, "list"),
    Call("can", "Qx_Can_Ccp_Command_Program", (0, 0, COUNT, STORE, None), 3, "u8_t", 4, None, "list"),
    Call("can", "Qx_Can_Ccp_Command_Upload", (0, 0, COUNT, STORE), 3, "u8_t", 4, "u8_t *const", BYTES),
    Call("can", "Qx_Can_Ccp_Command_ShortUp", (0, 0, COUNT, 0, 0, STORE), 3, "u8_t", 6, "u8_t *const", BYTES),
    *(Call("can", f"Qx_Can_Tar_AddTxItems_{kind}", (0, 0, COUNT, STORE), 3, "u16_t",
           4, f"Qx_Can_Tar_TxItem_{kind}_t const *const", f"Qx_Can_Tar_TxItem_{kind}_t")
      for kind in ("Simple", "Simple2", "Standard", "Standard2")),
    Call("can", "Qx_Can_TxTrace_Download", (0, 0, COUNT, 0, STORE), 3, "u32_t",
         5, "Qx_Can_TxTrace_Msg_t *", "Qx_Can_TxTrace_Msg_t"),
    Call("trovix", "Qx_Trovix_Signal_Config2", (0, 0, COUNT, STORE), 3, "u32_t",
         4, "Qx_Trovix_Signal_Config2_Signal_t const *const", "Qx_Trovix_Signal_Config2_Signal_t"),
    Call("trovix", "Qx_Trovix_SignalBlock_Config", (0, 0, None, COUNT, STORE), 4, "u32_t",
         5, "Qx_Trovix_SignalBlock_Signals_t const *const", "Qx_Trovix_SignalBlock_Signals_t"),
    Call("trovix", "Qx_Trovix_Signal_Write", (0, 0, 0, 0, COUNT, STORE), 5, "u16_t", 6, "void const *const", BYTES),
    # the room given as an int for the value read; the response flags are
    # appended to the result, so the Python call has one argument less
    Call("trovix", "Qx_Trovix_Signal_Read", (0, 0, 0, 0, COUNT, STORE), 6, "u16_t", 7, "void *const", BYTES),
    Call("trovix", "Qx_Trovix_ComManager_User_Config", (0, 0, "user", COUNT, STORE, None), 4, "u32_t",
         5, "Qx_Trovix_ComManager_User_Config_Mappings_t const *const",
         "Qx_Trovix_ComManager_User_Config_Mappings_t"),
    Call("trovix", "Qx_Trovix_Com_TxPdu_Signal_Write", (0, 0, 0, COUNT, STORE), 4, "u16_t",
         5, "u8_t const *const", BYTES),
    Call("trovix", "Qx_Trovix_Com_Signal_WriteSignal", (0, 0, COUNT, STORE), 3, "u16_t",
         4, "u8_t const *const", BYTES),
    Call("trovix", "Qx_Trovix_Com_TxPdu_Ramp_Control", (0, 0, COUNT, STORE), 3, "u8_t",
         4, "Qx_Trovix_Com_TxPdu_Ramp_Control_Ramp_t const *const", "Qx_Trovix_Com_TxPdu_Ramp_Control_Ramp_t"),
]

# A count member of a record and the call that checks storage against it:
# `pointer` the record's pointer member that reaches the storage (else the
# call takes the storage as its argument STORE), `record` the record's
# argument (RECORD in args), the refusal naming the argument `refused`.
RECORD = object()
Member = namedtuple("Member", "key record member type binding args pointer unit refused refused_type")

GENERAL_CRC = "Qx_Can_CyclicMsgs_Checksum_Define_GeneralCrc_Parameters_t"
CUSTOM12 = "Qx_Can_CyclicMsgs_Checksum_Define_Custom12_Parameters_t"
MONITOR = "Qx_Trovix_Com_SignalMonitor_Config_Cmd_t"
UPDATE = "Qx_Interface_UpdateAllInterfaces_Cmd_t"

MEMBERS = [
    Member("base", UPDATE, "NumberOfInterfaces", "u32_t", "Qx_Interface_UpdateAllInterfaces",
           ("update.bin", RECORD), "InterfaceData", "Qx_InterfaceData_t", 2, f"{UPDATE} const *const"),
    *(Member("common", f"Qx_Common_Xcp_Cmd_{name}_Cmd_t", member, "u32_t", f"Qx_Common_Xcp_Cmd_{name}",
             (0, 0, RECORD, STORE), None, BYTES, 4, declared)
      for name, member, declared in (("Download", "CodeSize", "u8_t const *const"),
                                     ("Program", "CodeSize", "u8_t const *const"),
                                     ("Upload", "NumberOfBytes", "u8_t *const"))),
    *(Member("can", GENERAL_CRC, f"NumberOfUserBytes{side}", "u8_t",
             "Qx_Can_CyclicMsgs_Checksum_Define_GeneralCrcWithUserBytes", (0, 0, signal, None, RECORD),
             f"UserBytes{side}", BYTES, 5, f"{GENERAL_CRC} const *const") for side in ("Before", "After")),
    Member("can", CUSTOM12, "DataArray_Size", "u8_t", "Qx_Can_CyclicMsgs_Checksum_Define_Custom12",
           (0, 0, signal, None, RECORD), "DataArray", BYTES, 5, f"{CUSTOM12} const *const"),
    Member("trovix", MONITOR, "NumberOfSignals", "u16_t", "Qx_Trovix_Com_SignalMonitor_Config",
           (0, RECORD, STORE, None), None, "Qx_Trovix_Com_SignalMonitor_Config_Signal_t", 3,
           "Qx_Trovix_Com_SignalMonitor_Config_Signal_t const *const"),
]

# The user-byte counts of the Trovix checksum modes, which
# Qx_Trovix_Com_TxPdu_Checksum_Config checks against the array of user
# bytes beside them for the mode its parameters name: the count member
# `member` of the mode's record `record`, which the parameters hold as their
# member `u.<within>`, the mode's constant (QX_TROVIX__CHECKSUM_MODE__<mode>),
# the counts the refusal names and the bytes of their array (the bytes
# before and after of CrcWithUserBytes share its 20).
Checksum = namedtuple("Checksum", "record member within mode counts room")

CHECKSUM_PARAMETERS = "Qx_Trovix_Com_TxPdu_Checksum_Config_Parameters_t"
CHECKSUMS = [
    Checksum("Qx_Trovix_Checksum_XorWithUserBytes_t", "NumberOfUserBytes", "XorWithUserBytes", "XOR_WITH_USER_BYTES",
             "NumberOfUserBytes", 20),
    *(Checksum("Qx_Trovix_Checksum_CrcWithUserBytes_t", f"NumberOfUserBytes{side}", "CrcWithUserBytes",
               "CRC_WITH_USER_BYTES", "NumberOfUserBytesBefore + NumberOfUserBytesAfter", 20)
      for side in ("Before", "After")),
    Checksum("Qx_Trovix_Checksum_Custom12_t", "NumberOfUserBytes", "Custom12", "CUSTOM_12", "NumberOfUserBytes", 16),
    Checksum("Qx_Trovix_Checksum_AddNibbles_t", "NumberOfUserBytes", "AddNibbles", "ADD_NIBBLES", "NumberOfUserBytes",
             20),
]

# (record, member path) of each count member, with its type.
MEMBER_TYPES = {**{(m.record, m.member): m.type for m in MEMBERS},
                **{(c.record, c.member): "u8_t" for c in CHECKSUMS}}

# The counts that the generated rules name but that no int reaches: the
# binding takes them as pointer objects (a cell the caller passes, whose
# value its own type holds, or a u16_t value of _qx_api, which has no
# numeric conversion for u16_t), so no value beyond their type can be given.
NO_INT = {
    **{("Qx_Fpga_Relays_" + name, "relays"): "a u16_t pointer object in _qx_api"
       for name in ("Set", "Reset", "SetDirect", "GetState")},
    **{(binding, cell): "a u32_t cell" for binding, cell in (
        ("Qx_Fpga_ReadFifo", "dataLength"), ("Qx_Apix_Read", "dataLength"), ("Qx_Fw_Read", "dataLength"),
        ("Qx_Apix_CommandWithResponse", "responseLength"),
        ("Qx_Trovix_Com_SignalMonitor_GetSignalData", "dataLength"), ("Qx_Trovix_Com_TxPdu_Read", "txPduReadLength"))},
}


def setter(record, member):
    """The binding that sets a member, as the generated rules name it."""
    return f"{record}_{member}_set"
