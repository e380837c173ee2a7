"""The package as a user meets it: its layout, help(trajeval), the
docstrings (NumPy's format, checked by numpydoc; every refusal the checks
can raise in Python named, and no other), the version (one, written once),
and the files pip builds it from (the same as the CMake build's)."""
import importlib.metadata
import os
import pathlib
import pydoc
import re
import sys

import pytest
from numpydoc.validate import validate

import trajeval
from support import REPOSITORY

PUBLIC = ["track_pair_errors", "optimal_assignment", "assignment_pairs", "check_trajectories", "Finding",
          "read_records", "Records", "RecordError", "SuspectFramesWarning", "evaluate", "Evaluation", "Sweep", "Totals",
          "EvaluationError", "evaluate_sequences", "SequenceResults"]
# The methods and properties of the result classes, whose docstrings Sphinx
# shows too.
MEMBERS = ["Totals.to_dict", "Evaluation.to_dict", "Evaluation.report", "Evaluation.plot", "Sweep.to_dict",
           "Sweep.report", "Sweep.plot", "Sweep.thresholds", "Sweep.mode", "SequenceResults.to_dict",
           "SequenceResults.report", "SequenceResults.plot", "SequenceResults.runs", "SequenceResults.mode",
           "SequenceResults.thresholds"]
CHECKS = {
    "track_pair_errors": ("trackPairErrors", "trajectory_pairs/trackPairErrorsChecks.cpp"),
    "optimal_assignment": ("optimalAssignment", "assignment/optimalAssignmentChecks.cpp"),
}
# A Python call always returns every output, so it cannot ask for too many.
NOT_IN_PYTHON = {"tooManyOutputs"}
VERSION = (REPOSITORY / "VERSION").read_text().strip()


def test_layout_and_public_names():
    folder = pathlib.Path(trajeval.__file__).parent
    assert (folder / "py.typed").is_file() and (folder / "_core.pyi").is_file()
    assert trajeval._core.__file__.startswith(str(folder / "_core."))  # the private extension, inside
    assert sorted(trajeval.__all__) == sorted(PUBLIC + ["__version__"])
    for name in PUBLIC:
        assert getattr(trajeval, name).__module__ == "trajeval"


def reasons_in(source, command):
    text = (REPOSITORY / source).read_text()
    found = set(re.findall(re.escape(command) + r":(\w+)", text))
    # Identifiers formed from the command's name at run time.
    found |= set(re.findall(r'std::string\(command\) \+ ":(\w+)"', text))
    return found


def test_help_shows_the_functions_with_their_signatures():
    text = pydoc.render_doc(trajeval, renderer=pydoc.plaintext)
    assert "optimal_assignment(cost: 'ArrayLike') -> 'tuple[FloatMatrix, float]'" in text
    assert "track_pair_errors(list_a: 'TrajectoryList', list_b: 'TrajectoryList'" in text
    assert f"VERSION\n    {VERSION}" in text


@pytest.mark.parametrize("name", PUBLIC + MEMBERS + [""])
def test_numpydoc_finds_nothing_to_mend(name):
    result = validate("trajeval" + (f".{name}" if name else ""))
    assert result["errors"] == [], result["errors"]


@pytest.mark.parametrize("name", list(CHECKS))
def test_docstrings_name_every_refusal_and_no_other(name):
    command, checks = CHECKS[name]
    expected = (reasons_in(checks, command) - NOT_IN_PYTHON) | reasons_in("python/pythonChecks.cpp", command)
    raises = getattr(trajeval, name).__doc__.split("    Raises\n", 1)[1].split("    See Also\n", 1)[0]
    named = set(re.findall(r"^        - ``(\w+)``:", raises, flags=re.MULTILINE))
    named |= set(re.findall(r"^        ``(\w+)``:", raises, flags=re.MULTILINE))
    assert named == expected
    assert len(expected) >= 7


def test_one_version_everywhere():
    assert trajeval.__version__ == VERSION
    # The installed metadata, when this trajeval is the installed one.
    try:
        distribution = importlib.metadata.distribution("trajeval")
    except importlib.metadata.PackageNotFoundError:
        distribution = None
    if distribution is not None and pathlib.Path(distribution.locate_file("trajeval/__init__.py")).resolve() == \
            pathlib.Path(trajeval.__file__).resolve():
        assert distribution.version == trajeval.__version__
        assert any(str(f).endswith("COPYING") for f in distribution.files)
    # The files that carry it too: the Octave package's Contents.m, the
    # release notes (also the Octave package's NEWS) and the citation; the
    # Octave DESCRIPTION is written from VERSION.
    contents = (REPOSITORY / "toolbox/Contents.m").read_text()
    assert re.search(rf"^% Version {re.escape(VERSION)} (\d\d-\w\w\w-\d{{4}})$", contents, flags=re.MULTILINE)
    notes = (REPOSITORY / "CHANGELOG.md").read_text()
    heading = re.match(r"trajeval (\S+) \((\d{4}-\d\d-\d\d)\)\n=+\n", notes)
    assert heading and heading.group(1) == VERSION
    citation = (REPOSITORY / "CITATION.cff").read_text()
    assert re.search(rf"^version: {re.escape(VERSION)}$", citation, flags=re.MULTILINE)
    released = heading.group(2)
    assert re.search(rf"^date-released: {released}$", citation, flags=re.MULTILINE)
    description = (REPOSITORY / "octave/package/DESCRIPTION.in").read_text()
    assert "Version: @TRAJEVAL_VERSION@\n" in description and f"Date: {released}\n" in description


def built_sources():
    listing = os.environ.get("TRAJEVAL_CMAKE_SOURCES")
    if not listing:
        pytest.skip("TRAJEVAL_CMAKE_SOURCES does not name the CMake build's list of sources")
    sources, options = [], []
    for line in pathlib.Path(listing).read_text().splitlines():
        kind, value = line.split(" ", 1)
        (sources if kind == "source" else options).append(value)
    return sources, options


def package_sources():
    sys.path.insert(0, str(REPOSITORY / "python"))
    try:
        import package_sources
    finally:
        sys.path.pop(0)
    return package_sources


def test_pip_builds_from_the_files_the_cmake_build_compiles():
    sources, options = built_sources()
    rule = package_sources()
    assert sorted(rule.extension_sources(str(REPOSITORY))) == sorted(set(sources))
    # The options that shape the cores' code (warnings aside) are pip's too.
    code_options = {option for option in options if not option.startswith("-W")}
    assert code_options == set(rule.COMPILE_OPTIONS) == {"-ffp-contract=off"}


def test_the_storage_figure_is_the_readmes():
    # The README's refusal table gives the storage an optimalAssignment call
    # needs; the docstring gives the same figure (the padded square is not
    # stored).
    readme = (REPOSITORY / "README.md").read_text()
    row = next(line for line in readme.splitlines() if line.startswith("| `optimalAssignment:notEnoughMemory`"))
    figure = re.search(r"\(about ([^)]*\)) bytes\)", row).group(1).replace(" × ", " * ")
    doc = " ".join(trajeval.optimal_assignment.__doc__.split())
    assert f"about {figure} bytes" in doc
    assert "The padded square is not stored" in doc and "max(M,N)^2" not in doc
