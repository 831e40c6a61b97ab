"""A CAN call that runs out of the modules' memory fails before the device
acts. Each allocation from the C heap that a binding with an effect on the
device makes (the storage and block records of the records it returns)
fails in turn (qxt_fail_allocations), and the MemoryError it raises comes
before the native call: the device's journal shows no call of the
function, and what the call would have read or changed is there as before
(frames and messages read again, the rate unchanged, a response still
waiting, a seed not given). Every call starts from the device's start
state, with no block record kept for the next objects
(qxt_drop_spare_blocks) and no room kept for returned lists
(qxt_drop_rooms), so that it asks the C heap for each one its results
need."""
import pytest

import qxtest
can = qxtest.module("_qx_api_can")

import _qx_api as base  # noqa: E402
from ccp_support import PGM, STATION, init_parameters, key_for  # noqa: E402

ROOM = 8          # the capacity of the lists read
FRAMES = (0x101, 0x202, 0x303)


def open_port():
    """The device at its start state, and a port of its first CAN interface."""
    info = base.new_Qx_InterfaceInfo_t()
    base.Qx_InterfaceInfo_t_Type_set(info, base.QX_INTERFACE_TYPE__CAN)
    handle = base.Qx_OpenInterface(info)
    base.delete_Qx_InterfaceInfo_t(info)
    return handle


def connected(port):
    parameters = init_parameters(can)
    can.Qx_Can_Ccp_Init(port, 0, parameters)
    can.delete_Qx_Can_Ccp_Init_Parameters_t(parameters)
    can.Qx_Can_Ccp_Command_Connect(port, 0, STATION)


def freed(objects, record):
    """Deletes the records of a result, after `read` took what it needs."""
    for obj in objects:
        getattr(can, "delete_" + record)(obj)


def field_list(objects, record, field):
    values = [getattr(can, f"{record}_{field}_get")(obj) for obj in objects]
    freed(objects, record)
    return values


# ---- what each call reads or changes ------------------------------------------------------
# A case: the function; prepare(qxt, port), which sets the device up for the
# call and gives its arguments; and observe(qxt, port), which tells what the
# device holds that the call reads or changes (reading it, where that is
# what the call does).

class Case:
    def __init__(self, function, prepare, observe):
        self.function, self.prepare, self.observe = function, prepare, observe

    def __repr__(self):
        return self.function


def monitored(qxt, port):
    can.Qx_Can_Monitor_BufferMode_Start(port, 1, 100)
    for id_ in FRAMES:
        can.Qx_Can_TxFifo_QueueMsg(port, id_, [id_ & 0xFF], 1)


def monitor(large):
    record = "Qx_Can_Monitor_BufferItem_Large_t" if large else "Qx_Can_Monitor_BufferItem_t"
    function = "Qx_Can_Monitor_BufferMode_GetItems" + ("_Large" if large else "")

    def prepare(qxt, port):
        monitored(qxt, port)
        return (port, None if large else 0, ROOM)

    def observe(qxt, port):
        return field_list(getattr(can, function)(port, None if large else 0, ROOM), record, "Id")
    return Case(function, prepare, observe)


def ccp_queue(function, record, fill):
    def prepare(qxt, port):
        connected(port)
        fill(qxt, port)
        return (port, 0, ROOM)

    def observe(qxt, port):
        flags, messages = getattr(can, function)(port, 0, ROOM)
        return field_list(messages, record, "Data")
    return Case(function, prepare, observe)


def events(qxt, port):
    for service in (0x101, 0x102):
        can.Qx_Can_Ccp_Command_ActionService(port, 0, service, qxt.qxt_u8_array([0] * 4), None)


def daq(qxt, port):
    size = qxtest.new_record(can, "Qx_Can_Ccp_Command_GetDaqSize_Rsp_t")
    can.Qx_Can_Ccp_Command_GetDaqSize(port, 0, 1, 0x7E2, size)
    can.Qx_Can_Ccp_Command_SetDaqPtr(port, 0, 1, 0, 0)
    can.Qx_Can_Ccp_Command_WriteDaq(port, 0, 4, 0, 0x1000)
    can.Qx_Can_Ccp_Command_StartStop(port, 0, 1, 1, 1, 0, 1)


def rate(qxt, port):
    return can.Qx_Can_Node_Baudrate_ActualValues_t_Baudrate_get(qxtest.owned(can.Qx_Can_Node_Baudrate_Get(port)))


def fd_rate(qxt, port):
    return can.Qx_Can_Node_BaudrateFd_Get_Rsp_t_Baudrate_get(qxtest.owned(can.Qx_Can_Node_BaudrateFd_Get(port, 0)))


def fd_command(qxt, port):
    command = qxtest.new_record(can, "Qx_Can_Node_BaudrateFd_Set_Cmd_t", Flags=1, BaudRate=4000000,
                                SamplePoint_Min=60, SamplePoint_Max=90, NumberOfTimeQuanta_Min=10,
                                NumberOfTimeQuanta_Max=40, TSeg1_Min=1, TSeg1_Max=60, TSeg2_Min=1, TSeg2_Max=30,
                                Sjw_Min=1, Sjw_Max=8)
    return (port, command)


def raw(*cro):
    return qxtest.new_record(can, "Qx_Can_Ccp_Command_Parameters_t", AckTimeout=50,
                             Data=list(cro) + [0] * (8 - len(cro)))


def unlocks(qxt, port):
    """Whether the slave takes the key of PGM's seed: only once it gave
    that seed (the seed request is what GetSeed, or a raw GET_SEED, does)."""
    try:
        can.Qx_Can_Ccp_Command_Unlock(port, 0, qxt.qxt_u8_array(key_for(PGM)))
    except Exception:  # noqa: BLE001 - the native error is a plain Exception
        return False
    return True


def on_master(make_args):
    def prepare(qxt, port):
        connected(port)
        return (port, 0) + make_args(qxt, port)
    return prepare


def queued_response(qxt, port):
    can.Qx_Can_Ccp_Command(port, 0, raw(0x1B, 0x21, 2, 1))
    return ()


def waiting_response(qxt, port):
    """The data of the response waiting, None where none is."""
    try:
        response = qxtest.owned(can.Qx_Can_Ccp_GetResponse(port, 0))
    except Exception:  # noqa: BLE001 - the native error is a plain Exception
        return None
    return can.Qx_Can_Ccp_GetResponse_Rsp_t_Data_get(response)


def nothing_observed(qxt, port):
    """(The journal alone tells that the call was not made.)"""
    return None


CASES = [
    monitor(large=False),
    monitor(large=True),
    ccp_queue("Qx_Can_Ccp_GetEventMessages", "Qx_Can_Ccp_EventMessage_t", events),
    ccp_queue("Qx_Can_Ccp_GetDaqMessages", "Qx_Can_Ccp_DaqMessage_t", daq),
    Case("Qx_Can_Node_Baudrate_Set", lambda qxt, port: (port, 250000, None), rate),
    Case("Qx_Can_Node_BaudrateFd_Set", fd_command, fd_rate),
    Case("Qx_Can_Ccp_CommandWithResponse", on_master(lambda qxt, port: (raw(0x12, 1, PGM),)), unlocks),
    Case("Qx_Can_Ccp_Command_GetSeed", on_master(lambda qxt, port: (PGM,)), unlocks),
    Case("Qx_Can_Ccp_Command_ExchangeId", on_master(lambda qxt, port: (qxt.qxt_u8_array([1, 2, 3, 4, 5, 6]),)),
         nothing_observed),
    Case("Qx_Can_Ccp_GetResponse", on_master(queued_response), waiting_response),
]


def start(qxt, sim, case):
    """The device at its start state, set up for the call: the port and the
    call's arguments."""
    sim.reset()
    port = open_port()
    return port, case.prepare(qxt, port)


def call(qxt, case, args):
    """The call, with no block record kept for the next objects and no
    room kept for returned lists; what it returned is freed when the test
    ends."""
    qxt.qxt_drop_spare_blocks()
    qxt.qxt_drop_rooms()
    return qxtest.owned(getattr(can, case.function)(*args))


@pytest.mark.parametrize("case", CASES, ids=repr)
def test_each_failing_allocation_comes_before_the_device_acts(qxt, sim, case):
    qxt.qxt_allocation_trial(1)
    try:
        port, _ = start(qxt, sim, case)
        before = case.observe(qxt, port)
        port, args = start(qxt, sim, case)
        call(qxt, case, args)
        after = case.observe(qxt, port)
        if case.observe is not nothing_observed:
            assert after != before, "the call changes nothing that the test observes"
        # The k-th allocation of the call fails, for k = 1, 2, ... until the
        # call does without the one that fails (there is none left, or a
        # table that cannot grow keeps its size) and acts.
        for k in range(1, 1000):
            port, args = start(qxt, sim, case)
            qxt.qxt_fail_allocations(k, 0)
            try:
                call(qxt, case, args)
                failed = False
            except MemoryError:
                failed = True
            finally:
                qxt.qxt_fail_allocations(0, 0)
            if not failed:
                assert case.observe(qxt, port) == after
                break
            assert sim.calls(case.function) == 0, f"allocation {k} failed after the native call"
            assert case.observe(qxt, port) == before, f"allocation {k} failed: the device changed"
        else:
            pytest.fail("the call never did without the allocation that failed")
        # at least a returned record's storage and its block record
        assert k > 2
    finally:
        qxt.qxt_allocation_trial(0)
