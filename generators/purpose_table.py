"""The purpose table of a library, api/<key>/purpose.txt: what each function
is for and what each of its parameters means, what some record members
mean, and the groups of functions the site's pages are made of, in order.
The docstrings (stub_texts.py: help(), the stubs) and the site's API pages
(write_site.py) read it through this module alone.

The file's lines:

    # a comment (whole line only)

    == <group title> | <paragraph: what the group is for, for a new user>
        <example code line, indented four spaces>
        <example code line>
    -- <topic title> | <paragraph>
    <Function> | <what it is for: one or two sentences> | <param>: <meaning> | ... [| returns: <what>]
    <Record_t>.<Member> | <meaning>

- `==` opens a group: one site page (or several, split at its topics),
  titled by the group title, opening with the paragraph and then the
  example. Groups are listed in the file's order, and the functions of a
  group in the file's order. A title says what the group does in words,
  never "part N of M".
- Indented lines directly after a `==` line are the group's example: a
  short Python script that runs as it stands against the simulated device,
  with the build's python/ folder on PYTHONPATH and nothing else, from any
  folder (tests/test_purpose.py runs each). A `#` comment inside it is
  code: the line is indented.
- `--` opens a topic inside the group: where a group's page would run past
  ten screens, the page splits at its topics, each titled by its topic.
  Indented lines directly after a `--` line are the topic's example, as a
  group's are: a topic's page shows its own example, else the group's, and
  that example calls a function of the page (tests/test_purpose.py holds
  it so and runs each).
- `>> <word>, <word> | <Function>, <Function>` inside a group or a topic:
  the words a reader searches the site for that name it (`cyclic`,
  `receive`, `fd`), and its main functions (of any group of the table).
  Searching such a word lists the topic's page (a group's first page,
  for a line before the group's first topic) and those functions first
  (docs/_ext/qx_search.py, docs/_ext/search_scorer.js).
- A function line: the native function's exact name, what it is for (a
  sentence with a verb in the third person), then one `name: meaning`
  field for each parameter of the C declaration, in order, named as the
  declaration names them (the outputs the native library fills and the
  capacities among them). Every function the module binds has exactly
  one line, in the file of its library.
- A last field `returns: <what>` says what the call returns, where the
  binding returns the bytes of a parameter that is also an argument (a
  capacity, a buffer filled in place): the docstring's Returns would
  otherwise repeat that parameter's meaning, which the generator refuses
  (stub_texts.docstring).
- `{PREFIX}` inside any text links the constants whose names begin with
  PREFIX (an enumeration); the docstrings spell it ``PREFIX*``, the site
  links it to the enumeration's heading.
- A member line (`Qx_Can_X_t.Mode | ...`): the meaning of a record
  member, written for every member that takes an enumeration's values and
  for those whose meaning is known.

Plain text; `code` in backticks; no `|` inside a text (it separates the
fields); one line each. The texts say only what the library's own
description says, and never what every binding does (the exceptions of a
failed status and of the argument rules, which each page says once).

A missing file, or a function with no line, gives no text (the function
keeps its declaration and outputs alone; the site groups it by its name);
tests/test_purpose.py holds every library's table complete. A line that
names no function or record member of the library, or that the reader
cannot read, fails the generation (PurposeError), as params.txt's do.
"""
import os
import re
from collections import namedtuple

# A group: its title, paragraph, example (lines) and topics in order; a
# topic: its title (None: the functions before the group's first topic),
# paragraph, function names in order and example (lines; empty: none of its
# own).
Group = namedtuple("Group", "title paragraph example topics where")
Topic = namedtuple("Topic", "title paragraph functions example search", defaults=((), None))
# A `>>` line: the words that name a topic, its main functions, where.
Search = namedtuple("Search", "words functions where")
# A function's line: what it is for, [(parameter, meaning)] in order, what
# the call returns (its `returns:` field, or None).
Purpose = namedtuple("Purpose", "text params where returns", defaults=(None,))

PREFIX = re.compile(r"\{([A-Za-z0-9_]+)\}")


class PurposeError(Exception):
    pass


class PurposeTable:
    """A library's purpose table: its groups, function lines and member
    lines (all empty for a missing file)."""

    def __init__(self, path=None):
        self.path = path
        self.groups, self.functions, self.members = [], {}, {}
        # the simulated device's profile, once applied (apply_profile)
        self.profile = {}
        if path and os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                self.read(f.read().split("\n"))

    def read(self, lines):
        group, topic, example = None, None, None
        for no, line in enumerate(lines, 1):
            where = f"{self.path}:{no}"
            if example is not None and line.startswith("    "):
                example.append(line[4:])
                continue
            example = None
            if not line.strip() or line.startswith("#"):
                continue
            fields = [field.strip() for field in line.split("|")]
            if line.startswith(">> "):
                words = [w.strip().lower() for w in fields[0][3:].split(",") if w.strip()]
                functions = [f.strip() for f in fields[1].split(",") if f.strip()] if len(fields) == 2 else []
                if group is None or len(fields) != 2 or not words or not functions or topic.search:
                    raise PurposeError(f"{where}: a search line is '>> word, word | Function, Function', "
                                       "one inside a group or topic")
                found = Search(words, functions, where)
                at = group.topics.index(topic)
                topic = topic._replace(search=found)
                group.topics[at] = topic
                continue
            if line.startswith(("== ", "-- ")):
                if len(fields) != 2 or not fields[1]:
                    raise PurposeError(f"{where}: a group or topic line is '== title | paragraph'")
                title = fields[0][3:].strip()
                if line.startswith("== "):
                    example = []
                    topic = Topic(None, None, [])
                    group = Group(title, fields[1], example, [topic], where)
                    self.groups.append(group)
                else:
                    if group is None:
                        raise PurposeError(f"{where}: a topic before any group")
                    example = []
                    topic = Topic(title, fields[1], [], example)
                    group.topics.append(topic)
                continue
            name = fields[0]
            if "." in name:
                if len(fields) != 2 or not fields[1]:
                    raise PurposeError(f"{where}: a member line is 'Record_t.Member | meaning'")
                record, member = name.split(".", 1)
                self.members[(record, member)] = fields[1]
                continue
            if not re.fullmatch(r"\w+", name) or len(fields) < 2 or not fields[1]:
                raise PurposeError(f"{where}: a function line is 'Function | what it is for | param: meaning ...'")
            if name in self.functions:
                raise PurposeError(f"{where}: {name} again (first at {self.functions[name].where})")
            params, returns = [], None
            if len(fields) > 2 and re.match(r"returns\s*:", fields[-1]):
                returns = fields.pop().split(":", 1)[1].strip()
                if not returns:
                    raise PurposeError(f"{where}: a returns field is 'returns: what the call returns'")
            for field in fields[2:]:
                found = re.fullmatch(r"(\w+)\s*:\s*(\S.*)", field)
                if not found:
                    raise PurposeError(f"{where}: a parameter field is 'name: meaning', not {field!r}")
                params.append((found.group(1), found.group(2)))
            self.functions[name] = Purpose(fields[1], params, where, returns)
            if group is not None:
                topic.functions.append(name)

    def check_names(self, functions, records):
        """Fails on a line naming no function of the library (`functions`:
        names) or no member of its records (`records`: {record:
        [members]})."""
        for name, purpose in self.functions.items():
            if name not in functions:
                raise PurposeError(f"{purpose.where}: {name} is no function of the library")
        for group in self.groups:
            for topic in group.topics:
                for name in topic.search.functions if topic.search else ():
                    if name not in self.functions:
                        raise PurposeError(f"{topic.search.where}: {name} has no line in the table")
        for record, member in self.members:
            if member not in records.get(record, ()):
                raise PurposeError(f"{self.path}: {record}.{member} is no member of a record of the library")

    def apply_profile(self, path):
        """Adds to every text of a parameter or member whose meaning or unit
        is the native library's what the simulated device's profile
        (sim/profile.toml) says of it: the entry or section its [reference]
        table names, and the constants of qx_sim_profile that hold it; where
        the table names none, that the simulated device gives it no meaning.
        A text that says the simulated device's meaning itself ("On the
        simulated device") keeps it. A table that names no line of this
        library changes nothing."""
        import tomllib

        with open(path, "rb") as f:
            profile = tomllib.load(f)
        self.profile = profile
        reference = profile.get("reference", {})
        targets = {}
        for name, purpose in self.functions.items():
            for i, (param, meaning) in enumerate(purpose.params):
                targets[f"{name}.{param}"] = ("param", name, i, meaning)
        for (record, member), meaning in self.members.items():
            targets[f"{record}.{member}"] = ("member", (record, member), None, meaning)
        if not any(key in targets for key in reference):
            return
        for key, (kind, name, index, meaning) in targets.items():
            if key in reference:
                said = (f"{SAID}: {profile_summary(profile, reference[key]).rstrip('.')} "
                        f"(`{profile_constant(reference[key])}{'' if reference[key].count('.') > 1 else '*'}`).")
            elif NATIVE in meaning and SAID not in meaning:
                said = "The simulated device gives it no meaning of its own (`qx_sim_profile`)."
            else:
                continue
            text = meaning.rstrip() + ("" if meaning.rstrip().endswith(".") else ".") + " " + said
            if kind == "param":
                params = list(self.functions[name].params)
                params[index] = (params[index][0], text)
                self.functions[name] = self.functions[name]._replace(params=params)
            else:
                self.members[name] = text

    def meaning(self, function, param):
        purpose = self.functions.get(function)
        return dict(purpose.params).get(param) if purpose else None

    def prefixes(self):
        """{PREFIX: [(function or Record.Member, parameter or None)]}: who
        takes each enumeration a text links, in the file's order."""
        found = {}
        for name, purpose in self.functions.items():
            for param, meaning in purpose.params:
                for prefix in PREFIX.findall(meaning):
                    found.setdefault(prefix, []).append((name, param))
        for (record, member), meaning in self.members.items():
            for prefix in PREFIX.findall(meaning):
                found.setdefault(prefix, []).append((f"{record}.{member}", None))
        return found


NATIVE = "native library's"
# How a text says what the simulated device does with a value.
SAID = "On the simulated device"


def profile_constant(key):
    """The names of the constants of qx_sim_profile under a profile key:
    `can.filter_mode` -> `qx_sim_profile.CAN_FILTER_MODE_` (a `*` follows),
    `can.units.timeout` -> `qx_sim_profile.CAN_UNITS_TIMEOUT`."""
    return "qx_sim_profile." + key.replace(".", "_").upper() + ("" if ".units." in key or key.count(".") > 1 else "_")


def profile_summary(profile, key):
    """What the simulated device's profile says under `key`: an entry's
    meaning, or a section's values and names, and what each shift of the
    section (an entry whose name ends in _shift: the bits a count stands
    in) means, with its constant."""
    item = profile
    for part in key.split("."):
        if not isinstance(item, dict) or part not in item:
            raise PurposeError(f"the profile's reference names {key}, which the profile does not have")
        item = item[part]
    if isinstance(item, dict) and "value" in item:
        value = item["value"]
        return f"{value}: {item.get('means', '')}".rstrip(": ") if isinstance(value, str) else item.get("means", "")
    values, shifts = [], []
    for name, entry in item.items():
        value = entry["value"] if isinstance(entry, dict) else entry
        if isinstance(value, int) and name.endswith("_shift"):
            means = entry.get("means", "") if isinstance(entry, dict) else ""
            shifts.append(f"{means or name}, {value} being `{profile_constant(f'{key}.{name}')}`")
        elif isinstance(value, int):
            values.append(f"{value:#x} {name}" if key.endswith("flags") else f"{value} {name}")
    return "; ".join(filter(None, [", ".join(values)] + shifts))


def profile_entry(profile, constant):
    """(key, value, meaning) of the profile's entry that a module's
    constant names, its name spelt as the profile's key
    (`QX_CAN__FD_MODE__NO_FD` is `can.fd_mode.no_fd`), or None."""
    parts = constant.lower().split("__")
    if not parts[0].startswith("qx_") or len(parts) < 3:
        return None
    path, item = [parts[0][3:]] + parts[1:], profile
    for part in path:
        if not isinstance(item, dict) or part not in item:
            return None
        item = item[part]
    if not isinstance(item, dict) or "value" not in item:
        return None
    return ".".join(path), item["value"], item.get("means", "")


def plain(text):
    """A text as help() shows it: `{PREFIX}` as ``PREFIX*``, `code` as
    reStructuredText's inline literal."""
    text = re.sub(r"(?<!`)`([^`]+)`(?!`)", r"``\1``", text)
    return PREFIX.sub(lambda m: f"``{m.group(1)}*``", text)
