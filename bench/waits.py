#!/usr/bin/env python3
"""Calls that wait, on the simulated device, with the program's other threads.

  kept rate   a pure-Python thread's rate of work while another thread waits
              500 ms in the device for a frame, against its rate alone
              (target: at least 0.6 of it: the waiting call releases the
              interpreter's lock); the waiting thread is woken by the frame a
              third thread sends at +200 ms
  wake        how long a frame another thread sends takes to reach the
              thread waiting for it in the monitor (Qx_Can_Monitor_BufferMode_
              GetItems with a timeout): the median of 1,000 (target: 100 µs)

Run by bench/run.sh with the build folder of the simulated device:

    python bench/waits.py --modules build/<interpreter>/python
"""
import argparse
import statistics
import sys
import threading
import time

KEPT_TARGET = 0.6
WAKE_TARGET = 100e-6


def spin(seconds):
    """How many loops of pure Python one thread makes in `seconds`."""
    n, end = 0, time.perf_counter() + seconds
    while time.perf_counter() < end:
        n += 1
    return n


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--modules", required=True, help="folder of the modules built against the simulated device")
    ap.add_argument("--wakes", type=int, default=1000)
    args = ap.parse_args()
    sys.path.insert(0, args.modules)
    import qx_api_can as can
    import qx_api_common as common
    import qx_sim

    qx_sim.release_clock()
    can1, can2 = (common.Qx_Common_OpenInterface(name) for name in ("CAN1", "CAN2"))
    for port in (can1, can2):
        can.Qx_Can_InitInterface(port, 0, 0)
    can.Qx_Can_Monitor_BufferMode_Start(can2, 0, 100_000)

    alone = spin(0.5)
    got = []
    def wait_500():
        items = can.Qx_Can_Monitor_BufferMode_GetItems(can2, 500, 1)
        got.append((time.perf_counter(), items))
    waiter = threading.Thread(target=wait_500)
    sender = threading.Timer(0.2, lambda: can.Qx_Can_TxFifo_QueueMsg(can1, 0x42, [1], 1))
    start = time.perf_counter()
    waiter.start()
    sender.start()
    beside = spin(0.5)
    waiter.join()
    sender.join()
    woken = got[0][0] - start
    kept = beside / alone
    print(f"kept rate  {kept:5.2f} of a thread's rate alone while another waits 500 ms "
          f"(target {KEPT_TARGET}); the waiting thread woken at +{woken * 1000:.0f} ms by a frame sent at +200 ms, "
          f"{len(got[0][1])} frame")

    latencies = []
    sent_at = [0.0]
    ready = threading.Event()

    def wait_one():
        ready.set()
        items = can.Qx_Can_Monitor_BufferMode_GetItems(can2, 2000, 1)
        latencies.append(time.perf_counter() - sent_at[0])
        assert len(items) == 1
    for _ in range(args.wakes):
        ready.clear()
        thread = threading.Thread(target=wait_one)
        thread.start()
        ready.wait()
        time.sleep(0.0005)  # (the other thread in the device's wait by now)
        sent_at[0] = time.perf_counter()
        can.Qx_Can_TxFifo_QueueMsg(can1, 0x43, [2], 1)
        thread.join()
    wake = statistics.median(latencies)
    print(f"wake       {wake * 1e6:5.0f} µs median from a send to the waiting thread's return, of {args.wakes} "
          f"(target {WAKE_TARGET * 1e6:.0f} µs)")
    for port in (can1, can2):
        common.Qx_Common_CloseInterface(port)
    over = [name for name, bad in (("kept rate", kept < KEPT_TARGET or woken >= 0.45), ("wake", wake > WAKE_TARGET))
            if bad]
    print(f"waits over target: {', '.join(over) if over else 'none'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
