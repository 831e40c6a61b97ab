"""The writer of the proxy module as the build installs it: SWIG's proxy
module with its stub's annotations and docstrings, so that help() and
inspect show at run time what the stub says. Owns that rewriting alone:
the text comes from the stub it is given.
"""
import ast
import re

from stub_tables import StubError, union

# Each function and method of SWIG's proxy module that its stub declares
# takes the stub's parameters with their annotations, as string literals of
# the stub's text (nothing is evaluated at import, inspect.signature shows the
# text; a literal costs the compiler less than an expression that
# `from __future__ import annotations` would parse and turn back into text),
# and its docstring; each class its docstring, each member property its
# getter's docstring. A record class's repr lists its members
# (bindings/shared/qx_proxy.i); every other class (the pointer classes)
# keeps SWIG's form, written by that file's _qx_swig_form rather than
# SWIG's _swig_repr, a global of the module that the interpreter clears at
# exit. The docstrings are constants of the module's
# code, shared by every object.


class StubText:
    """What a proxy stub says of each name: `functions` name -> its defs (an
    overloaded one has several), `classes` name -> (docstring, methods name ->
    defs, properties name -> docstring)."""

    def __init__(self, text):
        self.functions, self.classes = {}, {}
        tree = ast.parse(text)
        self.doc = ast.get_docstring(tree)
        for node in tree.body:
            if isinstance(node, ast.FunctionDef):
                self.functions.setdefault(node.name, []).append(node)
            elif isinstance(node, ast.ClassDef):
                methods, properties = {}, {}
                for item in node.body:
                    if not isinstance(item, ast.FunctionDef):
                        continue
                    decorators = [ast.unparse(d) for d in item.decorator_list]
                    if "property" in decorators:
                        properties[item.name] = ast.get_docstring(item)
                    elif not any(d.endswith(".setter") for d in decorators):
                        methods.setdefault(item.name, []).append(item)
                self.classes[node.name] = (ast.get_docstring(node), methods, properties)


def annotation_text(nodes):
    """One annotation for the same place in each def (the union of an
    overloaded function's), as a literal of its text (ast.unparse), or
    None."""
    texts = [ast.unparse(n) for n in nodes if n is not None]
    return repr(union(*texts)) if texts else None


def annotated_head(indent, name, python_args, defs, where):
    """`def name(a: T, ...) -> R:` for the proxy's def of `python_args`,
    with the stub's annotations."""
    params = defs[0].args.args
    names = [p.arg for p in params]
    if names != python_args:
        raise StubError(f"{where}: the stub's parameters {names} are not the proxy module's {python_args}")
    args = []
    for at, name_ in enumerate(names):
        text = annotation_text([d.args.args[at].annotation for d in defs])
        args.append(f"{name_}: {text}" if text else name_)
    result = annotation_text([d.returns for d in defs])
    return f"{indent}def {name}({', '.join(args)})" + (f" -> {result}:" if result else ":")


# SWIG's `thisown` of every proxy class: two lambdas compiled anew in each
# class. The proxy module's classes share one such property instead
# (_qx_thisown, bindings/shared/qx_proxy.i), the same getter and setter.
SWIG_THISOWN = '    thisown = property(lambda x: x.this.own(), lambda x, v: x.this.own(v), doc="The membership flag")'


def proxy_module(raw, stub_text, module, reprs):
    """SWIG's proxy module text `raw` with what its stub says
    (`stub_text`); `reprs`: class name -> the repr function of its
    instances."""
    stub = StubText(stub_text)
    lines = raw.split("\n")
    out, current, cname = [], None, None
    if stub.doc:
        # the module's docstring, its first statement: after SWIG's comments
        start = next(at for at, line in enumerate(lines) if line and not line.startswith("#"))
        lines[start:start] = [doc_literal(stub.doc), ""]
    for line in lines:
        if line == SWIG_THISOWN:
            out.append("    thisown = _qx_thisown")
            continue
        m = re.fullmatch(r"def (\w+)\(([^)]*)\):", line)
        if m and m.group(1) in stub.functions:
            current = None
            name = m.group(1)
            defs = stub.functions[name]
            out.append(annotated_head("", name, split_args(m.group(2)), defs, f"{module}.{name}"))
            doc = next((d for d in map(ast_doc, defs) if d), None)
            if doc:
                out.append(f"    {doc_literal(doc)}")
            continue
        m = re.fullmatch(r"class (\w+)\((.*)\):", line)
        if m:
            current = stub.classes.get(m.group(1))
            cname = m.group(1)
            out.append(line)
            if current and current[0]:
                out.append(f"    {doc_literal(current[0])}")
            continue
        if line and not line[0].isspace():
            current = None
        if current is not None:
            _, methods, properties = current
            m = re.fullmatch(r"    def (\w+)\(([^)]*)\):", line)
            if m and m.group(1) in methods:
                defs = methods[m.group(1)]
                out.append(annotated_head("    ", m.group(1), split_args(m.group(2)), defs,
                                          f"{module}.{cname}.{m.group(1)}"))
                doc = next((d for d in map(ast_doc, defs) if d), None)
                if doc:
                    out.append(f"        {doc_literal(doc)}")
                continue
            m = re.fullmatch(r"    (\w+) = property\((.*)\)", line)
            if m and properties.get(m.group(1)):
                # the docstring as property's fourth positional argument: a
                # keyword costs the compiler more, in every property
                accessors = [a.strip() for a in m.group(2).split(",")]
                if len(accessors) <= 3:
                    accessors += ["None"] * (3 - len(accessors))
                    out.append(f"    {m.group(1)} = property({', '.join(accessors)}, "
                               f"{doc_literal(properties[m.group(1)])})")
                    continue
        if line == "    __repr__ = _swig_repr":
            out.append(f"    __repr__ = {reprs.get(cname, '_qx_swig_form')}")
            continue
        out.append(line)
    return "\n".join(out)


def write_proxy(raw_path, path, stub_text, module, reprs):
    with open(raw_path) as f:
        raw = f.read()
    with open(path, "w") as f:
        f.write(proxy_module(raw, stub_text, module, reprs))


def split_args(text):
    return [a.strip() for a in text.split(",") if a.strip()]


def ast_doc(node):
    return ast.get_docstring(node)


def doc_literal(text):
    """A docstring as a Python literal on one line."""
    return repr(text)

