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
frames per second) and at least as fast as virtual. Run by bench/run.sh with
the build folder of the simulated device:

    python bench/pythoncan.py --modules build/<interpreter>/python
"""
import argparse
import gc
import sys
import time

TARGET = 1.5
N = 20000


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
    print(f"python-can over target: {', '.join(over) if over else 'none'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
