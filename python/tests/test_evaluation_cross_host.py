"""The evaluation in both hosts: Python's evaluate, evaluate_sequences and
the command trajeval give the numbers of the Octave example
evaluateTrajectories, bit for bit, and the same report and the same
refusals, on the example files and on files of other layouts."""
import json
import random
import subprocess
import sys

import numpy as np
import pytest

import trajeval
from support import REPOSITORY, noisy_lists, run_octave

EXAMPLES = REPOSITORY / "examples"
REFERENCE = EXAMPLES / "reference.txt"
ESTIMATE = EXAMPLES / "estimate.txt"
SWEEP = [0.3, 0.4, 0.5, 0.6, 0.7]

pytestmark = pytest.mark.filterwarnings("ignore::trajeval.SuspectFramesWarning")

# Prints every run and total of an evaluation, the doubles as their bits.
OCTAVE_RUNS = """
[results, totals] = evaluateTrajectories({arguments});
bits = @(v) strjoin(cellstr(num2hex(v(:))), ' ');
for r = results
  pairs = [r.referenceIds(r.pairs(:, 1)), r.estimateIds(r.pairs(:, 2))]';
  printf('RUN|%s|%s|%s|%s|%s|%s\\n', r.sequence, r.mode, bits(r.threshold), ...
         bits([r.framesReference r.framesEstimate r.foundReference r.foundEstimate r.framesWithoutPartner]), ...
         bits([r.precision r.recall r.f1]), bits([pairs(:); reshape(r.pairCounts', [], 1)]));
end
for t = totals
  printf('TOTAL|%s|%s|%s|%s\\n', t.mode, bits(t.threshold), ...
         bits([t.framesReference t.framesEstimate t.foundReference t.foundEstimate t.framesWithoutPartner]), ...
         bits([t.precision t.recall t.f1]));
end
"""


def hex_bits(values):
    return " ".join(f"{np.float64(v).view(np.uint64):016x}" for v in np.asarray(values, dtype=np.float64).ravel())


def octave_runs(arguments):
    out = run_octave(OCTAVE_RUNS.format(arguments=arguments), EXAMPLES)
    runs = [line.split("|")[1:] for line in out.splitlines() if line.startswith("RUN|")]
    totals = [line.split("|")[1:] for line in out.splitlines() if line.startswith("TOTAL|")]
    return runs, totals


def python_run(sequence, run):
    pairs = np.column_stack([run.reference_ids[run.pairs[:, 0]], run.estimate_ids[run.pairs[:, 1]]]).ravel()
    return [sequence, run.mode, hex_bits(run.threshold),
            hex_bits([run.frames_reference, run.frames_estimate, run.found_reference, run.found_estimate,
                      run.frames_without_partner]),
            hex_bits([run.precision, run.recall, run.f1]),
            hex_bits(np.concatenate([pairs, run.pair_counts.ravel()]))]


def python_total(total):
    return [total.mode, hex_bits(total.threshold),
            hex_bits([total.frames_reference, total.frames_estimate, total.found_reference, total.found_estimate,
                      total.frames_without_partner]), hex_bits([total.precision, total.recall, total.f1])]


def octave_text(values):
    return "[" + " ".join(repr(float(v)) for v in values) + "]"


def test_the_example_files_in_both_modes_and_a_sweep():
    runs, totals = octave_runs(f"'{REFERENCE}', '{ESTIMATE}', 'threshold', {octave_text(SWEEP)}")
    expected = []
    for mode in ("box", "world"):
        sweep = trajeval.evaluate(REFERENCE, ESTIMATE, mode, thresholds=SWEEP)
        expected += [python_run("", run) for run in sweep.runs]
    assert runs == expected
    assert len(totals) == 10 and [t[2:] for t in totals] == [r[3:5] for r in expected]
    # The default run, one threshold in one mode, as well.
    runs, _ = octave_runs(f"'{REFERENCE}', '{ESTIMATE}', 'mode', 'world', 'threshold', 0.45")
    assert runs == [python_run("", trajeval.evaluate(REFERENCE, ESTIMATE, "world", 0.45))]


def write_layout(trajectories, path, generator, layout):
    """Trajectories as a record file of another layout: 'wide' puts the
    identifier first and a score and a third coordinate among the fields,
    with a header and commas; 'boxes' has six fields; rows are shuffled."""
    rows = [(row, k + 1) for k, t in enumerate(trajectories) for row in np.asarray(t)]
    generator.shuffle(rows)
    if layout == "wide":
        lines = ["track,frame,score,x,y,w,h,gx,gy,gz"]
        lines += [", ".join([str(identifier), repr(float(row[0])), "%.2f" % generator.random(),
                             *(repr(float(v)) for v in row[2:8]), "0"]) for row, identifier in rows]
    else:
        lines = ["# frame id left top width height"]
        lines += ["\t".join([repr(float(row[0])), str(identifier), *("%.3f" % v for v in row[2:6])])
                  for row, identifier in rows]
    path.write_text("\n".join(lines) + "\n")


@pytest.mark.parametrize("layout, columns, octave_columns", [
    ("wide", ["frame", "track", "x", "y", "w", "h", "gx", "gy"], "{'frame','track','x','y','w','h','gx','gy'}"),
    ("boxes", [0, 1, 2, 3, 4, 5], "[1 2 3 4 5 6]"),
])
def test_folders_of_another_layout_with_totals(tmp_path, layout, columns, octave_columns):
    generator = random.Random(layout)
    reference, estimate = tmp_path / "ref", tmp_path / "est"
    reference.mkdir()
    estimate.mkdir()
    for k in range(3):
        list_a, list_b = noisy_lists(40 + k)
        write_layout(list_a, reference / f"s{k}.txt", generator, layout)
        write_layout(list_b, estimate / f"s{k}.txt", generator, layout)
    mode = "world" if layout == "wide" else "box"
    runs, totals = octave_runs(f"'{reference}', '{estimate}', 'mode', '{mode}', 'threshold', {octave_text(SWEEP)}, "
                               f"'columns', {octave_columns}")
    pairs = {f"s{k}.txt": (reference / f"s{k}.txt", estimate / f"s{k}.txt") for k in range(3)}
    batch = trajeval.evaluate_sequences(pairs, mode, thresholds=SWEEP, columns=columns, progress=False)
    assert runs == [python_run(name, run) for k, name in enumerate(batch.names) for run in batch.runs(k)]
    assert totals == [python_total(total) for total in batch.totals]
    # The command: the same figures as JSON, and Octave's report as text.
    cli_columns = ",".join(c if isinstance(c, str) else str(c + 1) for c in columns)
    command = [sys.executable, "-m", "trajeval", "evaluate", str(reference), str(estimate), "--mode", mode,
               "--thresholds", "0.3:0.7:0.1", "--columns", cli_columns]
    data = json.loads(subprocess.run(command + ["--json"], capture_output=True, text=True, timeout=120,
                                     check=True).stdout)
    assert [python_total_of_json(t) for t in data["total"]] == totals
    text = subprocess.run(command, capture_output=True, text=True, timeout=120, check=True).stdout
    octave = run_octave(f"evaluateTrajectories('{reference}', '{estimate}', 'mode', '{mode}', 'threshold', "
                        f"{octave_text(SWEEP)}, 'columns', {octave_columns});", EXAMPLES)
    assert text == octave


def python_total_of_json(total):
    return [total["mode"], hex_bits(total["threshold"]),
            hex_bits([total[k] for k in ("frames_reference", "frames_estimate", "found_reference", "found_estimate",
                                         "frames_without_partner")]),
            hex_bits([np.nan if total[k] is None else total[k] for k in ("precision", "recall", "f1")])]


def test_the_text_report_of_two_files_is_octaves(tmp_path):
    for arguments, options in (([], ", 'mode', 'box'"), (["--mode", "world", "--threshold", "0.25"],
                                                            ", 'mode', 'world', 'threshold', 0.25")):
        text = subprocess.run([sys.executable, "-m", "trajeval", "evaluate", str(REFERENCE), str(ESTIMATE),
                               *arguments], capture_output=True, text=True, timeout=120, check=True).stdout
        assert text == run_octave(f"evaluateTrajectories('{REFERENCE}', '{ESTIMATE}'{options});", EXAMPLES)


BAD_FILES = [
    "1 1 0 0 1 1 0 0\n2 1 0 0 1 1 0\n",
    "frame,id\n1,1,0,0,,1,0,0\n",
    "1 nan 0 0 1 1 0 0\n",
    "1 1 0 0 1 1 0 0x10\n",
    "1 1 0 0 1 1 0 1e\n",
]
BAD_LAYOUTS = [
    ("1,1,9,0,0,1,1,0,zero\n", [0, 1, 3, 4, 5, 6, 7, 8], "[1 2 4 5 6 7 8 9]"),
    ("a b c d e f g h i\n1 1 0 0 1 1 0 0 0\n2 1 0 0 1 1 0 0\n", [0, 1, 2, 3, 4, 5, 6, 7], "1:8"),
    ("1 1 0 0 1 1\n", ["frame", 1, 2, 3, 4, 5], "{'frame', 2, 3, 4, 5, 6}"),
    ("f i x y w h\n1 1 0 0 1 1\n", ["frame", 1, 2, 3, 4, 5], "{'frame', 2, 3, 4, 5, 6}"),
    ("f f x y w h\n1 1 0 0 1 1\n", ["f", 1, 2, 3, 4, 5], "{'f', 2, 3, 4, 5, 6}"),
    ("f i x y w\n1 1 0 0 1 1\n", ["f", 1, 2, 3, 4, 5], "{'f', 2, 3, 4, 5, 6}"),
    ("1 1 0 0 1 1\n", [0, 1, 2, 3, 4, 6], "[1 2 3 4 5 7]"),
]


def test_bad_files_are_refused_alike(tmp_path):
    cases = [(text, None, "") for text in BAD_FILES] + [(t, c, f", 'columns', {o}") for t, c, o in BAD_LAYOUTS]
    code = []
    expected = []
    for k, (text, columns, option) in enumerate(cases):
        path = tmp_path / f"bad{k}.txt"
        path.write_text(text)
        with pytest.raises(trajeval.RecordError) as caught:
            trajeval.read_records(path, columns)
        expected.append(f"{caught.value.identifier}|{caught.value}")
        code.append(f"try, evaluateTrajectories('{path}', '{path}'{option}); catch e, "
                    f"printf('%s|%s\\n', e.identifier, e.message); end")
    out = run_octave("\n".join(code), EXAMPLES)
    assert out.splitlines() == expected
