"""check_trajectories finds what Octave's checkTrajectories finds: the same
problems at the same rows with the same messages, on the self-tests' cases
and on many random lists, through Octave and through trajeval (the fields
index from 0 in Python, from 1 in Octave); and it takes a list as
track_pair_errors takes it."""
import math
import pathlib
import tempfile

import numpy as np
import pytest

import trajeval
from support import REPOSITORY, run_octave, trajectory


def octave_literal(matrix):
    matrix = np.asarray(matrix, dtype=np.float64)
    if matrix.ndim == 2 and matrix.size == 0:
        return f"zeros({matrix.shape[0]}, {matrix.shape[1]})"

    def number(value):
        if math.isnan(value):
            return "NaN"
        if math.isinf(value):
            return "Inf" if value > 0 else "-Inf"
        return "%.17g" % value

    values = " ".join(number(v) for v in matrix.ravel(order="F"))
    return f"reshape([{values}], {', '.join(map(str, matrix.shape))})"


def octave_findings(cases):
    """Runs checkTrajectories in Octave on every (list, mode) case; one list
    of (trajectory, row, problem, message) per case."""
    lines = ["function runChecks()"]
    for k, (trajectories, mode) in enumerate(cases):
        elements = ", ".join(octave_literal(t) for t in trajectories)
        lines.append(f"[~, f] = checkTrajectories({{{elements}}}, {octave_literal([[mode]])});")
        lines.append(f"for j = 1:numel(f) fprintf('%d\\t%d\\t%d\\t%s\\t%s\\n', {k}, f(j).trajectory, f(j).row, "
                     "f(j).problem, f(j).message); end")
    lines.append("end")
    with tempfile.TemporaryDirectory() as folder:
        (pathlib.Path(folder) / "runChecks.m").write_text("\n".join(lines) + "\n")
        output = run_octave("runChecks()", REPOSITORY / "toolbox", folder)
    found = [[] for _ in cases]
    for line in output.splitlines():
        case, t, row, problem, message = line.split("\t")
        found[int(case)].append((int(t), int(row), problem, message))
    return found


def python_findings(trajectories, mode):
    return [(f.trajectory + 1, 0 if f.row is None else f.row + 1, f.problem, f.message)
            for f in trajeval.check_trajectories(trajectories, mode)]


def self_test_cases():
    """The cases of checkTrajectories' own self-tests."""
    good = np.column_stack([np.arange(1, 6), 7 * np.ones(5), np.tile([10, 20, 30, 40, 1, 2], (5, 1))])
    box = good[:, :6]
    t = np.array([[1, 0, 0, 0, 1, 1, 0, 0], [3, 0, 0, 0, 1, 1, 0, 0], [2, 0, 0, 0, 1, 1, 0, 0]], dtype=float)
    every = good.copy()
    every[:, 0] = [4, 2, 2.5, math.nan, -math.inf]
    repeats = good.copy()
    repeats[:, 0] = [1, 2, 2, 3, 1]
    signed = good.copy()
    signed[:, 0] = [math.nan, math.nan, -0.0, 0.0, 5]
    long = np.column_stack([np.arange(1, 11), 3 * np.ones(10), np.tile([50, 20, 30, 40, -1, 2], (10, 1))])
    return [([t], 0.0), ([good, good[1:4], box[:1], np.zeros((0, 8))], 0.0), ([good, np.zeros((0, 8))], 1.0),
            ([], 1.0), ([good, every], 1.0), ([repeats], 1.0), ([signed], 1.0), ([box], 0.0), ([good, box], 1.0),
            ([np.zeros((0, 0))], 0.0), ([box], math.nan), ([box], -0.0), ([long, long.T], 1.0),
            ([long[:1].T], 0.0), ([long[:8]], 1.0), ([np.ones((2, 8, 2)), good], 1.0)]


def random_cases(seed, count):
    """Lists whose frame numbers have every problem, mixed: rows swapped,
    repeated, fractional, NaN, infinite, huge, of either sign of zero; some
    transposed or too narrow."""
    generator = np.random.default_rng(seed)
    cases = []
    for _ in range(count):
        trajectories = []
        for _ in range(int(generator.integers(0, 5))):
            rows = int(generator.integers(0, 12))
            frames = np.cumsum(generator.integers(0, 3, size=rows)).astype(float) + generator.integers(-3, 50)
            for _ in range(int(generator.integers(0, 4))):
                if rows:
                    frames[generator.integers(rows)] = generator.choice(
                        [math.nan, math.inf, -math.inf, 0.5, -0.0, 0.0, 1e20, -7.25, 2**53, frames[0]])
            if rows > 1 and generator.random() < 0.3:
                i, j = generator.integers(rows, size=2)
                frames[[i, j]] = frames[[j, i]]
            matrix = trajectory(frames, box=generator.random(4), position=generator.random(2),
                                columns=int(generator.choice([8, 8, 8, 7, 6, 5, 9])))
            if generator.random() < 0.1:
                matrix = matrix.T
            trajectories.append(matrix)
        cases.append((trajectories, float(generator.choice([0.0, 1.0, -0.0, math.nan, 2.0]))))
    return cases


def test_the_findings_are_octaves():
    cases = self_test_cases() + random_cases(21, 300)
    octave = octave_findings(cases)
    found = 0
    for (trajectories, mode), expected in zip(cases, octave):
        assert python_findings(trajectories, mode) == expected, (trajectories, mode)
        found += len(expected)
    # Every problem that Octave's double matrices can have came up.
    problems = {finding[2] for case in octave for finding in case}
    assert problems == {"notAscending", "repeatedFrame", "notWhole", "nanFrame", "infiniteFrame", "tooFewColumns",
                        "looksTransposed", "badTrajectory"}
    assert found > 300


def test_the_list_is_taken_as_track_pair_errors_takes_it():
    t = trajectory([1, 3, 2])
    expected = python_findings([t], True)
    cells = np.empty((1, 2), dtype=object)
    cells[0, 0], cells[0, 1] = trajectory([1, 2]), t
    for given in ((t,), [t.tolist()], [np.ascontiguousarray(t, dtype=np.int32)], [t.astype(object)]):
        assert python_findings(given, True) == expected
    # An object array's elements in Fortran order, as for track_pair_errors.
    assert [f.trajectory for f in trajeval.check_trajectories(cells, True)] == [1]
    for mode in ([True], np.array([[2.0]]), np.bool_(True), 7):
        assert python_findings([t], mode) == expected


@pytest.mark.parametrize(
    "element, message",
    [
        (None, "Trajectory 2 is None, not an array of real numbers."),
        (np.ones((2, 8)) * 1j, "Trajectory 2 is a complex128 array, not an array of real numbers."),
        ("frames", "Trajectory 2 is a str, not an array of real numbers."),
        ([[1, 2], [3]], "Trajectory 2 is a list whose rows are not all of one length, not an array of real numbers."),
        (np.ma.masked_array(np.ones((2, 8))), "Trajectory 2 is a masked array (numpy.ma.MaskedArray), whose mask "
                                              "would be lost; give numpy.ma.filled(array, value) with the value "
                                              "that the masked elements stand for, not an array of real numbers."),
        (np.full((2, 8), 2**53 + 1, dtype=np.int64),
         "Trajectory 2 holds the int64 value 9007199254740993, which has no exact float64 equal."),
        ([[1, 0, 0, 0, 1, 1, 0, 2**53 + 1]],
         "Trajectory 2 holds the int value 9007199254740993, which has no exact float64 equal."),
        (np.zeros(8), "Trajectory 2 has 1 dimension, not 2."),
        (np.float64(3), "Trajectory 2 has 0 dimensions, not 2."),
    ],
    ids=repr,
)
def test_elements_that_track_pair_errors_refuses(element, message):
    findings = trajeval.check_trajectories([trajectory([1, 2]), element], True)
    assert [(f.trajectory, f.row, f.problem, f.message) for f in findings] == [(1, None, "badTrajectory", message)]
    with pytest.raises((TypeError, ValueError)):
        trajeval.track_pair_errors([element], [], 0.5, True)


@pytest.mark.parametrize(
    "call, exception, identifier, text",
    [
        (lambda: trajeval.check_trajectories(np.ones((3, 8)), True), TypeError, "checkTrajectories:listNotCell",
         "Input 1 (the list) must be a sequence of trajectories (a list, a tuple or a NumPy object array), but is a "
         "float64 array."),
        (lambda: trajeval.check_trajectories("t", True), TypeError, "checkTrajectories:listNotCell", "but is a str."),
        (lambda: trajeval.check_trajectories([], "world"), TypeError, "checkTrajectories:notNumeric",
         "Input 2 (world_coordinates) must be a real number (a bool, int or float, a NumPy number, or an "
         "array_like of them), but is a str."),
        (lambda: trajeval.check_trajectories([], None), TypeError, "checkTrajectories:notNumeric", "but is None."),
        (lambda: trajeval.check_trajectories([], []), ValueError, "checkTrajectories:emptyInput",
         "Input 2 (world_coordinates) must not be empty."),
    ],
)
def test_refusals(call, exception, identifier, text):
    with pytest.raises(exception) as refusal:
        call()
    assert type(refusal.value) is exception and refusal.value.identifier == identifier
    assert str(refusal.value).startswith(identifier + ": ") and text in str(refusal.value)
