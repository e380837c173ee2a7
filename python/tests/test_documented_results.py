"""The documented results of both commands: the docstrings' examples, the
README's, and the edge cases the commands' documentation states."""
import doctest

import numpy as np
import pytest
from scipy.optimize import linear_sum_assignment

import trajeval
from support import assert_same_bits, bits, noisy_lists, trajectory

PADDING_COST = 1e8


def test_docstring_examples_give_what_they_show():
    finder = doctest.DocTestFinder(exclude_empty=True)
    tests = finder.find(trajeval, "trajeval")
    examples = sum(len(test.examples) for test in tests)
    assert examples >= 6, [test.name for test in tests]
    runner = doctest.DocTestRunner(optionflags=doctest.NORMALIZE_WHITESPACE)
    for test in tests:
        runner.run(test)
    assert runner.summarize(verbose=False).failed == 0


def test_readme_track_pair_errors_example():
    a = [np.array([[1, 0, 10, 10, 20, 40, 0, 0], [2, 0, 11, 10, 20, 40, 0, 0]])]
    b = [np.array([[1, 0, 10, 10, 20, 40, 0, 0], [2, 0, 30, 10, 20, 40, 0, 0], [3, 0, 30, 10, 20, 40, 0, 0]])]
    pair_cost, misses_b, misses_a = trajeval.track_pair_errors(a, b, 0.5, False)
    assert (pair_cost.tolist(), misses_b.tolist(), misses_a.tolist()) == ([[3.0]], [[2.0]], [[1.0]])
    for output in (pair_cost, misses_b, misses_a):
        assert output.dtype == np.float64 and output.flags.f_contiguous


@pytest.mark.parametrize(
    "cost, assignment, total",
    [
        (np.zeros((0, 0)), np.zeros((0, 0)), 0.0),
        (np.zeros((0, 3)), np.zeros((0, 3)), 0.0),
        (np.zeros((3, 0)), np.zeros((3, 0)), 0.0),
        (np.array([[5.0]]), [[1]], 5.0),
        (np.array([[PADDING_COST]]), [[0]], 0.0),
        (np.array([[1, 5, 9], [2, 8, 3]]), [[1, 0, 0], [0, 0, 1]], 4.0),
        # The middle row is the one paired with the padding column.
        (np.array([[1, 5], [2, 8], [9, 3]]), [[1, 0], [0, 0], [0, 1]], 4.0),
        # Row 0 is assigned to column 1 at the padding cost: not reported.
        (np.array([[PADDING_COST, PADDING_COST], [1, PADDING_COST]]), [[0, 0], [1, 0]], 1.0),
    ],
    ids=["0x0", "0x3", "3x0", "scalar", "padding scalar", "wide", "tall", "padding pair"],
)
def test_optimal_assignment_edge_cases(cost, assignment, total):
    result, total_cost = trajeval.optimal_assignment(cost)
    assert result.dtype == np.float64 and result.shape == np.shape(cost)
    assert result.tolist() == np.asarray(assignment, dtype=float).tolist()
    assert type(total_cost) is float and total_cost == total
    rows, columns = trajeval.assignment_pairs(cost)
    assert [rows.tolist(), columns.tolist()] == [index.tolist() for index in np.nonzero(result)]


def test_total_is_summed_in_row_order():
    # Added from 0.0 in row order: 1e16 + 1 rounds the 1 away, and -1e16 then
    # cancels, so the total is 0.0; any other order gives 1.0 or 2.0.
    cost = np.array([[1e16, 1e300, 1e300], [1e300, 1.0, 1e300], [1e300, 1e300, -1e16]])
    assignment, total = trajeval.optimal_assignment(cost)
    assert assignment.tolist() == np.eye(3).tolist()
    assert total == (0.0 + 1e16 + 1.0) - 1e16


def test_assignment_pairs_agree_with_scipy():
    generator = np.random.default_rng(5)
    shapes = [(1, 1), (4, 4), (7, 3), (3, 7), (30, 30), (25, 40), (60, 11)]
    for rows, columns in shapes:
        for _ in range(5):
            cost = generator.standard_normal((rows, columns)) * 100
            row_indices, column_indices = trajeval.assignment_pairs(cost)
            expected_rows, expected_columns = linear_sum_assignment(cost)
            assert row_indices.dtype == expected_rows.dtype == np.intp
            assert row_indices.tolist() == expected_rows.tolist()
            assert column_indices.tolist() == expected_columns.tolist()
            _, total = trajeval.optimal_assignment(cost)
            assert total == sum_in_order(cost[row_indices, column_indices])


def test_assignment_pairs_are_the_nonzeros_of_optimal_assignment_on_every_shape_kind():
    # Wide, tall and square; one row or column; more than 64 rows (the set-up
    # by tiles of rows); reals, whole numbers (ties), the padding cost 1e8
    # and NaN among the costs; and wide ones the greedy start pairs whole.
    generator = np.random.default_rng(23)
    shapes = [(1, 500), (500, 1), (3, 2000), (50, 2000), (130, 400), (400, 130), (200, 200), (7, 7)]
    for rows, columns in shapes:
        for kind in ("reals", "whole numbers", "padding cost", "NaN"):
            if kind == "whole numbers":
                cost = generator.integers(0, 10, size=(rows, columns)).astype(np.float64)
            else:
                cost = generator.random((rows, columns))
            if kind == "padding cost":
                cost[generator.random((rows, columns)) < 0.3] = PADDING_COST
            if kind == "NaN":
                cost[generator.integers(0, rows), generator.integers(0, columns)] = np.nan
            cost = np.asfortranarray(cost)
            assignment, total = trajeval.optimal_assignment(cost)
            row_indices, column_indices = trajeval.assignment_pairs(cost)
            expected_rows, expected_columns = np.nonzero(assignment)
            assert row_indices.tolist() == expected_rows.tolist(), (rows, columns, kind)
            assert column_indices.tolist() == expected_columns.tolist(), (rows, columns, kind)
            assert bits(sum_in_order(cost[row_indices, column_indices])) == bits(total), (rows, columns, kind)


def sum_in_order(values):
    total = 0.0
    for value in values:
        total += float(value)
    return total


def test_assignment_pairs_leave_out_padding_cost_pairs():
    cost = np.full((3, 3), PADDING_COST)
    cost[1, 2] = 4.0
    rows, columns = trajeval.assignment_pairs(cost)
    assert (rows.tolist(), columns.tolist()) == ([1], [2])
    assert rows.dtype == np.intp and columns.dtype == np.intp
    empty_rows, empty_columns = trajeval.assignment_pairs(np.zeros((0, 4)))
    assert empty_rows.shape == empty_columns.shape == (0,) and empty_rows.dtype == np.intp


# ---------------------------------------------------------------- track_pair_errors

def test_empty_lists_give_empty_blocks():
    _, some = noisy_lists(1)
    for first, second, shape in (([], some, (0, len(some))), (some, (), (len(some), 0))):
        outputs = trajeval.track_pair_errors(first, second, 0.5, False)
        assert [output.shape for output in outputs] == [shape] * 3
    # The threshold and mode are still read, and refused when bad.
    with pytest.raises(TypeError) as refusal:
        trajeval.track_pair_errors([], [], "0.5", False)
    assert refusal.value.identifier == "trackPairErrors:notNumeric"


def test_block_positions_and_outputs_add_up():
    list_a, list_b = noisy_lists(2, count_a=2, count_b=3)
    pair_cost, misses_b, misses_a = trajeval.track_pair_errors(list_a, list_b[:3], 0.7, True)
    assert pair_cost.shape == (2, 3)
    assert_same_bits(pair_cost, misses_b + misses_a, "pair_cost = misses_b + misses_a")
    # Element (1, 2) is the pair of list_a[1] and list_b[2], evaluated alone.
    alone = trajeval.track_pair_errors([list_a[1]], [list_b[2]], 0.7, True)
    assert [output[0, 0] for output in alone] == [pair_cost[1, 2], misses_b[1, 2], misses_a[1, 2]]
    assert np.all(pair_cost == np.round(pair_cost))


def test_list_forms_give_the_same_block():
    list_a, list_b = noisy_lists(3)
    expected = trajeval.track_pair_errors(list_a, list_b, 0.5, False)
    column = np.empty((len(list_a), 1), dtype=object)
    for k, element in enumerate(list_a):
        column[k, 0] = element
    for form in (tuple(list_a), column, column.T):
        for actual, wanted in zip(trajeval.track_pair_errors(form, list_b, 0.5, False), expected):
            assert_same_bits(actual, wanted, type(form).__name__)


def test_object_arrays_are_taken_in_column_major_order():
    list_a, list_b = noisy_lists(4, count_a=4)
    cells = np.empty((2, 2), dtype=object)
    cells[0, 0], cells[1, 0], cells[0, 1], cells[1, 1] = list_a[:4]
    for actual, wanted in zip(trajeval.track_pair_errors(cells, list_b, 0.5, False),
                              trajeval.track_pair_errors(list_a[:4], list_b, 0.5, False)):
        assert_same_bits(actual, wanted)


@pytest.mark.parametrize(
    "flag, world",
    [(0, False), (-0.0, False), (False, False), (np.zeros(3), False), (1, True), (-1, True), (0.5, True),
     (float("nan"), True), (True, True), (np.int8(1), True), (np.array([0.0, 1.0]), False),
     (np.array([[1.0], [0.0]]), True)],
)
def test_mode_flag(flag, world):
    # Frames 1 and 2 lie 0.3 apart in the world and their boxes overlap by
    # 0.6: distance 0.5 accepts them, ratio 0.5 too, but only for the right
    # mode does the threshold 0.65 settle it: world accepts 0.3 <= 0.65, box
    # refuses 0.6 < 0.65.
    a = [trajectory([1, 2], box=(0, 0, 10, 10), position=(0, 0))]
    b = [trajectory([1, 2], box=(0, 0, 10, 6), position=(0.3, 0))]
    pair_cost, _, _ = trajeval.track_pair_errors(a, b, 0.65, flag)
    assert pair_cost[0, 0] == (0.0 if world else 4.0)


def test_only_the_first_threshold_element_is_used():
    list_a, list_b = noisy_lists(6)
    expected = trajeval.track_pair_errors(list_a, list_b, 0.5, False)
    for threshold in (np.array([0.5, 0.9, 0.1]), np.array([[0.5, 0.0], [9.0, 9.0]]), np.float32(0.5)):
        for actual, wanted in zip(trajeval.track_pair_errors(list_a, list_b, threshold, False), expected):
            assert_same_bits(actual, wanted)


def test_pairs_whose_spans_do_not_meet_count_every_frame():
    a = [trajectory(range(1, 6)), trajectory(np.zeros((0,)))]
    b = [trajectory(range(10, 13))]
    pair_cost, misses_b, misses_a = trajeval.track_pair_errors(a, b, 1e9, True)
    assert misses_b[:, 0].tolist() == [3.0, 3.0]
    assert misses_a[:, 0].tolist() == [5.0, 0.0]
    assert pair_cost[:, 0].tolist() == [8.0, 3.0]
