"""examples/evaluate_trajectories.py prints the report that
examples/evaluateTrajectories.m prints in Octave, character for character,
warns about the same frames in the same words (the functions named as
Python names them), and reads the same kinds of files."""
import os
import pathlib
import random
import subprocess
import sys

import pytest

from support import REPOSITORY, run_octave

EXAMPLES = REPOSITORY / "examples"
REFERENCE = EXAMPLES / "reference.txt"
ESTIMATE = EXAMPLES / "estimate.txt"


def python_example(*files):
    result = subprocess.run([sys.executable, str(EXAMPLES / "evaluate_trajectories.py"), *map(str, files)],
                            capture_output=True, text=True, timeout=120)
    return result.returncode, result.stdout, result.stderr


def variant_files(folder):
    """Files the readers must read alike: comma-separated with a header,
    comments and CRLF line ends, rows shuffled; a file without records; and
    identifiers and frames at the edges (fractions, -0, 1e20, NaN frames)."""
    records = [line for line in ESTIMATE.read_text().splitlines() if line.strip() and line[0] not in "%#"]
    random.Random(3).shuffle(records)
    commas = folder / "estimate.csv"
    commas.write_text("frame,id,left,top,width,height,worldX,worldY\r\n# shuffled, comma-separated\r\n\r\n"
                      + "".join(", ".join(line.split()) + "\r\n" for line in records))
    empty = folder / "empty.txt"
    empty.write_text("")
    odd = folder / "odd.txt"
    odd.write_text("1 1.5 0 0 1 1 0 0\n2 1.5 0 0 1 1 0 0\n1 -0 0 0 1 1 0 0\n3 1e20 0 0 1 1 nan 0\n"
                   "nan 1e20 0 0 1 1 0 0\n")
    # Frames that checkTrajectories finds: repeated, fractional, infinite,
    # and more of them than a warning lists.
    suspect = folder / "suspect.txt"
    suspect.write_text("# repeated, fractional and infinite frames\n"
                       + "".join(f"{frame} 4 10 10 20 40 0 0\n" for frame in ["1", "2", "2", "3.5", "inf", "-inf"])
                       + "".join(f"{k // 2} 9 10 10 20 40 0 0\n" for k in range(24)))
    return [(REFERENCE, ESTIMATE), (REFERENCE, commas), (REFERENCE, empty), (empty, ESTIMATE), (empty, empty),
            (odd, REFERENCE), (odd, odd), (suspect, ESTIMATE), (REFERENCE, suspect)]


def in_octave_words(warnings):
    return warnings.replace("check_trajectories", "checkTrajectories").replace("track_pair_errors",
                                                                               "trackPairErrors")


def test_the_report_and_the_warnings_are_octaves(tmp_path):
    warned = 0
    for reference, estimate in variant_files(tmp_path):
        octave, octave_warnings = run_octave(f"warning('off', 'backtrace'); evaluateTrajectories('{reference}', "
                                             f"'{estimate}')", EXAMPLES, with_errors=True)
        status, python, errors = python_example(reference, estimate)
        assert status == 0, errors
        assert python == octave, (reference, estimate)
        assert in_octave_words(errors) == octave_warnings, (reference, estimate)
        warned += errors.count("warning: ")
    assert warned >= 3
    status, python, _ = python_example(REFERENCE, ESTIMATE)
    # The report is the one the example data were made for.
    for line in ("reference 2 <-> estimate 103: reference 22 of 60, estimate 0 of 38",
                 "Unmatched estimated trajectories: 102 (20 frames), 107 (21 frames)",
                 "Frame-level precision 0.730, recall 0.637, F1 0.680"):
        assert line in python


def test_the_default_files_are_the_shipped_ones():
    status, default, errors = python_example()
    assert status == 0, errors
    _, explicit, _ = python_example(REFERENCE, ESTIMATE)
    assert default == explicit.replace(str(REFERENCE), os.path.join(str(EXAMPLES), "reference.txt"))


def without_file_names(report, *files):
    for file in files:
        report = report.replace(str(file), "<file>")
    return report


def test_comma_separated_files_with_headers_give_the_same_numbers(tmp_path):
    records = [line for line in ESTIMATE.read_text().splitlines() if line.strip() and line[0] not in "%#"]
    random.Random(3).shuffle(records)
    commas = tmp_path / "estimate.csv"
    commas.write_text("frame,id,left,top,width,height,worldX,worldY\r\n# shuffled, comma-separated\r\n\r\n"
                      + "".join(", ".join(line.split()) + "\r\n" for line in records))
    status, report, errors = python_example(REFERENCE, commas)
    assert status == 0, errors
    _, original, _ = python_example(REFERENCE, ESTIMATE)
    assert without_file_names(report, commas) == without_file_names(original, ESTIMATE)


def test_an_empty_estimate_leaves_every_reference_frame_without_partner(tmp_path):
    empty = tmp_path / "nothing.txt"
    empty.write_text("% a tracker that found nothing\n")
    status, report, errors = python_example(REFERENCE, empty)
    assert status == 0, errors
    assert f"Estimate:  0 trajectories, 0 frames ({empty}): the file holds no frame records" in report
    assert report.count("The estimate holds no trajectories: every reference frame is without a partner.") == 2
    assert report.count("Matched pairs: none") == 2
    assert report.count("Frames without an acceptable partner: 344 of 344") == 2
    assert report.count("Frame-level precision n/a, recall 0.000, F1 0.000") == 2


@pytest.mark.parametrize(
    "lines, problem",
    [
        (["frame id left", "1 1 0 0 1 1 0 0", "2 1 0 0 1 x 0 0"], 'line 3: field 6, "x", is not a number.'),
        (["1 1 0 0 1 1 0 0", "2 1 0 0 1 1 0"], "line 2: holds 7 fields, but a frame record holds 8 numbers"),
        (["1,1,0,0,,1,0,0"], "line 1: field 5 is empty."),
        (["1 nan 0 0 1 1 0 0"], "line 1: the identifier (field 2) is NaN, not a finite number."),
        (["1 1 0 0 1 1 0 0", "header after records"], 'line 2: field 1, "header", is not a number.'),
    ],
)
def test_bad_records_are_reported_with_file_and_line(tmp_path, lines, problem):
    bad = tmp_path / "bad.txt"
    bad.write_text("\n".join(lines) + "\n")
    status, report, errors = python_example(REFERENCE, bad)
    assert status == 1 and report == ""
    assert errors.startswith(f"evaluate_trajectories: {bad}, {problem}"), errors


def test_a_missing_file_is_named():
    missing = pathlib.Path("/nonexistent/estimate.txt")
    status, _, errors = python_example(REFERENCE, missing)
    assert status == 1
    assert errors.strip() == f"evaluate_trajectories: Cannot find the frame record file {missing}."
