"""Finding trajectories that track_pair_errors would misread."""
from __future__ import annotations

from typing import List, NamedTuple, Optional, Tuple

import numpy as np
from numpy.typing import ArrayLike, NDArray

from . import _core
from ._types import TrajectoryList


class Finding(NamedTuple):
    """
    One problem that `check_trajectories` found.

    A named tuple: its fields index the list and the trajectory as Python
    does, from 0, and its message counts them from 1, as MATLAB and Octave
    do; ``str(finding)`` is the message.

    Parameters
    ----------
    trajectory : int
        The index of the trajectory in the list (from 0; an object array's
        elements counted in Fortran order).
    row : int or None
        The row of the trajectory (from 0), or None for a finding about the
        whole matrix.
    problem : str
        The name of the problem: ``notAscending``, ``repeatedFrame``,
        ``notWhole``, ``nanFrame``, ``infiniteFrame``, ``tooFewColumns``,
        ``looksTransposed`` or ``badTrajectory``.
    message : str
        What was found, as a sentence.

    See Also
    --------
    check_trajectories : What makes the findings.

    Examples
    --------
    >>> import trajeval
    >>> finding = trajeval.check_trajectories([[[1, 0, 0, 0, 1, 1]]], True)[0]
    >>> finding.trajectory, finding.row, finding.problem
    (0, None, 'tooFewColumns')
    >>> print(finding)
    Trajectory 1 has 6 columns, but world mode reads columns 1 to 8.
    """

    trajectory: int
    row: Optional[int]
    problem: str
    message: str

    def __str__(self) -> str:
        return self.message


def _refusal(kind: type[Exception], reason: str, message: str) -> Exception:
    identifier = f"checkTrajectories:{reason}"
    refusal = kind(f"{identifier}: {message}")
    refusal.identifier = identifier  # type: ignore[attr-defined]
    return refusal


def _number(value: float) -> str:
    """A frame number as Octave's num2str(value, 15) writes it."""
    if np.isinf(value):
        return "Inf" if value > 0 else "-Inf"
    return "%.15g" % value


def _ascending(values: NDArray[np.float64]) -> bool:
    """Finite numbers in non-decreasing order."""
    return bool(np.all(np.isfinite(values)) and np.all(np.diff(values) >= 0))


def _frame_findings(t: int, frames: NDArray[np.float64]) -> List[Tuple[int, str, str]]:
    """The findings about the frame numbers of trajectory `t` (from 1) as
    (row from 1, problem, message), in row order; within a row in the order
    of the kinds below."""
    found: List[Tuple[int, str, str]] = []
    if len(frames) == 0:
        return found
    for r in np.flatnonzero(np.isnan(frames)) + 1:
        found.append((r, "nanFrame", f"Trajectory {t}, row {r}: the frame number is NaN."))
    for r in np.flatnonzero(np.isinf(frames)) + 1:
        found.append((r, "infiniteFrame", f"Trajectory {t}, row {r}: the frame number is {_number(frames[r - 1])}."))
    finite = np.isfinite(frames)
    for r in np.flatnonzero(finite & (frames != np.trunc(np.where(finite, frames, 0)))) + 1:
        found.append((r, "notWhole",
                      f"Trajectory {t}, row {r}: the frame number {_number(frames[r - 1])} is not a whole number."))
    # Out of order: a frame number less than that of the nearest row above
    # it that has a number; NaN rows are reported on their own above.
    numbered = np.flatnonzero(~np.isnan(frames))
    for k in np.flatnonzero(frames[numbered[1:]] < frames[numbered[:-1]]):
        r, q = numbered[k + 1] + 1, numbered[k] + 1
        found.append((r, "notAscending",
                      f"Trajectory {t}, row {r}: frame {_number(frames[r - 1])} comes after frame "
                      f"{_number(frames[q - 1])} in row {q}; rows must be in ascending frame order."))
    # Repeats: the sort is stable, so within a run of equal frame numbers the
    # first element is the earliest row.  NaN (sorted last) equals nothing.
    order = np.argsort(frames, kind="stable")
    ordered = frames[order]
    starts_run = np.concatenate([[True], ordered[1:] != ordered[:-1]])
    run_start = np.maximum.accumulate(np.where(starts_run, np.arange(len(frames)), 0))
    for k in np.flatnonzero(~starts_run):
        r, q = order[k] + 1, order[run_start[k]] + 1
        found.append((r, "repeatedFrame",
                      f"Trajectory {t}, row {r}: frame {_number(frames[r - 1])} already occurs in row {q}."))
    found.sort(key=lambda finding: finding[0])  # stable: the order of the kinds stays within a row
    return found


def _check_one(element: object, index: int, columns_read: int, mode: str) -> List[Finding]:
    """The findings for one trajectory, those about the whole matrix first."""
    t = index + 1
    values, wrong = _core._real_array(element)
    if values is None:
        return [Finding(index, None, "badTrajectory", f"Trajectory {t} {wrong}.")]
    if values.ndim != 2:
        noun = "dimension" if values.ndim == 1 else "dimensions"
        return [Finding(index, None, "badTrajectory", f"Trajectory {t} has {values.ndim} {noun}, not 2.")]
    rows, columns = values.shape
    findings = []
    if columns < columns_read:
        findings.append(Finding(index, None, "tooFewColumns",
                                f"Trajectory {t} has {columns} columns, but {mode} mode reads columns 1 to "
                                f"{columns_read}."))
    if columns == 0:
        return findings
    if rows >= columns_read and _ascending(values[0, :]) and not _ascending(values[:, 0]):
        # Checking the first column of a transposed matrix as frame numbers
        # would only add findings about numbers that are not frames.
        findings.append(Finding(index, None, "looksTransposed",
                                f"Trajectory {t} looks transposed: it has {rows} rows and {columns} columns, and its "
                                "first row, not its first column, holds ascending frame numbers."))
        return findings
    for row, problem, message in _frame_findings(t, values[:, 0]):
        findings.append(Finding(index, int(row) - 1, problem, message))
    return findings


def check_trajectories(trajectories: TrajectoryList, world_coordinates: ArrayLike) -> List[Finding]:
    """
    Find trajectories that `track_pair_errors` would misread.

    Looks through every trajectory of a list, as `track_pair_errors` takes
    it, for input that `track_pair_errors` computes on without complaint
    although it is almost always a mistake, and for input that it refuses.
    The same findings, with the same messages, as the MATLAB and GNU Octave
    function ``checkTrajectories``.

    Parameters
    ----------
    trajectories : sequence of array_like
        A list of trajectories as `track_pair_errors` takes it: a list, a
        tuple or a NumPy object array of trajectory matrices.
    world_coordinates : array_like
        The mode, as for `track_pair_errors`: a nonzero first element (NaN
        included) for world mode, which reads columns 1 to 8, zero for box
        mode, which reads columns 1 to 6.

    Returns
    -------
    list of Finding
        One finding per problem, in list order and within a trajectory in row
        order, those about the whole matrix first; empty when the list is
        clean.  The problems:

        - ``notAscending``: the frame number is less than that of the row
          before it (the nearest one above whose frame is not NaN).
        - ``repeatedFrame``: the frame number occurs in an earlier row too.
        - ``notWhole``: the frame number has a fractional part.
        - ``nanFrame``: the frame number is NaN.
        - ``infiniteFrame``: the frame number is inf or -inf.
        - ``tooFewColumns``: fewer columns than the mode reads.
        - ``looksTransposed``: frame numbers seem to run along the first
          row: at least as many rows as the mode reads columns, a first row
          of finite, ascending numbers and a first column that is not; its
          rows are not checked further.
        - ``badTrajectory``: the element is not a two-dimensional array_like
          of real numbers that float64 holds exactly.

    Raises
    ------
    TypeError
        With the identifier ``checkTrajectories:<reason>`` in the message and
        in the exception's attribute ``identifier``:

        - ``listNotCell``: `trajectories` is not a list of trajectories.
        - ``notNumeric``: `world_coordinates` is not a real number or an
          array_like of them.
    ValueError
        ``emptyInput``: `world_coordinates` is empty.

    See Also
    --------
    track_pair_errors : What the trajectories are checked for.

    Notes
    -----
    `track_pair_errors` refuses ``badTrajectory`` and ``tooFewColumns``; the
    others it takes, but frames that have a partner can then count as
    misses, since it pairs the frames of two trajectories in one pass down
    both.

    Examples
    --------
    >>> import trajeval
    >>> t = [[1, 0, 0, 0, 1, 1, 0, 0], [3, 0, 0, 0, 1, 1, 0, 0], [2, 0, 0, 0, 1, 1, 0, 0]]
    >>> findings = trajeval.check_trajectories([t], False)
    >>> [(f.trajectory, f.row, f.problem) for f in findings]
    [(0, 2, 'notAscending')]
    >>> print(findings[0])
    Trajectory 1, row 3: frame 2 comes after frame 3 in row 2; rows must be in ascending frame order.
    """
    elements = _core._list_elements(trajectories)
    if elements is None:
        raise _refusal(TypeError, "listNotCell",
                       "Input 1 (the list) must be a sequence of trajectories (a list, a tuple or a NumPy object "
                       f"array), but is {_core._describe_kind(trajectories)}.")
    numeric, count, world, given = _core._read_mode(world_coordinates)
    if not numeric:
        raise _refusal(TypeError, "notNumeric",
                       "Input 2 (world_coordinates) must be a real number (a bool, int or float, a NumPy number, or "
                       f"an array_like of them), but is {given}.")
    if count == 0:
        raise _refusal(ValueError, "emptyInput", "Input 2 (world_coordinates) must not be empty.")
    columns_read, mode = (8, "world") if world else (6, "box")
    findings: List[Finding] = []
    for index, element in enumerate(elements):
        findings.extend(_check_one(element, index, columns_read, mode))
    return findings


check_trajectories.__module__ = "trajeval"
Finding.__module__ = "trajeval"
