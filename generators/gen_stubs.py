#!/usr/bin/env python3
"""Writes the type stubs of a module: <module>.pyi beside SWIG's proxy module
and _<module>.pyi beside the extension module, for type checkers and
editors; and the proxy module as the build installs it (--proxy-out).

    gen_stubs.py --header api/can/qx_api_can.h ... --include api ...
                 --table api/can/params.txt --interface bindings/can/qx_api_can.i
                 --proxy build/python/qx_api_can.py --module qx_api_can
                 --library base=qx_api --library can=qx_api_can ... --out build/python
    gen_stubs.py --storage --interface bindings/storage/qx_storage.i
                 --proxy build/python/qx_storage.py --records params/can/qx_api_can_storage.i ...
                 --library ... --out build/python

This file is the command line alone: it reads the tables and hands the
names to one writer per output. The concerns, each in a file of its own:
  - stub_tables.py: the tables the bindings come from, read as they read
    them: the header walk (header_walk.py): the functions, their parameters
    in native order, the records and their members, the typedefs; the
    parameter table (api/<key>/params.txt, read by gen_params.py) and the
    kinds of the module (bindings/<key>/kinds.txt), each kind's Python
    shape (KIND_SHAPES); the module's table of rules (bindings/<key>/*.i,
    TYPE_RULES); SWIG's proxy module of the same build, for the names
    alone: the Python arguments of each function in order, the classes and
    their properties (read-only where SWIG wrote no setter), the constants,
    and every flat function it calls;
  - stub_names.py: the model, what each name is in Python (its types);
  - purpose_table.py: what each function is for and its parameters mean,
    and the groups of the site's pages (api/<key>/purpose.txt);
  - stub_texts.py: what the docstrings say of each name: a function's native
    declaration and what it returns in order; a record class's native size
    and each member's declaration, offset and bytes, from the layout tables
    (api/<key>/layout.txt, layout_table.py);
  - write_stubs.py: the stubs; write_proxy.py: the proxy module's text;
    write_site.py: the site's API pages (--site-out).
Nothing is written by hand for a library: its registry line and its folders
give it its stubs.
"""
import argparse
import os
import sys
import tempfile

from pycparser import c_ast

import gen_params
import header_walk
import layout_table
from purpose_table import PurposeError, PurposeTable
import repr_shapes
from stub_names import NO_ARRAYS, LibraryNames, StorageNames, storage_arrays
from stub_tables import KIND_SHAPES, StubError, interface_summary, made_types, read_proxy, read_rules, read_table
from write_proxy import write_proxy
from write_site import write_library_pages, write_storage_pages
from write_stubs import flat_stub, proxy_stub, storage_flat_stub, storage_proxy_stub


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def library_main(args):
    kinds = gen_params.load_kinds(args.kinds)
    kinds["in_out_scalar"] = gen_params.Kind("in_out_scalar", "T", ("PARAM",), "adjacent", None, None, None,
                                             "gen_stubs.py")
    libraries = dict(item.split("=", 1) for item in args.library)
    key = next((k for k, module in libraries.items() if module == args.module),
               os.path.basename(os.path.dirname(os.path.abspath(args.interface))))
    named = f"library {key} ({args.module})"
    rules = read_rules(args.interface, kinds, named, args.root)
    lines = read_table(args.table, kinds, named, args.root)
    for line in lines + rules.lines:
        if line.kind.name not in KIND_SHAPES:
            raise StubError(f"{line.where}: kind {line.kind.name} of {named} has no Python shape: its line goes in "
                            "stub_tables.py's KIND_SHAPES")
    with tempfile.TemporaryDirectory() as folder:
        # The functions the interface declares itself, read with the headers.
        headers = list(args.header)
        if rules.declarations:
            headers.append(os.path.join(folder, f"{args.module}_interface.h"))
            write(headers[-1], "".join(f'#include "{os.path.basename(h)}"\n' for h in args.header) +
                  "\n".join(rules.declarations) + "\n")
        library = header_walk.read(headers, args.include + [os.path.dirname(h) for h in args.header], args.stub,
                                   args.cc)
    proxy = read_proxy(args.proxy, "_" + args.module)
    arrays = storage_arrays(args.storage_interface, args.records, args.root) if args.storage_interface else NO_ARRAYS
    tables = layout_table.load(args.layouts or os.path.join(args.root, "api"))
    stubs = LibraryNames(library, rules, lines, proxy, args.module,
                         made_types(args.shared_interface), libraries, arrays, tables)
    stubs.purpose = PurposeTable(args.purpose)
    if args.profile:
        stubs.purpose.apply_profile(args.profile)
    stubs.purpose.check_names(set(stubs.functions), {r.name: [m.name for m in r.members] for r in library.records})
    source = ", ".join(os.path.relpath(p, args.root) for p in [args.interface] + ([args.table] if args.table else []))
    proxy_text = proxy_stub(stubs, source, interface_summary(args.interface))
    flat_text = flat_stub(stubs, source)
    write(os.path.join(args.out, f"{args.module}.pyi"), proxy_text)
    write(os.path.join(args.out, f"_{args.module}.pyi"), flat_text)
    if args.proxy_out:
        reprs = {name: "_qx_union_repr" if isinstance(node, c_ast.Union) else "_qx_record_repr"
                 for name, node in stubs.nodes.items() if name in proxy.classes}
        write_proxy(args.proxy, args.proxy_out, proxy_text, args.module, reprs)
        repr_shapes.append(args.proxy_out, repr_shapes.shapes(
            stubs.nodes, tables, {name: list(proxy.classes[name].properties) for name in reprs}))
    if args.site_out:
        write_library_pages(args.site_out, stubs)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--module", required=True, help="the proxy module (qx_api_can)")
    ap.add_argument("--interface", required=True, help="the module's interface file")
    ap.add_argument("--proxy", required=True, help="SWIG's proxy module of the same build")
    ap.add_argument("--out", required=True, help="the folder the stubs go into")
    ap.add_argument("--proxy-out", help="writes the proxy module as installed here: SWIG's (--proxy) with the "
                                        "stub's docstrings and annotations")
    ap.add_argument("--site-out", help="writes the module's API pages for the site into SITE_OUT/<module>/ "
                                       "(the storage module's run also SITE_OUT/types.rst)")
    ap.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    ap.add_argument("--storage", action="store_true", help="the storage module")
    ap.add_argument("--records", action="append", default=[],
                    help="a library's <lib>_storage.i: the storage module's arrays of its records")
    ap.add_argument("--layouts", help="the folder of the layout tables, <key>/layout.txt (default: api/)")
    ap.add_argument("--storage-interface",
                    help="the storage module's interface, for its arrays that a library's list argument takes")
    ap.add_argument("--header", action="append", default=[])
    ap.add_argument("--include", action="append", default=[])
    ap.add_argument("--stub", default=header_walk.STUB)
    ap.add_argument("--cc")
    ap.add_argument("--table")
    ap.add_argument("--profile", help="the simulated device's profile, sim/profile.toml: what its texts add to "
                    "those of the values whose meaning is the native library's (purpose_table.apply_profile)")
    ap.add_argument("--purpose", help="the library's purpose table, api/<key>/purpose.txt (purpose_table.py); "
                                      "a missing file gives no purpose texts")
    ap.add_argument("--kinds", action="append", default=[])
    ap.add_argument("--shared-interface", action="append", default=[],
                    help="the interface of every module built (their pointer classes)")
    ap.add_argument("--library", action="append", default=[],
                    help="KEY=MODULE of every library built: the proxy module of the records of api/KEY/")
    args = ap.parse_args()
    try:
        if args.storage:
            storage_main(args)
        else:
            library_main(args)
    except (StubError, PurposeError, gen_params.TableError, header_walk.WalkError, layout_table.LayoutError) as e:
        print(f"gen_stubs: {e}", file=sys.stderr)
        return 1
    return 0



def storage_main(args):
    stubs = StorageNames(args.interface, args.records, args.root)
    proxy = read_proxy(args.proxy, "_qx_storage")
    source = os.path.relpath(args.interface, args.root)
    write(os.path.join(args.out, "_qx_storage.pyi"), storage_flat_stub(stubs, source))
    proxy_text = storage_proxy_stub(stubs, source, proxy, interface_summary(args.interface))
    write(os.path.join(args.out, "qx_storage.pyi"), proxy_text)
    if args.proxy_out:
        write_proxy(args.proxy, args.proxy_out, proxy_text, "qx_storage", {})
    if args.site_out:
        write_storage_pages(args.site_out, stubs, proxy)


if __name__ == "__main__":
    sys.exit(main())
