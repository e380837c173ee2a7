"""The command trajeval (python -m trajeval): exit status 0, 1 or 2 with a
one-line message; the JSON schema and CSV rows it writes and that they say
what the functions say; the PNG of --plot."""
import csv
import importlib.metadata
import io
import json
import math
import pathlib
import subprocess
import sys

import numpy as np
import pytest

import trajeval
import trajeval._cli
from support import REPOSITORY

EXAMPLES = REPOSITORY / "examples"
REFERENCE = EXAMPLES / "reference.txt"
ESTIMATE = EXAMPLES / "estimate.txt"

pytestmark = pytest.mark.filterwarnings("ignore::trajeval.SuspectFramesWarning")


def command(*arguments, cwd=None):
    run = subprocess.run([sys.executable, "-m", "trajeval", *map(str, arguments)], capture_output=True, text=True,
                         timeout=300, cwd=cwd)
    return run.returncode, run.stdout, run.stderr


def other_layout(source, target):
    """The records of `source` in another layout: a header, commas, the
    identifier first, a score and a third coordinate, rows shuffled."""
    rows = [line.split() for line in source.read_text().splitlines() if line.strip() and line[0] not in "%#"]
    generator = np.random.default_rng(len(rows))
    rows = [rows[k] for k in generator.permutation(len(rows))]
    lines = ["track,frame,score,x,y,w,h,gx,gy,gz"]
    lines += [",".join([r[1], r[0], "%.2f" % generator.random(), *r[2:8], "0"]) for r in rows]
    target.write_text("\n".join(lines) + "\n")


@pytest.fixture
def folders(tmp_path):
    """Two sequences in the other layout: the example, and the example with
    the estimate's boxes moved."""
    reference, estimate = tmp_path / "ref", tmp_path / "est"
    reference.mkdir()
    estimate.mkdir()
    other_layout(REFERENCE, reference / "a.csv")
    other_layout(ESTIMATE, estimate / "a.csv")
    moved = tmp_path / "moved.txt"
    moved.write_text("".join(
        line if line.startswith("%") else " ".join(f[:2] + [repr(float(f[2]) + 4)] + f[3:]) + "\n"
        for line in ESTIMATE.read_text().splitlines(keepends=True) for f in [line.split()]))
    other_layout(REFERENCE, reference / "b.csv")
    other_layout(moved, estimate / "b.csv")
    return reference, estimate


COLUMNS = "frame,track,x,y,w,h,gx,gy"


def test_a_sweep_over_folders_as_json_with_a_plot(folders, tmp_path):
    reference, estimate = folders
    plot = tmp_path / "f1.png"
    status, out, err = command("evaluate", reference, estimate, "--columns", COLUMNS, "--thresholds", "0.3:0.7:0.1",
                               "--json", "--plot", plot)
    assert status == 0 and err == "", err
    data = json.loads(out)
    check_schema(data)
    assert data["thresholds"] == [0.3, 0.4, 0.5, 0.6, 0.7]
    assert [s["name"] for s in data["sequences"]] == ["a.csv", "b.csv"]
    assert data["sequences"][0]["reference"] == str(reference / "a.csv")
    # The same numbers as the functions give.
    names = {"frame": 1, "track": 0, "x": 3, "y": 4, "w": 5, "h": 6, "gx": 7, "gy": 8}
    positions = [names[name] for name in COLUMNS.split(",")]
    expected = trajeval.evaluate_sequences(
        {name: (str(reference / name), str(estimate / name)) for name in ("a.csv", "b.csv")},
        thresholds=[0.3, 0.4, 0.5, 0.6, 0.7], columns=positions, progress=False).to_dict()
    assert data["total"] == expected["total"]
    for sequence, other in zip(data["sequences"], expected["sequences"]):
        for run, same in zip(sequence["runs"], other["runs"]):
            same = dict(same)
            del same["reference_file"], same["estimate_file"]
            assert run == same
    # The shipped layout gives the same first sequence.
    single = trajeval.evaluate(REFERENCE, ESTIMATE, thresholds=[0.3, 0.4, 0.5, 0.6, 0.7])
    assert [run["f1"] for run in data["sequences"][0]["runs"]] == [run.f1 for run in single.runs]
    check_png(plot, lines=True)


SCHEMA_RUN = {"mode": str, "threshold": float, "frames_reference": int, "frames_estimate": int,
              "found_reference": int, "found_estimate": int, "frames_without_partner": int,
              "precision": (float, type(None)), "recall": (float, type(None)), "f1": (float, type(None)),
              "pairs": list, "unmatched_reference": list, "unmatched_estimate": list}
SCHEMA_PAIR = {"reference": (int, float), "estimate": (int, float), "reference_index": int, "estimate_index": int,
               "reference_misses": int, "reference_frames": int, "estimate_misses": int, "estimate_frames": int}
SCHEMA_UNMATCHED = {"identifier": (int, float), "index": int, "frames": int}


def check_keys(data, schema, where):
    assert set(data) == set(schema), (where, sorted(data))
    for key, kind in schema.items():
        assert isinstance(data[key], kind) and not isinstance(data[key], bool), (where, key, data[key])


def check_schema(data):
    check_keys(data, {"trajeval": str, "mode": str, "thresholds": list, "sequences": list, "total": list}, "top")
    assert data["trajeval"] == trajeval.__version__ and data["mode"] in ("box", "world")
    assert all(isinstance(t, float) for t in data["thresholds"])
    for sequence in data["sequences"]:
        check_keys(sequence, {"name": str, "reference": str, "estimate": str, "runs": list}, "sequence")
        assert [run["threshold"] for run in sequence["runs"]] == data["thresholds"]
        for run in sequence["runs"]:
            check_keys(run, SCHEMA_RUN, "run")
            for pair in run["pairs"]:
                check_keys(pair, SCHEMA_PAIR, "pair")
            for unmatched in run["unmatched_reference"] + run["unmatched_estimate"]:
                check_keys(unmatched, SCHEMA_UNMATCHED, "unmatched")
            assert run["frames_without_partner"] == run["frames_reference"] - run["found_reference"] + \
                run["frames_estimate"] - run["found_estimate"]
    assert [total["threshold"] for total in data["total"]] == data["thresholds"]
    for k, total in enumerate(data["total"]):
        check_keys(total, {key: SCHEMA_RUN[key] for key in SCHEMA_RUN if key not in
                           ("pairs", "unmatched_reference", "unmatched_estimate")}, "total")
        for key in ("frames_reference", "frames_estimate", "found_reference", "found_estimate"):
            assert total[key] == sum(s["runs"][k][key] for s in data["sequences"])


def check_png(path, lines):
    """A PNG of the size the figures have, with more than a background."""
    image = pytest.importorskip("matplotlib.image").imread(str(path))
    assert path.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert image.shape[:2] == (400, 640) and path.stat().st_size > 10_000
    pixels = image[..., :3].reshape(-1, 3)
    colours = np.unique((pixels * 255).round().astype(int), axis=0)
    assert len(colours) > 50  # lines or bars, text, axes: not blank
    white = np.all(pixels > 0.98, axis=1).mean()
    assert 0.5 < white < 0.995
    # The score colours are there: blue, orange and green, as matplotlib
    # draws precision, recall and F1 against the threshold; green bars for
    # the F1 of each sequence.
    for colour in ((31, 119, 180), (255, 127, 14), (44, 160, 44)) if lines else ((44, 160, 44),):
        assert np.any(np.all(np.abs(pixels * 255 - colour) < 8, axis=1)), colour


def test_the_text_report_of_two_files(tmp_path):
    status, out, err = command("evaluate", REFERENCE, ESTIMATE)
    assert status == 0 and err == ""
    lines = out.splitlines()
    assert lines[:4] == [f"Reference: 6 trajectories, 344 frames ({REFERENCE})",
                         f"Estimate:  7 trajectories, 300 frames ({ESTIMATE})", "",
                         "Box mode, overlap ratio at least 0.5"]
    assert lines[-1] == "  Frame-level precision 0.730, recall 0.637, F1 0.680"
    assert out == "\n".join(lines[:2]) + "\n" + trajeval.evaluate(REFERENCE, ESTIMATE).report() + "\n"


def test_csv_rows_and_an_output_file(folders, tmp_path):
    reference, estimate = folders
    target = tmp_path / "figures.csv"
    status, out, err = command("evaluate", reference, estimate, "--columns", COLUMNS, "--mode", "world",
                               "--threshold", "0.4", "--csv", "--output", target, "--jobs", "2")
    assert (status, out, err) == (0, "", "")
    rows = list(csv.DictReader(io.StringIO(target.read_text())))
    assert [row["sequence"] for row in rows] == ["a.csv", "b.csv", "(all)"]
    status, out, _ = command("evaluate", reference, estimate, "--columns", COLUMNS, "--mode", "world",
                             "--threshold", "0.4", "--json")
    data = json.loads(out)
    for row, figures in zip(rows, [s["runs"][0] for s in data["sequences"]] + data["total"]):
        assert row["mode"] == "world" and float(row["threshold"]) == 0.4
        for key in ("frames_reference", "found_estimate", "frames_without_partner"):
            assert int(row[key]) == figures[key]
        for key in ("precision", "recall", "f1"):
            assert float(row[key]) == figures[key]  # written exactly


def test_a_plot_of_one_threshold_has_a_bar_per_sequence(folders, tmp_path):
    reference, estimate = folders
    plot = tmp_path / "bars.png"
    status, _, err = command("evaluate", reference, estimate, "--columns", COLUMNS, "--plot", plot)
    assert status == 0, err
    check_png(plot, lines=False)


@pytest.mark.parametrize(
    "arguments, part",
    [
        ([], "the following arguments are required: COMMAND"),
        (["evaluate", REFERENCE], "the following arguments are required: ESTIMATE"),
        (["check", REFERENCE, ESTIMATE], "invalid choice: 'check'"),
        (["evaluate", REFERENCE, ESTIMATE, "--mode", "pixels"], "invalid choice: 'pixels'"),
        (["evaluate", REFERENCE, ESTIMATE, "--threshold", "half"], "'half' is not a number"),
        (["evaluate", REFERENCE, ESTIMATE, "--threshold", "nan"], "is not a finite number"),
        (["evaluate", REFERENCE, ESTIMATE, "--thresholds", "0.3:0.7"], "'0.3:0.7' is not START:STOP:STEP"),
        (["evaluate", REFERENCE, ESTIMATE, "--thresholds", "0.7:0.3:0.1"], "STOP must not be less than START"),
        (["evaluate", REFERENCE, ESTIMATE, "--thresholds", "0:1:0"], "STEP must be greater than 0"),
        (["evaluate", REFERENCE, ESTIMATE, "--thresholds", "0:1:1e-9"], "at most 10000 are allowed"),
        (["evaluate", REFERENCE, ESTIMATE, "--threshold", "0.5", "--thresholds", "0:1:0.5"], "not allowed with"),
        (["evaluate", REFERENCE, ESTIMATE, "--json", "--csv"], "not allowed with"),
        (["evaluate", REFERENCE, ESTIMATE, "--columns", "1,2,3"], "names 3 fields; give 8"),
        (["evaluate", REFERENCE, ESTIMATE, "--columns", "0,1,2,3,4,5"], "field positions count from 1"),
        (["evaluate", REFERENCE, ESTIMATE, "--jobs", "0"], "'0' is not a positive whole number"),
        (["evaluate", REFERENCE, EXAMPLES], "must both be files or both be folders"),
        (["evaluate", REFERENCE, ESTIMATE, "--unknown"], "unrecognized arguments: --unknown"),
    ],
)
def test_usage_errors_exit_with_2(arguments, part, capsys):
    assert trajeval._cli.main([str(a) for a in arguments]) == 2
    out, err = capsys.readouterr()
    assert out == ""
    assert part in err, err


def test_a_usage_error_through_python_m_trajeval():
    status, out, err = command("evaluate", REFERENCE)
    assert (status, out) == (2, "") and "the following arguments are required: ESTIMATE" in err


@pytest.mark.parametrize(
    "records, arguments, part",
    [
        ("1 1 0 0 1 1 0 0\n2 1 0 0 1 1 0\n", [], ", line 2: holds 7 fields, but a frame record holds 8 numbers"),
        ("frame id\n1 1 0 0 1 x 0 0\n", [], ', line 2: field 6, "x", is not a number.'),
        ("1 1 0 0 1 1\n", ["--columns", "1,2,3,4,5,6", "--mode", "world"],
         "trackPairErrors:tooFewColumns: Element 1 of the first list has 6 columns, but world mode reads columns 1 "
         "to 8."),
        ("1 1 0 0 1 1\n", ["--columns", "frame,2,3,4,5,6"], ': the frame column is named "frame", but the file has '
                                                            "no header line"),
    ],
)
def test_a_bad_file_exits_with_1_and_one_line_naming_it(tmp_path, records, arguments, part, capsys):
    bad = tmp_path / "bad.txt"
    bad.write_text(records)
    status = trajeval._cli.main(["evaluate", str(bad), str(bad), *arguments])
    out, err = capsys.readouterr()
    assert status == 1 and out == ""
    assert len(err.splitlines()) == 1 and err.startswith("trajeval: ")
    assert part in err and (str(bad) in err or "trackPairErrors" in err), err


def test_missing_files_and_sequences_exit_with_1(folders, tmp_path):
    status, _, err = command("evaluate", tmp_path / "none.txt", ESTIMATE)
    assert status == 1 and err == f"trajeval: {tmp_path / 'none.txt'}: No such file or directory\n"
    reference, estimate = folders
    (reference / "c.csv").write_text("")
    status, _, err = command("evaluate", reference, estimate)
    assert status == 1
    assert err == (f"trajeval: {estimate / 'c.csv'}: there is no such file for the reference sequence "
                   f"{reference / 'c.csv'}.\n")


def test_suspect_frames_are_warned_about_on_standard_error(tmp_path):
    suspect = tmp_path / "suspect.txt"
    suspect.write_text("1 7 0 0 1 1 0 0\n1 7 0 0 1 1 0 0\n")
    status, out, err = command("evaluate", suspect, suspect, "--json")
    assert status == 0 and json.loads(out)["total"][0]["frames_reference"] == 2
    assert err.startswith(f"trajeval: warning: {suspect}: check_trajectories found 1 problems")


def test_the_console_script_is_declared_and_runs_where_installed():
    try:
        distribution = importlib.metadata.distribution("trajeval")
    except importlib.metadata.PackageNotFoundError:
        distribution = None
    if distribution is None or pathlib.Path(distribution.locate_file("trajeval/__init__.py")).resolve() != \
            pathlib.Path(trajeval.__file__).resolve():
        text = (REPOSITORY / "pyproject.toml").read_text()
        assert '[project.scripts]\ntrajeval = "trajeval._cli:main"' in text
        pytest.skip("trajeval is not installed here; its console script is checked where it is")
    scripts = [e for e in distribution.entry_points if e.group == "console_scripts"]
    assert [(e.name, e.value) for e in scripts] == [("trajeval", "trajeval._cli:main")]
    executable = pathlib.Path(sys.executable).parent / "trajeval"
    run = subprocess.run([str(executable), "evaluate", str(REFERENCE), str(ESTIMATE), "--json"],
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    assert math.isclose(json.loads(run.stdout)["total"][0]["f1"], 0.68, abs_tol=5e-4)
