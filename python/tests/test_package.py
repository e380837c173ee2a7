"""The package as a user meets it: help(trajeval), the functions'
signatures and docstrings (which must name every refusal the checks can
raise in Python, and no other), and the files pip builds it from (the same
as the CMake build's)."""
import inspect
import os
import pathlib
import pydoc
import re
import sys

import pytest

import trajeval
from support import REPOSITORY

FUNCTIONS = {
    "track_pair_errors": ("trackPairErrors", "(list_a, list_b, threshold, world_coordinates)",
                          "trajectory_pairs/trackPairErrorsChecks.cpp"),
    "optimal_assignment": ("optimalAssignment", "(cost)", "assignment/optimalAssignmentChecks.cpp"),
    "assignment_pairs": ("optimalAssignment", "(cost)", "assignment/optimalAssignmentChecks.cpp"),
}
# A Python call always returns every output, so it cannot ask for too many.
NOT_IN_PYTHON = {"tooManyOutputs"}


def reasons_in(source, command):
    text = (REPOSITORY / source).read_text()
    found = set(re.findall(re.escape(command) + r":(\w+)", text))
    # Identifiers formed from the command's name at run time.
    found |= set(re.findall(r'std::string\(command\) \+ ":(\w+)"', text))
    return found


def test_help_lists_the_functions():
    text = pydoc.render_doc(trajeval, renderer=pydoc.plaintext)
    assert "FUNCTIONS" in text
    for name, (_, signature, _) in FUNCTIONS.items():
        assert f"{name}{signature}" in text
    assert "trackPairErrors:tooFewColumns" in text  # the module's own text


@pytest.mark.parametrize("name", list(FUNCTIONS))
def test_signature_and_docstring_sections(name):
    function = getattr(trajeval, name)
    command, signature, _ = FUNCTIONS[name]
    assert str(inspect.signature(function)) == signature
    doc = function.__doc__
    assert f"= {name}{signature}" in doc  # the calling syntax, with the outputs' names
    sections = ["Example", "See also"]
    if name != "assignment_pairs":
        sections += ["Refused, with the identifier " + command + ":<reason>", "TypeError", "ValueError", "MemoryError",
                     "Output"]
    for section in sections:
        assert section in doc, section
    if name == "track_pair_errors":
        for part in ("Modes", "world mode", "box mode", "(len(list_a), len(list_b))"):
            assert part in doc, part


@pytest.mark.parametrize("name", ["track_pair_errors", "optimal_assignment"])
def test_docstrings_name_every_refusal_and_no_other(name):
    command, _, checks = FUNCTIONS[name]
    expected = (reasons_in(checks, command) - NOT_IN_PYTHON) | reasons_in("python/pythonChecks.cpp", command)
    refused = getattr(trajeval, name).__doc__.split("Refused, with the identifier", 1)[1].split("Example", 1)[0]
    named = set(re.findall(r"^    (\w+) ", refused, flags=re.MULTILINE))
    assert named == expected
    assert len(expected) >= 7


def built_sources():
    listing = os.environ.get("TRAJEVAL_CMAKE_SOURCES")
    if not listing:
        pytest.skip("TRAJEVAL_CMAKE_SOURCES does not name the CMake build's list of sources")
    sources, options = [], []
    for line in pathlib.Path(listing).read_text().splitlines():
        kind, value = line.split(" ", 1)
        (sources if kind == "source" else options).append(value)
    return sources, options


def test_pip_builds_from_the_files_the_cmake_build_compiles():
    sources, options = built_sources()
    sys.path.insert(0, str(REPOSITORY / "python"))
    try:
        import package_sources
    finally:
        sys.path.pop(0)
    assert sorted(package_sources.extension_sources(str(REPOSITORY))) == sorted(set(sources))
    # The options that shape the cores' code (warnings aside) are pip's too.
    code_options = {option for option in options if not option.startswith("-W")}
    assert code_options == set(package_sources.COMPILE_OPTIONS) == {"-ffp-contract=off"}
