"""Checks at run time that what the modules return is what their stubs say.

    import stub_check
    stub_check.install(python_dir)   # before the modules are imported
    ...                              # calls of the modules
    stub_check.faults                # one line for each result its annotation refuses

install() reads the stubs of every module the build lists (python/
qx_modules.txt; <module>.pyi and _<module>.pyi beside them) as text, with
`ast`: the stubs are never imported. From each annotation it makes a check
(`type(r) is int`, a list of records, SWIG's pointer object of a C type, ...)
and wraps, in place:
  - every flat function of the extension modules that a stub types (their
    module dicts, before anything takes them from there: the proxy modules
    call them by attribute, their properties hold them), checked against the
    flat stub; not the destructors (delete_*), the registration entries
    (*_swigregister, *_swiginit) and SWIG_PyInstanceMethod_New, whose
    identity the modules check, and whose results the stubs give as None or
    Any;
  - once a proxy module is imported, its functions, the getters of its
    classes' properties and methods, and the item access and iteration of
    the storage arrays, checked against the proxy stub (where the proxy stub
    says more than the flat one: a record's class).
A result that does not match is recorded in `faults`, naming the function,
what it returned and the annotation; the call itself returns as before.
Arguments are not checked. Deterministic: every call is checked.

scripts/check_types.py runs any script under the same check.
"""
import ast
import importlib.abc
import importlib.machinery
import os
import re
import sys

faults = []

SKIP = re.compile(r"^(delete_\w+|SWIG_PyInstanceMethod_New|\w+_swigregister|\w+_swiginit)$")
# The C type a pointer object is of, as its repr names it, less `struct`,
# `union` or `enum` and less the pointer's last `*`: `u8_t` for a `u8_t *`;
# an object of a function pointer type (`void (*)(u32_t)`) stands for code
# and keeps its whole type.
SWIG_TYPE = re.compile(r"^<Swig Object of type '(?:struct |union |enum )?(.*?\)|.*?(?= ?\*'))(?: ?\*)?' at ")


def _ctype(obj):
    """The C type a SWIG pointer object holds an address of, else None."""
    if type(obj).__name__ != "SwigPyObject":
        return None
    m = SWIG_TYPE.match(repr(obj))
    return m.group(1) if m else None


def _names(node):
    """The strings of a `Literal["a", "b"]` node."""
    if isinstance(node, ast.Subscript) and getattr(node.value, "id", None) == "Literal":
        items = node.slice.elts if isinstance(node.slice, ast.Tuple) else [node.slice]
        return frozenset(item.value for item in items)
    if isinstance(node, ast.Name) and node.id in ("object", "Any"):
        return None  # any C type
    raise ValueError(f"no check for {ast.unparse(node)}")


def _pointer(names):
    if names is None:
        return lambda r: _ctype(r) is not None
    return lambda r: _ctype(r) in names


def _ref(names):
    pointer = _pointer(names)
    return lambda r: pointer(r) or pointer(getattr(r, "this", None))


def _list(item):
    return lambda r: type(r) is list and all(map(item, r))


def _either(left, right):
    return lambda r: left(r) or right(r)


def _instance(module, name):
    """An instance of class `name` of `module` (a proxy module, imported by
    the time it returns one)."""
    def check(r):
        cls = getattr(sys.modules.get(module), name, None)
        return cls is not None and isinstance(r, cls)
    return check


SIMPLE = {
    "None": lambda r: r is None,
    "int": lambda r: type(r) is int or isinstance(r, int),
    "float": lambda r: type(r) is float or type(r) is int,
    "str": lambda r: type(r) is str,
    "bytes": lambda r: type(r) is bytes,
    "bool": lambda r: type(r) is bool,
    "Any": lambda r: True,
    "AnyRef": _ref(None),
}


_checks = {}


def checker(node, module):
    """The check of an annotation node of a stub of `module`, one for each
    annotation (the flat stubs repeat theirs thousands of times)."""
    key = (ast.unparse(node), module)
    if key not in _checks:
        _checks[key] = _checker(node, module)
    return _checks[key]


def _checker(node, module):
    if isinstance(node, ast.Constant) and node.value is None:
        return SIMPLE["None"]
    if isinstance(node, ast.Name):
        return SIMPLE.get(node.id) or _instance(module, node.id)
    if isinstance(node, ast.Attribute):
        return _instance(node.value.id, node.attr)
    if isinstance(node, ast.BinOp) and isinstance(node.op, ast.BitOr):
        return _either(checker(node.left, module), checker(node.right, module))
    if isinstance(node, ast.Subscript):
        outer = getattr(node.value, "id", None)
        if outer == "list":
            return _list(checker(node.slice, module))
        if outer == "Pointer":
            return _pointer(_names(node.slice))
        if outer == "Ref":
            return _ref(_names(node.slice))
    raise ValueError(f"{module}: no check for {ast.unparse(node)}")


def _read(path):
    with open(path) as f:
        return ast.parse(f.read(), path)


def _item_check(functions, module):
    """The check of `__getitem__` from its overloads: by the type of the
    index given (int, slice)."""
    checks = {ast.unparse(f.args.args[1].annotation): checker(f.returns, module) for f in functions}
    by_int, by_slice = checks["int"], checks["slice"]
    return lambda r, index: by_int(r) if isinstance(index, int) else by_slice(r)


def _results(tree, module, with_classes=True):
    """name -> check of every function of a stub, and class -> {attribute ->
    (kind, check)} of its classes: properties ("property"), methods
    ("method"), item access ("item") and iteration ("iter")."""
    functions, classes = {}, {}
    for node in tree.body:
        if isinstance(node, ast.FunctionDef):
            check = checker(node.returns, module)
            # Overloads: the result of any of them.
            functions[node.name] = _either(functions[node.name], check) if node.name in functions else check
        elif isinstance(node, ast.ClassDef) and with_classes:
            members, getitems = {}, []
            for item in node.body:
                if not isinstance(item, ast.FunctionDef) or item.name == "__init__":
                    continue
                decorators = [ast.unparse(d) for d in item.decorator_list]
                if item.name == "__getitem__":
                    getitems.append(item)
                elif item.name == "__iter__":
                    element = item.returns.slice  # Iterator[X]
                    members["__iter__"] = ("iter", checker(element, module))
                elif "property" in decorators:
                    members[item.name] = ("property", checker(item.returns, module))
                elif not any(d.endswith(".setter") for d in decorators) and item.name not in ("__len__",
                                                                                            "__setitem__"):
                    members[item.name] = ("staticmethod" if "staticmethod" in decorators else "method",
                                          checker(item.returns, module))
            if getitems:
                members["__getitem__"] = ("item", _item_check(getitems, module))
            classes[node.name] = members
    return functions, classes


def _fault(where, result, annotation):
    faults.append(f"{where} returned {result!r} ({type(result).__name__}), which its stub's annotation "
                  f"`{annotation}` does not admit")


def _wrap(function, check, where, annotation):
    def checked(*args, **kwargs):
        result = function(*args, **kwargs)
        if not check(result):
            _fault(where, result, annotation)
        return result
    checked.__name__ = getattr(function, "__name__", where)
    checked.__doc__ = getattr(function, "__doc__", None)
    checked.__wrapped__ = function
    return checked


class _Checked:
    """A flat function, checked: an object rather than a function, so that it
    stays unbound where a class holds it (the storage arrays' `_new`), as the
    built-in function it wraps does."""

    __slots__ = ("__wrapped__", "check", "where", "annotation", "__name__")

    def __init__(self, function, check, where, annotation):
        self.__wrapped__, self.check, self.where, self.annotation = function, check, where, annotation
        self.__name__ = function.__name__

    def __call__(self, *args, **kwargs):
        result = self.__wrapped__(*args, **kwargs)
        if not self.check(result):
            _fault(self.where, result, self.annotation)
        return result

    def __repr__(self):
        return f"<checked {self.__wrapped__!r}>"


def _indexing(function, check, where, annotation):
    def checked(self, index):
        result = function(self, index)
        if not check(result, index):
            _fault(where, result, annotation)
        return result
    checked.__wrapped__ = function
    return checked


def _iterating(function, check, where, annotation):
    """__iter__, checked item by item; the iterator is made at once, as the
    wrapped __iter__ makes it (a deleted array raises then)."""
    def item_checked(item):
        if not check(item):
            _fault(where, item, annotation)
        return item

    def checked(self):
        return map(item_checked, function(self))
    checked.__wrapped__ = function
    return checked


def _annotations(tree):
    """name -> annotation text of a stub's functions, and of its classes'
    members (`class.member`)."""
    found = {}
    for node in tree.body:
        if isinstance(node, ast.FunctionDef):
            text = ast.unparse(node.returns)
            found[node.name] = f"{found[node.name]} | {text}" if node.name in found else text
        elif isinstance(node, ast.ClassDef):
            for item in node.body:
                if isinstance(item, ast.FunctionDef) and item.returns is not None:
                    found.setdefault(f"{node.name}.{item.name}", ast.unparse(item.returns))
    return found


def _patch_proxy(module, tree):
    """Wraps a proxy module's functions and its classes' getters, methods,
    item access and iteration, once it is imported."""
    name = module.__name__
    functions, classes = _results(tree, name)
    texts = _annotations(tree)
    for fname, check in functions.items():
        if hasattr(module, fname) and not SKIP.match(fname):
            setattr(module, fname, _wrap(getattr(module, fname), check, f"{name}.{fname}", texts[fname]))
    for cname, members in classes.items():
        cls = getattr(module, cname, None)
        if cls is None:
            continue
        for member, (kind, check) in members.items():
            where = f"{name}.{cname}.{member}"
            text = texts.get(f"{cname}.{member}", "")
            current = cls.__dict__.get(member)
            if current is None:
                current = getattr(cls, member, None)
            if kind == "property" and isinstance(current, property):
                setattr(cls, member, property(_wrap(current.fget, check, where, text), current.fset,
                                              current.fdel, current.__doc__))
            elif kind == "method" and callable(current):
                setattr(cls, member, _wrap(current, check, where, text))
            elif kind == "staticmethod" and isinstance(cls.__dict__.get(member), staticmethod):
                setattr(cls, member, staticmethod(_wrap(cls.__dict__[member].__func__, check, where, text)))
            elif kind == "item" and callable(current):
                setattr(cls, member, _indexing(current, check, where, text))
            elif kind == "iter" and callable(current):
                setattr(cls, member, _iterating(current, check, where, texts.get(f"{cname}.__iter__", "")))


class _ProxyLoader(importlib.abc.Loader):
    """Executes a proxy module as its own loader does, then wraps it against
    its stub, read then (and not kept: the collector would walk its tree in
    every collection)."""

    def __init__(self, loader, stub):
        self.loader, self.stub = loader, stub

    def create_module(self, found):
        return self.loader.create_module(found)

    def exec_module(self, module):
        self.loader.exec_module(module)
        _patch_proxy(module, _read(self.stub))


class _ProxyFinder(importlib.abc.MetaPathFinder):
    def __init__(self, stubs):
        self.stubs = stubs  # proxy module -> its stub

    def find_spec(self, name, path, target=None):
        if name not in self.stubs:
            return None
        found = importlib.machinery.PathFinder.find_spec(name, path)
        if found is not None and found.loader is not None:
            found.loader = _ProxyLoader(found.loader, self.stubs[name])
        return found


_installed = []


def install(python_dir, stubs_dir=None):
    """Wraps every module the build in `python_dir` lists (qx_modules.txt),
    importing the extension modules, against the stubs in `stubs_dir`
    (default: beside the modules); the proxy modules are wrapped when they
    are imported. Once per process."""
    if _installed:
        return
    stubs_dir = stubs_dir or python_dir
    with open(os.path.join(python_dir, "qx_modules.txt")) as f:
        flat_names = [line.strip() for line in f if line.strip()]
    proxies = {}
    for flat_name in flat_names:
        proxy_name = flat_name[1:]
        if proxy_name in sys.modules:
            raise RuntimeError(f"stub_check: {proxy_name} was imported before the check was installed")
        flat = __import__(flat_name)
        tree = _read(os.path.join(stubs_dir, f"{flat_name}.pyi"))
        functions, _ = _results(tree, flat_name, with_classes=False)  # Pointer, Holds: for checkers only
        texts = _annotations(tree)
        for name, check in functions.items():
            if not SKIP.match(name) and hasattr(flat, name):
                setattr(flat, name, _Checked(getattr(flat, name), check, f"{flat_name}.{name}", texts[name]))
        proxies[proxy_name] = os.path.join(stubs_dir, f"{proxy_name}.pyi")
    sys.meta_path.insert(0, _ProxyFinder(proxies))
    _installed.append(python_dir)
