#!/usr/bin/env python3
"""Frames per second through python-can's Bus.send and Bus.recv.

A bus pair of the interface qx (CAN1 sends, CAN2 receives, on the simulated
device's bus) beside a pair of python-can's own `virtual` interface, and
each against its floor, all in one process:
  recv floor  making the same can.Message objects from Python values (what
              any interface's recv must do)
  send floor  the flat transmit binding (_qx_api_can.Qx_Can_TxFifo_QueueMsgs2)
              called with the same values: a transmit item's identifier,
              DLC, flags and data set through the flat setters, then queued
Each figure is the best of several timed loops of N frames
(time.perf_counter). Targets: qx within 1.5 of its floor (floor / qx in
frames per second) and at least as fast as virtual.

Then waiting, beside virtual in the same run:
  round trip  a request sent on CAN1 and its response from a thread that
              waits in recv on CAN2 and answers (CAN1 -> CAN2 -> CAN1): the
              median of 500 (target: at or below virtual's)
  idle recv   the CPU time a recv(2.0) takes on a bus no frame comes to
              (target: at most 5 ms)
  filtered    recv(0.05) on a bus with two filters that one code and mask
              cannot say, while a thread floods the bus with other frames:
              the calls of 50 that return within 60 ms (target: all)

Run by bench/run.sh with the build folder of the simulated device:

    python bench/pythoncan.py --modules build/<interpreter>/python
"""
import argparse
import gc
import sys
import time

TARGET = 1.5
N = 20000
IDLE_CPU_TARGET = 0.005
FILTERED_LIMIT = 0.060
FILTERED_CALLS = 50
ROUND_TRIPS = 500


def best(repeats, setup, timed):
    """The best frames per second of `repeats` loops of N frames."""
    rates = []
    for _ in range(repeats):
        setup()
        gc.collect()
        gc.disable()
        start = time.perf_counter()
        timed()
        elapsed = time.perf_counter() - start
        gc.enable()
        rates.append(N / elapsed)
    return max(rates)


def round_trip(can, tester, ecu):
    """The median seconds from a request tester sends to the response ecu
    sends back from a thread of its own, waiting in recv for each."""
    import statistics
    import threading

    def answer():
        for _ in range(ROUND_TRIPS):
            request = ecu.recv(5.0)
            ecu.send(can.Message(arbitration_id=0x7E8, data=request.data, is_extended_id=False))
    thread = threading.Thread(target=answer)
    thread.start()
    took = []
    for n in range(ROUND_TRIPS):
        request = can.Message(arbitration_id=0x7E0, data=[n & 0xFF], is_extended_id=False)
        start = time.perf_counter()
        tester.send(request)
        tester.recv(5.0)
        took.append(time.perf_counter() - start)
    thread.join()
    return statistics.median(took)


def idle_cpu(bus):
    """The CPU time of this thread in a recv(2.0) that no frame ends."""
    start = time.thread_time()
    bus.recv(2.0)
    return time.thread_time() - start


def filtered_in_time(can, sender, receiver):
    """How many of FILTERED_CALLS recv(0.05) of a filtered bus return within
    FILTERED_LIMIT while a thread floods the bus with frames the filters
    drop."""
    import threading
    stop = threading.Event()
    frame = can.Message(arbitration_id=0x300, data=[1], is_extended_id=False)

    def flood():
        while not stop.is_set():
            sender.send(frame)
    thread = threading.Thread(target=flood)
    thread.start()
    in_time = 0
    try:
        for _ in range(FILTERED_CALLS):
            start = time.perf_counter()
            receiver.recv(0.05)
            in_time += time.perf_counter() - start <= FILTERED_LIMIT
    finally:
        stop.set()
        thread.join()
    return in_time


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--modules", required=True, help="folder of the modules built against the simulated device")
    ap.add_argument("--repeats", type=int, default=7)
    args = ap.parse_args()
    sys.path.insert(0, args.modules)
    try:
        import can
    except Exception as error:
        print(f"python-can does not import under Python {sys.version.split()[0]} ({error}): no figures")
        return 0
    import _qx_api_can as flat
    from can import Message

    data = bytes(range(8))
    msg = Message(arbitration_id=0x123, data=data, is_extended_id=False)
    sender = can.Bus(interface="qx", channel="CAN1")
    receiver = can.Bus(interface="qx", channel="CAN2", monitor_buffer=4 * N)
    vsend = can.Bus(interface="virtual", channel="bench")
    vrecv = can.Bus(interface="virtual", channel="bench")

    def drain(bus):
        while bus.recv(0) is not None:
            pass

    def send(bus):
        def run():
            for _ in range(N):
                bus.send(msg)
        return run

    def recv(bus):
        def run():
            for _ in range(N):
                bus.recv(0)
        return run

    def fill(sender_bus, receiver_bus):
        def run():
            drain(receiver_bus)
            for _ in range(N):
                sender_bus.send(msg)
        return run

    port, item = sender._port, flat.new_Qx_Can_TxFifo_MsgItem2_t()
    items, values = [item], list(data) + [0] * 56
    set_id, set_dlc = flat.Qx_Can_TxFifo_MsgItem2_t_Id_set, flat.Qx_Can_TxFifo_MsgItem2_t_Dlc_set
    set_flags, set_data = flat.Qx_Can_TxFifo_MsgItem2_t_Flags_set, flat.Qx_Can_TxFifo_MsgItem2_t_Data_set
    queue = flat.Qx_Can_TxFifo_QueueMsgs2

    def send_floor():
        for _ in range(N):
            set_id(item, 0x123)
            set_dlc(item, 8)
            set_flags(item, 0)
            set_data(item, values)
            queue(port, 0, 0, items)

    stamp = time.time()

    def recv_floor():
        for _ in range(N):
            Message(timestamp=stamp, arbitration_id=0x123, is_extended_id=False, is_remote_frame=False,
                    is_error_frame=False, channel="CAN2", dlc=8, data=data, is_fd=False, is_rx=True,
                    bitrate_switch=False, error_state_indicator=False)

    # each timed send loop starts with the receiver's monitor emptied
    qx_send = best(args.repeats, lambda: drain(receiver), send(sender))
    floor_send = best(args.repeats, lambda: drain(receiver), send_floor)
    v_send = best(args.repeats, lambda: drain(vrecv), send(vsend))
    qx_recv = best(args.repeats, fill(sender, receiver), recv(receiver))
    floor_recv = best(args.repeats, lambda: None, recv_floor)
    v_recv = best(args.repeats, fill(vsend, vrecv), recv(vrecv))
    drain(receiver)
    flat.delete_Qx_Can_TxFifo_MsgItem2_t(item)
    for bus in (sender, receiver, vsend, vrecv):
        bus.shutdown()

    print(f"\npython-can {can.__version__}, Python {sys.version.split()[0]}: frames per second, best of "
          f"{args.repeats} loops of {N:,} frames (8 data bytes, standard identifier)")
    head = f"{'':<6} {'qx':>10} {'floor':>10} {'virtual':>10} {'floor/qx':>9} {'target':>7} {'qx/virtual':>11}"
    print(head)
    print("-" * len(head))
    over = []
    for name, qx, floor, virtual in (("send", qx_send, floor_send, v_send), ("recv", qx_recv, floor_recv, v_recv)):
        ratio, against = floor / qx, qx / virtual
        marks = ("" if ratio <= TARGET else f" {name} over its floor") + ("" if against >= 1 else
                                                                          f" {name} below virtual")
        if marks:
            over.append(marks.strip())
        print(f"{name:<6} {qx:10,.0f} {floor:10,.0f} {virtual:10,.0f} {ratio:9.2f} {'<=' + format(TARGET, 'g'):>7} "
              f"{against:11.2f}{'  over' if marks else ''}")
    print("send floor: the flat QueueMsgs2 with the item's members set from the values; recv floor: can.Message "
          "made from the values; virtual: python-can's own interface, a pair in this process")

    tester, ecu = can.Bus(interface="qx", channel="CAN1"), can.Bus(interface="qx", channel="CAN2")
    vtester, vecu = can.Bus(interface="virtual", channel="rt"), can.Bus(interface="virtual", channel="rt")
    qx_trip, v_trip = round_trip(can, tester, ecu), round_trip(can, vtester, vecu)
    qx_idle, v_idle = idle_cpu(ecu), idle_cpu(vecu)
    filters = [{"can_id": 0x100, "can_mask": 0x7FF}, {"can_id": 0x201, "can_mask": 0x7FF}]
    filtered = can.Bus(interface="qx", channel="CAN2", can_filters=filters)
    vfiltered = can.Bus(interface="virtual", channel="rt", can_filters=filters)
    qx_in_time = filtered_in_time(can, tester, filtered)
    v_in_time = filtered_in_time(can, vtester, vfiltered)
    for bus in (tester, ecu, vtester, vecu, filtered, vfiltered):
        bus.shutdown()
    print(f"\n{'waiting':<12} {'qx':>10} {'virtual':>10}  target")
    rows = (("round trip", f"{qx_trip * 1e3:7.3f} ms", f"{v_trip * 1e3:7.3f} ms", "<= virtual", qx_trip <= v_trip),
            ("idle recv", f"{qx_idle * 1e3:7.3f} ms", f"{v_idle * 1e3:7.3f} ms",
             f"<= {IDLE_CPU_TARGET * 1e3:g} ms CPU", qx_idle <= IDLE_CPU_TARGET),
            ("filtered", f"{qx_in_time:>7}/{FILTERED_CALLS}", f"{v_in_time:>7}/{FILTERED_CALLS}",
             f"all within {FILTERED_LIMIT * 1e3:g} ms", qx_in_time == FILTERED_CALLS))
    for name, qx, virtual, target, met in rows:
        print(f"{name:<12} {qx:>10} {virtual:>10}  {target}{'' if met else '  over'}")
        if not met:
            over.append(name)
    print("round trip: the median of a request on CAN1 answered from CAN2 by a thread waiting in recv; idle recv: "
          "the CPU time of a recv(2.0) no frame ends; filtered: recv(0.05) with two filters under a flood")
    print(f"python-can over target: {', '.join(over) if over else 'none'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
