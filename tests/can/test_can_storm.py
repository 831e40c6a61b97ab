"""The device from many threads at once: module calls (those that wait
among them) and the simulated device's controls mixed, with nothing lost
unsaid, duplicated or corrupted, and no crash or sanitizer report; and the
same of the device's C functions under ThreadSanitizer.

QX_STORM_SECONDS sets how long each runs (default 4)."""
import os
import random
import subprocess
import threading
import time

import pytest

import qxtest
can = qxtest.module("_qx_api_can")
common = qxtest.module("_qx_api_common")
import qx_sim  # noqa: E402
import qx_sim_profile as P  # noqa: E402

SECONDS = float(os.environ.get("QX_STORM_SECONDS", "4"))
LARGE = "Qx_Can_Monitor_BufferItem_Large_t"
MAGIC = 0xA5


def opened(name):
    port = common.Qx_Common_OpenInterface(name)
    can.Qx_Can_InitInterface(port, P.CAN_ID_MODE_STANDARD, 0)
    return port


class Storm:
    """Eight threads, each a loop of one kind of work, for SECONDS; the first
    exception of any ends the test."""

    def __init__(self):
        self.running = True
        self.errors = []
        self.sent = [0, 0]
        self.received, self.lost = {}, 0
        self.lock = threading.Lock()
        self.reader = opened("CAN2")
        can.Qx_Can_Monitor_DefineFilter(self.reader, P.CAN_FILTER_MODE_STANDARD, 0x100, 0x700)
        can.Qx_Can_Monitor_BufferMode_Start(self.reader, P.CAN_BUFFER_MODE_KEEP_OLDEST, 4096)

    def loop(self, body):
        def run():
            try:
                while self.running:
                    body()
            except BaseException as error:  # noqa: BLE001 - reported by the test
                self.errors.append(error)
                self.running = False
        return threading.Thread(target=run, daemon=True)

    def sender(self, me):
        port = opened("CAN1")
        items = [qxtest.new_record(can, "Qx_Can_TxFifo_MsgItem2_t") for _ in range(16)]

        def body():
            for n, item in enumerate(items):
                can.Qx_Can_TxFifo_MsgItem2_t_Id_set(item, 0x100 + me)
                can.Qx_Can_TxFifo_MsgItem2_t_Dlc_set(item, 8)
                number = self.sent[me] + n
                can.Qx_Can_TxFifo_MsgItem2_t_Data_set(item, [MAGIC, me] + list(number.to_bytes(6, "little"))
                                                      + [0] * 56)
            try:
                can.Qx_Can_TxFifo_QueueMsgs2(port, 0, 5, items)  # waits for room while CAN1 is stalled
            except Exception as error:
                if "transmit FIFO full" not in str(error):
                    raise
                return
            self.sent[me] += len(items)
        return body

    def read(self, cell):
        items = qxtest.owned(can.Qx_Can_Monitor_BufferMode_GetItems_Large(self.reader, cell, 512))
        flags = qxt_read(cell)
        with self.lock:
            for item in items:
                data = bytes(getattr(can, f"{LARGE}_Data_get")(item))[:getattr(can, f"{LARGE}_DataLength_get")(item)]
                ident = getattr(can, f"{LARGE}_Id_get")(item)
                assert len(data) == 8 and data[0] == MAGIC and ident == 0x100 + data[1], (ident, data)
                key = (data[1], int.from_bytes(data[2:], "little"))
                assert key not in self.received, f"frame {key} came twice"
                self.received[key] = True
            if flags & P.CAN_RESPONSE_FLAGS_FRAMES_LOST:
                self.lost += flags >> P.CAN_RESPONSE_FLAGS_LOST_COUNT_SHIFT
        return bool(items) or bool(flags)

    def reading(self):
        cell = qxt_cell()

        def body():
            can.Qx_Can_Monitor_BufferMode_GetItems(self.reader, 3, 0)  # waits, takes nothing
            self.read(cell)
        return body

    def monitors(self):
        port = opened("CAN2")
        cell = qxt_cell()

        def body():
            can.Qx_Can_Monitor_BufferMode_Start2(port, P.CAN_BUFFER_FLAGS_OVERWRITE_OLDEST, 64)
            can.Qx_Can_Monitor_ListMode_Start(port)
            qxtest.owned(can.Qx_Can_Monitor_BufferMode_GetItems_Large(port, cell, 16))
            qxtest.owned(can.Qx_Can_Monitor_BufferMode_GetItems(port, 1, 8))
            can.Qx_Can_Monitor_BufferMode_Stop(port)
            can.Qx_Can_Monitor_ListMode_Stop(port)
        return body

    def cyclic(self):
        port = opened("CAN1")
        for n in range(32):
            can.Qx_Can_CyclicMsgs_DefineMsg(port, 0x600 + n, 1, P.CAN_CYCLIC_SEND_STATE_RUNNING, 1, 0, [n], 1)
        counter = iter(range(1 << 62))

        def body():
            ident = 0x600 + next(counter) % 32
            can.Qx_Can_CyclicMsgs_StopMsg(port, ident)
            qxtest.owned(can.Qx_Can_CyclicMsgs_GetMsgState(port, ident))
            can.Qx_Can_CyclicMsgs_StartMsg(port, ident)
        return body

    def controls(self):
        actions = [lambda: qx_sim.step_clock(random.randrange(5000)), qx_sim.release_clock,
                   lambda: qx_sim.stall("CAN1"), lambda: qx_sim.stall("CAN1", False),
                   lambda: qx_sim.acknowledging_node(1, False), lambda: qx_sim.acknowledging_node(1, True),
                   qx_sim.clock]

        def body():
            random.choice(actions)()
        return body

    def ports(self, sim):
        def body():
            port = opened(random.choice(["CAN1", "CAN2"]))
            can.Qx_Can_Monitor_BufferMode_Start(port, 0, 16)
            qxtest.owned(can.Qx_Can_Monitor_BufferMode_GetItems(port, 2, 4))
            common.Qx_Common_CloseInterface(port)
            sim.dropped()
            sim.calls("Qx_Can_TxFifo_QueueMsgs2")
        return body


_qxt = None


def qxt_cell():
    return _qxt.qxt_u32_array([0])


def qxt_read(cell):
    return _qxt.qxt_read_u32(cell, 1)[0]


def test_eight_threads_mixing_calls_and_controls_lose_and_corrupt_nothing(sim, qxt):
    global _qxt
    _qxt = qxt
    sim.clock_release()
    storm = Storm()
    threads = [storm.loop(body) for body in (storm.sender(0), storm.sender(1), storm.reading(), storm.reading(),
                                             storm.monitors(), storm.cyclic(), storm.controls(), storm.ports(sim))]
    for thread in threads:
        thread.start()
    end = time.monotonic() + SECONDS
    while storm.running and time.monotonic() < end:
        time.sleep(0.05)
    storm.running = False
    for thread in threads:
        thread.join(30)
    assert not storm.errors, storm.errors[0]
    qx_sim.stall("CAN1", False)
    qx_sim.acknowledging_node(1, True)
    cell = qxt_cell()
    while storm.read(cell):
        pass
    sent = sum(storm.sent)
    assert sent > 1000
    assert len(storm.received) + storm.lost == sent


def test_the_devices_c_functions_from_several_threads_under_threadsanitizer(sim):
    program = os.path.join(os.environ.get("QX_BUILD_DIR", ""), "tsan", "qx_sim_threads")
    if not os.path.exists(program):
        pytest.skip("this build has no ThreadSanitizer build of the device (a sanitizer build, or no -fsanitize=thread)")
    env = {key: value for key, value in os.environ.items() if key not in ("LD_PRELOAD", "PYTHONMALLOC")}
    env["TSAN_OPTIONS"] = "halt_on_error=1:exitcode=66"
    done = subprocess.run([program, str(SECONDS / 2)], env=env, capture_output=True, text=True, timeout=300)
    assert "ThreadSanitizer" not in done.stderr, done.stderr[-4000:]
    assert done.returncode == 0, done.stdout + done.stderr[-4000:]
    assert done.stdout.startswith("sent ")
