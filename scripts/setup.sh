#!/usr/bin/env bash
# Installs what the build and the tests need (Debian 12 packages), if missing.
#   --docs     and what the reference site needs (scripts/docs.sh)
#   --browser  and the browser its test drives (.ci/test_site.py)
set -euo pipefail
# python3, python3-pytest, python3-pycparser: the build's tools run under
# Debian's python3, and other interpreters (pyenv's CPython 3.12 and 3.13)
# take their pytest and pycparser (tests/harness.py);
# python3-hypothesis: the model test's state machine
# (tests/rules/test_rules_model.py); other interpreters take it, and the
# attrs and sortedcontainers it brings, from Debian's python3 too;
# python3-exceptiongroup, python3-tomli: what pytest imports below CPython
# 3.11 in place of the standard library's own, which Debian's python3 (3.11)
# never imports, for the harness of CPython 3.9 and 3.10;
# python3-dbg: the debug interpreter, its headers and libpython (CI's run
# with the reference-leak check);
# valgrind: the check that the modules leave nothing behind at exit;
# python3-mypy: mypy's stubtest, which checks the type stubs against the
# modules under Debian's python3 (tests/test_stubs.py), and mypy, which
# checks the examples against the installed package's stubs (.ci/test_package.py);
# python3-pytest-timeout: the time limit of every test (pytest.ini), which
# other interpreters take from Debian's python3 too;
# python3-venv: the virtual environments, with pip, that the package is
# installed into (tests/test_wheel.py, .ci/test_package.py);
# python3-can, python3-canmatrix: python-can, whose interface the package
# registers (pylib/qx_can.py, tests/can/test_can_pythoncan.py), and the
# DBC decoding its test and guide show.
packages=(build-essential cmake swig python3 python3-dev python3-dbg python3-pytest python3-pycparser python3-hypothesis python3-exceptiongroup python3-tomli valgrind python3-mypy python3-pytest-timeout python3-venv python3-can python3-canmatrix)
# --docs: Sphinx, which runs on Debian's python3 (the modules are built for
# it to be read); MyST, which reads the guides' Markdown; Graphviz, which
# draws the overview's picture; copybutton, the copy button of the code
# blocks. --browser: headless Chromium, its driver and
# Selenium, which load the built site as a reader does.
for option in "$@"; do
  case "$option" in
    --docs) packages+=(python3-sphinx python3-myst-parser graphviz python3-sphinx-copybutton) ;;
    --browser) packages+=(chromium chromium-driver python3-selenium) ;;
    *) echo "setup.sh: unknown option $option (--docs, --browser)" >&2; exit 2 ;;
  esac
done
# node and npm for pyright (below), from Debian where the machine has none.
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi

# pyright, the type checker of the stubs' tests (tests/test_stubs.py): this
# version, from the npm registry, into tools/node/ of the checkout (never
# globally); nothing is downloaded when that version is there.
pyright_version=1.1.414
tools=$(cd "$(dirname "$0")/.." && pwd)/tools/node
installed=$(node -p "require('$tools/node_modules/pyright/package.json').version" 2>/dev/null || true)
if [ "$installed" != "$pyright_version" ]; then
  npm install --prefix "$tools" --no-save --no-audit --no-fund --loglevel=error "pyright@$pyright_version" >/dev/null
fi
