#!/usr/bin/env bash
# Builds, for one interpreter (QX_PYTHON, default CPython 3.12 where the
# machine has it; scripts/python.sh), the null native libraries and the
# hand-written floor module (bench/build/<interpreter>/), a build of the
# project's modules linked against the null libraries
# (bench/build/<interpreter>/project/), and runs the benchmark (bench/bench.py)
# under that interpreter. Arguments are passed to bench.py (--repeats N,
# --target-ms MS). Then python-can's Bus.send and Bus.recv (bench/pythoncan.py)
# on the project's build against the simulated device (build/<interpreter>/),
# under the same interpreter where python-can imports there, else under
# Debian's python3 (python-can 4.1 does not import under CPython 3.12); the
# calls that wait (bench/waits.py) on that build first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/python.sh"
"$root/scripts/setup.sh"
qx_python
echo "== benchmark: $QX_PYTHON_NAME ($QX_PYTHON)"
build=$root/bench/build/$QX_BUILD_NAME
jobs=$(nproc)
cmake -S "$root/bench" -B "$build" -DPython3_EXECUTABLE="$QX_PYTHON" -DQX_PYTHON_CHOICE="QX_PYTHON=<python>" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs" >/dev/null
cmake -S "$root" -B "$build/project" -DPython3_EXECUTABLE="$QX_PYTHON" -DQX_PYTHON_CHOICE="QX_PYTHON=<python>" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQX_NATIVE_LIB_DIR="$build/null" >/dev/null
cmake --build "$build/project" -j"$jobs" >/dev/null
"$QX_PYTHON" "$root/bench/bench.py" --modules "$build/project/python" --floor "$build/python" \
  --null "$build/null" "$@"
echo
BUILD_DIR=$(qx_build_dir) "$root/scripts/build.sh" >/dev/null
"$QX_PYTHON" "$root/bench/waits.py" --modules "$(qx_build_dir)/python"
if ! "$QX_PYTHON" -c "import can; can.BusABC" 2>/dev/null; then
  echo
  echo "python-can does not import under $QX_PYTHON_NAME: its figures under Debian's python3"
  QX_PYTHON=/usr/bin/python3
  qx_python
fi
BUILD_DIR=$(qx_build_dir) "$root/scripts/build.sh" >/dev/null
"$QX_PYTHON" "$root/bench/pythoncan.py" --modules "$(qx_build_dir)/python"
