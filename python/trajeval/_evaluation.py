"""Evaluating an estimate against a reference: the matching with the fewest
frames without an acceptable partner, and its precision, recall and F1.

The computation is the example evaluation's (``evaluateTrajectories`` in
MATLAB and Octave), step for step, so that both hosts give the same
numbers bit for bit.
"""
from __future__ import annotations

import math
import os
from dataclasses import dataclass, field
from typing import Any, Dict, List, Optional, Sequence, Tuple, Union, overload

import numpy as np
from numpy.typing import ArrayLike

from . import _report
from ._commands import optimal_assignment, track_pair_errors
from ._records import ColumnSpec, PathLike, Records, check_columns, read_records, refuse_option
from ._types import FloatMatrix, FloatVector, IndexVector

from ._plots import Axes, Figure

#: The cost of the cells of the matching that must never be chosen: finite,
#: since infinite costs can keep the solver from an optimal result, and not
#: 1e8, which optimal_assignment treats as padding.  It exceeds the cost of
#: leaving everything unmatched while the lists hold fewer than 1e7 frames.
FORBIDDEN = 1e7
MODES = ("box", "world")
#: The threshold of each mode when none is given: overlap ratio at least 0.5,
#: distance at most 0.5 (metres, say).
DEFAULT_THRESHOLD = 0.5

#: What evaluate takes as a list: a record file, what read_records read, or
#: the trajectories themselves.
Source = Union[PathLike, Records, Sequence[ArrayLike]]


class EvaluationError(ValueError):
    """
    An evaluation that cannot be made.

    A `ValueError` with the identifier of the MATLAB and Octave example in
    its message and in its attribute ``identifier``:
    ``evaluateTrajectories:tooManyFrames`` (the lists hold 1e7 frames or
    more), ``evaluateTrajectories:forbiddenCell`` or
    ``evaluateTrajectories:inconsistent`` (the matching does not add up,
    which would be a fault of the solver).

    Parameters
    ----------
    identifier : str
        The identifier, ``evaluateTrajectories:<reason>``.
    message : str
        What went wrong.

    See Also
    --------
    evaluate : What raises it.

    Examples
    --------
    >>> import trajeval
    >>> print(trajeval.EvaluationError("evaluateTrajectories:tooManyFrames", "The lists hold ..."))
    evaluateTrajectories:tooManyFrames: The lists hold ...
    """

    def __init__(self, identifier: str, message: str) -> None:
        super().__init__(f"{identifier}: {message}")
        self.identifier = identifier


def scores(found_reference: float, frames_reference: float, found_estimate: float,
           frames_estimate: float) -> Tuple[float, float, float]:
    """Frame-level precision, recall and F1.  With no frames on one side its
    ratio is undefined (NaN); F1 is then 0, as nothing of the other side was
    found, or NaN when both sides are empty."""
    precision = found_estimate / frames_estimate if frames_estimate else math.nan
    recall = found_reference / frames_reference if frames_reference else math.nan
    if frames_reference + frames_estimate == 0:
        f1 = math.nan
    elif math.isnan(precision) or math.isnan(recall) or precision + recall == 0:
        f1 = 0.0
    else:
        f1 = 2 * precision * recall / (precision + recall)
    return precision, recall, f1


@dataclass(frozen=True)
class Totals:
    """
    Frame counts summed over sequences, with their precision, recall and F1.

    The frames of each side and the found frames of every sequence are
    summed, then divided: the totals weigh each frame alike, not each
    sequence.

    Parameters
    ----------
    mode : str
        ``"box"`` or ``"world"``.
    threshold : float
        The threshold of the runs summed.
    frames_reference, frames_estimate : float
        The frames of the reference and of the estimate.
    found_reference, found_estimate : float
        Their frames with an acceptable partner in the matched trajectory.
    frames_without_partner : float
        Frames of either without an acceptable partner.
    precision, recall, f1 : float
        ``found_estimate / frames_estimate``, ``found_reference /
        frames_reference`` and their harmonic mean; NaN where undefined.

    See Also
    --------
    Evaluation : The same figures for one sequence.
    evaluate_sequences : What sums them.

    Examples
    --------
    >>> import trajeval
    >>> t = trajeval.Totals("box", 0.5, 10.0, 8.0, 6.0, 6.0, 6.0, 0.75, 0.6, 2 * 0.75 * 0.6 / 1.35)
    >>> round(t.f1, 4)
    0.6667
    """

    mode: str
    threshold: float
    frames_reference: float
    frames_estimate: float
    found_reference: float
    found_estimate: float
    frames_without_partner: float
    precision: float
    recall: float
    f1: float

    def to_dict(self) -> Dict[str, Any]:
        """
        The figures as plain data for JSON.

        Counts become ints and undefined ratios None, so that ``json.dumps``
        takes the result as it is.

        Returns
        -------
        dict
            The fields, counts as ints, and None for a ratio that is NaN.

        See Also
        --------
        Evaluation.to_dict : The same for one sequence, with its matching.

        Examples
        --------
        >>> import trajeval
        >>> trajeval.Totals("box", 0.5, 0.0, 0.0, 0.0, 0.0, 0.0, float("nan"), float("nan"),
        ...                 float("nan")).to_dict()["f1"] is None
        True
        """
        return {
            "mode": self.mode,
            "threshold": self.threshold,
            "frames_reference": _report.json_number(self.frames_reference),
            "frames_estimate": _report.json_number(self.frames_estimate),
            "found_reference": _report.json_number(self.found_reference),
            "found_estimate": _report.json_number(self.found_estimate),
            "frames_without_partner": _report.json_number(self.frames_without_partner),
            "precision": _report.json_ratio(self.precision),
            "recall": _report.json_ratio(self.recall),
            "f1": _report.json_ratio(self.f1),
        }


@dataclass(frozen=True, eq=False)
class Evaluation(Totals):
    """
    The evaluation of one estimate against one reference at one threshold.

    What `evaluate` returns: the matching of reference trajectories to
    estimated ones with the fewest frames without an acceptable partner,
    and the figures that follow from it.  Indices count from 0, into the
    lists as `evaluate` read them (identifiers ascending).

    Parameters
    ----------
    mode : str
        ``"box"`` or ``"world"``.
    threshold : float
        The threshold of the run.
    frames_reference, frames_estimate : float
        The frames of the reference and of the estimate.
    found_reference, found_estimate : float
        Their frames with an acceptable partner in the matched trajectory.
    frames_without_partner : float
        Frames of either without an acceptable partner: the matching's cost.
    precision, recall, f1 : float
        Frame-level precision (found estimated frames of all estimated
        frames), recall (found reference frames of all reference frames) and
        their harmonic mean; NaN where undefined (no frames on a side).
    reference, estimate : str
        Where the lists came from (a file's path), or ``""``.
    reference_ids, estimate_ids : numpy.ndarray
        The identifier of each trajectory (for lists given as trajectories,
        their indices).
    pairs : numpy.ndarray
        The matched pairs, shape (k, 2): reference index, estimate index, in
        ascending reference order.  A pair that shares no acceptable frame
        is not matched.
    pair_counts : numpy.ndarray
        Shape (k, 4), per pair: the reference trajectory's frames without an
        acceptable partner in its estimate, its frames, the estimate's
        frames without an acceptable partner in its reference, its frames.
    unmatched_reference, unmatched_estimate : numpy.ndarray
        The indices of the trajectories left unmatched, ascending.
    frames_per_reference, frames_per_estimate : numpy.ndarray
        The frame count of each trajectory.

    See Also
    --------
    evaluate : What makes it.
    Sweep : Evaluations at several thresholds.

    Examples
    --------
    >>> import trajeval
    >>> reference = [[[1, 0, 10, 10, 20, 40, 0, 0], [2, 0, 11, 10, 20, 40, 0, 0]]]
    >>> estimate = [[[1, 0, 10, 10, 20, 40, 0, 0], [2, 0, 30, 10, 20, 40, 0, 0]]]
    >>> result = trajeval.evaluate(reference, estimate)
    >>> result.pairs, result.precision, result.recall
    (array([[0, 0]]), 0.5, 0.5)
    """

    reference: str = ""
    estimate: str = ""
    reference_ids: FloatVector = field(default_factory=lambda: np.zeros(0))
    estimate_ids: FloatVector = field(default_factory=lambda: np.zeros(0))
    pairs: IndexVector = field(default_factory=lambda: np.zeros((0, 2), dtype=np.intp))
    pair_counts: FloatMatrix = field(default_factory=lambda: np.zeros((0, 4)))
    unmatched_reference: IndexVector = field(default_factory=lambda: np.zeros(0, dtype=np.intp))
    unmatched_estimate: IndexVector = field(default_factory=lambda: np.zeros(0, dtype=np.intp))
    frames_per_reference: FloatVector = field(default_factory=lambda: np.zeros(0))
    frames_per_estimate: FloatVector = field(default_factory=lambda: np.zeros(0))

    def to_dict(self) -> Dict[str, Any]:
        """
        The evaluation as plain data for JSON.

        Counts and identifiers become ints where they are whole, undefined
        ratios None, so that ``json.dumps`` takes the result as it is.

        Returns
        -------
        dict
            The figures of `Totals.to_dict`, the two sources, the matched
            pairs (identifiers, indices from 0 and counts) and the unmatched
            trajectories (identifier, index, frames).

        See Also
        --------
        Sweep.to_dict : The same for several thresholds.

        Examples
        --------
        >>> import trajeval
        >>> t = [[1, 0, 10, 10, 20, 40, 0, 0]]
        >>> trajeval.evaluate([t], [t]).to_dict()["pairs"]  # doctest: +NORMALIZE_WHITESPACE
        [{'reference': 0, 'estimate': 0, 'reference_index': 0, 'estimate_index': 0,
          'reference_misses': 0, 'reference_frames': 1, 'estimate_misses': 0, 'estimate_frames': 1}]
        """
        data: Dict[str, Any] = {"reference_file": self.reference, "estimate_file": self.estimate}
        data.update(super().to_dict())
        data["pairs"] = [
            {
                "reference": _report.json_number(self.reference_ids[a]),
                "estimate": _report.json_number(self.estimate_ids[b]),
                "reference_index": int(a),
                "estimate_index": int(b),
                "reference_misses": _report.json_number(counts[0]),
                "reference_frames": _report.json_number(counts[1]),
                "estimate_misses": _report.json_number(counts[2]),
                "estimate_frames": _report.json_number(counts[3]),
            }
            for (a, b), counts in zip(self.pairs.tolist(), self.pair_counts)
        ]
        data["unmatched_reference"] = [
            {"identifier": _report.json_number(self.reference_ids[k]), "index": int(k),
             "frames": _report.json_number(self.frames_per_reference[k])} for k in self.unmatched_reference]
        data["unmatched_estimate"] = [
            {"identifier": _report.json_number(self.estimate_ids[k]), "index": int(k),
             "frames": _report.json_number(self.frames_per_estimate[k])} for k in self.unmatched_estimate]
        return data

    def report(self) -> str:
        """
        The report of the run, as the MATLAB and Octave example prints it.

        The same text, line for line, as ``evaluateTrajectories`` prints for
        the run.

        Returns
        -------
        str
            A blank line, the heading and the lines of the run: the matched
            pairs with their counts, the unmatched trajectories, the frames
            without an acceptable partner, precision, recall and F1.

        See Also
        --------
        Sweep.report : The reports of several thresholds.

        Examples
        --------
        >>> import trajeval
        >>> t = [[1, 0, 10, 10, 20, 40, 0, 0]]
        >>> print(trajeval.evaluate([t], [t]).report())
        <BLANKLINE>
        Box mode, overlap ratio at least 0.5
          Matched pairs (frames without an acceptable partner, of all frames):
            reference 0 <-> estimate 0: reference 0 of 1, estimate 0 of 1
          Unmatched reference trajectories: none
          Unmatched estimated trajectories: none
          Frames without an acceptable partner: 0 of 2
          Frame-level precision 1.000, recall 1.000, F1 1.000
        """
        lines = ["", _report.heading(self.mode, self.threshold)]
        if self.frames_estimate == 0 and self.frames_reference > 0:
            lines.append("  The estimate holds no trajectories: every reference frame is without a partner.")
        elif self.frames_reference == 0 and self.frames_estimate > 0:
            lines.append("  The reference holds no trajectories: every estimated frame is without a partner.")
        if len(self.pairs) == 0:
            lines.append("  Matched pairs: none")
        else:
            lines.append("  Matched pairs (frames without an acceptable partner, of all frames):")
        whole = _report.whole
        for (a, b), c in zip(self.pairs.tolist(), self.pair_counts):
            lines.append(f"    reference {whole(self.reference_ids[a])} <-> estimate {whole(self.estimate_ids[b])}: "
                         f"reference {whole(c[0])} of {whole(c[1])}, estimate {whole(c[2])} of {whole(c[3])}")
        lines.append("  Unmatched reference trajectories: "
                     + _describe_unmatched(self.unmatched_reference, self.reference_ids, self.frames_per_reference))
        lines.append("  Unmatched estimated trajectories: "
                     + _describe_unmatched(self.unmatched_estimate, self.estimate_ids, self.frames_per_estimate))
        lines.append(f"  Frames without an acceptable partner: {whole(self.frames_without_partner)} of "
                     f"{whole(self.frames_reference + self.frames_estimate)}")
        lines.append(f"  Frame-level precision {_report.ratio(self.precision)}, recall {_report.ratio(self.recall)}, "
                     f"F1 {_report.ratio(self.f1)}")
        return "\n".join(lines)

    def plot(self, path: Optional[PathLike] = None, ax: Optional[Axes] = None) -> Figure:
        """
        Draw precision, recall and F1 as bars.

        Needs matplotlib; the figure has a canvas of its own and leaves the
        backend of pyplot as it is.

        Parameters
        ----------
        path : str or os.PathLike, optional
            Save the figure there, as PNG.
        ax : matplotlib.axes.Axes, optional
            Draw into these axes instead of a new figure.

        Returns
        -------
        matplotlib.figure.Figure
            The figure drawn into.

        See Also
        --------
        Sweep.plot : The scores against the threshold.

        Examples
        --------
        >>> import trajeval
        >>> t = [[1, 0, 10, 10, 20, 40, 0, 0]]
        >>> figure = trajeval.evaluate([t], [t]).plot()
        """
        from ._plots import plot_scores

        return plot_scores([("precision", self.precision), ("recall", self.recall), ("F1", self.f1)],
                           _report.heading(self.mode, self.threshold), path, ax)


def _describe_unmatched(indices: IndexVector, ids: FloatVector, frames: FloatVector) -> str:
    if len(indices) == 0:
        return "none"
    return ", ".join(f"{_report.whole(ids[k])} ({_report.whole(frames[k])} frames)" for k in indices)


@dataclass(frozen=True)
class Sweep:
    """
    Evaluations of one estimate against one reference at several thresholds.

    What `evaluate` returns when given `thresholds`.

    Parameters
    ----------
    runs : tuple of Evaluation
        One evaluation per threshold, in the order given; each computes its
        own block and matching.

    See Also
    --------
    evaluate : What makes it.
    Evaluation : One run.

    Examples
    --------
    >>> import trajeval
    >>> reference = [[[1, 0, 10, 10, 20, 40, 0, 0], [2, 0, 11, 10, 20, 40, 0, 0]]]
    >>> estimate = [[[1, 0, 10, 10, 20, 40, 0, 0], [2, 0, 20, 10, 20, 40, 0, 0]]]
    >>> sweep = trajeval.evaluate(reference, estimate, thresholds=[0.3, 0.5, 0.7])
    >>> sweep.thresholds, [run.f1 for run in sweep.runs]
    ((0.3, 0.5, 0.7), [1.0, 0.5, 0.5])
    """

    runs: Tuple[Evaluation, ...]

    @property
    def thresholds(self) -> Tuple[float, ...]:
        """
        The thresholds of the runs, in the order given.

        One run was made at each.

        See Also
        --------
        Sweep.mode : The mode of the runs.

        Examples
        --------
        >>> import trajeval
        >>> t = [[1, 0, 10, 10, 20, 40, 0, 0]]
        >>> trajeval.evaluate([t], [t], thresholds=[0.4, 0.6]).thresholds
        (0.4, 0.6)
        """
        return tuple(run.threshold for run in self.runs)

    @property
    def mode(self) -> str:
        """
        The mode of the runs: ``"box"`` or ``"world"``.

        Every run of a sweep is made in the same mode.

        See Also
        --------
        Sweep.thresholds : The thresholds of the runs.

        Examples
        --------
        >>> import trajeval
        >>> t = [[1, 0, 10, 10, 20, 40, 0, 0]]
        >>> trajeval.evaluate([t], [t], "world", thresholds=[0.4, 0.6]).mode
        'world'
        """
        return self.runs[0].mode

    def to_dict(self) -> Dict[str, Any]:
        """
        The sweep as plain data for JSON.

        The runs as `Evaluation.to_dict` gives them, with the mode and the
        thresholds.

        Returns
        -------
        dict
            ``mode``, ``thresholds`` and ``runs``, the `Evaluation.to_dict`
            of each run.

        See Also
        --------
        Evaluation.to_dict : One run.

        Examples
        --------
        >>> import trajeval
        >>> t = [[1, 0, 10, 10, 20, 40, 0, 0]]
        >>> trajeval.evaluate([t], [t], thresholds=[0.5, 0.9]).to_dict()["thresholds"]
        [0.5, 0.9]
        """
        return {"mode": self.mode, "thresholds": list(self.thresholds), "runs": [run.to_dict() for run in self.runs]}

    def report(self) -> str:
        """
        The report of every run, as the MATLAB and Octave example prints it.

        The same text as ``evaluateTrajectories`` prints with the same
        thresholds in one mode.

        Returns
        -------
        str
            The `Evaluation.report` of each run, one after the other.

        See Also
        --------
        Evaluation.report : One run.

        Examples
        --------
        >>> import trajeval
        >>> t = [[1, 0, 10, 10, 20, 40, 0, 0]]
        >>> print(trajeval.evaluate([t], [t], thresholds=[0.5, 0.9]).report().splitlines()[1])
        Box mode, overlap ratio at least 0.5
        """
        return "\n".join(run.report() for run in self.runs)

    def plot(self, path: Optional[PathLike] = None, ax: Optional[Axes] = None) -> Figure:
        """
        Draw precision, recall and F1 against the threshold.

        Needs matplotlib; the figure has a canvas of its own and leaves the
        backend of pyplot as it is.

        Parameters
        ----------
        path : str or os.PathLike, optional
            Save the figure there, as PNG.
        ax : matplotlib.axes.Axes, optional
            Draw into these axes instead of a new figure.

        Returns
        -------
        matplotlib.figure.Figure
            The figure drawn into.

        See Also
        --------
        SequenceResults.plot : The same for many sequences.

        Examples
        --------
        >>> import trajeval
        >>> t = [[1, 0, 10, 10, 20, 40, 0, 0]]
        >>> figure = trajeval.evaluate([t], [t], thresholds=[0.5, 0.9]).plot()
        """
        from ._plots import plot_sweep

        return plot_sweep(self.mode, self.thresholds, [run.precision for run in self.runs],
                          [run.recall for run in self.runs], [run.f1 for run in self.runs], [], path, ax)


def check_mode(mode: object) -> str:
    if not isinstance(mode, str) or mode not in MODES:
        raise refuse_option(ValueError, f"mode must be 'box' or 'world', but is {mode!r}.")
    return mode


def _check_threshold(value: object, name: str) -> float:
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, (int, float, np.integer, np.floating)):
        raise refuse_option(TypeError, f"{name} must be a real number, but is {type(value).__name__}.")
    try:
        return float(value)
    except OverflowError:
        raise refuse_option(ValueError, f"{name} is an int too large for a float.") from None


def check_thresholds(threshold: object, thresholds: object) -> Tuple[float, ...]:
    """The thresholds of the runs asked for: `thresholds`, or `threshold`, or
    the default."""
    if thresholds is None:
        return (DEFAULT_THRESHOLD if threshold is None else _check_threshold(threshold, "threshold"),)
    if threshold is not None:
        raise refuse_option(TypeError, "give threshold or thresholds, not both.")
    if isinstance(thresholds, (str, bytes)) or not isinstance(thresholds, (Sequence, np.ndarray)):
        raise refuse_option(TypeError, "thresholds must be a sequence of real numbers, but is "
                                        f"{type(thresholds).__name__}.")
    values = tuple(_check_threshold(v, f"thresholds[{k}]") for k, v in enumerate(list(thresholds)))
    if not values:
        raise refuse_option(ValueError, "thresholds must not be empty.")
    return values


def load(source: Source, columns: Optional[ColumnSpec]) -> Tuple[List[Any], FloatVector, str]:
    """The trajectories, identifiers and name of one side."""
    if isinstance(source, Records):
        return list(source.trajectories), source.identifiers, source.path
    if isinstance(source, (str, os.PathLike)):
        records = read_records(source, columns, warn=True)
        return list(records.trajectories), records.identifiers, records.path
    trajectories = list(source)
    return trajectories, np.arange(len(trajectories), dtype=np.float64), ""


def _frame_counts(trajectories: Sequence[Any]) -> FloatVector:
    return np.array([np.shape(t)[0] if np.ndim(t) >= 1 else 0 for t in trajectories], dtype=np.float64)


def match(reference: Sequence[Any], estimate: Sequence[Any], threshold: float, mode: str,
          names: Tuple[str, str] = ("", ""), ids: Optional[Tuple[FloatVector, FloatVector]] = None) -> Evaluation:
    """The matching with the fewest frames without an acceptable partner.

    With m reference and n estimated trajectories, the square cost matrix of
    size m + n is

                    n estimates         m "unmatched" columns
      m references  [ pair_cost         leave_reference ]
      n "unmatched" [ leave_estimate    zeros(n, m)     ]

    leave_reference holds on its diagonal the frame count of each reference
    trajectory (the cost of leaving it unmatched: all its frames lack a
    partner) and leave_estimate the same for the estimates; every
    assignment of this matrix pairs some references with estimates, leaves
    the others on their own diagonal cells and fills the rest with zero
    cells, so its cost is exactly the count of frames without an acceptable
    partner.  The cells off those diagonals get FORBIDDEN.
    """
    frames_reference = _frame_counts(reference)
    frames_estimate = _frame_counts(estimate)
    m, n = len(reference), len(estimate)
    all_frames = frames_reference.sum() + frames_estimate.sum()
    if all_frames >= FORBIDDEN:
        raise EvaluationError("evaluateTrajectories:tooManyFrames",
                              f"The lists hold {_report.whole(all_frames)} frames; fewer than "
                              f"{_report.whole(FORBIDDEN)} are supported.")
    pair_cost, misses_estimate, misses_reference = track_pair_errors(reference, estimate, threshold, mode == "world")
    cost = np.zeros((m + n, m + n), order="F")
    cost[:m, :n] = pair_cost
    cost[:m, n:] = FORBIDDEN
    cost[m:, :n] = FORBIDDEN
    cost[np.arange(m), n + np.arange(m)] = frames_reference
    cost[m + np.arange(n), np.arange(n)] = frames_estimate
    assignment, total_cost = optimal_assignment(cost)
    if np.any(cost[assignment == 1] >= FORBIDDEN):
        raise EvaluationError("evaluateTrajectories:forbiddenCell", "The assignment used a forbidden cell.")

    # A matched pair that shares no acceptable frame costs the same as
    # leaving both unmatched; it is reported as unmatched.  np.nonzero gives
    # the pairs in ascending reference order.
    a, b = np.nonzero(assignment[:m, :n])
    useful = pair_cost[a, b] < frames_reference[a] + frames_estimate[b]
    a, b = a[useful], b[useful]
    counts = np.column_stack([misses_reference[a, b], frames_reference[a], misses_estimate[a, b],
                              frames_estimate[b]]).reshape(-1, 4)
    found_reference = float(np.sum(counts[:, 1] - counts[:, 0]))
    found_estimate = float(np.sum(counts[:, 3] - counts[:, 2]))
    total_reference = float(frames_reference.sum())
    total_estimate = float(frames_estimate.sum())
    without_partner = total_reference - found_reference + total_estimate - found_estimate
    if without_partner != total_cost:
        raise EvaluationError("evaluateTrajectories:inconsistent",
                              f"The matching costs {_report.general(total_cost)}, but its frames add up to "
                              f"{_report.general(without_partner)}.")
    precision, recall, f1 = scores(found_reference, total_reference, found_estimate, total_estimate)
    if ids is None:
        ids = (np.arange(m, dtype=np.float64), np.arange(n, dtype=np.float64))
    return Evaluation(
        mode=mode, threshold=threshold, frames_reference=total_reference, frames_estimate=total_estimate,
        found_reference=found_reference, found_estimate=found_estimate, frames_without_partner=without_partner,
        precision=precision, recall=recall, f1=f1, reference=names[0], estimate=names[1],
        reference_ids=ids[0], estimate_ids=ids[1], pairs=np.column_stack([a, b]).astype(np.intp).reshape(-1, 2),
        pair_counts=counts, unmatched_reference=np.setdiff1d(np.arange(m), a).astype(np.intp),
        unmatched_estimate=np.setdiff1d(np.arange(n), b).astype(np.intp),
        frames_per_reference=frames_reference, frames_per_estimate=frames_estimate)


def evaluate_loaded(reference: Tuple[List[Any], FloatVector, str], estimate: Tuple[List[Any], FloatVector, str],
                    mode: str, thresholds: Tuple[float, ...], sweep: bool) -> Union[Evaluation, Sweep]:
    runs = tuple(match(reference[0], estimate[0], t, mode, (reference[2], estimate[2]), (reference[1], estimate[1]))
                 for t in thresholds)
    return Sweep(runs) if sweep else runs[0]


@overload
def evaluate(reference: Source, estimate: Source, mode: str = ..., threshold: Optional[float] = ..., *,
             thresholds: None = ..., columns: Optional[ColumnSpec] = ...) -> Evaluation: ...


@overload
def evaluate(reference: Source, estimate: Source, mode: str = ..., threshold: None = ..., *,
             thresholds: Sequence[float], columns: Optional[ColumnSpec] = ...) -> Sweep: ...


def evaluate(reference: Source, estimate: Source, mode: str = "box", threshold: Optional[float] = None, *,
             thresholds: Optional[Sequence[float]] = None,
             columns: Optional[ColumnSpec] = None) -> Union[Evaluation, Sweep]:
    """
    Evaluate an estimated set of trajectories against a reference set.

    Matches the two lists one to one so that the count of frames without an
    acceptable partner is least, where a trajectory may also stay unmatched
    at the cost of all its frames (`track_pair_errors` gives the counts of
    every pair, `optimal_assignment` the matching), and gives frame-level
    precision, recall and F1: a frame counts as found when its trajectory is
    matched and it has an acceptable partner in the matched trajectory.  The
    same numbers, bit for bit, as the MATLAB and GNU Octave example
    ``evaluateTrajectories`` on the same files with the same options.

    Parameters
    ----------
    reference, estimate : str, os.PathLike, Records or sequence of array_like
        Each list: a frame-record file (read by `read_records`, which warns
        about suspect frame numbers), what `read_records` returned, or the
        trajectories themselves as `track_pair_errors` takes them (their
        identifiers are then their indices).
    mode : {'box', 'world'}, default 'box'
        Box mode: frames are measured by the overlap ratio of their boxes,
        and a partner is acceptable at `threshold` or above.  World mode: by
        the distance of their world positions, acceptable at `threshold` or
        below.
    threshold : float, optional
        The bound; 0.5 by default (an overlap ratio of 0.5, or a distance of
        0.5 in the world positions' unit).
    thresholds : sequence of float, optional
        A sweep instead of one run: an evaluation at each threshold, each
        with its own block and matching.
    columns : sequence of int or str, optional
        Where the trajectory columns lie in the files' records, as for
        `read_records`.

    Returns
    -------
    Evaluation or Sweep
        An `Evaluation`, or a `Sweep` of them when `thresholds` is given.

    Raises
    ------
    RecordError
        A file that cannot be read (see `read_records`).
    EvaluationError
        ``evaluateTrajectories:tooManyFrames``: the two lists hold 1e7
        frames or more.
    TypeError
        ``evaluateTrajectories:badOption``: a threshold that is not a real
        number, both `threshold` and `thresholds`, or `columns` of the wrong
        kind; or a refusal of `track_pair_errors` for trajectories it does
        not take.
    ValueError
        ``evaluateTrajectories:badOption``: a `mode` other than ``'box'``
        and ``'world'``, or no thresholds; or a refusal of
        `track_pair_errors` (``tooFewColumns``: world mode needs 8 columns).

    See Also
    --------
    evaluate_sequences : Many sequences at once, with totals.
    read_records : How files are read.

    Notes
    -----
    The matching solves the square cost matrix of size m + n (m reference
    and n estimated trajectories) whose top left block is the pair costs,
    whose top right and bottom left blocks hold the cost of leaving each
    trajectory unmatched (its frame count) on their diagonals and 1e7
    elsewhere, and whose bottom right block is zeros.  A matched pair that
    shares no acceptable frame costs as much as leaving both unmatched and
    is reported as unmatched.  Precision (recall) is NaN when the estimate
    (reference) has no frames; F1 is then 0, or NaN when both have none.

    Examples
    --------
    >>> import trajeval
    >>> reference = [[[1, 0, 10, 10, 20, 40, 0, 0], [2, 0, 11, 10, 20, 40, 0, 0]]]
    >>> estimate = [[[1, 0, 10, 10, 20, 40, 0, 0], [2, 0, 30, 10, 20, 40, 0, 0]]]
    >>> result = trajeval.evaluate(reference, estimate)
    >>> result.frames_without_partner, result.f1
    (2.0, 0.5)
    >>> trajeval.evaluate(reference, estimate, thresholds=[0.0, 0.5]).runs[0].f1  # any overlap will do
    1.0
    """
    mode = check_mode(mode)
    runs = check_thresholds(threshold, thresholds)
    checked_columns = check_columns(columns)
    return evaluate_loaded(load(reference, checked_columns), load(estimate, checked_columns), mode, runs, thresholds is not None)


for _item in (evaluate, Evaluation, Sweep, Totals, EvaluationError):
    _item.__module__ = "trajeval"
