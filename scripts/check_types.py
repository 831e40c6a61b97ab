"""Runs a script with every result of the modules checked against the
annotation of its stub, as the test suite checks its own calls
(tests/stub_check.py):

    $(pyenv prefix 3.12)/bin/python3.12 scripts/check_types.py my_script.py [its arguments]

The script runs as `__main__`, with the modules of the build of the
interpreter running it (QX_BUILD_DIR, else build/<interpreter>/, by the rule
of scripts/interpreter.py) first on sys.path, and the stubs beside them
(--stubs <folder> reads them from another folder). When it ends, every
result that a stub's annotation does not admit is printed on stderr, naming
the function, and the status is 1; else the script's own status stands.
"""
import os
import runpy
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path[:0] = [os.path.join(ROOT, "scripts"), os.path.join(ROOT, "tests")]
import interpreter  # noqa: E402
import stub_check  # noqa: E402

del sys.path[:2]


def main(argv):
    stubs = None
    if argv[:1] == ["--stubs"] and len(argv) > 1:
        stubs, argv = argv[1], argv[2:]
    if not argv or argv[0].startswith("-"):
        sys.exit(__doc__)
    folder = interpreter.build_folder()
    if not interpreter.built(folder):
        sys.exit(interpreter.not_built(folder))
    python = os.path.join(folder, "python")
    # The script's folder first, as when it runs alone, then the modules.
    sys.path[0] = os.path.dirname(os.path.abspath(argv[0]))
    sys.path.insert(1, python)
    stub_check.install(python, stubs)
    sys.argv = list(argv)
    status = 0
    try:
        runpy.run_path(argv[0], run_name="__main__")
    except SystemExit as end:
        status = end.code
    if stub_check.faults:
        print(f"check_types: {len(stub_check.faults)} result(s) that the stubs do not admit:", file=sys.stderr)
        for fault in dict.fromkeys(stub_check.faults):
            print("  " + fault, file=sys.stderr)
        return 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
