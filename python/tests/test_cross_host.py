"""One set of calls runs through the Octave-built modules (octave-cli) and
through trajeval; every output agrees bit for bit (NaN payloads and the
sign of zero included), and every refusal has the same identifier and, for
a wrong shape or value, the same message.

Octave receives each input as doubles written as their bit patterns (see
octave/runCrossHostCases.m); trajeval receives the same values, in some
cases in another form that must convert to exactly those doubles (C order,
int32, float32, bool, tuples, object arrays)."""
import math
import pathlib
import tempfile

import numpy as np
import pytest

import trajeval
from support import noisy_lists, run_octave, trajectory

HERE = pathlib.Path(__file__).resolve().parent
PADDING_COST = 1e8


class Same:
    """Octave gets `octave` (doubles); trajeval gets `python`, the same values
    in another form."""

    def __init__(self, octave, python):
        self.octave, self.python = octave, python


def as_python(value):
    if isinstance(value, Same):
        return value.python
    if isinstance(value, list):
        return [as_python(element) for element in value]
    return value


def hex_of(values):
    return [f"{bits:016x}" for bits in np.asarray(values, dtype=np.float64).ravel(order="F").view(np.uint64)]


def octave_tokens(value):
    if isinstance(value, Same):
        return octave_tokens(value.octave)
    if isinstance(value, list):
        tokens = ["cell", "1", str(len(value))]
        for element in value:
            tokens += octave_tokens(element)
        return tokens
    if isinstance(value, str):
        assert value and not any(c.isspace() for c in value)
        return ["char", value]
    array = np.asarray(value)
    if array.ndim < 2:
        array = array.reshape(1, -1) if array.ndim == 1 else array.reshape(1, 1)
    if np.iscomplexobj(array):
        return ["complex", *map(str, array.shape)] + hex_of(array.real) + hex_of(array.imag)
    return ["double", str(array.ndim), *map(str, array.shape)] + hex_of(array.astype(np.float64))


def frames(numbers, columns=8):
    return trajectory(numbers, columns=columns)


def track_pair_errors_cases():
    cases = {}
    list_a, list_b = noisy_lists(7)
    settings = [(0.5, False), (0.3, False), (0.8, False), (0.7, True), (2.5, True), (math.nan, True),
                (-math.inf, False), (math.inf, True), (1e9, True), (0.0, False)]
    for k, (threshold, world) in enumerate(settings):
        cases[f"noisy_lists_{k}"] = [list_a, list_b, threshold, float(world)]
    cases["noisy_lists_swapped"] = [list_b, list_a, 0.5, 0.0]
    cases["mode_nan"] = [list_a, list_b, 0.7, math.nan]
    cases["mode_minus_zero"] = [list_a, list_b, 0.5, -0.0]
    cases["mode_true"] = [list_a, list_b, 0.7, Same(1.0, True)]
    # The same trajectories in other forms on the Python side.
    cases["c_order_and_tuple"] = [Same(list_a, tuple(np.ascontiguousarray(t) for t in list_a)), list_b, 0.5, 0.0]
    cells = np.empty((len(list_b), 1), dtype=object)
    for k, element in enumerate(list_b):
        cells[k, 0] = element
    cases["object_array_list"] = [list_a, Same(list_b, cells), 0.7, 1.0]
    singles = [t.astype(np.float32) for t in list_a]
    cases["float32_trajectories"] = [Same([s.astype(np.float64) for s in singles], singles), list_b, 0.5, 0.0]
    whole = [np.round(t * 4) for t in list_b]
    cases["int32_trajectories"] = [list_a, Same(whole, [w.astype(np.int32) for w in whole]), 1.5, 1.0]
    cases["threshold_float16"] = [list_a, list_b, Same(0.5, np.float16(0.5)), 0.0]

    # Values at the edges of the arithmetic.
    nan, inf = math.nan, math.inf
    cases["nan_frame_numbers"] = [[frames([1, nan, 3]), frames([1, 3])], [frames([1, 3]), frames([1, nan, 3])], 1.0,
                                  1.0]
    cases["nan_world_position"] = [[trajectory([1, 2], position=(nan, 0))], [trajectory([1, 2])], 1.0, 1.0]
    cases["infinite_positions"] = [[trajectory([1, 2], position=(inf, 0))], [trajectory([1, 2], position=(inf, 1))],
                                   1.0, 1.0]
    cases["overflowing_distance"] = [[trajectory([1], position=(1e200, 0))], [trajectory([1], position=(-1e200, 0))],
                                     1e308, 1.0]
    cases["box_far_out"] = [[trajectory([1], box=(1e16, 0, 1, 1))], [trajectory([1], box=(1e16, 0, 1, 1))], 0.5, 0.0]
    cases["ratio_just_above_one"] = [[trajectory([1], box=(0.1, 0.1, 0.2, 0.2))],
                                     [trajectory([1], box=(0.1, 0.1, 0.2, 0.2))], 1.0, 0.0]
    cases["nan_left_edge"] = [[trajectory([1], box=(nan, 0, 2, 2))], [trajectory([1], box=(0, 0, 2, 2))], 0.5, 0.0]
    cases["infinite_box"] = [[trajectory([1, 2], box=(0, 0, inf, 2))], [trajectory([1, 2], box=(0, 0, 2, 2))],
                             0.25, 0.0]
    cases["zero_area_boxes"] = [[trajectory([1, 2], box=(0, 0, 0, 0))],
                                [trajectory([1, 2], box=(0, 0, 0, 0)), trajectory([2], box=(0, 0, 1, 1))], 0.5, 0.0]
    cases["rows_out_of_order"] = [[frames([5, -3])], [frames([0, 10])], 1e9, 1.0]
    cases["truncated_spans"] = [[frames([1, 5.5]), frames([1, 4.9])], [frames([5.9, 7]), frames([5, 6])], 1e9, 1.0]
    cases["huge_frame_numbers"] = [[frames([-1e300, 3e9])], [frames([2**31, 1e300])], 1e9, 1.0]
    cases["negative_zero_frames"] = [[frames([-0.0])], [frames([0.0])], 1.0, 1.0]
    cases["rows_without_partner"] = [[np.zeros((0, 8)), frames([1, 2, 3])], [frames([2, 3, 4]), np.zeros((0, 8))],
                                     1.0, 1.0]
    cases["wide_matrices"] = [[trajectory(range(1, 5), columns=11), trajectory(range(3, 10), position=(1, 1),
                                                                                 columns=9)],
                              [trajectory(range(2, 6), position=(0.5, 0.5), columns=10)], 0.75, 1.0]
    cases["box_mode_six_columns"] = [[trajectory(range(1, 5), columns=6)], [trajectory(range(2, 7), columns=6)],
                                     0.5, 0.0]
    cases["empty_first_list"] = [[], list_b, 0.5, 0.0]
    cases["empty_second_list"] = [list_a, [], 0.5, 0.0]

    # Refusals.
    cases["refused_three_inputs"] = [list_a, list_b, 0.5]
    cases["refused_five_inputs"] = [list_a, list_b, 0.5, 0.0, 1.0]
    cases["refused_list_not_a_list"] = [frames([1, 2, 3]), list_b, 0.5, 0.0]
    cases["refused_too_few_columns"] = [[np.ones((1, 6))], [np.ones((1, 6))], 0.5, 1.0]
    cases["refused_box_too_few_columns"] = [list_a, [np.ones((3, 5))], 0.5, 0.0]
    cases["refused_empty_0x0_trajectory"] = [[np.zeros((0, 0))], list_b, 0.5, 0.0]
    cases["refused_complex_trajectory"] = [list_a, [list_b[0] + 1j], 0.5, 0.0]
    cases["refused_empty_threshold"] = [list_a, list_b, np.zeros((1, 0)), 0.0]
    cases["refused_empty_mode"] = [list_a, list_b, 0.5, np.zeros((0, 3))]
    cases["refused_threshold_text"] = [list_a, list_b, "half", 0.0]
    return cases


def optimal_assignment_cases():
    generator = np.random.default_rng(11)
    nan, inf = math.nan, math.inf
    payload_nan = np.array([0x7FF0000000000123, 0xFFF8000000000001], dtype=np.uint64).view(np.float64)
    cases = {
        "empty_0x0": np.zeros((0, 0)),
        "empty_0x3": np.zeros((0, 3)),
        "empty_3x0": np.zeros((3, 0)),
        "scalar": np.array([[5.0]]),
        "scalar_padding_cost": np.array([[PADDING_COST]]),
        "scalar_minus_zero": np.array([[-0.0]]),
        "wide": np.array([[1.0, 5, 9], [2, 8, 3]]),
        "tall": np.array([[1.0, 5], [2, 8], [9, 3]]),
        "padding_cost_pair": np.array([[PADDING_COST, PADDING_COST], [1, PADDING_COST]]),
        "row_order_sum": np.array([[1e16, 1e300, 1e300], [1e300, 1, 1e300], [1e300, 1e300, -1e16]]),
        "nan_cost": np.array([[nan, 1], [1, 0]]),
        "nan_payloads": np.array([[payload_nan[0], 2.0, 3.0], [1.0, payload_nan[1], 5.0]]),
        "all_infinite": np.full((3, 3), inf),
        "mixed_infinities": np.array([[inf, 1, -inf], [1, inf, 2], [0, -inf, inf]]),
        "uniform_12x12": generator.random((12, 12)),
        "ties_15x9": generator.integers(1, 6, size=(15, 9)).astype(float),
        "ties_9x15": generator.integers(1, 6, size=(9, 15)).astype(float),
        "wide_range_30x30": 1e6 * generator.standard_normal((30, 30)),
        "within_tolerance_8x8": 1 + 1e-11 * generator.random((8, 8)),
        "subnormal_costs": generator.random((6, 6)) * 5e-324 * 1000,
        "rectangular_40x25": generator.standard_normal((40, 25)),
        "rectangular_120x170": generator.random((120, 170)),
        "misses_with_padding_column": np.column_stack([generator.integers(0, 50, size=(20, 14)),
                                                       np.full((20, 1), PADDING_COST)]),
    }
    cases = {name: [cost] for name, cost in cases.items()}
    ints = generator.integers(-50, 50, size=(11, 7))
    cases["int16_cost"] = [Same(ints.astype(float), ints.astype(np.int16))]
    bools = generator.random((6, 9)) < 0.4
    cases["bool_cost"] = [Same(bools.astype(float), bools)]
    c_order = generator.random((13, 8))
    cases["c_order_cost"] = [Same(c_order, np.ascontiguousarray(c_order))]
    cases["float32_cost"] = [Same(c_order.astype(np.float32).astype(float), c_order.astype(np.float32))]
    cases["refused_no_input"] = []
    cases["refused_two_inputs"] = [np.eye(3), np.eye(3)]
    cases["refused_complex"] = [np.eye(2) * (1 + 1j)]
    cases["refused_text"] = ["costs"]
    cases["refused_three_dimensions"] = [np.zeros((2, 2, 2))]
    return cases


def all_cases():
    cases = [(name, "trackPairErrors", inputs) for name, inputs in track_pair_errors_cases().items()]
    cases += [(name, "optimalAssignment", inputs) for name, inputs in optimal_assignment_cases().items()]
    return cases


def octave_results(cases):
    with tempfile.TemporaryDirectory() as folder:
        case_file = pathlib.Path(folder, "cases.txt")
        result_file = pathlib.Path(folder, "results.txt")
        with open(case_file, "w") as out:
            for name, command, inputs in cases:
                tokens = ["case", name, command, str(len(inputs))]
                for value in inputs:
                    tokens += octave_tokens(value)
                out.write(" ".join(tokens) + "\n")
        run_octave(f"runCrossHostCases('{case_file}', '{result_file}')", HERE / "octave")
        lines = result_file.read_text().splitlines()
    results = {}
    for line in lines:
        tokens = line.split()
        name = tokens[1]
        if tokens[2] == "refused":
            results[name] = ("refused", tokens[3], bytes.fromhex(tokens[4]).decode() if len(tokens) > 4 else "")
            continue
        outputs, k = [], 4
        for _ in range(int(tokens[3])):
            rows, columns = int(tokens[k]), int(tokens[k + 1])
            k += 2
            digits = tokens[k:k + rows * columns]
            k += rows * columns
            values = np.array([int(d, 16) for d in digits], dtype=np.uint64).view(np.float64)
            outputs.append(values.reshape((rows, columns), order="F"))
        results[name] = ("outputs", outputs)
    return results


def python_result(command, inputs):
    arguments = [as_python(value) for value in inputs]
    try:
        if command == "trackPairErrors":
            return "outputs", list(trajeval.track_pair_errors(*arguments))
        assignment, total = trajeval.optimal_assignment(*arguments)
        return "outputs", [assignment, np.array([[total]])]
    except (TypeError, ValueError, MemoryError) as refusal:
        return "refused", refusal.identifier, type(refusal), str(refusal)


@pytest.fixture(scope="module")
def results():
    cases = all_cases()
    return cases, octave_results(cases)


def test_every_case_agrees_bit_for_bit(results):
    cases, octave = results
    assert len(octave) == len(cases)
    failures = []
    compared = 0
    for name, command, inputs in cases:
        theirs = octave[name]
        mine = python_result(command, inputs)
        if mine[0] != theirs[0] or (mine[0] == "refused" and mine[1] != theirs[1]):
            failures.append(f"{name}: Octave {theirs[:2]}, trajeval {mine[:2]}")
            continue
        if mine[0] == "refused":
            _, identifier, kind, message = mine
            # Shape and value messages are the same sentences in every host,
            # but for the names of the arguments; Octave puts the command's
            # name in front.
            octave_message = theirs[2].split(": ", 1)[1].replace("(worldCoordinates)", "(world_coordinates)")
            if kind is ValueError and message.split(": ", 1)[1] != octave_message:
                failures.append(f"{name}: message {message!r} in trajeval, {theirs[2]!r} in Octave")
            continue
        for o, (actual, wanted) in enumerate(zip(mine[1], theirs[1])):
            compared += actual.size
            if actual.shape != wanted.shape:
                failures.append(f"{name}, output {o + 1}: shape {actual.shape} in trajeval, {wanted.shape} in Octave")
            elif (np.asarray(actual, dtype=np.float64).view(np.uint64) != wanted.view(np.uint64)).any():
                failures.append(f"{name}, output {o + 1}: bits differ\n{actual}\n{wanted}")
    assert not failures, "\n".join(failures)
    print(f"{len(cases)} cases, {compared} output elements identical in Octave and trajeval")


def test_the_cases_reach_what_they_are_for(results):
    cases, octave = results
    refused = [name for name, _, _ in cases if name.startswith("refused")]
    assert all(octave[name][0] == "refused" for name in refused)
    assert all(octave[name][0] == "outputs" for name, _, _ in cases if not name.startswith("refused"))
    # NaN results, whose payloads are compared too.
    _, outputs = octave["nan_payloads"]
    assert math.isnan(outputs[1][0, 0])


def test_assignment_pairs_are_the_octave_assignment_in_row_order(results):
    cases, octave = results
    for name, command, inputs in cases:
        if command != "optimalAssignment" or octave[name][0] != "outputs":
            continue
        rows, columns = trajeval.assignment_pairs(*[as_python(value) for value in inputs])
        wanted_rows, wanted_columns = np.nonzero(octave[name][1][0])
        assert rows.tolist() == wanted_rows.tolist() and columns.tolist() == wanted_columns.tolist(), name
