"""The two commands and the pairs of an assignment, over the compiled core.

Each public function here is a declaration: its signature, annotations and
docstring are what users, ``help``, Sphinx and type checkers see.  A call
goes to the compiled function as it was made, by position and by name, so
that the command's own checks see every argument and refuse a bad call (a
missing, surplus or unknown argument included) with their identifier, as
they do in MATLAB and Octave.
"""
from __future__ import annotations

import functools
from typing import Any, Callable, TypeVar, cast

from numpy.typing import ArrayLike

from . import _core
from ._types import FloatMatrix, IndexVector, TrajectoryList

_Declaration = TypeVar("_Declaration", bound=Callable[..., Any])


def _compiled(core_function: Callable[..., Any]) -> Callable[[_Declaration], _Declaration]:
    """Publish `core_function` under the declaration that follows.

    The declaration gives the name, signature, annotations and docstring;
    its body is never run.
    """

    def publish(declaration: _Declaration) -> _Declaration:
        @functools.wraps(declaration)
        def call(*args: Any, **kwargs: Any) -> Any:
            return core_function(*args, **kwargs)

        call.__module__ = "trajeval"
        return cast(_Declaration, call)

    return publish


@_compiled(_core.track_pair_errors)
def track_pair_errors(  # type: ignore[empty-body]
    list_a: TrajectoryList, list_b: TrajectoryList, threshold: ArrayLike, world_coordinates: ArrayLike
) -> tuple[FloatMatrix, FloatMatrix, FloatMatrix]:
    """
    Count the frames without an acceptable partner, for every pair of trajectories.

    Compares every trajectory of `list_a` with every trajectory of `list_b`.
    For a pair (a, b) the frames of the two trajectories are paired by equal
    frame number, each pair of frames is measured, and the frames of either
    trajectory that have no acceptable partner in the other are counted.
    The same as the MATLAB and GNU Octave command ``trackPairErrors``, bit
    for bit.

    Parameters
    ----------
    list_a, list_b : sequence of array_like
        The two lists of trajectories: a list, a tuple, or a NumPy object
        array (taken in column-major order, as MATLAB takes a cell array;
        ``scipy.io.loadmat`` makes one of a cell array).  Each trajectory is
        a 2-D array_like of real numbers (a NumPy array of any real element
        type, nested lists, a pandas DataFrame, ...), one row per frame, rows
        in ascending frame order, with the columns of a trajectory matrix:
        the frame number at ``[:, 0]`` (compared exactly), ``[:, 1]`` not
        read (an identifier, say), the bounding box (left, top, width,
        height) at ``[:, 2:6]`` and the position in world coordinates at
        ``[:, 6:8]``.  Box mode reads columns 1 to 6, world mode columns 1
        to 8 (counted from 1); further columns are ignored.  A trajectory may
        have no rows.
    threshold : array_like
        The bound a frame's measure must meet: a bool, int or float, a NumPy
        number, or an array_like whose first element is used.
    world_coordinates : array_like
        The mode, of the same kinds: a nonzero first element (True, 1, NaN)
        selects world mode, zero (False, 0, -0.0) box mode.

    Returns
    -------
    pair_cost : numpy.ndarray
        ``misses_a + misses_b``, float64 of shape ``(len(list_a),
        len(list_b))`` in Fortran order, as are the other two; every element
        is a whole number.
    misses_b : numpy.ndarray
        Element (a, b): the frames of ``list_b[b]`` without an acceptable
        partner in ``list_a[a]``.
    misses_a : numpy.ndarray
        Element (a, b): the frames of ``list_a[a]`` without an acceptable
        partner in ``list_b[b]``.

    Raises
    ------
    TypeError
        A call of the wrong form or an argument of the wrong kind, with the
        identifier ``trackPairErrors:<reason>`` in the message and in the
        exception's attribute ``identifier``:

        - ``notEnoughInputs``: fewer than four arguments.
        - ``tooManyInputs``: more than four arguments.
        - ``unexpectedArgument``: a keyword that names no argument, or an
          argument given both by position and by name.
        - ``listNotCell``: `list_a` or `list_b` is not a sequence (a NumPy
          array of numbers, a str, a dict, a generator, ...).
        - ``missingTrajectory``: a list element is None.
        - ``badTrajectory``: a list element is not an array_like of real
          numbers (a complex array, a str, ragged lists, a masked array:
          fill it with ``numpy.ma.filled`` first).
        - ``notNumeric``: `threshold` or `world_coordinates` is not a real
          number or an array_like of them (None, a str, a complex, ...).
    ValueError
        An argument of the right kind with a wrong shape or value:

        - ``emptyInput``: `threshold` or `world_coordinates` is empty.
        - ``notMatrix``: a trajectory does not have two dimensions.
        - ``tooFewColumns``: a trajectory has fewer columns than its mode
          reads.
        - ``inexactConversion``: a value has no exact float64 equal (an
          integer beyond 2**53 that float64 would round, a long double with
          more precision, an int beyond the range of float64).
        - ``tooLarge``: 2**31 trajectories or more in a list, more than
          2**31 pairs, or more rows than 32-bit column positions allow.
    MemoryError
        ``notEnoughMemory``: the call would need more storage than the
        process can have (see Notes).
    KeyboardInterrupt
        Ctrl-C (SIGINT) while the block is filled, in the main thread: the
        call stops after a row of a band of the block's columns and
        returns nothing.

    See Also
    --------
    optimal_assignment : Match the trajectories one to one at least cost.
    check_trajectories : Find trajectories that this function would misread.

    Notes
    -----
    In world mode a frame's partner is acceptable when the Euclidean
    distance of the two world positions is at most `threshold`; in box mode
    when the overlap ratio of the two boxes (intersection area over union
    area) is at least `threshold`.  A frame with no same-numbered frame in
    the other trajectory has no partner and counts as a miss (unless
    `threshold` is 1e9 or more in world mode, or 0 or less in box mode).  A
    NaN measure or a NaN threshold is never a miss.  Two trajectories whose
    frame spans (first to last frame number, truncated to integers) do not
    meet count all their frames.

    Frame numbers are not checked: rows out of order, repeated or NaN frame
    numbers give a defined result in which frames that have a partner can
    count as misses; `check_trajectories` finds them.

    A float64 array in Fortran (column-major) order, aligned and in the
    machine's byte order, is read where it lies; any other array_like is
    copied into float64 once.  The storage the call needs is three blocks
    of 8 bytes per pair, the working storage of the longest pair, and the
    float64 copies; the limit is the least of the machine's physical
    memory, the memory limit of the process's control group less what the
    group uses, and the room left under ``ulimit -v`` and ``ulimit -d``.

    The GIL is released while the block is filled.

    Examples
    --------
    >>> import trajeval
    >>> a = [[[1, 7, 0, 0, 10, 10, 0, 0], [2, 7, 1, 0, 10, 10, 0.1, 0]]]
    >>> b = [[[1, 3, 1, 1, 10, 10, 0.2, 0], [2, 3, 1, 0, 10, 10, 0.1, 0]]]
    >>> trajeval.track_pair_errors(a, b, 0.5, False)  # box mode: every frame has a partner
    (array([[0.]]), array([[0.]]), array([[0.]]))

    A trajectory with six columns has no world position:

    >>> trajeval.track_pair_errors([[[1, 0, 0, 0, 1, 1]]], b, 0.5, True)
    Traceback (most recent call last):
    ...
    ValueError: trackPairErrors:tooFewColumns: Element 1 of the first list has 6 columns, but world mode reads columns 1 to 8.
    """


@_compiled(_core.optimal_assignment)
def optimal_assignment(cost: ArrayLike) -> tuple[FloatMatrix, float]:  # type: ignore[empty-body]
    """
    Find the least-cost one-to-one assignment of rows to columns.

    Pairs the rows of an M-by-N cost matrix with its columns, each row with
    at most one column and each column with at most one row, so that
    min(M, N) pairs are made and the sum of their costs is least.  The
    matrix is solved exactly as the square one it pads to with the cost 1e8.
    The same as the MATLAB and GNU Octave command ``optimalAssignment``, bit
    for bit.

    Parameters
    ----------
    cost : array_like
        The M-by-N cost matrix, M >= 0 and N >= 0: a 2-D NumPy array of any
        real element type and layout, nested lists, a pandas DataFrame, ...
        Costs may be negative.  Inf and NaN are accepted, but prefer a large
        finite cost (1e7, say) for pairs that must not be made: with them the
        result need not be the cheapest.

    Returns
    -------
    assignment : numpy.ndarray
        Float64 of shape (M, N) in Fortran order: 1 where row i is paired
        with column j, else 0; every row and every column holds at most one
        1.
    total_cost : float
        The sum of the costs of the reported pairs, added in ascending row
        order from 0.0; 0.0 when there is none.

    Raises
    ------
    TypeError
        A call of the wrong form or a cost of the wrong kind, with the
        identifier ``optimalAssignment:<reason>`` in the message and in the
        exception's attribute ``identifier``:

        - ``notEnoughInputs``: no argument.
        - ``tooManyInputs``: more than one argument.
        - ``unexpectedArgument``: a keyword other than `cost`, or `cost`
          given twice.
        - ``notRealDouble``: `cost` is not an array_like of real numbers (a
          complex array, strings, ragged lists, None, a masked array: fill
          it with ``numpy.ma.filled`` first).
    ValueError
        A cost of the right kind with a wrong shape or value:

        - ``notMatrix``: `cost` does not have two dimensions.
        - ``inexactConversion``: a value has no exact float64 equal (an
          integer beyond 2**53 that float64 would round, a long double with
          more precision).
        - ``tooLarge``: 2**31 rows, columns or elements or more.
    MemoryError
        ``notEnoughMemory``: solving would need more storage than the
        process can have (see Notes).
    KeyboardInterrupt
        Ctrl-C (SIGINT) while the matrix is solved, in the main thread: the
        call stops between two searches and returns nothing.

    See Also
    --------
    assignment_pairs : The same assignment as index arrays.
    track_pair_errors : The error block, a cost matrix of this kind.

    Notes
    -----
    When M > N, M - N rows stay unpaired; when M < N, N - M columns do.  A
    pair whose cost is exactly 1e8, the padding cost, is not reported: its
    row and column hold no 1, and its cost is not in `total_cost`.  An empty
    cost (M or N zero) gives an empty (M, N) assignment and 0.0.

    The result is the cheapest assignment when the costs are finite and the
    differences between costs that decide it are well above 1e-6; whole
    numbers are always safe.

    The padded square is not stored: the call needs the assignment matrix
    and the solver's working storage, about 17 * M * N + 40 * max(M, N)
    bytes, and a float64 copy of a cost that is not a float64 array in
    Fortran or C order (8 * M * N bytes).  A cost in C order (or copied
    into it) is read by rows where it lies and needs 8 * M * N bytes less:
    no copy of the costs into rows.  The limit is the least of the
    machine's physical memory, the memory limit of the process's control
    group less what the group uses, and the room left under ``ulimit -v``
    and ``ulimit -d``.

    The GIL is released while the matrix is solved.

    Examples
    --------
    >>> import trajeval
    >>> trajeval.optimal_assignment([[1, 5, 9], [2, 8, 3]])
    (array([[1., 0., 0.],
           [0., 0., 1.]]), 4.0)
    """


@_compiled(_core.assignment_pairs)
def assignment_pairs(cost: ArrayLike) -> tuple[IndexVector, IndexVector]:  # type: ignore[empty-body]
    """
    Find the pairs of the least-cost assignment as index arrays.

    Solves `cost` as `optimal_assignment` does and returns its reported
    pairs in ascending row order, as ``scipy.optimize.linear_sum_assignment``
    returns its pairs: ``row_indices[k]`` is paired with
    ``column_indices[k]``.

    Parameters
    ----------
    cost : array_like
        The M-by-N cost matrix, as for `optimal_assignment`.

    Returns
    -------
    row_indices : numpy.ndarray
        The rows of the reported pairs, ascending, as ``numpy.intp``; at
        most min(M, N) of them.
    column_indices : numpy.ndarray
        The column of each of those rows, as ``numpy.intp``.

    Raises
    ------
    TypeError
        As for `optimal_assignment`, with the identifiers
        ``optimalAssignment:<reason>``.
    ValueError
        As for `optimal_assignment`.
    MemoryError
        As for `optimal_assignment`, counting the two index arrays too.
    KeyboardInterrupt
        As for `optimal_assignment`.

    See Also
    --------
    optimal_assignment : The same assignment as a 0/1 matrix, and its cost.

    Notes
    -----
    A pair whose cost is exactly 1e8, the padding cost, is not reported, as
    in `optimal_assignment`: with costs of 1e8 fewer than min(M, N) pairs
    can come back, and the sum of ``cost[row_indices, column_indices]``
    added in that order is the `total_cost` of `optimal_assignment`.

    Examples
    --------
    >>> import trajeval
    >>> trajeval.assignment_pairs([[1, 5], [2, 8], [9, 3]])
    (array([0, 2]), array([0, 1]))
    """
