"""Inputs in every memory layout, of every real element type and in every
form numpy.asarray takes (nested lists, DataFrames, ...) give the bits that
the same values as Fortran-ordered float64 give; values without an exact
float64 equal are refused rather than rounded."""
import gc
import pickle

import numpy as np
import pytest
from pandas import DataFrame, Series

import trajeval
from support import assert_same_bits, bits, noisy_lists


def layouts(matrix):
    """The same values as a float64 matrix in other layouts: C order, a
    column slice of a wider array, every other row of a taller one, reversed
    strides, the other byte order, and storage one byte off alignment."""
    fortran = np.asfortranarray(matrix, dtype=np.float64)
    rows, columns = fortran.shape
    wider = np.zeros((rows, columns + 3))
    wider[:, 1:columns + 1] = fortran
    taller = np.repeat(fortran, 2, axis=0)
    reversed_copy = np.ascontiguousarray(fortran[::-1, ::-1])
    raw = bytearray(fortran.size * 8 + 1)
    misaligned = np.frombuffer(raw, dtype=np.float64, count=fortran.size, offset=1).reshape(fortran.shape)
    misaligned[...] = fortran
    return {
        "C order": np.ascontiguousarray(fortran),
        "column slice": wider[:, 1:columns + 1],
        "every other row": taller[::2],
        "negative strides": reversed_copy[::-1, ::-1],
        "big-endian": fortran.astype(">f8"),
        "big-endian C order": np.ascontiguousarray(fortran).astype(">f8"),
        "misaligned": misaligned,
    }


def check_same_results(call, inputs, expected):
    for actual, wanted in zip(call(inputs), expected):
        assert_same_bits(actual, wanted)


@pytest.mark.parametrize("world", [False, True])
def test_trajectories_in_every_layout(world):
    list_a, list_b = noisy_lists(8)
    # Longer than the tiles in which other layouts are copied.
    frames = np.arange(1.0, 201.0)
    noise = np.random.default_rng(8).random((200, 6))
    list_a.append(np.column_stack([frames, np.zeros(200), 40 + noise[:, :4], noise[:, 4:]]))
    fortran_a = [np.asfortranarray(t) for t in list_a]
    fortran_b = [np.asfortranarray(t) for t in list_b]
    expected = trajeval.track_pair_errors(fortran_a, fortran_b, 0.6 if world else 0.5, world)
    variants_a = [layouts(t) for t in list_a]
    for name in variants_a[0]:
        mixed_a = [variants[name] for variants in variants_a]
        # One list in the other layout, the other as it was: copies and
        # arrays read in place side by side.
        for actual, wanted in zip(trajeval.track_pair_errors(mixed_a, fortran_b, 0.6 if world else 0.5, world),
                                  expected):
            assert_same_bits(actual, wanted, name)
    for value in expected:
        assert value.flags.f_contiguous


def test_costs_in_every_layout():
    generator = np.random.default_rng(9)
    # The last is larger than the tiles of the copy, and its copy is obtained
    # in whole huge pages.
    for shape in [(6, 6), (5, 9), (9, 5), (150, 70), (70, 150), (601, 523)]:
        cost = np.asfortranarray(generator.standard_normal(shape))
        assignment, total = trajeval.optimal_assignment(cost)
        expected_pairs = trajeval.assignment_pairs(cost)
        for name, variant in layouts(cost).items():
            actual, actual_total = trajeval.optimal_assignment(variant)
            assert_same_bits(actual, assignment, name)
            assert bits(actual_total) == bits(total), name
            for actual_indices, wanted in zip(trajeval.assignment_pairs(variant), expected_pairs):
                assert actual_indices.tolist() == wanted.tolist(), name


def test_large_assignment_matrices_are_ordinary_arrays():
    """From 4 MiB on the assignment matrix is a mapping of fresh pages from
    the system: 1.0 at the pairs and 0.0 elsewhere, writable, Fortran-ordered
    float64, and its views outlive it and its pickled copies equal it."""
    generator = np.random.default_rng(12)
    for shape in [(8, 70000), (700, 800)]:  # 4.5 MB each
        cost = np.asfortranarray(generator.random(shape))
        assignment, total = trajeval.optimal_assignment(cost)
        pair_rows, pair_columns = trajeval.assignment_pairs(cost)
        expected = np.zeros(shape)
        expected[pair_rows, pair_columns] = 1.0
        assert assignment.dtype == np.float64
        assert assignment.flags.f_contiguous and assignment.flags.writeable
        assert_same_bits(assignment, expected)
        assert bits(total) == bits(float(sum(cost[i, j] for i, j in zip(pair_rows, pair_columns))))
        assert_same_bits(pickle.loads(pickle.dumps(assignment)), expected)
        view = assignment[:, :100]
        del assignment
        gc.collect()
        view[0, 0] = 7.0
        expected[0, 0] = 7.0
        assert_same_bits(view, expected[:, :100])


def value_kinds(generator, shape):
    """Reals, whole numbers (the tall solver's exact searches, the tie
    shortcuts), and reals with NaN and infinities in scattered cells."""
    uniform = generator.random(shape)
    special = uniform.copy()
    special.flat[::7] = np.inf
    special.flat[3::11] = np.nan
    special.flat[5::13] = -np.inf
    return {"reals": uniform, "whole numbers": generator.integers(0, 100, size=shape).astype(np.float64),
            "NaN and infinities": special}


# One row or column, around the set-up's tiles of 64 rows, tall shapes that
# the tall solver takes in each of its ways, wide ones, and a square one past
# 4 MiB, where a Fortran-ordered cost's copy into rows takes a block of its own.
@pytest.mark.parametrize("shape", [(1, 40), (40, 1), (2, 2), (64, 65), (65, 64), (130, 7), (7, 130), (300, 3),
                                   (2000, 50), (50, 3000), (730, 730)])
def test_c_order_is_read_by_rows_with_the_bits_of_fortran_order(shape):
    generator = np.random.default_rng(sum(shape))
    for name, values in value_kinds(generator, shape).items():
        fortran = np.asfortranarray(values)
        in_c_order = np.ascontiguousarray(values)
        assert in_c_order.flags.c_contiguous
        assignment, total = trajeval.optimal_assignment(fortran)
        pairs = trajeval.assignment_pairs(fortran)
        # Read in place, and two views of C-ordered arrays that are copied by
        # rows: every other row, and both strides negative.
        taller = np.repeat(in_c_order, 2, axis=0)
        reversed_copy = np.ascontiguousarray(in_c_order[::-1, ::-1])
        for form, variant in {"C order": in_c_order, "every other row": taller[::2],
                              "negative strides": reversed_copy[::-1, ::-1]}.items():
            label = f"{shape}, {name}, {form}"
            actual, actual_total = trajeval.optimal_assignment(variant)
            assert_same_bits(actual, assignment, label)
            assert bits(actual_total) == bits(total), label
            for actual_indices, wanted in zip(trajeval.assignment_pairs(variant), pairs):
                assert actual_indices.tolist() == wanted.tolist(), label


@pytest.mark.parametrize("dtype", [np.bool_, np.int8, np.uint8, np.int16, np.uint16, np.int32, np.uint32, np.int64,
                                   np.uint64, np.float16, np.float32, np.longdouble])
def test_real_element_types_are_converted_exactly(dtype):
    generator = np.random.default_rng(10)
    top = 1 if dtype is np.bool_ else 100
    cost = generator.integers(0, top + 1, size=(7, 5)).astype(dtype)
    assignment, total = trajeval.optimal_assignment(cost)
    wanted_assignment, wanted_total = trajeval.optimal_assignment(cost.astype(np.float64))
    assert_same_bits(assignment, wanted_assignment)
    assert bits(total) == bits(wanted_total)

    # Trajectories of whole frame numbers, boxes and positions.
    frames = np.arange(1, 21)
    whole = np.column_stack([frames, np.zeros(20), 10 + frames, 5 + frames % 3, np.full(20, 8), np.full(20, 9),
                             frames % 4, frames % 2])
    other = whole.copy()
    other[::3, 2] += 3
    other[::4, 6] += 1
    if dtype is np.bool_:
        whole, other = whole % 2, other % 2
    list_a, list_b = [whole.astype(dtype), other[2:].astype(dtype)], [other.astype(dtype)]
    for world in (False, True):
        expected = trajeval.track_pair_errors([t.astype(np.float64) for t in list_a],
                                              [t.astype(np.float64) for t in list_b], 0.5, world)
        check_same_results(lambda a: trajeval.track_pair_errors(a, list_b, 0.5, world), list_a, expected)


def total_of_one_cell(value):
    _, total = trajeval.optimal_assignment(np.full((1, 1), value))
    return total


def test_every_float16_converts_to_its_float64_value():
    # A 1-by-1 cost is reported as 0.0 + cost, the same addition NumPy does
    # here, NaN payloads included.
    halves = np.arange(2**16, dtype=np.uint16).view(np.float16)
    with np.errstate(invalid="ignore"):  # signalling NaNs
        expected = np.float64(0.0) + halves.astype(np.float64)
    totals = np.array([total_of_one_cell(h) for h in halves])
    assert_same_bits(totals, expected)


def test_float32_bit_patterns_convert_to_their_float64_values():
    generator = np.random.default_rng(11)
    patterns = generator.integers(0, 2**32, size=4000, dtype=np.uint64).astype(np.uint32)
    # NaNs with payloads, infinities, subnormals and zeros of both signs.
    patterns[:8] = [0x7FC00001, 0xFFA00003, 0x7F800000, 0xFF800000, 0x00000001, 0x807FFFFF, 0, 0x80000000]
    singles = patterns.view(np.float32)
    with np.errstate(invalid="ignore"):
        expected = np.float64(0.0) + singles.astype(np.float64)
    assert_same_bits([total_of_one_cell(s) for s in singles], expected)


@pytest.mark.parametrize(
    "value, exact",
    [(np.int64(2**53), True), (np.int64(2**53 + 1), False), (np.int64(2**53 + 2), True), (np.int64(2**60), True),
     (np.int64(-(2**63)), True), (np.int64(2**63 - 1), False), (np.int64(-(2**63) + 1), False),
     (np.uint64(2**64 - 2048), True), (np.uint64(2**64 - 1), False), (np.uint64(2**63 + 1), False),
     (np.longdouble(0.1), True), (np.longdouble(1) / 3, False), (np.longdouble("nan"), True),
     (np.longdouble("-inf"), True), (np.longdouble(2.0) ** 2000, False), (np.longdouble(2.0) ** -1080, False)],
    ids=lambda value: repr(value),
)
def test_values_without_an_exact_float64_are_refused(value, exact):
    if exact:
        assert bits(total_of_one_cell(value)) == bits(np.float64(0.0) + np.float64(value))
        return
    with pytest.raises(ValueError) as refusal:
        total_of_one_cell(value)
    assert refusal.value.identifier == "optimalAssignment:inexactConversion"


def test_one_inexact_value_anywhere_refuses_the_array():
    cost = np.zeros((40, 30), dtype=np.int64)
    cost[37, 29] = 2**62 + 1
    with pytest.raises(ValueError) as refusal:
        trajeval.optimal_assignment(cost[::-1, ::-1])
    assert "4611686018427387905" in str(refusal.value)
    trajectories = [np.zeros((3, 8), dtype=np.uint64)]
    trajectories[0][2, 7] = 2**64 - 3
    with pytest.raises(ValueError) as refusal:
        trajeval.track_pair_errors(trajectories, trajectories, 0.5, True)
    assert refusal.value.identifier == "trackPairErrors:inexactConversion"


@pytest.mark.parametrize(
    "threshold",
    [0.5, np.float16(0.5), np.float32(0.5), np.longdouble(0.5), np.array(0.5), np.array([[0.5, 7.0]]),
     np.array([0.5], dtype=">f8")],
    ids=repr,
)
def test_thresholds_of_every_kind(threshold):
    list_a, list_b = noisy_lists(12)
    expected = trajeval.track_pair_errors(list_a, list_b, 0.5, False)
    check_same_results(lambda a: trajeval.track_pair_errors(a, list_b, threshold, False), list_a, expected)


@pytest.mark.parametrize("threshold", [3, np.int8(3), np.uint64(3), True, np.bool_(True), 2**53])
def test_whole_thresholds(threshold):
    list_a, list_b = noisy_lists(13)
    expected = trajeval.track_pair_errors(list_a, list_b, float(threshold), True)
    check_same_results(lambda a: trajeval.track_pair_errors(a, list_b, threshold, True), list_a, expected)


class HasArray:
    """An object that NumPy reads through __array__ only."""

    def __init__(self, values):
        self.values = values

    def __array__(self, dtype=None):
        return np.asarray(self.values, dtype=dtype)


# The same values as a float64 matrix, in the forms numpy.asarray takes.
ARRAY_LIKES = {
    "nested lists": lambda m: m.tolist(),
    "tuple of tuples": lambda m: tuple(tuple(row) for row in m.tolist()),
    "list of rows": lambda m: list(m),
    "list of NumPy numbers": lambda m: [[np.float64(x) for x in row] for row in m],
    "object array": lambda m: m.astype(object),
    "DataFrame": lambda m: DataFrame(m),
    "memoryview": lambda m: memoryview(np.ascontiguousarray(m)),
    "__array__": lambda m: HasArray(m),
}
WHOLE_ARRAY_LIKES = {
    "nested ints and floats": lambda m: [[int(x) if k % 2 else float(x) for k, x in enumerate(row)] for row in m],
    "nested bools": lambda m: (m % 2 == 1).tolist(),
    "list of int8 numbers": lambda m: [[np.int8(x) for x in row] for row in m],
    "int64 DataFrame": lambda m: DataFrame(m.astype(np.int64)),
}


def as_float64(given):
    # The values are small enough here for NumPy's own conversion to be exact.
    return np.asfortranarray(np.asarray(given, dtype=np.float64))


@pytest.mark.parametrize("form", list(ARRAY_LIKES) + list(WHOLE_ARRAY_LIKES))
def test_array_likes_give_the_bits_of_their_array(form):
    generator = np.random.default_rng(14)
    make = ARRAY_LIKES.get(form) or WHOLE_ARRAY_LIKES[form]
    whole = form in WHOLE_ARRAY_LIKES
    for shape in [(5, 9), (9, 5), (40, 40)]:
        cost = generator.integers(0, 100, size=shape).astype(float) if whole else generator.standard_normal(shape)
        given = make(cost)
        assignment, total = trajeval.optimal_assignment(as_float64(given))
        actual, actual_total = trajeval.optimal_assignment(given)
        assert_same_bits(actual, assignment, form)
        assert bits(actual_total) == bits(total), form
        for actual_indices, wanted in zip(trajeval.assignment_pairs(given), trajeval.assignment_pairs(as_float64(given))):
            assert actual_indices.tolist() == wanted.tolist(), form

    list_a, list_b = noisy_lists(15)
    if whole:  # within int8
        list_a = [np.round(t) % 100 for t in list_a]
    given_a = [make(t) for t in list_a]
    for world in (False, True):
        expected = trajeval.track_pair_errors([as_float64(t) for t in given_a], list_b, 0.5, world)
        for actual, wanted in zip(trajeval.track_pair_errors(given_a, list_b, 0.5, world), expected):
            assert_same_bits(actual, wanted, form)


def test_a_list_of_ints_and_floats_converts_each_value_exactly():
    # NumPy would make float64 of the list first; the values it would round
    # are refused, and those float64 holds come through exactly.
    assert trajeval.optimal_assignment([[2**53, 0.5], [0.25, -(2**60)]])[1] == float(2**53) + float(-(2**60))
    assert trajeval.optimal_assignment([[2**53 + 2]])[1] == 2**53 + 2
    with pytest.raises(ValueError) as refusal:
        trajeval.optimal_assignment([[0.5, 1.5], [2.5, 2**53 + 1]])
    assert refusal.value.identifier == "optimalAssignment:inexactConversion"


@pytest.mark.parametrize("threshold", [[0.5], (0.5, 9.0), [[0.5]], DataFrame([[0.5]]), HasArray([0.5])], ids=repr)
def test_thresholds_as_array_likes(threshold):
    list_a, list_b = noisy_lists(16)
    expected = trajeval.track_pair_errors(list_a, list_b, 0.5, False)
    check_same_results(lambda a: trajeval.track_pair_errors(a, list_b, threshold, [False]), list_a, expected)


def test_lists_of_trajectories_in_other_containers():
    list_a, list_b = noisy_lists(17)
    expected = trajeval.track_pair_errors(list_a, list_b, 0.5, True)
    series = Series(list_a)  # what a groupby of a DataFrame into arrays gives
    nested = [t.tolist() for t in list_a]
    for given in (series, tuple(list_a), nested):
        for actual, wanted in zip(trajeval.track_pair_errors(given, list_b, 0.5, True), expected):
            assert_same_bits(actual, wanted)
