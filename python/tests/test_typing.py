"""The package is typed as a user's type checker sees it: mypy --strict
passes on the package and on a script that calls every public function,
and rejects misuses with the errors marked beside them (so the types are
precise, not Any); the functions' signatures carry the annotations."""
import inspect
import os
import pathlib
import re
import subprocess
import sys
import typing

import pytest

import trajeval

TYPING = pathlib.Path(__file__).resolve().parent / "typing"


def mypy(*arguments):
    # PYTHONPATH, when set, points at the package under test; no cache, so
    # that nothing is written beside the tests.
    result = subprocess.run([sys.executable, "-m", "mypy", "--strict", "--cache-dir", os.devnull,
                             "--no-error-summary", *arguments], capture_output=True, text=True, timeout=600)
    if "No module named mypy" in result.stderr:
        pytest.fail("mypy is not installed (Debian package mypy)")
    return result


def test_the_package_and_a_script_that_calls_every_function_pass():
    for arguments in (["-p", "trajeval"], [str(TYPING / "uses_every_function.py")]):
        result = mypy(*arguments)
        assert result.returncode == 0, result.stdout + result.stderr
    # The script runs, too.
    run = subprocess.run([sys.executable, str(TYPING / "uses_every_function.py")], capture_output=True, text=True,
                         timeout=60)
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines()[-1] == "3.0"  # two frames without a partner, plus one


def test_misuses_are_rejected_with_the_marked_errors():
    script = TYPING / "misuses.py"
    result = mypy(str(script))
    reported = {}
    for line in result.stdout.splitlines():
        found = re.match(rf"{re.escape(str(script))}:(\d+): error: (.*)", line)
        if found:
            reported.setdefault(int(found.group(1)), []).append(found.group(2))
    expected = {number: line.split("# error: ", 1)[1]
                for number, line in enumerate(script.read_text().splitlines(), 1) if "# error: " in line}
    assert len(expected) >= 6
    assert sorted(reported) == sorted(expected), result.stdout
    for number, wanted in expected.items():
        assert any(error.startswith(wanted) for error in reported[number]), (number, reported[number])


@pytest.mark.parametrize(
    "name, parameters, returned",
    [
        ("track_pair_errors", ["list_a", "list_b", "threshold", "world_coordinates"],
         "tuple[FloatMatrix, FloatMatrix, FloatMatrix]"),
        ("optimal_assignment", ["cost"], "tuple[FloatMatrix, float]"),
        ("assignment_pairs", ["cost"], "tuple[IndexVector, IndexVector]"),
        ("check_trajectories", ["trajectories", "world_coordinates"], "List[Finding]"),
    ],
)
def test_signatures_carry_the_annotations(name, parameters, returned):
    signature = inspect.signature(getattr(trajeval, name))
    assert list(signature.parameters) == parameters
    for parameter in signature.parameters.values():
        assert parameter.kind is inspect.Parameter.POSITIONAL_OR_KEYWORD
        assert parameter.default is inspect.Parameter.empty
        assert parameter.annotation in ("TrajectoryList", "ArrayLike"), parameter
    assert signature.return_annotation == returned
    # The annotations name types that exist at run time too (for Sphinx,
    # typing.get_type_hints and the like).
    hints = typing.get_type_hints(getattr(trajeval, name))
    assert set(hints) == set(parameters) | {"return"}
