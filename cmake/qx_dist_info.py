"""Writes, into a build's python/ folder, the .dist-info of what the build
is (METADATA and entry_points.txt, as the backend writes them into the
wheel), so that the entry points the package declares (python-can's
interface qx) are found from a build folder on sys.path as from the
installed package. Any other .dist-info of the package there goes.

    python cmake/qx_dist_info.py <python folder> <QX_NATIVE_LIB_DIR or "">
"""
import glob
import os
import shutil
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "backend"))
import qx_backend  # noqa: E402


def main(folder, native):
    table = qx_backend.project()
    args = f"-DQX_NATIVE_LIB_DIR={native}" if native else ""
    version = qx_backend.build_version(table, args)
    files = qx_backend.dist_info_files(table, version)
    name = f"{qx_backend.distribution_name(table)}-{version}.dist-info"
    for old in glob.glob(os.path.join(folder, f"{qx_backend.distribution_name(table)}-*.dist-info")):
        if os.path.basename(old) != name:
            shutil.rmtree(old)
    target = os.path.join(folder, name)
    os.makedirs(target, exist_ok=True)
    for path in ("METADATA", "entry_points.txt"):
        if path in files:
            data = files[path]
            with open(os.path.join(target, path), "wb") as f:
                f.write(data if isinstance(data, bytes) else data.encode())


if __name__ == "__main__":
    main(*sys.argv[1:3])
