"""The reference site as a reader meets it: build/site/, which
scripts/docs.sh builds, served on a loopback port and read in headless
Chromium through Selenium (Debian's chromium, chromium-driver and
python3-selenium; scripts/setup.sh --browser installs them).

- the landing page, an API group page and a guide load with no console
  error and no failed request, whatever they load coming from the site;
- searching a function's, a record's and a constant's name lists that
  object's entry first, and once;
- a record's link in a function's signature lands on the record;
- every internal link and anchor of every page resolves, and no page loads
  anything from outside the site (it works offline, from a folder or any
  static server);
- every example has a page that says what it shows and shows it, linked
  from the API pages that document a name it uses;
- no API page is longer than ten screens of a 1,400 x 1,000 window, or
  wider than it;
- objects.inv has an entry, of the right kind, for every function, record
  class and constant of the five proxy modules (imported from the build
  the site was made from);
- every function of a purpose table (api/<key>/purpose.txt) says on its page
  what it is for, and its parameters in a Parameters list, and what it
  returns in words of its own, not a parameter's; every enumeration
  a text names (``PREFIX*``) is a link, which lands on the enumeration's
  heading, whose "Taken by" line links the function back, and so does a
  storage cell of an enumeration's type; a macro constant
  shows its value; each FD mode says what the simulated device does with a
  frame in it; the monitor's reads say how a lost count is read, the
  filter how a code and a mask pass an identifier, and the profile's table
  prints a shift in decimal; no page is titled "part N of M" or "continued", and every page of a
  library's groups opens with a paragraph, an example (on a page of
  functions) and what its functions raise (once, the functions' own entries
  saying no Raises); each page's example calls a function of that page; a
  group's page after its first is named and titled for what it holds, not
  numbered; the
  general index calls none of the stubs' type names a built-in class;
- the guides link every name of the reference they write in code font
  (behind a variable or a module's alias too: `a.acquire()`,
  `can.Qx_Can_Nm_Nodes_Start(...)`; a proxy instance's `thisown`), and
  the example scripts they name; a guide longer than three screens has
  sections; the landing page shows the README's commands; "Your first
  script" opens with a CAN script; the section on errors says what a
  failed call raises; powers such as 2**32 − 1 read as written;
- searching a guide's subject lists a guide among the first three results;
  a word that names a topic (a purpose table's `>>` line: "cyclic",
  "receive", "fd") lists the topic's page and its main functions among the
  first five, each once; "lost" lists the read that tells a lost count
  among the first five, "python-can" its guide first, "interfaces" the
  interface lists' page among the first five;
  search opened from the folder (file://) logs no console error;
- every page shows the version and links the general and module indexes;
  the general index fits the window; the module index says what each
  module is; the changelog has the version's section, linked from the
  landing page;
- at a phone's width (400 px) no page scrolls sideways and the page's text
  comes before the navigation, the search form before the text; a member
  table reads as a list, with no word broken inside; a code block keeps its
  lines and names whole and scrolls sideways inside itself; the profile's
  tables read as lists, what each entry means in view;
- the code blocks have a copy button; each example's page says how to run
  it.

Runs under Debian's python3, with the site built first (.ci/run does both).
"""
import ast
import functools
import glob
import html
import html.parser
import http.server
import importlib
import json
import os
import posixpath
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import urllib.parse

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SITE = os.path.join(ROOT, "build", "site")
MODULES = ["qx_api", "qx_api_common", "qx_api_can", "qx_api_trovix", "qx_storage"]
# An object of each kind that search must list first and once: each has a
# namesake whose name starts with its own (..._Large, ...MESSAGES).
FUNCTION = "qx_api_can.Qx_Can_Monitor_BufferMode_GetItems"
RECORD = "qx_api_can.Qx_Can_Monitor_BufferItem_t"
CONSTANT = "qx_api_can.QX_CAN__EVENT_TYPE__RECEIVED_MESSAGE"
GUIDE = "storage.html"
# The interpreter Debian's Sphinx runs on, whose build the site documents.
PYTHON = "/usr/bin/python3"
WINDOW = (1400, 1000)
SCREENS = 10

if not os.path.exists(os.path.join(SITE, "index.html")):
    pytest.exit(f"no site in {SITE}: build it first (bash scripts/docs.sh)", returncode=1)


@functools.lru_cache(maxsize=None)
def inventory():
    """{(role, name): page URI with its anchor} of the site's objects.inv."""
    from sphinx.util.inventory import InventoryFile
    with open(os.path.join(SITE, "objects.inv"), "rb") as f:
        data = InventoryFile.load(f, "", posixpath.join)
    return {(role, name): entry[2] for role, entries in data.items() for name, entry in entries.items()}


def uri(name):
    """The page and anchor of the object `name` (module.Name)."""
    found = [uri for (role, entry), uri in inventory().items() if entry == name and role.startswith("py:")]
    assert len(found) == 1, f"{name}: {found}"
    return found[0]


class Handler(http.server.SimpleHTTPRequestHandler):
    """Serves SITE and notes every request it could not answer."""
    missing = []

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=SITE, **kwargs)

    def send_error(self, code, message=None, explain=None):
        self.missing.append((code, self.path))
        super().send_error(code, message, explain)

    def log_message(self, format, *args):
        pass


@pytest.fixture(scope="module")
def server():
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    thread = threading.Thread(target=httpd.serve_forever, daemon=True)
    thread.start()
    yield f"http://127.0.0.1:{httpd.server_address[1]}/"
    httpd.shutdown()
    httpd.server_close()
    thread.join()


@pytest.fixture(scope="module")
def browser():
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    profile = tempfile.mkdtemp(prefix="qx-site-chromium-")
    for option in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                   f"--user-data-dir={profile}", f"--window-size={WINDOW[0]},{WINDOW[1]}"):
        options.add_argument(option)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"),
                              options=options)
    driver.set_page_load_timeout(60)
    try:
        yield driver
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def load(browser, url):
    """Loads `url` and waits for its scripts' work (the search's results
    included) to end; the logs of earlier pages are dropped first."""
    browser.get_log("browser")
    browser.get_log("performance")
    browser.get(url)


def failed_requests(browser, server):
    """(url, reason) of every request of the site's pages (wherever it went)
    that failed or was answered with an error status; the browser's own
    requests (of its start page) are not the site's."""
    failed, urls = [], {}
    for entry in browser.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        params = message.get("params", {})
        if message["method"] == "Network.requestWillBeSent" and params.get("documentURL", "").startswith(server):
            urls[params["requestId"]] = params["request"]["url"]
        elif params.get("requestId") not in urls:
            continue
        elif message["method"] == "Network.responseReceived" and params["response"]["status"] >= 400:
            failed.append((params["response"]["url"], params["response"]["status"]))
        elif message["method"] == "Network.loadingFailed":
            failed.append((urls[params["requestId"]], params["errorText"]))
    assert urls, "no request of the site's pages was seen"
    return failed


def group_page():
    return uri(FUNCTION).split("#")[0]


@pytest.mark.parametrize("page", ["index.html", "group", GUIDE])
def test_page_loads_with_no_console_error_and_no_failed_request(server, browser, page):
    page = group_page() if page == "group" else page
    Handler.missing.clear()
    load(browser, server + page)
    # the page's scripts ran: Sphinx's own sets its options object
    assert browser.execute_script("return typeof DOCUMENTATION_OPTIONS === 'object'"), page
    errors = [entry["message"] for entry in browser.get_log("browser") if entry["level"] == "SEVERE"]
    assert errors == [], page
    assert failed_requests(browser, server) == [], page
    assert Handler.missing == [], page


def search_results(server, browser, query):
    """The hrefs of the search page's results for `query`, in order."""
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait
    load(browser, server + "search.html?q=" + urllib.parse.quote(query))
    # Sphinx's search writes its summary ("Search finished, found ...") when it ends
    WebDriverWait(browser, 30).until(
        lambda b: b.find_element(By.CSS_SELECTOR, "#search-results p.search-summary").text.strip())
    errors = [entry["message"] for entry in browser.get_log("browser") if entry["level"] == "SEVERE"]
    assert errors == [], query
    return [a.get_attribute("href") for a in browser.find_elements(By.CSS_SELECTOR, "#search-results ul.search li a")]


@pytest.mark.parametrize("name", [FUNCTION, RECORD, CONSTANT])
def test_search_lists_the_object_first_and_once(server, browser, name):
    results = search_results(server, browser, name.split(".")[-1])
    target = server + uri(name)
    assert results and results[0] == target, (name, results[:5])
    assert results.count(target) == 1, (name, results)


def test_a_record_link_of_a_function_lands_on_the_record(server, browser):
    from selenium.webdriver.common.by import By
    load(browser, server + uri(FUNCTION))
    function = browser.find_element(By.ID, FUNCTION)
    record = server + uri(RECORD)
    links = [a for a in function.find_elements(By.XPATH, "./ancestor::dl[1]//a") if a.get_attribute("href") == record]
    assert links, f"{FUNCTION} links no {RECORD}"
    browser.execute_script("arguments[0].click()", links[0])
    assert browser.current_url == record
    # the record's entry is the page's target, in the window
    target, top, bottom, screen = browser.execute_script(
        "const t = document.querySelector(':target'); const r = t.getBoundingClientRect();"
        "return [t.id, r.top, r.bottom, window.innerHeight]")
    # (less a pixel: the browser scrolls to a fractional position)
    assert target == RECORD and -1 < top and bottom <= screen, (target, top, bottom, screen)


class Page(html.parser.HTMLParser):
    """A page's ids, its links (a href) and what it loads (script src, link
    href, img src, object data, iframe src)."""
    LOADS = {"script": "src", "link": "href", "img": "src", "object": "data", "iframe": "src", "source": "src"}

    def __init__(self, path):
        super().__init__()
        self.ids, self.links, self.loads = set(), [], []
        with open(path, encoding="utf-8") as f:
            self.feed(f.read())

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if attrs.get("id"):
            self.ids.add(attrs["id"])
        if tag == "a" and attrs.get("name"):
            self.ids.add(attrs["name"])
        if tag == "a" and attrs.get("href"):
            self.links.append(attrs["href"])
        loads = self.LOADS.get(tag)
        if loads and attrs.get(loads):
            self.loads.append(attrs[loads])


@functools.lru_cache(maxsize=None)
def parsed(path):
    return Page(path)


def pages():
    return sorted(os.path.relpath(path, SITE) for path in glob.glob(os.path.join(SITE, "**", "*.html"), recursive=True))


def test_every_internal_link_and_anchor_resolves_and_nothing_loads_from_outside():
    broken, outside = [], []
    for page in pages():
        here = parsed(os.path.join(SITE, page))
        for kind, refs in (("link", here.links), ("load", here.loads)):
            for ref in refs:
                parts = urllib.parse.urlsplit(ref)
                if parts.scheme or parts.netloc:
                    if kind == "load":
                        outside.append((page, ref))
                    continue
                if parts.path.startswith("/"):
                    broken.append((page, ref, "an absolute path, outside the site's folder"))
                    continue
                target = os.path.normpath(os.path.join(os.path.dirname(page), urllib.parse.unquote(parts.path))) \
                    if parts.path else page
                if target.startswith(".."):
                    broken.append((page, ref, "outside the site"))
                    continue
                path = os.path.join(SITE, target)
                if os.path.isdir(path):
                    path = os.path.join(path, "index.html")
                if not os.path.isfile(path):
                    broken.append((page, ref, "no such file"))
                elif parts.fragment and path.endswith(".html") and \
                        urllib.parse.unquote(parts.fragment) not in parsed(path).ids:
                    broken.append((page, ref, "no such anchor"))
    assert (broken, outside) == ([], [])


def test_every_example_has_a_page_showing_it_linked_from_the_api_pages():
    """An example is linked from the API pages of the names it uses, or,
    where it uses none (python-can's bus alone), from a guide."""
    linked, guides = {}, {}
    for page in pages():
        into = linked if page.startswith("api/") else guides
        if page.startswith("api/") or "/" not in page:
            for ref in parsed(os.path.join(SITE, page)).links:
                target = os.path.normpath(os.path.join(os.path.dirname(page), urllib.parse.urlsplit(ref).path))
                into.setdefault(target, set()).add(page)
    # the reference's functions, records and constants (not a pointer's methods, append or own)
    names = {name for name in reference_names() if name[:3].lower() == "qx_"}
    scripts = sorted(glob.glob(os.path.join(ROOT, "examples", "*.py")))
    assert scripts
    for script in scripts:
        page = f"examples/{os.path.basename(script)[:-3]}.html"
        with open(os.path.join(SITE, page), encoding="utf-8") as f:
            text = html.unescape(re.sub(r"<[^>]*>", "", f.read()))
        with open(script) as f:
            source = f.read()
        # the line on what it shows, and the script itself
        assert " ".join(ast.get_docstring(ast.parse(source)).split("\n\n")[0].split()) in " ".join(text.split()), page
        assert all(line in text for line in source.splitlines()), page
        uses_reference = any(re.search(rf"\b{name}\b", source) for name in names)
        assert linked.get(page) or (not uses_reference and guides.get(page)), f"no API page links {page}"


def test_no_api_page_is_longer_than_its_limit_or_wider_than_the_window(server, browser):
    api = [page for page in pages() if page.startswith("api/")]
    assert api
    long, wide = {}, []
    for page in api:
        load(browser, server + page)
        height, screen, width, room = browser.execute_script(
            "const d = document.documentElement; return [d.scrollHeight, window.innerHeight, d.scrollWidth, d.clientWidth]")
        if height > SCREENS * screen:
            long[page] = round(height / screen, 1)
        if width > room:
            wide.append(page)
    # pages longer than SCREENS screens (their length in screens), and pages that scroll sideways
    assert (long, wide) == ({}, [])


def module_objects():
    """(role, module.Name) of every function, record class and constant of
    the five proxy modules, imported in a fresh interpreter from the build
    the site was made from."""
    code = f"""
import importlib, inspect, json
found = []
for module in {MODULES!r}:
    m = importlib.import_module(module)
    for name, value in vars(m).items():
        if name.startswith("_"):
            continue
        if inspect.isfunction(value) and value.__module__ == module:
            found.append(("py:function", f"{{module}}.{{name}}"))
        elif inspect.isclass(value) and value.__module__ == module:
            found.append(("py:class", f"{{module}}.{{name}}"))
        elif type(value) is int:
            found.append(("py:data", f"{{module}}.{{name}}"))
print(json.dumps(found))
"""
    named = subprocess.run([PYTHON, os.path.join(ROOT, "scripts", "interpreter.py")],
                           capture_output=True, text=True, check=True).stdout.splitlines()
    env = dict(os.environ, PYTHONPATH=os.path.join(ROOT, "build", named[2], "python"))
    done = subprocess.run([PYTHON, "-c", code], env=env, capture_output=True, text=True, check=True)
    return [tuple(entry) for entry in json.loads(done.stdout)]


def test_objects_inv_has_every_function_record_and_constant_of_the_proxy_modules():
    objects = module_objects()
    assert {module for _, name in objects for module in [name.split(".")[0]]} == set(MODULES)
    missing = [entry for entry in objects if entry not in inventory()]
    assert missing == []


# ---- what the reference says of each name ---------------------------------------
sys.path.insert(0, os.path.join(ROOT, "generators"))
from purpose_table import PREFIX, PurposeTable, plain  # noqa: E402

LIBRARIES = {"base": "qx_api", "common": "qx_api_common", "can": "qx_api_can", "trovix": "qx_api_trovix"}
# Macros whose values a script needs (buffer sizes), with their values.
MACROS = {"qx_api.MAX_NUMBER_OF_CONTROL_DATA_BYTES": 16, "qx_api_common.QX_COMMON__XCP__DAQ__MAX_KEY_LENGTH": 256}


@functools.lru_cache(maxsize=None)
def tables():
    """{module: PurposeTable} of the libraries that have one."""
    return {module: PurposeTable(os.path.join(ROOT, "api", key, "purpose.txt")) for key, module in LIBRARIES.items()
            if os.path.exists(os.path.join(ROOT, "api", key, "purpose.txt"))}


def words(text):
    """A text as a page shows it, in words: tags gone, entities read,
    whitespace single, Sphinx's typographic quotes and dashes as typed."""
    text = html.unescape(re.sub(r"<[^>]*>", "", text))
    for shown, typed in (("\u2019", "'"), ("\u2018", "'"), ("\u201c", '"'), ("\u201d", '"'), ("\u2014", "---"),
                         ("\u2013", "--"), ("\u2026", "...")):
        text = text.replace(shown, typed)
    return " ".join(text.split())


@functools.lru_cache(maxsize=None)
def page_html(page):
    with open(os.path.join(SITE, page), encoding="utf-8") as f:
        return f.read()


def entry_html(name):
    """The HTML of an object's entry (its <dl>: signature and text)."""
    page, anchor = uri(name).split("#")
    text = page_html(page)
    start = text.index(f'id="{anchor}"')
    end = text.find('<dl class="py', start)
    return text[start:end if end > 0 else len(text)]


def test_every_function_of_a_purpose_table_says_what_it_is_for_and_its_parameters_on_its_page():
    assert tables(), "no purpose table"
    wrong, checked = [], 0
    for module, table in tables().items():
        for name, purpose in table.functions.items():
            if (f"py:function", f"{module}.{name}") not in inventory():
                continue
            entry = entry_html(f"{module}.{name}")
            shown = words(entry)
            said = words(re.sub(r"``([^`]*)``", r"\1", plain(purpose.text)))
            if said not in shown:
                wrong.append(f"{module}.{name}: no {said!r}")
            params = [p for p, meaning in purpose.params if f"{p}:" in shown.split("→")[0] or f"{p}=" in shown]
            if params and ("Parameters" not in shown or not all(f"{p} -- " in shown for p in params)):
                wrong.append(f"{module}.{name}: its parameters {params} are not listed")
            if "Raises" in shown:
                wrong.append(f"{module}.{name}: says what every function raises")
            checked += 1
    assert checked and wrong == []


def test_no_function_says_it_returns_what_a_parameter_means():
    """A function's Returns field, as its page shows it, says what the call
    returns: no parameter's text of its Parameters list stands in it (a
    capacity's or a buffer's, whose bytes the binding returns)."""
    repeated, returning = [], 0
    for module, table in tables().items():
        for name in table.functions:
            if ("py:function", f"{module}.{name}") not in inventory():
                continue
            entry = entry_html(f"{module}.{name}")
            fields = dict(re.findall(r'<dt class="field-\w+">(\w+)<span class="colon">:</span></dt>\s*<dd[^>]*>(.*?)</dd>',
                                     entry, re.S))
            if "Returns" not in fields:
                continue
            returning += 1
            said = words(fields["Returns"])
            for item in re.findall(r"<li><p>(.*?)</p></li>", fields.get("Parameters", ""), re.S) or \
                    [fields.get("Parameters", "")]:
                meaning = words(item).split(" -- ", 1)[-1].rstrip(".")
                if meaning and meaning in said:
                    repeated.append((name, meaning[:60]))
    assert returning and repeated == []


def test_every_enumeration_a_text_names_is_a_link_to_its_heading():
    """No API page shows a ``PREFIX*`` unlinked, and every such link lands
    on an enumeration's heading (a rubric with an anchor) under which
    constants begin with the prefix."""
    unlinked, wrong, links = [], [], 0
    for page in pages():
        if not page.startswith("api/"):
            continue
        text = page_html(page)
        unlinked += [(page, m) for m in re.findall(r'(?<!">)<code class="[^"]*literal[^"]*"><span '
                                                   r'class="pre">([A-Z][A-Z0-9_]*\*)</span>', text)]
        for href, prefix in re.findall(r'<a class="reference internal" href="([^"]*)"><code class="[^"]*literal[^"]*">'
                                       r'<span class="pre">([A-Z][A-Z0-9_]*)\*</span></code></a>', text):
            links += 1
            target, anchor = urllib.parse.urljoin(page, href).split("#")
            landing = page_html(target)
            at = landing.find(f'id="{anchor}"')
            heading = re.match(r'[^>]*class="rubric"', landing[landing.rfind("<", 0, at):]) if at > 0 else None
            # the constants under the heading, up to the next heading
            under = landing[at:].split('class="rubric"')[0] if at > 0 else ""
            constants = re.findall(r'<dt class="sig sig-object py" id="[\w.]+\.(\w+)"', under)
            if not heading or not any(c.startswith(prefix) for c in constants):
                wrong.append((page, prefix, href))
    assert links and (unlinked, wrong) == ([], [])


def test_a_storage_cell_of_an_enumerations_type_links_its_constants():
    """new_T_p and copy_T_p of the storage module, where T_t is an
    enumeration a module documents (a socket connection's state), link the
    enumeration's heading, as a parameter that takes its values does."""
    anchors = {}
    for page in pages():
        if page.startswith("api/"):
            for anchor in parsed(os.path.join(SITE, page)).ids:
                if "-enum-" in anchor:
                    anchors[anchor.split("-enum-", 1)[1]] = f"{page}#{anchor}"
    cells, unlinked = 0, []
    for (role, name) in inventory():
        found = re.fullmatch(r"qx_storage\.(?:new|copy)_(\w+)_p", name) if role == "py:function" else None
        target = found and anchors.get(re.sub(r"[^a-z0-9]+", "-", f"{found.group(1)}_t".lower()))
        if not target:
            continue
        cells += 1
        page = uri(name).split("#")[0]
        hrefs = re.findall(r'href="([^"]*)"', entry_html(name))
        if not any(os.path.normpath(os.path.join(os.path.dirname(page), h)) == target for h in hrefs):
            unlinked.append(name)
    assert cells and unlinked == []


def test_a_parameter_link_lands_on_its_enumeration_whose_taken_by_line_links_back(server, browser):
    from selenium.webdriver.common.by import By
    module, table = next(iter(tables().items()))
    name, param, prefix = next((n, p, PREFIX.findall(m)[0]) for n, purpose in table.functions.items()
                               for p, m in purpose.params if PREFIX.search(m))
    load(browser, server + uri(f"{module}.{name}"))
    entry = browser.find_element(By.ID, f"{module}.{name}").find_element(By.XPATH, "./ancestor::dl[1]")
    link = [a for a in entry.find_elements(By.TAG_NAME, "a") if a.text == f"{prefix}*"]
    assert link, f"{name}'s {param} links no {prefix}*"
    browser.execute_script("arguments[0].click()", link[0])
    target, heading, taken = browser.execute_script(
        "const t = document.querySelector(':target'); const n = t.nextElementSibling;"
        "return [t.className, t.textContent, n.tagName == 'P' ? n.innerHTML : '']")
    assert "rubric" in target, (target, heading)
    assert taken.startswith("Taken by"), taken
    back = re.findall(r'href="([^"]*)"', taken)
    assert any(urllib.parse.urljoin(browser.current_url, h) == server + uri(f"{module}.{name}") for h in back), \
        back


def links(text):
    """{link text: href} of an HTML text's links."""
    return {words(inner): href for href, inner in re.findall(r'<a class="reference internal" href="([^"]*)">(.*?)</a>',
                                                              text, re.S)}


def test_each_fd_mode_says_what_the_simulated_device_does_and_the_first_script_sends_by_the_frames_flags():
    """Each QX_CAN__FD_MODE__ constant says, under its value, what the
    simulated device does with a frame in that mode, each its own text,
    linked to the profile's section; the first script's FD example sets
    the mode that sends each frame as its own flags say (FD), not one
    that makes every frame FD with bit-rate switch, and says why."""
    modes = sorted(name for role, name in inventory() if role == "py:data" and
                   name.startswith("qx_api_can.QX_CAN__FD_MODE__"))
    said = {}
    for name in modes:
        entry = entry_html(name)
        text = words(entry)
        said[name] = text.split("On the simulated device: ", 1)[-1] if "On the simulated device: " in text else None
        assert said[name] and links(entry).get(f"qx_sim_profile.CAN_FD_MODE_{name.split('__')[-1]}", "").endswith(
            "simulated-device.html#profile-can-fd-mode"), (name, text)
    assert len(modes) >= 5 and len(set(said.values())) == len(modes)
    body = page_html("first-script.html")
    section = body[body.index('id="can-fd"'):]
    code = html.unescape(re.sub(r"<[^>]*>", "", re.search(r"<pre>(.*?)</pre>", section, re.S).group(1)))
    assert "mode.PropertyId, mode.Value = can.QX_CAN__NODE__PROPERTY_ID__FD_MODE, can.QX_CAN__FD_MODE__FD " in code
    assert "as its own transmit flags say" in words(section.split("<pre>")[0])


# What the reference says of a count a monitor's flags carry, and the filter's
# rule: an object's entry, or a section of the profile's table, a text it
# shows, and the link (its text, the end of its address) that leads from it
# to the profile.
SAYS = [
    ("qx_api_can.Qx_Can_Monitor_BufferMode_GetItems_Large",
     "(flags >> 16) & 0xFFFF, 16 being qx_sim_profile.CAN_RESPONSE_FLAGS_LOST_COUNT_SHIFT",
     ("qx_sim_profile.CAN_RESPONSE_FLAGS_LOST_COUNT_SHIFT", "simulated-device.html#profile-can-response-flags")),
    ("qx_api_can.Qx_Can_Monitor_ListMode_GetItem",
     "(flags.value() >> 16) & 0xFFFF, 16 being qx_sim_profile.CAN_LIST_FLAGS_LOST_COUNT_SHIFT",
     ("qx_sim_profile.CAN_LIST_FLAGS_LOST_COUNT_SHIFT", "simulated-device.html#profile-can-list-flags")),
    ("profile-can-list-flags", "lost_count_shift 16 CAN_LIST_FLAGS_LOST_COUNT_SHIFT", None),
    ("profile-can-response-flags", "frames_lost 0x2 CAN_RESPONSE_FLAGS_FRAMES_LOST", None),
    ("profile-can-response-flags", "lost_count_shift 16 CAN_RESPONSE_FLAGS_LOST_COUNT_SHIFT", None),
    ("qx_api_can.Qx_Can_Monitor_DefineFilter", "where (id & acceptanceMask) == (acceptanceCode & acceptanceMask)",
     ("qx_sim_profile.CAN_FILTER_MODE_*", "simulated-device.html#profile-can-filter-mode")),
    ("qx_api_can.Qx_Can_Monitor_DefineFilter", "code 0x100 with mask 0x700 passes the identifiers 0x100 to 0x1FF", None),
    ("profile-can-filter-mode", "(id & mask) == (code & mask), a mask bit of 1 being a bit that must match the code's "
                                "(code 0x100 with mask 0x700 passes the identifiers 0x100 to 0x1FF)", None),
]


@pytest.mark.parametrize("where, text, link", SAYS)
def test_the_reference_says_how_to_read_a_lost_count_and_the_filters_rule(where, text, link):
    """The entries of the monitor's reads show how a lost count is read,
    with the profile's constant, the filter's how a code and a mask pass
    an identifier; the profile's table prints a shift in decimal, a flag in
    hex."""
    if where.startswith("profile-"):
        body = page_html("simulated-device.html")
        shown = body[body.index(f'id="{where}"'):]
        shown = shown[:shown.index("</table>")]
    else:
        shown = entry_html(where)
    assert text in words(shown)
    if link:
        assert links(shown).get(link[0], "").endswith(link[1]), links(shown)


@pytest.mark.parametrize("name, value", MACROS.items())
def test_a_macro_constant_shows_its_value(name, value):
    assert f"{name.split('.')[1]} = {value}" in words(entry_html(name)).replace("\u00a0", " ")


def test_no_page_is_titled_part_of_and_every_group_page_opens_with_paragraph_example_and_errors():
    titled, opening = [], []
    for page in pages():
        title = words(re.search(r"<title>(.*?)</title>", page_html(page), re.S).group(1))
        if re.search(r"\bpart \d+ of \d+|\bcontinued\b", title, re.I):
            titled.append((page, title))
        parts = page.split("/")
        if len(parts) != 3 or parts[1] not in LIBRARIES.values() or parts[2] in ("index.html", "other.html"):
            continue
        body = page_html(page)
        body = body[body.index("<h1"):]
        first = body.find('<dl class="py')
        head = body[:first if first > 0 else len(body)]
        example = head.find('class="highlight-python')
        # a page of records or constants alone (a long group's later page) shows no example
        if '<dl class="py function' not in body:
            example = len(head)
        if not (0 < head.find("<p>") < example and "Errors" in head and "built-in" in head):
            opening.append(page)
    assert (titled, opening) == ([], [])


def test_no_api_page_is_named_by_a_number():
    """A group's page after its first is named and titled for what it holds
    ("Event definitions: Can and Lin records and constants",
    event-definitions-can-and-lin-records-and-constants.html): no page is
    another's name and a number (node-baud-rates-and-bit-timing-2.html
    beside node-baud-rates-and-bit-timing.html), and a page whose title
    continues another's ("<its title>: <what it holds>") is named by that
    page's name and what it holds."""
    slug = lambda text: re.sub(r"[^a-z0-9]+", "-", text.lower()).strip("-")
    numbered, misnamed, continued = [], [], 0
    for module in LIBRARIES.values():
        titles = {}
        for page in pages():
            parts = page.split("/")
            if len(parts) == 3 and parts[1] == module and parts[2] != "index.html":
                heading = re.search(r"<h1>(.*?)<a class=\"headerlink\"", page_html(page), re.S)
                titles[parts[2][:-len(".html")]] = words(heading.group(1))
        for name, title in titles.items():
            counted = re.fullmatch(r"(.+)-\d+", name)
            if counted and counted.group(1) in titles:
                numbered.append(f"{module}/{name}")
            first = next((other for other, said in titles.items() if title.startswith(said + ": ")), None)
            if first:
                continued += 1
                if name != f"{first}-{slug(title[len(titles[first]) + 2:])}":
                    misnamed.append((f"{module}/{name}", title))
    assert continued and (numbered, misnamed) == ([], [])


def test_every_api_pages_example_calls_a_function_of_its_page(server, browser):
    """The example a page shows, as the browser draws it, calls a function
    whose entry is on that page: a topic's page ("List mode", "Controller
    information") shows its own example, not its group's."""
    from selenium.webdriver.common.by import By
    wrong, shown = [], 0
    for page in pages():
        parts = page.split("/")
        if len(parts) != 3 or parts[1] not in LIBRARIES.values() or parts[2] == "index.html":
            continue
        load(browser, server + page)
        functions = [dt.get_attribute("id").split(".")[-1] for dt in
                     browser.find_elements(By.CSS_SELECTOR, "dl.py.function > dt.sig")]
        examples = [block.text for block in browser.find_elements(By.CSS_SELECTOR, "div.body div.highlight-python pre")]
        if not functions:
            continue
        shown += 1
        if not examples or not any(re.search(rf"\b{name}\(", examples[0]) for name in functions):
            wrong.append((page, functions[:3]))
    assert shown and wrong == [], wrong


def test_the_general_index_calls_no_type_name_of_the_stubs_built_in():
    index = words(page_html("genindex.html"))
    for name in ("Pointer", "Holds", "Ref", "AnyRef"):
        assert f"{name} (built-in class)" not in index
        assert f"{name} (type name of the stubs" in index


def test_the_api_pages_link_every_name_they_write_in_code_font():
    """A group's paragraph, a function's purpose and parameters and a
    member's meaning name functions, records and constants in code font:
    each such name of the page's module is a link to its entry."""
    objects = {}
    for (role, name) in inventory():
        if role.startswith("py:") and "." in name:
            module, _, own = name.partition(".")
            objects.setdefault(module, set()).add(own)
    unlinked, linked = [], 0
    for page in pages():
        parts = page.split("/")
        if len(parts) != 3 or parts[1] not in LIBRARIES.values():
            continue
        for link, name in re.findall(r'(<a class="reference internal" href="[^"]*">)?<code class="docutils literal '
                                     r'notranslate"><span class="pre">([\w.]+)</span></code>', page_html(page)):
            if name in objects[parts[1]]:
                if link:
                    linked += 1
                else:
                    unlinked.append((page, name))
    assert linked and unlinked == []
# ---- the guides ------------------------------------------------------------

# The guides' pages: the site's own pages, neither the reference's nor the
# examples' nor Sphinx's generated ones.
GUIDES = sorted(os.path.basename(path)[:-3] + ".html" for path in glob.glob(os.path.join(ROOT, "docs", "*.md")))
VERSION = re.search(r'^version = "([^"]+)"', open(os.path.join(ROOT, "pyproject.toml")).read(), re.M).group(1)


class Literals(html.parser.HTMLParser):
    """The texts of a page's inline code (code.literal) in its body, each
    with whether it stands in a link, and the texts of its <strong>."""

    def __init__(self, path):
        super().__init__()
        self.literals, self.strong, self.stack, self.text = [], [], [], None
        with open(path, encoding="utf-8") as f:
            self.feed(f.read())

    def handle_starttag(self, tag, attrs):
        if tag in ("a", "code", "strong", "h1", "h2", "h3", "pre"):
            self.stack.append((tag, dict(attrs).get("class") or ""))
        if tag == "code" and "literal" in (dict(attrs).get("class") or "") or tag == "strong":
            self.text = []

    def handle_endtag(self, tag):
        if not self.stack or self.stack[-1][0] != tag:
            return
        self.stack.pop()
        tags = [t for t, _ in self.stack]
        if tag == "code" and self.text is not None and not {"h1", "h2", "h3", "pre"} & set(tags):
            self.literals.append(("".join(self.text).strip(), "a" in tags))
            self.text = None
        elif tag == "strong" and self.text is not None:
            self.strong.append("".join(self.text))
            self.text = None

    def handle_data(self, data):
        if self.text is not None:
            self.text.append(data)


@functools.lru_cache(maxsize=None)
def reference_names():
    """The texts that name a documented Python object: its full name, and
    its name within its module where no other object bears it."""
    full = {name for (role, name) in inventory() if role.startswith("py:")}
    modules = {name for (role, name) in inventory() if role == "py:module"}
    within = {}
    for name in full:
        module, _, rest = name.partition(".")
        if rest and (module in modules or "." not in rest):  # a method of the stubs' Pointer by its own name too
            within[rest] = within.get(rest, 0) + 1
    return full | {name for name, count in within.items() if count == 1} | {"thisown"}


def test_the_guides_link_every_name_of_the_reference_and_every_example_they_write_in_code_font():
    names, examples = reference_names(), {os.path.basename(path) for path in glob.glob(os.path.join(ROOT, "examples", "*.py"))}
    unlinked, linked = [], 0
    for page in GUIDES:
        for text, in_link in Literals(os.path.join(SITE, page)).literals:
            head = re.match(r"[A-Za-z_][\w.]*", text)
            # a name as written, or behind a script's variable or a module's alias (`a.acquire()`, `can.Qx_...`)
            names_one = head and (head.end() == len(text) or text[head.end()] == "(") and \
                (head.group() in names or head.group().split(".", 1)[-1] in names)
            example = re.fullmatch(r"(?:examples/)?(\w+\.py)", text)
            if names_one or (example and example.group(1) in examples):
                if in_link:
                    linked += 1
                else:
                    unlinked.append((page, text))
    # the guides name hundreds of objects; every one is a link
    assert linked > 200 and unlinked == [], unlinked[:20]


def test_every_long_guide_has_sections(server, browser):
    from selenium.webdriver.common.by import By
    flat = []
    for page in GUIDES:
        load(browser, server + page)
        height, screen = browser.execute_script("return [document.documentElement.scrollHeight, window.innerHeight]")
        if height > 3 * screen and len(browser.find_elements(By.CSS_SELECTOR, "div.body h2")) < 2:
            flat.append((page, round(height / screen, 1)))
    assert flat == []


def page_text(page):
    with open(os.path.join(SITE, page), encoding="utf-8") as f:
        return " ".join(html.unescape(re.sub(r"<[^>]*>", "", f.read())).split())


def test_the_landing_page_shows_the_readmes_commands_and_links_the_changelog():
    with open(os.path.join(ROOT, "README.md")) as f:
        commands = re.search(r"^```sh\n(.*?)^```$", f.read(), re.S | re.M).group(1).splitlines()
    text = page_text("index.html")
    assert commands and [line for line in commands if " ".join(line.split()) not in text] == []
    assert "changelog.html" in parsed(os.path.join(SITE, "index.html")).links


def test_the_first_script_opens_with_a_can_script_that_sends_and_reads_back():
    with open(os.path.join(SITE, "first-script.html"), encoding="utf-8") as f:
        body = f.read().split('role="main"', 1)[1]
    first = html.unescape(re.sub(r"<[^>]*>", "", re.search(r"<pre>(.*?)</pre>", body, re.S).group(1)))
    # its first block, before any other text's heading: open by name, initialise, set the rate, send, read, print
    assert body.index("<pre>") < body.index("<h2"), "the page opens with its script"
    for step in ('Qx_Common_OpenInterface("CAN1")', "Qx_Can_InitInterface(", "Qx_Can_Node_Baudrate_Set(",
                 "Qx_Can_TxFifo_QueueMsgs(", "Qx_Can_Monitor_ListMode_GetItem(", "print("):
        assert step in first, step


def test_the_errors_section_says_what_a_failed_call_and_a_refused_argument_raise():
    target = [uri for (role, name), uri in inventory().items() if role == "std:label" and name == "errors"]
    assert len(target) == 1, target
    page, anchor = target[0].split("#")
    with open(os.path.join(SITE, page), encoding="utf-8") as f:
        # the label's anchor stands at the head of its section: its text runs to the section's end
        section = re.search(rf'id="{re.escape(anchor)}"(.*?)</section>', f.read(), re.S)
    text = " ".join(html.unescape(re.sub(r"<[^>]*>", "", section.group(1))).split())
    for said in ("Exception", "<function>: <reason>", "TypeError", "OverflowError", "ValueError",
                 "Qx_GetLastErrorByPortHandle", "argument 2 of type"):
        assert said in text, said


def test_powers_read_as_written():
    # Markdown's emphasis would make "2**32 − 1 ... 2**31" bold from 32 to 2
    bold = [(page, text) for page in GUIDES for text in Literals(os.path.join(SITE, page)).strong if text[:1].isdigit()]
    assert bold == [] and "2**32 − 1" in page_text("what-they-do.html")


@pytest.mark.parametrize("subject", ["exception", "receive", "timestamp", "error", "callback", "baud rate"])
def test_searching_a_guides_subject_lists_a_guide_among_the_first_three(server, browser, subject):
    results = search_results(server, browser, subject)
    first = [urllib.parse.urlsplit(ref).path.rsplit("/", 1)[-1] for ref in results[:3]]
    assert set(first) & set(GUIDES), (subject, results[:5])


def topic_words():
    """(word, [page, function entries]) of every `>>` line of the purpose
    tables: the topic's page (of its first function, or of its group's for
    a line before the group's topics) and the entries of its main
    functions, as the site's URIs."""
    found = []
    for module, table in tables().items():
        for group in table.groups:
            everything = [f for t in group.topics for f in t.functions]
            for topic in group.topics:
                if topic.search:
                    page = uri(f"{module}.{(topic.functions or everything)[0]}").split("#")[0]
                    found += [pytest.param(word, [page] + [uri(f"{module}.{f}") for f in topic.search.functions],
                                           id=word) for word in topic.search.words]
    return found


@pytest.mark.parametrize("word, expected", topic_words())
def test_a_word_that_names_a_topic_lists_its_page_and_main_functions_first(server, browser, word, expected):
    """"cyclic", "receive", "fd" (and each word of a purpose table's `>>`
    lines): the topic's page and its main functions among the first five
    results, each once (a function under its own name, as the object
    search lists it)."""
    results = search_results(server, browser, word)
    first = [urllib.parse.urlsplit(ref)._replace(scheme="", netloc="").geturl().lstrip("/") for ref in results[:5]]
    assert [e for e in expected if e not in first] == [] and len(set(first)) == len(first), (word, first)


@pytest.mark.parametrize("query, target, within", [
    # a count of frames dropped: the read that tells it
    ("lost", "qx_api_can.Qx_Can_Monitor_BufferMode_GetItems_Large", 5),
    # python-can's guide, before the benchmark's section of that name
    ("python-can", "python-can.html", 1),
    # the page of the base library's interface lists
    ("interfaces", "qx_api.Qx_Interface_GetInterfaceList page", 5),
])
def test_a_search_lists_what_its_reader_looks_for_first(server, browser, query, target, within):
    """A function's entry (module.Name), a page (a file name) or the page
    of a function's entry ("module.Name page") among the first `within`
    results."""
    name = target.split()[0]
    if target.endswith(" page"):
        found, expected = lambda ref: ref.split("#")[0], uri(name).split("#")[0]
    elif target.endswith(".html"):
        found, expected = lambda ref: ref.split("#")[0], target
    else:
        found, expected = lambda ref: ref, uri(name)
    results = search_results(server, browser, query)
    first = [found(urllib.parse.urlsplit(ref)._replace(scheme="", netloc="").geturl().lstrip("/"))
             for ref in results[:within]]
    assert expected in first, (query, results[:8])


def test_search_opened_from_the_folder_logs_no_console_error(browser):
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait
    load(browser, "file://" + os.path.join(SITE, "search.html") + "?q=receive")
    WebDriverWait(browser, 30).until(
        lambda b: b.find_element(By.CSS_SELECTOR, "#search-results p.search-summary").text.strip())
    results = browser.find_elements(By.CSS_SELECTOR, "#search-results ul.search li a")
    # the summaries the search would fetch of each result are asked for as the list is drawn
    browser.execute_script("return new Promise(r => setTimeout(r, 1000))")
    errors = [entry["message"] for entry in browser.get_log("browser") if entry["level"] in ("SEVERE", "WARNING")]
    assert results and errors == []


# ---- indexes, version, changes ----------------------------------------------------

def test_every_page_shows_the_version_and_links_both_indexes():
    missing = []
    for page in pages():
        here = parsed(os.path.join(SITE, page))
        targets = {os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
                   for ref in here.links for path in [urllib.parse.urlsplit(ref).path]}
        if not {"genindex.html", "py-modindex.html"} <= targets or f"Version {VERSION}" not in page_text(page):
            missing.append(page)
    assert missing == []


def test_the_general_index_fits_the_window(server, browser):
    load(browser, server + "genindex.html")
    width, room = browser.execute_script(
        "const d = document.documentElement; return [d.scrollWidth, d.clientWidth]")
    assert width <= room


def test_the_module_index_says_what_each_module_is():
    with open(os.path.join(SITE, "py-modindex.html"), encoding="utf-8") as f:
        rows = re.findall(r"<tr[^>]*>(.*?)</tr>", f.read(), re.S)
    said = {}
    for row in rows:
        cells = [" ".join(html.unescape(re.sub(r"<[^>]*>", "", cell)).split())
                 for cell in re.findall(r"<td[^>]*>(.*?)</td>", row, re.S)]
        if len(cells) == 3 and cells[1] in MODULES:
            said[cells[1]] = cells[2]
    assert sorted(said) == sorted(MODULES) and all(len(text) > 10 for text in said.values()), said


def test_the_changelog_tells_this_versions_changes():
    with open(os.path.join(SITE, "changelog.html"), encoding="utf-8") as f:
        text = f.read()
    assert re.search(rf"<h2>{re.escape(VERSION)}", text) and "<li>" in text


# ---- a phone's width -------------------------------------------------------

@pytest.fixture
def phone(browser):
    browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                            {"width": 400, "height": 800, "deviceScaleFactor": 1, "mobile": False})
    yield browser
    browser.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def test_at_a_phones_width_no_page_scrolls_sideways_and_the_text_comes_first(server, phone):
    wide, navigation_first = [], []
    for page in pages():
        load(phone, server + page)
        width, room, body, sidebar = phone.execute_script(
            "const d = document.documentElement; const b = document.querySelector('div.body');"
            "const s = document.querySelector('div.sphinxsidebar');"
            "return [d.scrollWidth, d.clientWidth, b && b.getBoundingClientRect().top,"
            " s && s.getBoundingClientRect().top]")
        assert room <= 400
        if width > room:
            wide.append(page)
        if body is not None and sidebar is not None and sidebar < body:
            navigation_first.append(page)
    assert (wide, navigation_first) == ([], [])


# Words of a page's member tables that the browser broke across lines (a
# word drawn in more than one box; a compound of prose may end a line at its
# hyphen), and member cells narrower than half
# their table (a table squeezed into columns a letter wide).
BROKEN_WORDS = """
const broken = [], narrow = [];
for (const table of document.querySelectorAll('table.qx-members')) {
  const walker = document.createTreeWalker(table, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    // a word of prose may end a line at its hyphen ("node-", "identifier")
    for (const word of node.data.matchAll(/[^\\s-]+-?|-/g)) {
      const range = document.createRange();
      range.setStart(node, word.index);
      range.setEnd(node, word.index + word[0].length);
      const boxes = [...range.getClientRects()].filter(r => r.width > 0);
      if (boxes.length > 1) broken.push(word[0]);
    }
  }
  for (const cell of table.querySelectorAll('tbody td:first-child'))
    if (cell.getBoundingClientRect().width < table.clientWidth / 2) narrow.push(cell.textContent.slice(0, 30));
}
return [broken, narrow];
"""


# Names of a page's code blocks that the browser broke across lines (a run
# of characters with no space drawn in more than one box), and blocks too
# wide for their room that do not scroll sideways inside themselves.
BROKEN_CODE = """
const broken = [], stuck = [];
for (const pre of document.querySelectorAll('div.body pre')) {
  const walker = document.createTreeWalker(pre, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    for (const word of node.data.matchAll(/\\S+/g)) {
      const range = document.createRange();
      range.setStart(node, word.index);
      range.setEnd(node, word.index + word[0].length);
      if ([...range.getClientRects()].filter(r => r.width > 0).length > 1) broken.push(word[0]);
    }
  }
  const style = getComputedStyle(pre);
  if (pre.scrollWidth > pre.clientWidth && !['auto', 'scroll'].includes(style.overflowX))
    stuck.push(pre.textContent.slice(0, 30));
}
return [broken, stuck];
"""


def test_at_a_phones_width_search_comes_first_member_tables_read_as_lists_and_code_keeps_its_lines(server, phone):
    """At 400 px the search form stands above the page's text, in the first
    screen, on every page that has one (all but the search page); a member
    table reads as a list, one member a block as wide as the table, with
    no word broken inside (a name too long for the width scrolls inside
    the table); a code block keeps its lines and names whole
    (`Qx_Common_OpenInterface`, never `Qx_Common_OpenInter` and `face` on
    two lines) and scrolls sideways inside itself."""
    late, tables, broken, narrow, code, broken_code, stuck = [], 0, {}, {}, 0, {}, {}
    for page in pages():
        if page == "search.html":
            continue
        load(phone, server + page)
        if "<pre" in page_html(page):
            code += 1
            words, blocks = phone.execute_script(BROKEN_CODE)
            if words:
                broken_code[page] = words[:5]
            if blocks:
                stuck[page] = blocks[:3]
        search, body, screen = phone.execute_script(
            "const i = [...document.querySelectorAll('input[name=q]')].find(e => e.offsetParent !== null);"
            "const b = document.querySelector('div.body');"
            "return [i ? i.getBoundingClientRect().top : null, b && b.getBoundingClientRect().top, window.innerHeight]")
        if body is not None and (search is None or search > body or search > screen):
            late.append((page, search, body))
        if page.startswith("api/") and 'qx-members' in page_html(page):
            tables += 1
            words, cells = phone.execute_script(BROKEN_WORDS)
            if words:
                broken[page] = words[:5]
            if cells:
                narrow[page] = cells[:3]
    assert tables and (late, broken, narrow) == ([], {}, {})
    assert code > 50 and (broken_code, stuck) == ({}, {})


def test_at_a_phones_width_the_profiles_tables_show_what_each_entry_means(server, phone):
    """At 400 px each table of the simulated device's profile reads as a
    list, an entry a block: the text of what it means on the simulated
    device stands in the window, with nothing to scroll to."""
    load(phone, server + "simulated-device.html")
    tables, hidden = phone.execute_script(
        "const out = []; const tables = document.querySelectorAll('table.qx-profile');"
        "for (const t of tables) for (const row of t.querySelectorAll('tbody tr')) {"
        "  const cell = row.querySelectorAll('td')[3]; const r = cell.getBoundingClientRect();"
        "  if (r.left < 0 || r.right > window.innerWidth || r.width < window.innerWidth / 2 ||"
        "      cell.scrollWidth > cell.clientWidth || t.scrollWidth > t.clientWidth)"
        "    out.push(row.textContent.trim().slice(0, 40)); }"
        "return [tables.length, out]")
    assert tables > 10 and hidden == []


# ---- code blocks and examples --------------------------------------------------

def test_code_blocks_have_a_copy_button(server, browser):
    from selenium.webdriver.common.by import By
    load(browser, server + "first-script.html")
    blocks = browser.find_elements(By.CSS_SELECTOR, "div.highlight pre")
    buttons = browser.find_elements(By.CSS_SELECTOR, "div.highlight button.copybtn")
    assert blocks and len(buttons) == len(blocks)


def test_every_examples_page_says_how_to_run_it():
    for script in glob.glob(os.path.join(ROOT, "examples", "*.py")):
        name = os.path.basename(script)
        text = page_text(f"examples/{name[:-3]}.html")
        assert f"python {name}" in text and "PYTHONPATH=" in text and "copy it anywhere" in text, name
