"""What scripts/test.sh runs (scripts/pytest_run.py): the files, folders or
tests its arguments name, and those alone; with options alone (-k, ...), the
whole suite, wherever it is started from. Each run here only collects.
Before a build, pytest says that nothing is built, where, and how to build;
given a value that a variable asking for another run does not take, it
names the variable and what it takes, before anything is collected."""
import os
import shlex
import subprocess
import sys

import pytest

import interpreter
import qxtest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
ROUND_TRIPS = "tests/test_examples.py::test_every_round_trip_names_an_example"


def collected(cwd, *args):
    """The tests that pytest_run.py collects given `args`, started in `cwd`."""
    # QX_RUNNING_TEST emptied: the child must not remove the sanitizer run's
    # note of the test running here.
    done = subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "pytest_run.py"), "--collect-only", "-q",
                           "-p", "no:cacheprovider", *args], cwd=cwd, env=qxtest.child_env(QX_RUNNING_TEST=""),
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stdout[-3000:] + done.stderr[-3000:]
    return [line for line in done.stdout.splitlines() if "::" in line]


@pytest.mark.parametrize("where, args, only, without", [
    ("checkout", ["tests/base/test_base_open.py"], "tests/base/test_base_open.py::", None),
    ("elsewhere", [os.path.join(ROOT, "tests", "base", "test_base_open.py")], "tests/base/test_base_open.py::", None),
    ("checkout", [ROUND_TRIPS], ROUND_TRIPS, None),
    # an option's value that names a test is no test to run
    ("checkout", ["tests/test_examples.py", "--deselect", ROUND_TRIPS], "tests/test_examples.py::", ROUND_TRIPS),
], ids=["a file", "a file, from elsewhere", "a test", "a file, a test deselected"])
def test_named_paths_run_alone(tmp_path, where, args, only, without):
    tests = collected(ROOT if where == "checkout" else tmp_path, *args)
    assert tests and all(test.startswith(only) for test in tests), tests
    assert len(set(tests)) == len(tests) and without not in tests


def test_options_alone_apply_to_the_whole_suite_from_anywhere(tmp_path):
    tests = collected(tmp_path, "-k", "round_trip_names_an_example or test_base_open")
    assert sorted(tests) == sorted(collected(ROOT, "tests/base/test_base_open.py") + [ROUND_TRIPS])


def test_before_a_build_pytest_says_what_to_build_and_how(tmp_path):
    folder = str(tmp_path / "my build")
    done = subprocess.run([sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", "tests/test_examples.py"],
                          cwd=ROOT, env=qxtest.child_env(QX_BUILD_DIR=folder), capture_output=True, text=True,
                          timeout=300)
    command = (f"BUILD_DIR={shlex.quote(folder)} QX_PYTHON={shlex.quote(sys.executable)} "
               f"bash {shlex.quote(os.path.join(ROOT, 'scripts', 'build.sh'))}")
    assert (done.returncode, done.stdout, done.stderr) == (1, "", (
        f"Nothing is built for {interpreter.name()} ({sys.executable}): no modules in {folder}/python.\n"
        f"Build them with:\n  {command}\n"))


def stopped_run(**variables):
    """What pytest does with `variables` set: (status, stdout, stderr)."""
    done = subprocess.run([sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", "tests/test_examples.py"],
                          cwd=ROOT, env=qxtest.child_env(**variables), capture_output=True, text=True, timeout=300)
    return done.returncode, done.stdout, done.stderr


MODEL_EXAMPLES = "it takes the number of examples the model test runs, a whole number of at least 1"
MODEL_STEPS = "it takes the most operations in each example of the model test, a whole number of at least 1"
MODEL_SEED = "it takes the seed the model test draws its examples from, a whole number"
HEAP_CALLS = ("it takes the number of calls of each argument list the heap check measures, a whole number of at "
              "least 16")
DEFAULT = "; unset, the test runs its default"


@pytest.mark.parametrize("variables, said", [
    ({"QX_MODEL_EXAMPLES": "abc"}, [f"QX_MODEL_EXAMPLES='abc': {MODEL_EXAMPLES}{DEFAULT}"]),
    ({"QX_MODEL_EXAMPLES": "0"}, [f"QX_MODEL_EXAMPLES='0': {MODEL_EXAMPLES}{DEFAULT}"]),
    ({"QX_MODEL_STEPS": "-5"}, [f"QX_MODEL_STEPS='-5': {MODEL_STEPS}{DEFAULT}"]),
    ({"QX_MODEL_SEED": "1.5"}, [f"QX_MODEL_SEED='1.5': {MODEL_SEED}{DEFAULT}"]),
    ({"QX_HEAP_CALLS": "0"}, [f"QX_HEAP_CALLS='0': {HEAP_CALLS}{DEFAULT}"]),
    ({"QX_HEAP_CALLS": "15", "QX_MODEL_STEPS": "0x10", "QX_MODEL_SEED": "7"},
     [f"QX_MODEL_STEPS='0x10': {MODEL_STEPS}{DEFAULT}", f"QX_HEAP_CALLS='15': {HEAP_CALLS}{DEFAULT}"]),
])
def test_a_value_a_variable_does_not_take_stops_the_run_at_once_naming_it(variables, said):
    assert stopped_run(**variables) == (1, "", "\n".join(said) + "\n")


@pytest.mark.parametrize("variable, value, asked", [
    ("QX_MODEL_EXAMPLES", None, 7),
    ("QX_MODEL_EXAMPLES", "", 7),
    ("QX_MODEL_EXAMPLES", "2000", 2000),
    ("QX_MODEL_STEPS", "1", 1),
    ("QX_MODEL_SEED", "-3", -3),
    ("QX_HEAP_CALLS", "16", 16),
])
def test_a_value_a_variable_takes_is_what_the_test_gets(monkeypatch, variable, value, asked):
    if value is None:
        monkeypatch.delenv(variable, raising=False)
    else:
        monkeypatch.setenv(variable, value)
    assert qxtest.knob(variable, 7) == asked
