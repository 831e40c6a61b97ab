"""The type stubs the build writes beside the modules (generators/gen_stubs.py;
<build>/python/*.pyi), checked three ways:
  - pyright (pinned, installed into tools/node/ by scripts/setup.sh), in strict
    mode, finds no error in the examples and the guides' Python blocks, and
    finds the faults a script makes with the modules' types (a str for an int
    member, an int for a record, a list taken for a str, a misspelt member, a
    cell of another C type);
  - mypy's stubtest (Debian's python3-mypy) finds each stub true to its module,
    under Debian's python3, the one interpreter that has mypy;
  - the check of every result against its stub (tests/stub_check.py, on in
    the whole suite) reports a result its stub does not admit, naming the
    function;
  - every argument a stub types as a cell takes the cells of the types it
    names and no other, as the binding converts it;
  - every argument a stub types as a list takes the storage module's arrays
    it names and no other, as the binding's list rules read it;
  - every parameter a stub marks positional-only is refused as a keyword,
    and every other one taken as one;
  - the generator refuses a rule it cannot type (a macro it does not know,
    a kind without a Python shape), naming it and the library;
  - the docstrings say what the modules show: the items a call returns, a
    record's size, each member's offset, bytes, array length and type.
"""
import ast
import ctypes
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import sysconfig
import types

import pytest

import qxtest
import test_readme

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
PYRIGHT = os.path.join(ROOT, "tools", "node", "node_modules", ".bin", "pyright")
PYTHON_DIR = qxtest.proxy_folder()

# The entries of stubtest's allowlist (docs/type-checking.md
# says why each is there): names that exist for type checkers alone.
STUBTEST_ALLOWLIST = [
    "_qx_storage.Pointer",
    "_qx_storage.Holds",
    "_qx_storage.Ref",
    "_qx_storage.AnyRef",
]


def pyright(folder, files):
    """pyright's diagnostics (file, line, rule, message) for `files` in
    `folder`, in strict mode, with the modules' folder and scripts/ on its
    search path and this interpreter's version."""
    if not os.path.exists(PYRIGHT):
        pytest.fail(f"pyright is not installed in {os.path.dirname(PYRIGHT)}: bash scripts/setup.sh installs it "
                    "(with npm, from the npm registry)")
    config = {"typeCheckingMode": "strict", "pythonVersion": f"{sys.version_info[0]}.{sys.version_info[1]}",
              "extraPaths": [PYTHON_DIR, os.path.join(ROOT, "scripts")]}
    with open(os.path.join(folder, "pyrightconfig.json"), "w") as f:
        json.dump(config, f)
    done = subprocess.run([PYRIGHT, "--outputjson", *files], cwd=folder, capture_output=True, text=True,
                          env=qxtest.tool_env(), timeout=300)
    try:
        report = json.loads(done.stdout)
    except ValueError:
        pytest.fail(f"pyright gave no report (status {done.returncode}):\n{done.stdout}\n{done.stderr}")
    return [(os.path.basename(d["file"]), d["range"]["start"]["line"] + 1, d.get("rule", ""), d["message"])
            for d in report["generalDiagnostics"] if d["severity"] == "error"]


def test_examples_and_readme_blocks_check_clean_in_strict_mode(tmp_path):
    """Each example and block that imports no module the build leaves out,
    nor python-can or canmatrix (whose types are theirs, not the stubs')."""
    sources = {}
    for path in sorted(os.listdir(os.path.join(ROOT, "examples"))):
        if path.endswith(".py"):
            with open(os.path.join(ROOT, "examples", path)) as f:
                sources[path] = f.read()
    sources.update({f"readme_line_{line}.py": code for line, code in test_readme.python_blocks()})
    files = []
    for path, code in sources.items():
        if not set(qxtest.system_modules(code)) & set(qxtest.left_out_modules()) and not qxtest.third_party(code):
            (tmp_path / path).write_text(code)
            files.append(path)
    assert files
    errors = pyright(tmp_path, files)
    assert not errors, "\n".join(f"{f}:{line}: {message} ({rule})" for f, line, rule, message in errors)


# A script with a fault a checker sees on each marked line, and the rule it
# breaks there; the other lines are right.
FAULTS = '''\
import qx_api, qx_storage, _qx_api, _qx_api_common
ip = qx_api.Qx_IpAddress_t()
ip.All = "x"                                   # reportAttributeAccessIssue: an int member
port = qx_api.Qx_OpenInterface(5)              # reportArgumentType: a record, not an int
v = qx_api.Qx_GetApiVersion()
v.upper()                                      # reportAttributeAccessIssue: a list of ints
ip.Al = 5                                      # reportAttributeAccessIssue: no such member
qx_api.Qx_GetParamSize(port, qx_storage.new_u8_p())     # reportArgumentType: a u32_t cell
qx_api.Qx_GetParamSize(port, qx_storage.new_u32_p())
qx_api.Qx_GetParamSize(port, qx_api.int_p())
info = _qx_api.new_Qx_InterfaceInfo_t()
_qx_api.Qx_InterfaceInfo_t_Type_set(info, 7)
_qx_api.Qx_IpAddress_t_All_set(info, 7)        # reportArgumentType: a record of another type
_qx_api.Qx_InterfaceInfo_t_Type_get(self=info)  # reportCallIssue: a flat function takes no keyword
_qx_api.delete_Qx_InterfaceInfo_t(info)
_qx_api_common.Qx_Common_EA_InitEvent_Cmd_t_EventType_set(None, 5)   # reportArgumentType: a u16_t cell
_qx_api_common.Qx_Common_EA_InitEvent_Cmd_t_EventType_set(None, qx_storage.copy_u16_p(5))
name: str = qx_api.Qx_Interface_Name_Get(qx_api.Qx_Interface_GetInterfaceList(0, 1)[0])
count: str = qx_api.Qx_GetResponseTimeout(port)  # reportAssignmentType: an int
'''


# The storage module's arrays where the bindings read a list: an array of
# ints passes where ints go (a list of bytes, a buffer, a member's array), one
# of floats or of records does not, and an array is no Sequence.
ARRAY_FAULTS = '''\
import qx_api, qx_api_can, qx_api_trovix, qx_storage as st
qx_api.Qx_Command(1, 1, st.u8_array(8))
qx_api.Qx_Command(1, 1, st.s64_array(8))
qx_api.Qx_Command(1, 1, b"\\x01\\x02")
qx_api.Qx_Command(1, 1, st.float_array(8))                # reportArgumentType: float items
qx_api.Qx_Command(1, 1, st.Qx_InterfaceData_t_array(1))   # reportArgumentType: records
qx_api_can.Qx_Can_Monitor_ListMode_GetItem(1, 0, None, None, None, None, st.u32_array(8))
qx_api_can.Qx_Can_Nm_Config_SetData(1, st.u8_array(8), st.u16_array(8))
key = qx_api_trovix.Qx_Trovix_Csm_Key_128Bit_Cmd_t()
key.Key = st.u8_array(16)
key.Key = st.float64_array(16)                            # reportAttributeAccessIssue: float items
st.u8_array(8).index(0)                                   # reportAttributeAccessIssue: no Sequence method
qx_api_can.Qx_Can_TxFifo_QueueMsgs(1, 0, [qx_api_can.Qx_Can_TxFifo_MsgItem_t()])
qx_api_can.Qx_Can_TxFifo_QueueMsgs(1, 0, st.Qx_Can_TxTrace_Msg_t_array(1))  # reportArgumentType: other records
'''


@pytest.mark.parametrize("script, needs", [(FAULTS, ["_qx_api_common"]),
                                           (ARRAY_FAULTS, ["_qx_api_can", "_qx_api_trovix"])],
                         ids=["cells-members-results", "storage-arrays"])
def test_a_checker_sees_what_the_bindings_refuse(tmp_path, script, needs):
    left_out = set(needs) & set(qxtest.left_out_modules())
    if left_out:
        pytest.skip(f"{', '.join(sorted(left_out))} left out of this build (QX_SKIP_LIBRARIES)")
    (tmp_path / "faults.py").write_text(script)
    expected = {(number, line.split("# ")[1].split(":")[0])
                for number, line in enumerate(script.splitlines(), 1) if "# report" in line}
    found = {(line, rule) for _, line, rule, _ in pyright(tmp_path, ["faults.py"])}
    # Each marked line's fault, and errors on those lines alone (strict mode
    # adds its own about what a fault leaves unknown).
    assert expected <= found and {line for line, _ in found} == {line for line, _ in expected}


# ---- stubtest ---------------------------------------------------------------------
def mypy_interpreter():
    """Whether this interpreter is Debian's python3, whose python3-mypy
    stubtest is (mypy 1.0.1 imports under no other)."""
    return os.path.realpath(sys.executable).startswith("/usr/bin/python3")


@pytest.mark.skipif(not mypy_interpreter(),
                    reason="mypy's stubtest is Debian's python3-mypy, which imports only under Debian's python3 "
                           "(the CI run of Debian's 3.11 checks the stubs with it)")
def test_stubtest_finds_every_stub_true_to_its_module(tmp_path):
    try:
        import mypy.stubtest  # noqa: F401
    except ImportError:
        pytest.fail("mypy's stubtest is missing: bash scripts/setup.sh installs python3-mypy")
    modules = [name for flat in qxtest.built_modules() for name in (flat, flat[1:])]
    allowlist = tmp_path / "allowlist.txt"
    allowlist.write_text("\n".join(STUBTEST_ALLOWLIST) + "\n")
    done = subprocess.run(
        [sys.executable, "-m", "mypy.stubtest", "--allowlist", str(allowlist), *modules],
        cwd=tmp_path, capture_output=True, text=True, timeout=600,
        env=qxtest.child_env(PYTHON_DIR, MYPYPATH=PYTHON_DIR, MYPY_CACHE_DIR=str(tmp_path / "cache")))
    assert done.returncode == 0, done.stdout[-20000:] + done.stderr[-5000:]


# ---- the check of results against the stubs ---------------------------------------
def test_a_result_its_stub_does_not_admit_fails_the_script_naming_the_function(tmp_path):
    """A copy of the stubs in which Qx_GetApiVersion returns an int (it returns
    a list of three): scripts/check_types.py runs a script calling it through
    the proxy module, and names both paths of the call."""
    stubs = tmp_path / "stubs"
    stubs.mkdir()
    for name in os.listdir(PYTHON_DIR):
        if name.endswith(".pyi"):
            with open(os.path.join(PYTHON_DIR, name)) as f:
                text = f.read()
            text, n = re.subn(r"^def Qx_GetApiVersion\(\) -> list\[int\]:", "def Qx_GetApiVersion() -> int:", text,
                              flags=re.M)
            assert n == (name in ("qx_api.pyi", "_qx_api.pyi"))
            (stubs / name).write_text(text)
    script = tmp_path / "version.py"
    script.write_text("import qx_api\nprint(qx_api.Qx_GetApiVersion())\n")
    check = [sys.executable, os.path.join(ROOT, "scripts", "check_types.py")]
    done = subprocess.run(check + ["--stubs", str(stubs), str(script)], capture_output=True, text=True,
                          timeout=120)
    assert done.returncode == 1 and done.stdout == "[5, 3, 120]\n"
    assert "_qx_api.Qx_GetApiVersion returned [5, 3, 120] (list), which its stub's annotation `int` does not " \
           "admit" in done.stderr
    assert "qx_api.Qx_GetApiVersion returned [5, 3, 120] (list)" in done.stderr
    # The stubs as built admit it: the script's own status stands.
    done = subprocess.run(check + [str(script)], capture_output=True, text=True, timeout=120)
    assert (done.returncode, done.stdout, done.stderr) == (0, "[5, 3, 120]\n", "")


# ---- what the stubs claim of cells ------------------------------------------------
def cells():
    """{C type: a maker of zeroed storage of it} of every cell the modules make
    (`new_<name>_p()` of every module built: the storage module's, int_p,
    char_p), the C type as the cell's repr names it. Where the storage
    module makes arrays of the type, the maker makes an array of 64 (of the
    same pointer type): a binding that passes storage unchecked (the serial
    settings of Qx_Interface_GetInterfaceList_Serial) has the native side
    read as far as the library says, 64 bytes there, which a cell does not
    reach."""
    import stub_check
    found = {}
    for name in qxtest.built_modules():
        module = __import__(name)
        for attr in dir(module):
            if re.fullmatch(r"new_\w+_p", attr):
                probe = qxtest.owned(getattr(module, attr)())
                array = getattr(module, attr[:-2] + "_array", None)
                found[stub_check._ctype(probe)] = (lambda array=array: array(64)) if array else getattr(module, attr)
    return found


def stub_functions(flat):
    """(name, [(argument, annotation)], native argument names or None) of
    every function of a flat stub."""
    import ast
    with open(os.path.join(PYTHON_DIR, f"{flat}.pyi")) as f:
        tree = ast.parse(f.read())
    for node in tree.body:
        if isinstance(node, ast.FunctionDef):
            doc = ast.get_docstring(node) or ""
            declared = re.match(r"[^(]*\((.*)\)$", declaration_in(doc) or "")
            native = [re.findall(r"\w+", p)[-1] for p in declared.group(1).split(",")] if declared else None
            yield node.name, [(a.arg, ast.unparse(a.annotation)) for a in node.args.posonlyargs], native


def declaration_in(doc):
    """The native declaration a function's docstring gives in its C code
    block, else None (a flat getter, a constructor)."""
    found = re.search(r"^\.\. code-block:: c\n\n    (.+)$", doc, flags=re.M)
    return found.group(1) if found else None


def literal_names(annotation):
    """The C types a `Ref[Literal[...]]` annotation (`| None` or not)
    names, else None."""
    m = re.fullmatch(r"Ref\[Literal\[((?:'[^']*'(?:, )?)+)\]\]( \| None)?", annotation)
    return re.findall(r"'([^']*)'", m.group(1)) if m else None


def value_for(annotation, makers, records):
    """A value an annotation admits, for the arguments not probed."""
    plain = {"int": 0, "float": 0.0, "str": "", "tuple[int, int, int, int]": (0, 0, 0, 0)}
    if annotation in plain:
        return plain[annotation]
    if annotation.startswith("Sequence["):
        return []
    if annotation.endswith("| None"):
        return None
    names = literal_names(annotation) or [None]
    make = records.get(names[0]) or makers.get(names[0])
    return qxtest.owned(make()) if make else None


@pytest.mark.parametrize("flat", [m for m in qxtest.built_modules() if m != "_qx_storage"])
def test_a_cell_argument_takes_the_cells_its_stub_names_and_no_other(flat):
    """Every argument a stub types as a cell (Ref[Literal[...]] of cell types),
    given a cell of each type the modules make, is refused as the binding's
    conversion refuses it (TypeError naming the argument) exactly when the
    stub does not name the cell's type. The other arguments take values
    their annotations admit."""
    makers = cells()
    records = {}
    for name in qxtest.built_modules():
        module = __import__(name)
        records.update({attr[4:]: getattr(module, attr) for attr in dir(module)
                        if attr.startswith("new_") and not re.fullmatch(r"new_\w+_p", attr)})
    module = __import__(flat)
    probed, wrong = [], []
    for name, arguments, native in stub_functions(flat):
        if name.startswith("delete_") or name.endswith(("_swiginit", "_swigregister")):
            continue
        for at, (argument, annotation) in enumerate(arguments):
            named = literal_names(annotation)
            if not named or not set(named) <= set(makers):
                continue  # no cell: a record, a text, ...
            args = [value_for(other, makers, records) for _, other in arguments]
            position = native.index(argument) + 1 if native else at + 1
            for ctype, make in makers.items():
                args[at] = qxtest.owned(make())
                try:
                    getattr(module, name)(*args)
                    refused = False
                except TypeError as error:
                    refused = f"argument {position} of type" in str(error)
                except Exception:
                    refused = False
                probed.append((name, argument, ctype))
                if refused == (ctype in named):
                    wrong.append(f"{flat}.{name} {argument}: a {ctype} cell "
                                 f"{'refused' if refused else 'taken'}, its stub says {annotation}")
    if not probed:
        pytest.skip(f"{flat} has no cell argument")
    assert not wrong, "\n".join(wrong)


# ---- what the stubs claim of lists ------------------------------------------------
# What the list rules raise for an object they do not read as the list they
# take (no sequence, a sequence of other items, of another length; the
# address tuple of _qx_api_common), in either wording.
LIST_REFUSALS = ("Expecting a sequence", "list must contain", "expected a tuple", "tuple must have")


def list_refusal(function, args):
    """The message with which the binding refuses the list it is given in
    `args`, else None (the call ran, or failed past the conversions)."""
    try:
        qxtest.owned(function(*args))
    except (TypeError, ValueError, OverflowError) as error:
        if any(text in str(error) for text in LIST_REFUSALS):
            return str(error)
    except Exception:
        pass
    return None


def storage_array_classes():
    """{name: class} of every array class of the storage module: those of
    the element types and those of records."""
    import qx_storage
    return {name: cls for name, cls in vars(qx_storage).items()
            if isinstance(cls, type) and issubclass(cls, qx_storage._StorageArray) and not name.startswith("_")}


def split_top(annotation):
    """The members of a union annotation, outside brackets."""
    parts, depth, start = [], 0, 0
    for at, ch in enumerate(annotation):
        depth += (ch == "[") - (ch == "]")
        if ch == "|" and depth == 0:
            parts.append(annotation[start:at].strip())
            start = at + 1
    return parts + [annotation[start:].strip()]


def list_arguments(arguments):
    """The positions of the arguments a stub types as a list."""
    return [at for at, (_, annotation) in enumerate(arguments) if annotation.startswith(("Sequence[", "tuple["))]


@pytest.mark.parametrize("flat", [m for m in qxtest.built_modules() if m != "_qx_storage"])
def test_a_list_argument_takes_the_storage_arrays_its_stub_names_and_no_other(flat):
    if not any(list_arguments(arguments) for _, arguments, _ in stub_functions(flat)):
        pytest.skip(f"{flat} has no list argument")
    probe_list_arguments(flat)


# A record array's items import the proxy module of their record, which
# registers its classes for the rest of the process: the probes run in a
# child.
@qxtest.isolated
def probe_list_arguments(flat):
    """Every argument a stub types as a list (a list of ints, of records or of
    cells, a member's array, the address tuple), given an array of each
    class the storage module makes, is read as the list it stands for
    exactly when the stub names the array's class: the list rules read any
    sequence of the items they take (qx_read_ints, qx_pointees_from_sequence),
    so an array of ints passes where ints go, an array of floats or of
    records does not. The other arguments hold values the binding takes, so
    that a refusal is the probed argument's."""
    makers, records = cells(), {}
    for name in qxtest.built_modules():
        module = __import__(name)
        records.update({attr[4:]: getattr(module, attr) for attr in dir(module)
                        if attr.startswith("new_") and not re.fullmatch(r"new_\w+_p", attr)})
    arrays = storage_array_classes()
    module = __import__(flat)
    probed, wrong = [], []
    for name, arguments, _ in stub_functions(flat):
        lists = list_arguments(arguments)
        if not lists or name.startswith("delete_"):
            continue
        function = getattr(module, name)
        args = [value_for(annotation, makers, records) for _, annotation in arguments]
        lengths = {}
        # First a list of the right length in each list argument, in order,
        # each found reached: a non-sequence there is refused as a list. The
        # lists after it hold a non-sequence meanwhile, whose refusal names
        # no length.
        for at in lists:
            args[at] = object()
        for at in lists:
            argument, annotation = arguments[at]
            assert list_refusal(function, args), f"{flat}.{name}: the list {argument} is not reached"
            head = split_top(annotation)[0]
            inner = head[head.index("[") + 1:-1]
            item = 0 if inner in ("int", "int, int, int, int") else value_for(inner, makers, records)
            args[at] = (0, 0, 0, 0) if head.startswith("tuple[") else [item]
            refusal = list_refusal(function, args)
            count = re.search(r"with (\w+) elements", refusal or "")
            if count and "at most" not in refusal:
                length = count.group(1)
                length = int(length, 0) if length[0].isdigit() else getattr(module, length)
                args[at] = [item] * length
            lengths[at] = len(args[at])
        refusal = list_refusal(function, args)
        assert not refusal, f"{flat}.{name}: {args} refused: {refusal}"
        for at in lists:
            argument, annotation = arguments[at]
            named = set(re.findall(r"qx_storage\.(\w+)", annotation))
            taken_before = args[at]
            for array_name, cls in arrays.items():
                args[at] = cls(lengths[at])
                taken = list_refusal(function, args) is None
                probed.append((name, argument, array_name))
                if taken != (array_name in named):
                    wrong.append(f"{flat}.{name} {argument}: a {array_name} {'taken' if taken else 'refused'}, "
                                 f"its stub says {annotation}")
            args[at] = taken_before
    assert probed
    assert not wrong, "\n".join(wrong)


# ---- what the stubs claim of keywords ---------------------------------------------
# What the interpreter raises for a keyword that a function does not take: a
# builtin of METH_O or METH_VARARGS (every flat function, the pointer
# object's methods), a positional-only parameter of a Python function, a
# name it lacks.
KEYWORD_REFUSALS = ("takes no keyword arguments", "positional-only arguments passed as keyword",
                    "unexpected keyword argument")


def keyword_refusal(call, **keywords):
    """The message with which `call` refuses the keywords, else None (it ran,
    or failed converting them)."""
    try:
        qxtest.owned(call(**keywords))
    except TypeError as error:
        if any(text in str(error) for text in KEYWORD_REFUSALS):
            return str(error)
    except Exception:
        pass
    return None


def stub_defs(stub):
    """(class node or None, def node) of every function and method of a stub,
    each name once (an overload's first), properties left out."""
    import ast
    with open(os.path.join(PYTHON_DIR, f"{stub}.pyi")) as f:
        tree = ast.parse(f.read())
    for owner, body in [(None, tree.body)] + [(node, node.body) for node in tree.body
                                              if isinstance(node, ast.ClassDef)]:
        seen = set()
        for node in body:
            decorators = {ast.unparse(d) for d in getattr(node, "decorator_list", [])}
            if isinstance(node, ast.FunctionDef) and node.name not in seen and not any(
                    d == "property" or d.endswith(".setter") for d in decorators):
                seen.add(node.name)
                yield owner, node, "staticmethod" in decorators


def import_proxies():
    """Imports the proxy module of every module built, as a library over
    the modules would: each registers its record classes, so that what a
    module returns of another's record (_qx_api_can's copies of
    Qx_Common_Signal_t) is an instance freed by its class's destructor."""
    for flat in qxtest.built_modules():
        __import__(flat[1:])


def unchecked(call):
    """The module's own function or method, not the result check's wrapper
    around it (tests/stub_check.py: its __call__ has a `self` of its own, and
    takes any keyword)."""
    function = getattr(call, "__func__", None)
    if function is not None and hasattr(function, "__wrapped__"):
        return types.MethodType(function.__wrapped__, call.__self__)
    return getattr(call, "__wrapped__", call)


@pytest.mark.parametrize("stub", [name for flat in qxtest.built_modules() for name in (flat, flat[1:])])
@qxtest.isolated  # it imports the proxy modules, which register their classes
def test_a_stub_takes_keywords_exactly_where_the_module_does(stub):
    """Each parameter a stub does not mark positional-only is taken as a
    keyword at run time, and each it marks is refused as one: the flat
    functions (builtins) take none, SWIG's proxy functions and methods
    (Python functions) take every one, the pointer object's methods none.
    The values are objects no conversion takes, so nothing reaches a native
    function."""
    import _qx_storage
    import_proxies()
    module = __import__(stub)
    instances = {"Pointer": qxtest.owned(_qx_storage.new_u8_p())}
    wrong, probed = [], 0
    for owner, node, static in stub_defs(stub):
        if owner is None:
            call = getattr(module, node.name)
        else:
            if owner.name not in instances:
                cls = getattr(module, owner.name, None)
                if cls is None:
                    continue  # a name for type checkers alone (Holds)
                init = next((n for n in owner.body if getattr(n, "name", None) == "__init__"), None)
                instances[owner.name] = cls(*[1] * (len(init.args.args) - 1 if init else 0))
            call = getattr(type(instances[owner.name]) if static else instances[owner.name], node.name)
        call = unchecked(call)
        positional = [a.arg for a in node.args.posonlyargs]
        keywords = [a.arg for a in node.args.args]
        if owner is not None and not static:
            (positional if positional else keywords).pop(0)  # self, bound
        what = f"{stub}.{owner.name + '.' if owner else ''}{node.name}"
        sentinel = object()
        if keywords:
            probed += 1
            refusal = keyword_refusal(lambda **kw: call(*[sentinel] * len(positional), **kw),
                                      **dict.fromkeys(keywords, sentinel))
            if refusal:
                wrong.append(f"{what}: its stub takes {', '.join(keywords)} as keywords; the module: {refusal}")
        if positional:
            probed += 1
            if not keyword_refusal(call, **dict.fromkeys(positional, sentinel)):
                wrong.append(f"{what}: its stub marks {', '.join(positional)} positional-only; the module takes "
                             "them as keywords")
    assert probed
    assert not wrong, "\n".join(wrong[:50]) + f"\n({len(wrong)} in all)"


# ---- the generator refuses what it cannot type ------------------------------------
GEN_STUBS = os.path.join(ROOT, "generators", "gen_stubs.py")
OWN_MACRO = "%define QX_OWN_SCALAR(TYPE)\nQX_UNSIGNED_SCALAR(TYPE)\n%enddef\n"


def run_gen_stubs(tmp_path, key, edits):
    """gen_stubs.py run as the build runs it for library `key` (None: the
    storage module) on copies of its interface folder, parameter table and
    kinds table, each edited: {file name: (text, replacement)}, text None
    appending the replacement (to a file the library lacks: written). The
    proxy modules and tables of the other modules are the build's."""
    names = {k: m[1:] for k, m in qxtest.registry().items() if m in qxtest.built_modules()}
    folder = tmp_path / "bindings" / (key or "storage")
    shutil.copytree(os.path.join(ROOT, "bindings", key or "storage"), folder)
    tables = tmp_path / "api" / (key or "storage")
    tables.mkdir(parents=True)
    for name in ("params.txt", "kinds.txt"):
        source = os.path.join(ROOT, "api" if name == "params.txt" else "bindings", key or "storage", name)
        if os.path.exists(source):
            shutil.copy(source, tables / name)
    for name, (text, replacement) in edits.items():
        path = folder / name if name.endswith(".i") else tables / name
        if text is None:
            path.write_text((path.read_text() if path.exists() else "") + replacement)
        else:
            assert text in path.read_text(), f"{name} holds no {text!r}"
            path.write_text(path.read_text().replace(text, replacement, 1))
    build = os.path.dirname(PYTHON_DIR)
    swig_proxy = os.path.join(build, "swig_proxy")  # SWIG's proxy modules, which the generator reads
    args = [f"--library={k}={m}" for k, m in names.items()]
    args += [f"--records={build}/params/{k}/{m}_storage.i" for k, m in names.items()]
    if key is None:
        args += ["--storage", "--module", "qx_storage", "--interface", str(folder / "qx_storage.i"),
                 "--proxy", os.path.join(swig_proxy, "qx_storage.py")]
    else:
        lib = names[key]
        args += ["--module", lib, "--interface", str(folder / f"{lib}.i"), "--proxy", os.path.join(swig_proxy, f"{lib}.py"),
                 f"--storage-interface={ROOT}/bindings/storage/qx_storage.i"]
        args += [f"--shared-interface={ROOT}/bindings/{k}/{m}.i" for k, m in names.items()]
        args += [item for header in sorted(glob.glob(os.path.join(ROOT, "api", key, "*.h")))
                 for item in ("--header", header)]
        args += [item for folder_ in [os.path.join(ROOT, "api")] + sorted(glob.glob(os.path.join(ROOT, "api", "*", "")))
                 for item in ("--include", folder_.rstrip("/"))]
        args += [item for name in ("params.txt", "kinds.txt") if (tables / name).exists()
                 for item in ("--table" if name == "params.txt" else "--kinds", str(tables / name))]
    out = tmp_path / "out"
    out.mkdir()
    return subprocess.run([sys.executable, GEN_STUBS, *args, "--out", str(out)], capture_output=True, text=True,
                          timeout=300)


# (library key or None for the storage module, edits, what the refusal names)
REFUSED = {
    "a module's own macro in its interface": (
        "base", {"qx_api.i": ("QX_OPAQUE_VALUE(u16_t)", OWN_MACRO + "QX_OWN_SCALAR(u16_t)")},
        ["qx_api.i:", "QX_OWN_SCALAR(u16_t)", "library base (qx_api)"]),
    "a module's own macro in its own rules": (
        "common", {"qx_api_common.i": ("QX_OPAQUE_VALUE(u16_t)", ""),
                   "qx_common_rules.i": (None, OWN_MACRO + "QX_OWN_SCALAR(u16_t)\n")},
        ["qx_common_rules.i:", "QX_OWN_SCALAR(u16_t)", "library common (qx_api_common)"]),
    "a macro in the storage module's interface": (
        None, {"qx_storage.i": ("QX_STORAGE_CELL(u8_t, u8_p)", OWN_MACRO + "QX_OWN_SCALAR(u8_t)\n"
                                "QX_STORAGE_CELL(u8_t, u8_p)")},
        ["qx_storage.i:", "QX_OWN_SCALAR(u8_t)", "the storage module"]),
    "a kind of the parameter table with no Python shape": (
        "base", {"kinds.txt": (None, "own_bytes   DATA, LENGTH   | DATA, LENGTH |\n"),
                 "params.txt": ("heap_bytes                u8_t const *const data",
                                "own_bytes                 u8_t const *const data")},
        ["params.txt:", "own_bytes", "library base (qx_api)", "KIND_SHAPES"]),
}


@pytest.mark.parametrize("key, edits, named", REFUSED.values(), ids=REFUSED.keys())
def test_the_generator_refuses_a_rule_it_cannot_type_naming_it_and_the_library(tmp_path, key, edits, named):
    """A rule macro gen_stubs.py does not know (here a module's own, expanding
    to QX_UNSIGNED_SCALAR where the module had a pointer object) could make
    any type anything: the generation fails, naming the macro, where it is
    applied and the library; so does a kind of a parameter table that has no
    Python shape, naming the table. The same copies unedited generate."""
    module = qxtest.registry()[key] if key else "_qx_storage"
    if module in qxtest.left_out_modules():
        pytest.skip(f"{module} is left out of this build (QX_SKIP_LIBRARIES)")
    done = run_gen_stubs(tmp_path / "as built", key, {})
    assert done.returncode == 0, done.stderr
    done = run_gen_stubs(tmp_path / "edited", key, edits)
    assert done.returncode == 1 and done.stderr.startswith("gen_stubs: "), \
        f"generated (status {done.returncode}) {done.stderr}"
    missing = [text for text in named if text not in done.stderr]
    assert not missing, f"{done.stderr} names no {missing}"


# ---- what the docstrings say of results -------------------------------------------
def stub_doc(stub, name):
    import ast
    with open(os.path.join(PYTHON_DIR, f"{stub}.pyi")) as f:
        tree = ast.parse(f.read())
    return next(ast.get_docstring(node) for node in tree.body
                if isinstance(node, ast.FunctionDef) and node.name == name)


@pytest.mark.parametrize("text", [b"unknown command", None], ids=["a text", "NULL"])
def test_a_docstring_names_the_value_a_call_returns_beside_its_output(sim, text):
    """Qx_Can_Ccp_GetCcpErrorDescription returns a text and appends the
    response record it fills: the call gives [text, record], or the record
    alone where the text is NULL. Its docstrings name what it returns in
    that order: the function's own value (which no parameter of the
    declaration is), then the output (a parameter)."""
    can = qxtest.module("_qx_api_can")
    sim.text_result("Qx_Can_Ccp_GetCcpErrorDescription", text)
    result = qxtest.owned(can.Qx_Can_Ccp_GetCcpErrorDescription())
    for stub in ("_qx_api_can", "qx_api_can"):
        doc = stub_doc(stub, "Qx_Can_Ccp_GetCcpErrorDescription")
        doc = re.sub(r"(?<=\S)\n(?=\S)", " ", doc)  # a paragraph's lines joined
        parameters = re.findall(r"(\w+)[,)]", declaration_in(doc))
        if text is None:
            alone = re.search(r"(\w+) alone where the (\w+) is NULL", doc)
            assert not isinstance(result, list) and alone and alone.group(1) in parameters, doc
        else:
            listed = re.search(r":returns: \[([\w, ]+)\]", doc)
            assert listed, f"{stub}: {doc}"
            names = listed.group(1).split(", ")
            assert result[0] == text.decode() and len(names) == len(result), doc
            assert names[0] not in parameters and names[1:] == parameters, doc


# ---- what the docstrings say of errors and records ---------------------------------
# What Qx_Can_CyclicMsgs_DefineDisturbance(portHandle, id, mode, numberOfMsgs:
# u16_t, mask, data: Qx_Can_Data_t) is given ("d": a record, "port": an open
# port), the phrase the module's docstring has for the case, the exception and
# its text (None: any), and whether the device was called.
RAISED = {
    "a failure status": (["port", 0, 0, 1, "d", "d"], "raises the built-in Exception with the library's last-error "
                         "text", Exception, "bus off", True),
    "a number out of range": (["port", 0, 0, -1, "d", "d"], "OverflowError (an int outside the range the argument "
                              "takes: ``0`` to ``2**32 - 1`` for an unsigned type of up to 32 bits",
                              OverflowError, None, False),
    "a number beyond 32 bits for a u8_t": (["port", 0, 2**32, 1, "d", "d"], "``0`` to ``2**32 - 1`` for an "
                                           "unsigned type of up to 32 bits", OverflowError, None, False),
    "an argument not of its type": (["port", 0, 0, "1", "d", "d"], "TypeError (an argument not of its type)",
                                    TypeError, None, False),
    "None for a record": (["port", 0, 0, 1, None, "d"], "ValueError (a record or list refused: None where one is "
                          "needed", ValueError, None, False),
}


@pytest.mark.parametrize("given, phrase, raised, text, called", RAISED.values(), ids=RAISED.keys())
@qxtest.skip_if_left_out("can")
@qxtest.isolated  # it imports the proxy modules, which register their classes
def test_the_module_docstring_names_what_a_call_raises(sim, port, given, phrase, raised, text, called):
    """What every binding raises is said once, in the module's docstring
    (and on each page of the site), not in each function's: the native
    failure as the built-in Exception carrying the library's last-error
    text, the argument refusals before any call. A function's own docstring
    keeps what is its own (its outputs) and no Raises line."""
    import qx_api_can
    name = "Qx_Can_CyclicMsgs_DefineDisturbance"
    record = qx_api_can.Qx_Can_Data_t()
    args = [port if a == "port" else record if a == "d" else a for a in given]
    sim.fail(name, 0x1234, b"bus off")
    with pytest.raises(raised) as error:
        getattr(qx_api_can, name)(*args)
    assert type(error.value) is raised and (text is None or str(error.value) == text), repr(error.value)
    assert sim.calls(name) == (1 if called else 0)
    assert phrase in " ".join(qx_api_can.__doc__.split()), qx_api_can.__doc__
    assert "Raises" not in getattr(qx_api_can, name).__doc__


@qxtest.skip_if_left_out("can")
@qxtest.isolated  # it imports the proxy modules, which register their classes
def test_the_module_docstring_says_an_unsigned_argument_in_range_is_stored_cut_to_its_width(sim, port):
    """An unsigned argument of up to 32 bits takes 0 to 2**32 - 1 whatever
    its width, and the native side gets the value cut to it: the module's
    docstring says so with the very case."""
    import qx_api_can
    qx_api_can.Qx_Can_InitInterface(port, 300, 0)
    assert sim.last("Qx_Can_InitInterface").arg(2).value == 44
    said = " ".join(qx_api_can.__doc__.split())
    assert "(``300`` given for a ``u8_t`` passes ``44``)" in said, said


def class_names(annotation):
    """The names an annotation gives outside its Literal strings."""
    return re.findall(r"[A-Za-z_][\w.]*", re.sub(r"""(["'])[^"']*\1""", "", annotation))


@pytest.mark.parametrize("proxy", [m[1:] for m in qxtest.built_modules() if m != "_qx_storage"])
@qxtest.isolated
def test_a_docstring_references_the_record_classes_the_function_takes_and_gives(proxy):
    """A function's docstring names, as :class: references, the record
    classes of its arguments, result and outputs, drawn from its native
    declaration: each names a class of the module (or of the module it is
    qualified by), and every record class its annotations name is among
    them."""
    import_proxies()
    with open(os.path.join(PYTHON_DIR, f"{proxy}.pyi")) as f:
        tree = ast.parse(f.read())
    modules = {m: __import__(m) for m in (f[1:] for f in qxtest.built_modules())}
    wrong, referenced = [], 0
    for node in tree.body:
        if not isinstance(node, ast.FunctionDef):
            continue
        doc = ast.get_docstring(node) or ""
        refs = {r if "." in r else f"{proxy}.{r}" for r in re.findall(r":class:`([\w.]+)`", doc)}
        referenced += len(refs)
        for ref in refs:
            module, _, cls = ref.rpartition(".")
            if not isinstance(getattr(modules.get(module), cls, None), type):
                wrong.append(f"{proxy}.{node.name}: :class:`{ref}` is no class")
        annotations = [a.annotation for a in node.args.args] + [node.returns]
        named = {n if "." in n else f"{proxy}.{n}" for a in annotations if a is not None
                 for n in class_names(ast.unparse(a))}
        records = {n for n in named if n.rpartition(".")[0] in modules and
                   (getattr(getattr(modules[n.rpartition(".")[0]], n.rpartition(".")[2], None), "__doc__", None)
                    or "").startswith("The native ")}  # a record class, not a storage array
        if records - refs:
            wrong.append(f"{proxy}.{node.name}: its annotations name {sorted(records - refs)}, its docstring "
                         f"references {sorted(refs)}")
    assert referenced and not wrong, "\n".join(wrong[:30]) + f"\n({len(wrong)} in all)"


# ---- what the docstrings say of records ------------------------------------------
def native_bytes(text):
    """A byte count or offset as the docstrings spell it (`16 + 2 *
    sizeof(void*)`), on this host."""
    widths = {"sizeof(void*)": ctypes.sizeof(ctypes.c_void_p), "sizeof(size_t)": ctypes.sizeof(ctypes.c_size_t)}
    total = 0
    for term in text.split(" + "):
        value = 1
        for factor in term.split(" * "):
            value *= widths[factor] if factor in widths else int(factor)
        total += value
    return total


def type_words(text):
    """A C type's words and signs, each with its count, in a fixed order: how
    SWIG's messages and a declaration spell the same type alike, whatever
    the spaces and the place of `const`."""
    tokens = re.findall(r"\w+|[^\s\w]", text)
    return sorted((t, tokens.count(t)) for t in set(tokens))


def first_set_byte(data):
    return next((at for at, byte in enumerate(data) if byte), None)


def member_faults(module, cls, record_bytes, member, declaration, offset, size, setter):
    """What the binding shows of a member that its docstring does not say:
    the offset of the bytes a value set through it writes (the first one
    nonzero in a zeroed record) or of the record it views, the width of the
    all-ones value it keeps, the length of its array, and the C type its
    setter names in its refusal. `setter`: the annotation of the value the
    stub's setter takes, else None."""
    import _qx_storage
    faults = []
    record = cls()
    value = getattr(record, member)
    dims = re.search(rf"\b{member}((?:\[\w+\])*)", declaration)
    length = 1
    for dim in re.findall(r"\[(\w+)\]", dims.group(1) if dims else ""):
        length *= int(dim, 0) if dim[0].isdigit() else getattr(module, dim)
    settable = setter is not None
    written = None
    if isinstance(value, list) and value and hasattr(value[0], "this"):
        value = value[0]
    if hasattr(value, "this") and not value.this.own():
        written = int(value.this) - int(record.this)  # a view (a copy owns its storage: _qx_api_can's signals)
    elif isinstance(value, list):
        if len(value) != length:
            faults.append(f"{len(value)} items, its declaration {declaration}")
        if settable and setter.startswith("Sequence[int]"):
            setattr(record, member, [1] + [0] * (len(value) - 1))
            written = first_set_byte(_qx_storage.cdata(record, record_bytes))
    elif (setter == "int" and isinstance(value, int)) or (setter or "").startswith("str") and isinstance(value, str):
        setattr(record, member, 1 if isinstance(value, int) else "a")
        written = first_set_byte(_qx_storage.cdata(record, record_bytes))
        if isinstance(value, int):
            # The widest all-ones value it takes: every byte of the member
            # up to 4 (a setter takes 32 bits and keeps the member's width).
            for ones in (2**32 - 1, 2**16 - 1, 2**8 - 1):
                try:
                    setattr(record, member, ones)
                    break
                except (OverflowError, ValueError):
                    continue
            kept = _qx_storage.cdata(record, record_bytes)[offset:offset + 8]
            if len(kept) - len(kept.lstrip(b"\xff")) != min(size, 4):
                faults.append(f"keeps {kept.hex()} of all ones, its docstring says {size} bytes")
    if written is not None and written != offset:
        faults.append(f"at offset {written}, its docstring says {offset}")
    if settable:
        try:
            setattr(record, member, object())
            refusal = ""
        except (TypeError, ValueError) as error:
            refusal = str(error)
        named = re.search(r"argument 2 of type '(.*)'", refusal)
        spelled = re.sub(rf"\b{member}\b(?!.*\b{member}\b)", "", declaration)  # its type: the name's last use out
        if named and "(" not in spelled and type_words(named.group(1)) not in (
                type_words(spelled), type_words(spelled + " *")):
            faults.append(f"its setter names type {named.group(1)!r}, its docstring {declaration!r}")
    return faults


@pytest.mark.parametrize("proxy", [m[1:] for m in qxtest.built_modules() if m != "_qx_storage"])
@qxtest.isolated  # it imports the proxy modules, which register their classes
def test_a_record_class_and_its_members_give_their_native_layout(proxy):
    """A record class's docstring gives its native size, each member's its
    native declaration, offset and bytes. The size is what the storage
    module reads of an instance (cdata: as far as the record reaches, and
    not one byte more); a member's offset is where a value set through it
    lands, or where the record it views begins; its array length the
    items its getter returns; its type the one its setter names."""
    import ast
    import _qx_storage
    import_proxies()
    module = __import__(proxy)
    with open(os.path.join(PYTHON_DIR, f"{proxy}.pyi")) as f:
        tree = ast.parse(f.read())
    wrong, members = [], 0
    for node in tree.body:
        doc = ast.get_docstring(node) if isinstance(node, ast.ClassDef) else None
        if not doc or not doc.startswith("The native "):
            continue  # a pointer class
        described = re.fullmatch(r"The native (?:struct|union) (\w+), (.+?) bytes?\.", doc)
        if not described or described.group(1) != node.name:
            wrong.append(f"{proxy}.{node.name}: {doc!r}")
            continue
        cls = getattr(module, node.name)
        size = native_bytes(described.group(2))
        record = cls()
        try:
            _qx_storage.cdata(record, size + 1)
            wrong.append(f"{proxy}.{node.name}: reaches more than its docstring's {size} bytes")
        except ValueError:
            assert len(_qx_storage.cdata(record, size)) == size
        for prop in node.body:
            if not (isinstance(prop, ast.FunctionDef) and any(ast.unparse(d) == "property"
                                                              for d in prop.decorator_list)):
                continue
            members += 1
            # "<Python type>: <declaration>; offset <offset>, <size> bytes.", then
            # what the member means where the purpose table says
            doc = (ast.get_docstring(prop) or "").split("\n\n")[0]
            python_type, _, doc = doc.partition(": ")
            if ast.unparse(ast.parse(python_type, mode="eval").body) != ast.unparse(prop.returns):
                wrong.append(f"{proxy}.{node.name}.{prop.name}: its docstring's type {python_type!r}, its getter's "
                             f"{ast.unparse(prop.returns)!r}")
            declaration, _, place = doc.partition("; offset ")
            placed = re.fullmatch(r"(.+?), (.+?) bytes?\.", place)
            if not placed or not re.search(rf"\b{prop.name}\b", declaration):
                wrong.append(f"{proxy}.{node.name}.{prop.name}: {doc!r}")
                continue
            setter = next((ast.unparse(n.args.args[1].annotation) for n in node.body
                           if isinstance(n, ast.FunctionDef) and n.name == prop.name and
                           any(ast.unparse(d) == f"{prop.name}.setter" for d in n.decorator_list)), None)
            wrong += [f"{proxy}.{node.name}.{prop.name}: {fault}" for fault in member_faults(
                module, cls, size, prop.name, declaration, native_bytes(placed.group(1)),
                native_bytes(placed.group(2)), setter)]
    assert not wrong, "\n".join(wrong[:50]) + f"\n({len(wrong)} in all)"
    assert members
