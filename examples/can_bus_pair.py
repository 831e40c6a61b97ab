"""Two python-can buses on the simulated device's CAN1 and CAN2: frames, a filter, a Notifier and a cyclic message.

python-can finds the interface ``qx`` through the package's entry point;
what CAN1 sends, CAN2 receives (the two are joined on the simulated
device's bus). Needs python-can (Debian's python3-can).
"""
import time

import can

with can.Bus(interface="qx", channel="CAN1", bitrate=500000, fd=True, data_bitrate=2000000) as sender, \
        can.Bus(interface="qx", channel="CAN2", bitrate=500000, fd=True, data_bitrate=2000000) as receiver:
    print("the device's CAN interfaces:", ", ".join(c["channel"] for c in can.detect_available_configs("qx")))

    # a classic frame, an extended one and an FD frame with bit-rate switch
    sender.send(can.Message(arbitration_id=0x123, data=[0x11, 0x22, 0x33], is_extended_id=False))
    sender.send(can.Message(arbitration_id=0x18DAF110, data=[0x02, 0x10, 0x01], is_extended_id=True))
    sender.send(can.Message(arbitration_id=0x456, data=bytes(range(64)), is_fd=True, bitrate_switch=True,
                            is_extended_id=False))
    for _ in range(3):
        msg = receiver.recv(1.0)
        assert msg is not None
        kind = "FD, bit-rate switch" if msg.bitrate_switch else "FD" if msg.is_fd else "classic"
        print(f"CAN2 received 0x{msg.arbitration_id:X} ({'extended' if msg.is_extended_id else 'standard'}, "
              f"{kind}), {msg.dlc} bytes: {bytes(msg.data[:4]).hex(' ').upper()}")

    # a filter: the acceptance filter lets 0x200 to 0x20F through
    receiver.set_filters([{"can_id": 0x200, "can_mask": 0x7F0, "extended": False}])
    for frame_id in (0x1FF, 0x201, 0x20F, 0x210):
        sender.send(can.Message(arbitration_id=frame_id, is_extended_id=False))
    passed = []
    while (msg := receiver.recv(0.1)) is not None:
        passed.append(f"0x{msg.arbitration_id:X}")
    print("the filter passed", ", ".join(passed))

    # a Notifier hands what CAN2 receives to a reader, in a thread of its own,
    # while a cyclic message of CAN1 runs on the device's engine every 20 ms
    receiver.set_filters(None)
    reader = can.BufferedReader()
    notifier = can.Notifier(receiver, [reader])
    task = sender.send_periodic(can.Message(arbitration_id=0x300, data=[0xC0, 0xFF, 0xEE], is_extended_id=False),
                                0.020)
    time.sleep(0.5)
    task.stop()
    notifier.stop()
    cyclic = []
    while (msg := reader.get_message(0)) is not None:
        cyclic.append(msg)
    gaps = [round((b.timestamp - a.timestamp) * 1000) for a, b in zip(cyclic, cyclic[1:])]
    print(f"the cyclic message 0x300 arrived {'about 25' if 20 <= len(cyclic) <= 27 else len(cyclic)} times, "
          f"{'20 ms' if gaps and set(gaps) <= {19, 20, 21} else gaps} apart")
