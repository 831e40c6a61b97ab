"""The functions that every record made and freed runs (converting the
object, making it, entering its storage, its dealloc) lie in each module
together, from the start of a page on, each from the start of a cache line,
with no other function among them; the helpers they must inline (the
allocation entry, the storage's bookkeeping of a freed block) have no code
of their own. Their code and places then depend on their own source alone,
not on how large the rest of the module grew (the compiler's inlining and
layout follow the whole module otherwise)."""
import os
import subprocess

import pytest

import qxtest

HOT = {"qx_convert", "qx_make_object", "qx_made_enter", "qx_pointer_dealloc"}
HOT_WHERE_USED = {"qx_make_object_aside"}  # (only the modules that return records made before the call)
INLINED = {"qx_free", "qx_malloc_at", "qx_calloc_at", "qx_realloc_at", "qx_new_result", "qx_storage_freed",
           "qx_storage_freed_keeping", "qx_made_forget", "qx_made_forget_keeping", "qx_blocks_remove", "qx_block_spare", "qx_made_orphaned", "qx_take_link",
           "qx_release"}


def functions(path):
    """(address, size, name) of each function the module's symbol table
    holds, in order of address."""
    out = subprocess.run(["nm", "--defined-only", "--numeric-sort", "--print-size", path], check=True,
                         stdout=subprocess.PIPE, text=True).stdout
    found = []
    for line in out.splitlines():
        fields = line.split()
        if len(fields) == 4 and fields[2] in "tT":
            found.append((int(fields[0], 16), int(fields[1], 16), fields[3]))
    return found


def module_path(name):
    folder = os.path.join(os.environ["QX_BUILD_DIR"], "python")
    return next(os.path.join(folder, f) for f in sorted(os.listdir(folder))
                if f.startswith(name + ".") and f.endswith(".so"))


@pytest.mark.parametrize("name", qxtest.built_modules())
def test_the_functions_of_a_record_made_and_freed_lie_together_from_a_page_on(name):
    found = functions(module_path(name))
    # (a clone the compiler made of one, name.constprop.N, is the function; its cold part, name.cold, lies elsewhere)
    hot = [(at, size, n) for at, size, n in found
           if n.split(".")[0] in HOT | HOT_WHERE_USED and not n.endswith(".cold")]
    assert {n.split(".")[0] for _, _, n in hot} >= HOT
    start, end = hot[0][0], max(at + size for at, size, _ in hot)
    assert start % 4096 == 0
    assert [n for at, _, n in hot if at % 64] == []
    names = {n for _, _, n in hot}
    assert [n for at, _, n in found if start <= at < end and n not in names] == []
    assert sorted({n.split(".")[0] for _, _, n in found} & INLINED) == []
