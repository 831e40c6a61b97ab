#!/usr/bin/env bash
# Installs what is missing, builds, and runs every example script of
# examples/ against the simulated device, each after a line naming it; the
# last line names the folder of the modules for one's own scripts.
#   QX_PYTHON=...   the interpreter to build for and run under (default:
#                   CPython 3.12 where the machine has it; scripts/python.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/python.sh"
"$root/scripts/setup.sh"
qx_python
echo "== $QX_PYTHON_NAME ($QX_PYTHON)"
export QX_SANITIZE=OFF
export BUILD_DIR=$(qx_build_dir)
"$root/scripts/build.sh"
export QX_BUILD_DIR=$BUILD_DIR
# Each example imports the modules as a script of one's own does: from the
# build's folder of modules, put on PYTHONPATH, as an installed package
# would be on the path.
# An example on python-can (import can) runs where python-can imports under
# the interpreter, and says so where it does not.
for example in "$root"/examples/*.py; do
  printf '\n== examples/%s\n' "$(basename "$example")"
  if grep -q '^import can$' "$example" && ! "$QX_PYTHON" -c "import can; can.BusABC" 2>/dev/null; then
    echo "skipped: python-can does not import under $QX_PYTHON_NAME (QX_PYTHON=/usr/bin/python3 runs it)"
    continue
  fi
  PYTHONPATH="$BUILD_DIR/python${PYTHONPATH:+:$PYTHONPATH}" "$QX_PYTHON" "$example"
done
printf '\n== the modules and their proxy modules for %s: %s\n' "$QX_PYTHON_NAME" "$QX_BUILD_DIR/python"
