"""The module index says what each module is.

A module's entry in the module index (py-modindex) shows its synopsis, which
an automodule directive leaves empty unless given one: each documented
module without one gets the first sentence of its own docstring, the text
`help()` shows first (the proxy modules' docstrings open with what their
library is)."""
import importlib
import re


def first_sentence(text):
    paragraph = " ".join((text or "").strip().split("\n\n")[0].split())
    match = re.match(r"(.+?[.:])(\s|$)", paragraph)
    return (match.group(1) if match else paragraph).rstrip(":.") + "." if paragraph else ""


def add_synopses(app, env):
    modules = env.get_domain("py").data.get("modules", {})
    for name, entry in list(modules.items()):
        if entry.synopsis:
            continue
        try:
            doc = importlib.import_module(name).__doc__
        except ImportError:
            continue
        synopsis = first_sentence(doc)
        if synopsis:
            modules[name] = entry._replace(synopsis=synopsis)


def setup(app):
    app.connect("env-updated", add_synopses)
    return {"parallel_read_safe": True, "parallel_write_safe": True}
