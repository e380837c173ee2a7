"""Calls with arguments of every kind, drawn at random: each either returns
outputs of the documented shapes and types or is refused with TypeError,
ValueError or MemoryError carrying its command's identifier, and no input
is changed.  In the sanitizer build these calls also run under
AddressSanitizer and UndefinedBehaviorSanitizer."""
import numpy as np
import pytest

import trajeval

DTYPES = [np.float64, np.float32, np.float16, np.int8, np.uint8, np.int32, np.uint32, np.int64, np.uint64, np.bool_,
          np.longdouble, np.complex128, object, "U2", ">f8", "<i8", ">u2", "datetime64[s]"]
SPECIAL = [0.0, -0.0, 1.0, -1.0, 0.5, np.nan, np.inf, -np.inf, 1e8, 1e300, 5e-324, 2.0**53 + 2, -3.0]


def random_array(generator, dims=None):
    dims = int(generator.integers(0, 4)) if dims is None else dims
    shape = tuple(int(generator.integers(0, 12)) for _ in range(dims))
    dtype = np.dtype(DTYPES[int(generator.integers(len(DTYPES)))])
    values = generator.choice(SPECIAL, size=shape) if generator.random() < 0.5 else generator.normal(0, 50, shape)
    if dtype.kind in "iub":
        values = np.nan_to_num(values, nan=0.0, posinf=7, neginf=-7)
        values = np.clip(np.round(values), -100, 100)
        if dtype.kind == "u":
            values = np.abs(values)
        if dtype.kind == "b":
            values = values > 0
    if dtype.kind == "M":
        values = np.zeros(shape)
    with np.errstate(over="ignore", invalid="ignore"):  # 1e300 as float16 is inf, as meant
        array = np.asarray(values).astype(dtype)
    if dims == 2 and generator.random() < 0.3:
        array = np.asfortranarray(array)
    if dims >= 1 and array.shape[0] > 1 and generator.random() < 0.2:
        array = array[::-1]
    if dims == 2 and array.shape[1] > 2 and generator.random() < 0.2:
        array = array[:, 1:]
    return array


def random_trajectory(generator):
    if generator.random() < 0.03:
        return [None, "frames", 3.0, [[1.0] * 8], random_array(generator)][int(generator.integers(5))]
    rows = int(generator.integers(0, 15))
    columns = int(generator.choice([8] * 12 + [9, 6, 7, 5]))
    frames = np.sort(generator.choice([1.0, 2.0, 2.5, 3.0, 4.0, 7.0, np.nan, -0.0, 1e9], size=rows))
    body = generator.choice(SPECIAL[:8], size=(rows, columns - 1)) + generator.random((rows, columns - 1))
    matrix = np.column_stack([frames, body]) if rows else np.zeros((0, columns))
    dtype = [np.float64, np.float32, np.int32, ">f8"][int(generator.integers(4))]
    if np.dtype(dtype).kind == "i":
        matrix = np.round(np.nan_to_num(matrix, nan=0, posinf=9, neginf=-9))
    return np.array(matrix, dtype=dtype, order="F" if generator.random() < 0.5 else "C")


def random_list(generator):
    choice = generator.random()
    if choice < 0.03:
        return [np.ones((2, 8)), "list", None, 4, {"a": 1}][int(generator.integers(5))]
    elements = [random_trajectory(generator) for _ in range(int(generator.integers(0, 6)))]
    if choice < 0.2:
        cells = np.empty(len(elements), dtype=object)
        cells[:] = elements if elements else []
        return cells
    return tuple(elements) if choice < 0.3 else elements


def random_scalar(generator):
    if generator.random() < 0.8:
        good = [lambda: float(generator.choice(SPECIAL)), lambda: int(generator.integers(-3, 3)), lambda: True,
                lambda: np.float32(0.25), lambda: np.array([[0.5, 2.0]]), lambda: np.uint8(1)]
        return good[int(generator.integers(len(good)))]()
    bad = [lambda: random_array(generator), lambda: None, lambda: "0.5", lambda: 2**70 + 1,
           lambda: np.int64(2**60 + 1), lambda: 1j, lambda: np.zeros(0)]
    return bad[int(generator.integers(len(bad)))]()


def snapshot(value):
    if isinstance(value, np.ndarray):
        if value.dtype == object:
            return ("cells", [snapshot(v) for v in value.ravel()])
        return ("array", value.dtype.str, value.shape, value.tobytes())
    if isinstance(value, (list, tuple)):
        return (type(value).__name__, [snapshot(v) for v in value])
    return ("other", repr(value))


def check_refusal(refusal, command):
    assert isinstance(refusal, (TypeError, ValueError, MemoryError))
    assert refusal.identifier.startswith(command + ":")
    assert str(refusal).startswith(refusal.identifier + ": ")


@pytest.mark.parametrize("seed", range(4))
def test_random_track_pair_errors_calls(seed):
    generator = np.random.default_rng(seed)
    outcomes = {"accepted": 0, "refused": 0}
    for _ in range(500):
        arguments = [random_list(generator), random_list(generator), random_scalar(generator),
                     random_scalar(generator)]
        if generator.random() < 0.05:
            arguments = arguments[: int(generator.integers(0, 6))]
        before = [snapshot(argument) for argument in arguments]
        try:
            outputs = trajeval.track_pair_errors(*arguments)
        except (TypeError, ValueError, MemoryError) as refusal:
            check_refusal(refusal, "trackPairErrors")
            outcomes["refused"] += 1
        else:
            shape = (len(arguments[0]), len(arguments[1]))
            assert len(outputs) == 3
            for output in outputs:
                assert output.dtype == np.float64 and output.shape == shape
            assert np.array_equal(outputs[0], outputs[1] + outputs[2])
            assert np.all(outputs[0] >= 0) and np.all(outputs[0] == np.round(outputs[0]))
            outcomes["accepted"] += 1
        assert [snapshot(argument) for argument in arguments] == before
    assert outcomes["accepted"] > 20 and outcomes["refused"] > 20, outcomes


@pytest.mark.parametrize("seed", range(4))
def test_random_assignment_calls(seed):
    generator = np.random.default_rng(100 + seed)
    outcomes = {"accepted": 0, "refused": 0}
    for _ in range(500):
        cost = random_array(generator, dims=2 if generator.random() < 0.7 else None)
        before = snapshot(cost)
        try:
            assignment, total = trajeval.optimal_assignment(cost)
            rows, columns = trajeval.assignment_pairs(cost)
        except (TypeError, ValueError, MemoryError) as refusal:
            check_refusal(refusal, "optimalAssignment")
            outcomes["refused"] += 1
        else:
            assert assignment.shape == cost.shape and assignment.dtype == np.float64 and type(total) is float
            assert set(np.unique(assignment)) <= {0.0, 1.0}
            assert np.all(assignment.sum(axis=0) <= 1) and np.all(assignment.sum(axis=1) <= 1)
            assert [rows.tolist(), columns.tolist()] == [index.tolist() for index in np.nonzero(assignment)]
            outcomes["accepted"] += 1
        assert snapshot(cost) == before
    assert outcomes["accepted"] > 20 and outcomes["refused"] > 20, outcomes
