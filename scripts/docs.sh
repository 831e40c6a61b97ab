#!/usr/bin/env bash
# Builds the reference site into build/site/ and prints the path of its
# index.html last. The site is static HTML that reads nothing from the
# network: open build/site/index.html, or serve the folder from any server.
#
# Sphinx is Debian's (python3-sphinx), which runs on Debian's CPython 3.11:
# its autodoc imports the proxy modules, so they are built for that
# interpreter (build/cpython-3.11.2/), whose build also writes the API
# reference's pages (<build>/site/api/). The Sphinx source is docs/ with
# those pages beside it as api/, put together in <build>/site/source/; the
# build runs in nitpicky mode with warnings as errors, so a reference that
# does not resolve fails it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/python.sh"
"$root/scripts/setup.sh" --docs
export QX_PYTHON=/usr/bin/python3 QX_SANITIZE=OFF
qx_python
build=$(qx_build_dir)
BUILD_DIR=$build "$root/scripts/build.sh" >/dev/null
site=$build/site
# docs/ is linked file by file, so that an edit of a page needs no new
# assembly, the README beside them (the landing page includes part of it),
# and the generated pages as api/.
rm -rf "$site/source"
mkdir -p "$site/source"
for entry in "$root"/docs/* "$root"/docs/.[!.]*; do
  [ -e "$entry" ] && ln -s "$entry" "$site/source/"
done
ln -s "$root/README.md" "$site/source/README.md"
if [ -d "$site/api" ]; then
  ln -s "$site/api" "$site/source/api"
fi
# The site is written anew each time (a page gone from the sources goes
# from the site too); the pages Sphinx read before are read again only when
# they changed (<build>/site/doctrees/).
out=$root/build/site
rm -rf "$out"
PYTHONPATH="$build/python${PYTHONPATH:+:$PYTHONPATH}" QX_ROOT=$root \
  "$QX_PYTHON" -m sphinx -b html -n -W --keep-going -q -j auto \
  -d "$site/doctrees" "$site/source" "$out"
echo "$out/index.html"
