"""The Python blocks of the README and of the guides' pages (docs/*.md):
each runs as it stands, as a new user runs it
after scripts/example.sh: in a fresh interpreter (this one's executable) from
a folder of its own, with the build's one folder of modules (<build>/python)
on PYTHONPATH and no other path or variable of the build. It must end with
status 0 and print nothing on stderr and no leak warning, and where its
comments say what it prints, print that. A block that imports a module the
build was asked to leave out is skipped."""
import glob
import os
import re

import pytest

import qxtest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
PAGES = ["README.md"] + sorted(os.path.relpath(path, ROOT) for path in glob.glob(os.path.join(ROOT, "docs", "*.md")))


def page_blocks():
    """(page, line, code) of every ```python block of the README and the
    guides, `page` being the file's path in the checkout and `line` the
    number of the block's first line of code."""
    found = []
    for page in PAGES:
        with open(os.path.join(ROOT, page)) as text:
            source = text.read()
        found += [(page, source.count("\n", 0, block.start(1)) + 1, block.group(1))
                  for block in re.finditer(r"^```python\n(.*?)^```$", source, re.DOTALL | re.MULTILINE)]
    return found


def python_blocks():
    """(name, code) of every block of page_blocks(), `name` naming its page
    and line in a form fit for a file name (first_script_40)."""
    return [(re.sub(r"\W", "_", f"{os.path.splitext(os.path.basename(page))[0]}_{line}"), code)
            for page, line, code in page_blocks()]


# Lines a block prints, where its comments say what the device answers: a
# line of code that names the block, and the lines it must print (a pattern
# where the line holds the time of the device's clock).
PRINTS = {
    'print(st.cdata(data, 16).hex(" "))': [
        "a0 a1 a2 a3 a4 a5 a6 a7 a8 a9 aa ab ac ad ae af",
        "Qx_Common_Xcp_Cmd_Upload: scripted output of 16 bytes for argument 4 (data) exceeds its 8 bytes",
        "00 00 00 00 00 00 00 00"],
    "tv.Qx_Trovix_Pdu_NumberOfPdus_Get(port, pdus)": [
        "(portHandle: 'int') -> 'int'",
        "(portHandle: 'int', numberOfPdus: \"Ref[Literal['u32_t', 'int_p']] | None\") -> 'None'", "2", "1", "[]"],
    "print(frames[0])": [
        "(portHandle: 'int', timeout: 'int', itemCount: 'int') -> 'list[Qx_Can_Monitor_BufferItem_t]'",
        re.compile(r"Qx_Can_Monitor_BufferItem_t\(Timestamp=\d{10,}, Id=291, Flags=64, Dlc=3, DataLength=3, "
                   r"Data=\[1, 2, 3, 0, 0, 0, 0, 0\]\)"), "int: u32_t Id; offset 8, 4 bytes.", "", "The frame's identifier.",
        "u8_array(8, [1, 2, 3, 4, 5, 6, 7, 8])"],
    "tv.Qx_Trovix_Signal_Write(port, 0, 0, 0, len(speed), speed)": [
        "['portHandle', 'mode', 'flags', 'signalHandle', 'dataSize', 'data']", "[1, 2]", "[52, 18]",
        "in method 'Qx_Trovix_Signal_Read', argument 6 of type 'u16_t'"],
    # a frame CAN1 sends: CAN1's monitor sees it as an echo, CAN2's as received from the bus
    "can.Qx_Can_TxFifo_QueueMsgs(can1, 100, [item])": ["0x124 [160, 161] True", "0x124 [160, 161] False"],
    "c.Qx_Common_EA_InitEvent(port, event)": ["0x600", "3"],
    "for data in qx_api.Qx_Interface_GetInterfaceList(0, 16):": [
        "CAN1 CAN 0 0", "CAN2 CAN 0 1", "LIN1 LIN 1 0", "TROVIX1 Trovix 2 0", "COMMON1 common 3 0"],
    # in FD mode FD, each frame as its flags say: the long one FD with bit-rate switch, the short one classic
    "can.Qx_Can_TxFifo_QueueMsgs2(port, 0, 100, [long, short])": [
        "4000000 20 80", "True 4000000", "0x125 15 64 [60, 61, 62, 63] True True", "0x126 2 2 [] False False"],
    "print(qx_api.Qx_GetLastErrorByPortHandle(port, code))": [
        "None", "('Qx_CloseInterface: invalid port handle 0x0000DEAD',)",
        "Qx_CloseInterface: invalid port handle 0x0000DEAD", "Qx_CloseInterface: invalid port handle 0x0000DEAD",
        "0x10001 invalid port handle", "None"],
    "ip.Al = 5": ["0 ['Al', 'this']", "['All', 'Byte', 'thisown']"],
    "qx_api_can.Qx_Can_TxFifo_QueueMsgs(port, 100, [frame])": [re.compile(r"0x123 \[1, 2, 3\] \d{10,}")],
    "print(type(error).__name__, error)": ['Exception Qx_Common_OpenInterface: no interface named "CAN9"'],
    "text = qx_api.Qx_GetLastErrorByPortHandle(port, code)": ["0x10002 not found"],
    "print(len(items) >= 10)": ["0x321 [17, 34] False", "True"],
    "qx_sim.step_clock(1_000_000)": ["100 10000"],
    "print(hex(msg.arbitration_id), list(msg.data), msg.channel, msg.is_rx)": [
        "0x123 [1, 2, 3] CAN2 True", "[{'interface': 'qx', 'channel': 'CAN1'}, {'interface': 'qx', 'channel': 'CAN2'}]"],
    'can.Bus(interface="qx", channel="CAN9")': [
        "qx: the device has no CAN interface 'CAN9'; its CAN interfaces are CAN1, CAN2",
        "qx: CAN1 is a classic CAN bus (opened without fd=True): it cannot send an FD frame"],
    "print([hex(reader.get_message(1.0).arbitration_id) for _ in range(3)])": ["['0x200', '0x201', '0x202']"],
    "print(hex(msg.arbitration_id), list(msg.data))": ["0x42 [7]"],
    "task.modify_data(can.Message(arbitration_id=0x300, data=[2], is_extended_id=False))": ["QxCyclicTask True True", "5"],
}


def statements(code):
    """The lines of code of a block, without their comments."""
    return [line.split("  #")[0].strip() for line in code.splitlines()]


def printed(code):
    """The lines the block `code` must print (PRINTS), or None."""
    found = [lines for key, lines in PRINTS.items() if key in statements(code)]
    return found[0] if found else None


def test_every_print_names_one_block():
    assert {key: sum(key in statements(code) for _, _, code in page_blocks()) for key in PRINTS} == \
        dict.fromkeys(PRINTS, 1)


@pytest.mark.parametrize("page, line, code", [pytest.param(page, line, code, id=f"{page} line {line}")
                                              for page, line, code in page_blocks()])
def test_readme_block_runs_clean(tmp_path, page, line, code):
    out, faults = qxtest.run_as_user(code, tmp_path, "block.py")
    assert not faults, f"{page}, the block at line {line}: " + "; ".join(faults) + "\nstdout:\n" + out
    expected = printed(code)
    if expected is not None:
        lines = out.splitlines()
        assert len(lines) == len(expected) and all(
            want.fullmatch(got) if isinstance(want, re.Pattern) else got == want
            for got, want in zip(lines, expected)), f"{page}, the block at line {line}: printed {lines}"


def test_the_guide_of_what_the_modules_do_not_do_has_its_sections():
    """docs/what-they-do-not-do.md groups what the modules leave out into
    sections of their own (three at least, each with its text), beside
    where they behave soundly instead."""
    with open(os.path.join(ROOT, "docs", "what-they-do-not-do.md")) as f:
        sections = re.split(r"^## ", f.read(), flags=re.M)[1:]
    texts = {section.split("\n", 1)[0]: re.sub(r"^###.*$", "", section.split("\n", 1)[1], flags=re.M)
             for section in sections}
    real = [title for title, text in texts.items() if len(text.split()) >= 40]
    assert len(real) >= 3 and real == list(texts), texts.keys()
