"""Every kind of bad call is refused with the exception its fault names, a
message that starts with the command's identifier, and the identifier as
the exception's attribute; and the first fault found is the one MATLAB and
Octave would report first."""
import numpy as np
import pytest
from pandas import DataFrame

import trajeval
from support import trajectory

GOOD = [trajectory([1, 2, 3])]
BOX = [trajectory([1, 2], columns=6)]


class ClaimsToBeLong:
    """A sequence that says it holds 2^31 trajectories."""

    def __len__(self):
        return 2**31

    def __getitem__(self, index):
        raise AssertionError("the elements of a list that is too long must not be read")


class RefusesToBeAnArray:
    """An object whose array protocol raises."""

    def __array__(self, dtype=None):
        raise RuntimeError("no array here")


def elements_of(array):
    cells = np.empty(1, dtype=object)
    cells[0] = array
    return cells


def track(*positional, **keywords):
    return lambda: trajeval.track_pair_errors(*positional, **keywords)


def assign(*positional, **keywords):
    return lambda: trajeval.optimal_assignment(*positional, **keywords)


def pairs(*positional, **keywords):
    return lambda: trajeval.assignment_pairs(*positional, **keywords)


# (call, exception, identifier, text the message holds)
CASES = {
    # The call's form.
    "no arguments": (track(), TypeError, "trackPairErrors:notEnoughInputs", "expects 4 inputs"),
    "three arguments": (track(GOOD, GOOD, 0.5), TypeError, "trackPairErrors:notEnoughInputs",
                        "trackPairErrors expects 4 inputs (first list, second list, threshold, world_coordinates), "
                        "but was given 3."),
    "threshold missing, mode by name": (track(GOOD, GOOD, world_coordinates=True), TypeError,
                                        "trackPairErrors:notEnoughInputs", "but was given 3"),
    "five arguments": (track(GOOD, GOOD, 0.5, True, 1), TypeError, "trackPairErrors:tooManyInputs",
                       "but was given 5"),
    "unknown keyword": (track(GOOD, GOOD, 0.5, mode=True), TypeError, "trackPairErrors:unexpectedArgument",
                        "track_pair_errors has no argument named 'mode'; its arguments are list_a, list_b, "
                        "threshold, world_coordinates."),
    "argument given twice": (track(GOOD, GOOD, 0.5, True, threshold=0.4), TypeError,
                             "trackPairErrors:unexpectedArgument", "given argument 'threshold' twice"),
    # The lists.
    "list is an array": (track(np.ones((3, 8)), GOOD, 0.5, True), TypeError, "trackPairErrors:listNotCell",
                         "Input 1 (the first list) must be a sequence of trajectories (a list, a tuple or a NumPy "
                         "object array), but is a float64 array."),
    "list is a DataFrame": (track(DataFrame(np.ones((3, 8))), GOOD, 0.5, True), TypeError,
                            "trackPairErrors:listNotCell", "but is a DataFrame."),
    "list is a str": (track(GOOD, "trajectories", 0.5, True), TypeError, "trackPairErrors:listNotCell",
                      "Input 2 (the second list) must be", ),
    "list is a dict": (track({0: GOOD[0]}, GOOD, 0.5, True), TypeError, "trackPairErrors:listNotCell", "a dict."),
    "list is a generator": (track((t for t in GOOD), GOOD, 0.5, True), TypeError, "trackPairErrors:listNotCell",
                            "a generator."),
    "list claims 2^31 elements": (track(ClaimsToBeLong(), GOOD, 0.5, True), ValueError, "trackPairErrors:tooLarge",
                                  "The first list holds 2147483648 trajectories; at most 2147483647 are supported."),
    "more than 2^31 pairs": (track(GOOD * 50000, GOOD * 50000, 0.5, True), ValueError, "trackPairErrors:tooLarge",
                             "50000 by 50000 trajectory pairs were asked for"),
    # Threshold and mode.
    "threshold None": (track(GOOD, GOOD, None, True), TypeError, "trackPairErrors:notNumeric",
                       "Input 3 (threshold) must be a real number (a bool, int or float, a NumPy number, or an "
                       "array_like of them), but is None."),
    "threshold str": (track(GOOD, GOOD, "0.5", True), TypeError, "trackPairErrors:notNumeric", "but is a str."),
    "threshold complex": (track(GOOD, GOOD, 0.5j, True), TypeError, "trackPairErrors:notNumeric",
                          "but is a complex."),
    "threshold complex array": (track(GOOD, GOOD, np.array([0.5 + 0j]), True), TypeError,
                                "trackPairErrors:notNumeric", "but is a complex128 array."),
    "threshold list of str": (track(GOOD, GOOD, ["0.5"], True), TypeError, "trackPairErrors:notNumeric",
                              "but is a list holding a str."),
    "masked threshold": (track(GOOD, GOOD, np.ma.masked_array([0.5], mask=[True]), True), TypeError,
                         "trackPairErrors:notNumeric", "but is a masked array (numpy.ma.MaskedArray), whose mask "
                         "would be lost; give numpy.ma.filled(array, value)"),
    "mode str": (track(GOOD, GOOD, 0.5, "yes"), TypeError, "trackPairErrors:notNumeric",
                 "Input 4 (world_coordinates) must be"),
    "empty mode": (track(GOOD, GOOD, 0.5, np.zeros((0, 2))), ValueError, "trackPairErrors:emptyInput",
                   "Input 4 (world_coordinates) must have at least one element, but is empty."),
    "int64 threshold beyond 2^53": (track(GOOD, GOOD, np.int64(2**53 + 1), True), ValueError,
                                    "trackPairErrors:inexactConversion",
                                    "Input 3 (threshold) holds the int64 value 9007199254740993, which has no exact "
                                    "float64 equal"),
    "int threshold beyond 2^53": (track(GOOD, GOOD, 2**53 + 1, True), ValueError,
                                  "trackPairErrors:inexactConversion", "the int value 9007199254740993"),
    "int beyond float64": (track(GOOD, GOOD, 0.5, 10**400), ValueError, "trackPairErrors:inexactConversion",
                           "Input 4 (world_coordinates) holds the int value of 401 decimal digits, which has no "
                           "exact float64 equal"),
    # Beyond Python's own limit on the digits of an int's text.
    "int of 5000 digits": (track(GOOD, GOOD, -(10**4999), True), ValueError, "trackPairErrors:inexactConversion",
                           "Input 3 (threshold) holds the int value of about 5000 decimal digits"),
    "int of 5000 digits in a list": (track(GOOD, GOOD, 0.5, [[10**4999]]), ValueError,
                                     "trackPairErrors:inexactConversion",
                                     "Input 4 (world_coordinates) holds the int value of about 5000 decimal digits"),
    "keyword not UTF-8": (track(GOOD, GOOD, 0.5, True, **{"\ud800": 1}), TypeError,
                          "trackPairErrors:unexpectedArgument",
                          "track_pair_errors has no argument named '\\ud800'; its arguments are list_a"),
    # The trajectories.
    "missing trajectory": (track(GOOD + [None], GOOD, 0.5, True), TypeError, "trackPairErrors:missingTrajectory",
                           "Element 2 of the first list is missing; every element must be a trajectory matrix."),
    "ragged nested list": (track(GOOD, [[[1, 0, 0, 0, 1, 1, 0, 0], [2, 0]]], 0.5, True), TypeError,
                           "trackPairErrors:badTrajectory",
                           "Element 1 of the second list must be an array_like of real numbers (a NumPy array of "
                           "bool, integers or floats, nested lists of numbers, a pandas DataFrame, ...), but is a "
                           "list whose rows are not all of one length."),
    "nested list holding a str": (track(GOOD, [[[1, 0, 0, 0, 1, 1, 0, "0"]]], 0.5, True), TypeError,
                                  "trackPairErrors:badTrajectory", "but is a list holding a str."),
    "masked trajectory": (track(GOOD, [np.ma.masked_array(GOOD[0])], 0.5, True), TypeError,
                          "trackPairErrors:badTrajectory", "numpy.ma.filled"),
    "trajectory of one dimension, as a list": (track(GOOD, [[1, 0, 0, 0, 1, 1, 0, 0]], 0.5, True), ValueError,
                                               "trackPairErrors:notMatrix",
                                               "Element 1 of the second list is a list that makes a 1-D array, but "
                                               "a trajectory is a 2-D array"),
    "nested list beyond 2^53": (track(GOOD, [[[1, 0, 0, 0, 1, 1, 0.5, 2**53 + 1]]], 0.5, True), ValueError,
                                "trackPairErrors:inexactConversion",
                                "Element 1 of the second list holds the int value 9007199254740993, which has no "
                                "exact float64 equal"),
    "complex trajectory": (track(GOOD, [GOOD[0] + 0j], 0.5, True), TypeError, "trackPairErrors:badTrajectory",
                           "but is a complex128 array."),
    "object trajectory holding a str": (track(GOOD, [np.array([[1, "x"]], dtype=object)], 0.5, True), TypeError,
                                        "trackPairErrors:badTrajectory", "but is an object array holding a str."),
    "str trajectory": (track(GOOD, [np.array([["1"] * 8])], 0.5, True), TypeError, "trackPairErrors:badTrajectory",
                       "but is a str array."),
    "trajectory of one dimension": (track(GOOD, [np.zeros(8)], 0.5, True), ValueError, "trackPairErrors:notMatrix",
                                    "Element 1 of the second list is a 1-D array, but a trajectory is a 2-D array"),
    "trajectory of three dimensions": (track(GOOD, [np.zeros((2, 8, 1))], 0.5, True), ValueError,
                                       "trackPairErrors:notMatrix", "is a 3-D array"),
    "too few columns, world": (track([np.ones((1, 6))], [np.ones((1, 6))], 0.5, True), ValueError,
                               "trackPairErrors:tooFewColumns",
                               "Element 1 of the first list has 6 columns, but world mode reads columns 1 to 8."),
    "too few columns, box": (track(BOX, [np.ones((4, 5))], 0.5, False), ValueError,
                             "trackPairErrors:tooFewColumns",
                             "Element 1 of the second list has 5 columns, but box mode reads columns 1 to 6."),
    "empty 0x0 trajectory": (track(GOOD, [np.zeros((0, 0))], 0.5, True), ValueError,
                             "trackPairErrors:tooFewColumns", "has 0 columns"),
    "rows beyond 32-bit positions": (track(GOOD, [np.broadcast_to(0.0, (2**31 // 7 + 1, 8))], 0.5, True),
                                     ValueError, "trackPairErrors:tooLarge",
                                     "Element 1 of the second list has 306783379 rows; in world mode at most "
                                     "306783378 are supported."),
    "int64 trajectory beyond 2^53": (track(GOOD, [np.full((1, 8), 2**53 + 1, dtype=np.int64)], 0.5, True),
                                     ValueError, "trackPairErrors:inexactConversion",
                                     "Element 1 of the second list holds the int64 value 9007199254740993"),
    "uint64 trajectory": (track([np.full((2, 8), 2**64 - 1, dtype=np.uint64)], GOOD, 0.5, True), ValueError,
                          "trackPairErrors:inexactConversion", "the uint64 value 18446744073709551615"),
    "object array list, bad element": (track(elements_of("x"), GOOD, 0.5, True), TypeError,
                                       "trackPairErrors:badTrajectory", "but is a str."),
    # The cost matrix.
    "no cost": (assign(), TypeError, "optimalAssignment:notEnoughInputs",
                "optimalAssignment expects 1 input (the cost matrix), but was given none."),
    "two costs": (assign(np.eye(2), np.eye(2)), TypeError, "optimalAssignment:tooManyInputs", "was given 2."),
    "cost keyword misspelt": (assign(costs=np.eye(2)), TypeError, "optimalAssignment:unexpectedArgument",
                              "optimal_assignment has no argument named 'costs'; its arguments are cost."),
    "cost twice": (pairs(np.eye(2), cost=np.eye(2)), TypeError, "optimalAssignment:unexpectedArgument",
                   "assignment_pairs was given argument 'cost' twice"),
    "cost list holding a str": (assign([[1, 2], [3, "4"]]), TypeError, "optimalAssignment:notRealDouble",
                                "The cost matrix must be an array_like of real numbers (a NumPy array of bool, "
                                "integers or floats, nested lists of numbers, a pandas DataFrame, ...), but is a list "
                                "holding a str."),
    "ragged cost": (pairs([[1, 2], [3]]), TypeError, "optimalAssignment:notRealDouble",
                    "but is a list whose rows are not all of one length."),
    "masked cost": (assign(np.ma.masked_array(np.eye(2), mask=np.eye(2))), TypeError,
                    "optimalAssignment:notRealDouble",
                    "but is a masked array (numpy.ma.MaskedArray), whose mask would be lost; give "
                    "numpy.ma.filled(array, value) with the value that the masked elements stand for."),
    "cost generator": (assign(row for row in np.eye(2)), TypeError, "optimalAssignment:notRealDouble",
                       "but is a generator."),
    "cost NumPy cannot read": (assign(RefusesToBeAnArray()), TypeError, "optimalAssignment:notRealDouble",
                               "but is a RefusesToBeAnArray that NumPy cannot read as an array."),
    "complex DataFrame cost": (assign(DataFrame(np.eye(2) * 1j)), TypeError, "optimalAssignment:notRealDouble",
                               "but is a DataFrame, which NumPy reads as a complex128 array."),
    "cost list beyond 2^53": (assign([[0.5, 2**53 + 1]]), ValueError, "optimalAssignment:inexactConversion",
                              "The cost matrix holds the int value 9007199254740993"),
    "cost list of int64 beyond 2^53": (assign([[np.int64(2**53 + 1), 0.5]]), ValueError,
                                       "optimalAssignment:inexactConversion",
                                       "The cost matrix holds the int64 value 9007199254740993"),
    "cost keyword not UTF-8": (pairs(**{"co\udcffst": 1}), TypeError, "optimalAssignment:unexpectedArgument",
                               "assignment_pairs has no argument named 'co\\udcffst'; its arguments are cost."),
    "cost None": (pairs(None), TypeError, "optimalAssignment:notRealDouble", "but is None."),
    "complex cost": (assign(np.eye(2) * 1j), TypeError, "optimalAssignment:notRealDouble",
                     "but is a complex128 array."),
    "object cost holding None": (assign(np.array([[1.0, None]], dtype=object)), TypeError,
                                 "optimalAssignment:notRealDouble", "but is an object array holding None."),
    "datetime cost": (assign(np.zeros((2, 2), dtype="datetime64[s]")), TypeError, "optimalAssignment:notRealDouble",
                      "but is a datetime64[s] array."),
    "cost of one dimension": (assign(np.ones(3)), ValueError, "optimalAssignment:notMatrix",
                              "The cost matrix must have 2 dimensions, but has 1."),
    "cost of no dimension": (pairs(np.float64(3.0)), ValueError, "optimalAssignment:notMatrix", "but has 0."),
    "cost a number": (assign(3), ValueError, "optimalAssignment:notMatrix", "but has 0."),
    "cost of one dimension, as a list": (assign([1, 2]), ValueError, "optimalAssignment:notMatrix", "but has 1."),
    "0-D cost array": (assign(np.array(3.0)), ValueError, "optimalAssignment:notMatrix", "but has 0."),
    "cost of three dimensions": (assign(np.ones((2, 2, 2))), ValueError, "optimalAssignment:notMatrix",
                                 "but has 3."),
    "2^31 rows": (assign(np.broadcast_to(0.0, (2**31, 1))), ValueError, "optimalAssignment:tooLarge",
                  "The cost matrix is 2147483648 by 1; fewer than 2^31 rows, columns and elements are supported."),
    "2^31 elements": (pairs(np.broadcast_to(0.0, (2**16, 2**15))), ValueError, "optimalAssignment:tooLarge",
                      "is 65536 by 32768"),
    "int64 cost beyond 2^53": (assign(np.array([[1, -(2**62) - 1]], dtype=np.int64)), ValueError,
                               "optimalAssignment:inexactConversion",
                               "The cost matrix holds the int64 value -4611686018427387905, which has no exact "
                               "float64 equal"),
}


@pytest.mark.parametrize("name", list(CASES))
def test_refusal(name):
    call, exception, identifier, text = CASES[name]
    with pytest.raises(exception) as refusal:
        call()
    message = str(refusal.value)
    assert type(refusal.value) is exception
    assert refusal.value.identifier == identifier
    assert message.startswith(identifier + ": ")
    assert text in message, message


def test_refusals_come_in_the_order_matlab_checks():
    bad_list, bad_threshold, bad_element = np.ones((2, 8)), "0.5", [np.ones((1, 4))]
    order = [
        (track(bad_list, GOOD, bad_threshold, True, 5), "trackPairErrors:tooManyInputs"),
        (track(bad_list, GOOD, bad_threshold, True), "trackPairErrors:listNotCell"),
        (track(GOOD, bad_element, bad_threshold, True), "trackPairErrors:notNumeric"),
        (track(GOOD, bad_element, 0.5, np.zeros(0)), "trackPairErrors:emptyInput"),
        (track(bad_element, GOOD * 50000, 0.5, True), "trackPairErrors:tooFewColumns"),
        (track(GOOD * 50000, GOOD * 50000 + [None], 0.5, True), "trackPairErrors:tooLarge"),
        (track(GOOD + [None], [np.ones((1, 7), dtype=complex)], 0.5, True), "trackPairErrors:missingTrajectory"),
        (track(GOOD + [np.zeros(8)], [None], 0.5, True), "trackPairErrors:notMatrix"),
        (assign(np.ones((2, 2, 2), dtype=complex)), "optimalAssignment:notRealDouble"),
        (assign(np.broadcast_to(np.uint64(2**64 - 1), (2, 2, 2))), "optimalAssignment:notMatrix"),
    ]
    for call, identifier in order:
        with pytest.raises((TypeError, ValueError)) as refusal:
            call()
        assert refusal.value.identifier == identifier


def test_the_mode_decides_the_columns_needed():
    # Six columns pass in box mode, and the mode is read before the
    # trajectories are checked.
    six = [np.ones((2, 6))]
    trajeval.track_pair_errors(six, six, 0.5, False)
    with pytest.raises(ValueError) as refusal:
        trajeval.track_pair_errors(six, six, 0.5, np.array([2.0]))
    assert refusal.value.identifier == "trackPairErrors:tooFewColumns"


def test_a_refused_call_changes_no_input():
    list_a = [trajectory([1, 2, 3], order="F"), trajectory([4, 5], order="C")]
    before = [element.copy() for element in list_a]
    with pytest.raises(TypeError):
        trajeval.track_pair_errors(list_a, list_a + [None], 0.5, True)
    assert len(list_a) == 2
    for element, original in zip(list_a, before):
        assert np.array_equal(element, original)


class HostileInt(int):
    """An int whose text and comparisons raise: a call must read it as the
    int it is, and form no text of it unless it refuses the call."""

    def __str__(self):
        raise RuntimeError("str called")

    __repr__ = __format__ = __str__

    def __eq__(self, other):
        raise RuntimeError("== called")

    __hash__ = int.__hash__


def test_an_int_subclass_is_read_as_the_int_it_is():
    list_a, list_b = [trajectory([1, 2, 3], position=(0, 0))], [trajectory([1, 2, 3], position=(0.7, 0))]
    for threshold, misses in ((HostileInt(1), 0.0), (HostileInt(0), 6.0)):
        pair_cost, _, _ = trajeval.track_pair_errors(list_a, list_b, threshold, HostileInt(1))
        assert pair_cost.tolist() == [[misses]]
    assert trajeval.optimal_assignment([[HostileInt(2), HostileInt(1)]])[1] == 1.0
    # Refused, its value is written as int writes it.
    with pytest.raises(ValueError) as refusal:
        trajeval.track_pair_errors(list_a, list_b, HostileInt(2**53 + 1), True)
    assert "holds the int value 9007199254740993," in str(refusal.value)
