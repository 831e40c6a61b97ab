"""Sphinx's configuration of the reference site (scripts/docs.sh builds it).

The guides are Markdown pages (MyST); the API reference's pages are written
by the build into <build>/site/api/ and read here as api/; the examples'
pages are made from examples/*.py by the extension qx_examples (_ext/). The
theme is Sphinx's own alabaster, which loads nothing but the files it
copies into the site: the site works from a folder or any static server,
offline."""
import os
import re
import sys

HERE = os.path.dirname(os.path.realpath(__file__))
ROOT = os.environ.get("QX_ROOT", os.path.dirname(HERE))
sys.path.insert(0, os.path.join(HERE, "_ext"))

project = "qx-python"
# The version is pyproject.toml's (its [project] table), shown on every page.
with open(os.path.join(ROOT, "pyproject.toml")) as f:
    release = version = re.search(r'^version = "([^"]+)"', f.read(), re.M).group(1)
author = "the qx-python developers"
copyright = "the qx-python developers"

extensions = ["myst_parser", "sphinx.ext.autodoc", "sphinx.ext.graphviz", "sphinx_copybutton",
              "qx_examples", "qx_search", "qx_links", "qx_indexes", "qx_profile"]
# The API pages' own extension, where the generator provides one.
if os.path.exists(os.path.join(HERE, "_ext", "qx_api_pages.py")):
    extensions.append("qx_api_pages")

qx_examples_dir = os.path.join(ROOT, "examples")

root_doc = "index"
source_suffix = {".rst": "restructuredtext", ".md": "markdown"}
# The README (scripts/docs.sh links it beside the pages), which the landing
# page includes in part.
exclude_patterns = ["_build", "README.md"]
# Links to a section of another guide (`storage.md#caller-made-storage`)
# name the slug of its heading, as on a Git host.
myst_heading_anchors = 3
highlight_language = "none"

# python-can's own classes, which the signatures of the interface qx
# (docs/python-can.md) name, have their pages in python-can's documentation,
# not on this site.
nitpick_ignore_regex = [(r"py:.*", r"can\..*")]

autodoc_member_order = "bysource"
autodoc_typehints = "signature"

# The overview's picture, as SVG beside the page.
graphviz_output_format = "svg"

html_theme = "alabaster"
html_theme_options = {
    "page_width": "1340px",
    "sidebar_width": "250px",
    "fixed_sidebar": True,
    "show_relbars": True,
    "font_family": "sans-serif",
    "head_font_family": "sans-serif",
    "code_font_family": "monospace",
}
# The sidebar: the site's name and version, search, the guides and the
# reference, the general and module indexes, the neighbouring pages.
html_sidebars = {"**": ["about.html", "qx_version.html", "searchbox.html", "navigation.html", "qx_indexes.html",
                        "relations.html"]}
templates_path = ["_templates"]
html_js_files = ["site.js"]
# A query that is a subject lists the guides first (_ext/search_scorer.js).
html_search_scorer = os.path.join(HERE, "_ext", "search_scorer.js")
# The copy button of the code blocks copies the code without a prompt.
copybutton_prompt_text = r">>> |\.\.\. |\$ "
copybutton_prompt_is_regexp = True
copybutton_only_copy_prompt_lines = False
html_static_path = ["_static"]
html_css_files = ["site.css"]
html_title = "qx-python"
html_show_sourcelink = False
html_copy_source = False
html_last_updated_fmt = None
# The site's own icon: without one a browser asks the server for
# /favicon.ico, which a static host of the folder does not have.
html_favicon = "_static/favicon.svg"
