"""Evaluating many sequences: each (reference, estimate) pair on its own,
side by side on an executor, and the totals over all of them."""
from __future__ import annotations

import concurrent.futures
import os
import sys
from dataclasses import dataclass
from typing import Any, Dict, Iterable, List, Mapping, Optional, Sequence, Tuple, Union

from . import _report
from ._evaluation import (Evaluation, Source, Sweep, Totals, check_mode, check_thresholds, evaluate_loaded, load,
                          scores)
from ._records import ColumnSpec, check_columns, refuse_option

from ._plots import Axes, Figure
from ._records import PathLike

#: The pairs evaluate_sequences takes: (reference, estimate) pairs, or a
#: mapping of sequence names to them.
SequencePairs = Union[Mapping[str, Tuple[Source, Source]], Iterable[Tuple[Source, Source]]]


@dataclass(frozen=True, eq=False)
class SequenceResults:
    """
    The evaluations of many sequences and their totals.

    What `evaluate_sequences` returns.

    Parameters
    ----------
    names : tuple of str
        The sequences' names, in the order given.
    results : tuple of Evaluation or Sweep
        Each sequence's evaluation, in the same order: a `Sweep` when
        thresholds were given, else an `Evaluation`.
    totals : tuple of Totals
        For each threshold, the frames of every sequence summed, then
        precision, recall and F1 of the sums.

    See Also
    --------
    evaluate_sequences : What makes it.

    Examples
    --------
    >>> import trajeval
    >>> t = [[1, 0, 10, 10, 20, 40, 0, 0]]
    >>> results = trajeval.evaluate_sequences({"a": ([t], [t]), "b": ([t], [])}, progress=False)
    >>> results.names, results.totals[0].recall, results.totals[0].precision
    (('a', 'b'), 0.5, 1.0)
    """

    names: Tuple[str, ...]
    results: Tuple[Union[Evaluation, Sweep], ...]
    totals: Tuple[Totals, ...]

    @property
    def mode(self) -> str:
        """
        The mode of every run: ``"box"`` or ``"world"``.

        Every sequence is evaluated in the same mode.

        See Also
        --------
        SequenceResults.thresholds : The thresholds of the runs.

        Examples
        --------
        >>> import trajeval
        >>> t = [[1, 0, 10, 10, 20, 40, 0, 0]]
        >>> trajeval.evaluate_sequences([([t], [t])], "world", progress=False).mode
        'world'
        """
        return self.totals[0].mode

    @property
    def thresholds(self) -> Tuple[float, ...]:
        """
        The thresholds of the runs, in the order given.

        Every sequence is evaluated at each of them.

        See Also
        --------
        SequenceResults.mode : The mode of the runs.

        Examples
        --------
        >>> import trajeval
        >>> t = [[1, 0, 10, 10, 20, 40, 0, 0]]
        >>> trajeval.evaluate_sequences([([t], [t])], thresholds=[0.4, 0.6], progress=False).thresholds
        (0.4, 0.6)
        """
        return tuple(total.threshold for total in self.totals)

    def runs(self, index: int) -> Tuple[Evaluation, ...]:
        """
        The runs of one sequence, one per threshold.

        The sequence's `Evaluation`, or the runs of its `Sweep`, alike.

        Parameters
        ----------
        index : int
            The sequence's position (from 0).

        Returns
        -------
        tuple of Evaluation
            Its evaluation at each threshold.

        See Also
        --------
        SequenceResults.results : The evaluations as they are.

        Examples
        --------
        >>> import trajeval
        >>> t = [[1, 0, 10, 10, 20, 40, 0, 0]]
        >>> trajeval.evaluate_sequences([([t], [t])], progress=False).runs(0)[0].f1
        1.0
        """
        result = self.results[index]
        return result.runs if isinstance(result, Sweep) else (result,)

    def to_dict(self) -> Dict[str, Any]:
        """
        The results as plain data for JSON.

        The schema of ``trajeval evaluate --json``, less the version and the
        file names.

        Returns
        -------
        dict
            ``mode``, ``thresholds``, ``sequences`` (for each: ``name`` and
            ``runs``, the `Evaluation.to_dict` of each threshold's run) and
            ``total`` (the `Totals.to_dict` of each threshold).

        See Also
        --------
        Evaluation.to_dict : One run.

        Examples
        --------
        >>> import trajeval
        >>> t = [[1, 0, 10, 10, 20, 40, 0, 0]]
        >>> data = trajeval.evaluate_sequences([([t], [t])], progress=False).to_dict()
        >>> sorted(data), data["total"][0]["f1"]
        (['mode', 'sequences', 'thresholds', 'total'], 1.0)
        """
        return {
            "mode": self.mode,
            "thresholds": list(self.thresholds),
            "sequences": [{"name": name, "runs": [run.to_dict() for run in self.runs(k)]}
                          for k, name in enumerate(self.names)],
            "total": [total.to_dict() for total in self.totals],
        }

    def report(self) -> str:
        """
        The report of every sequence and of the totals.

        The sequence's name is left out when there is only one, and the
        totals too: the text is then ``evaluateTrajectories``'s.

        Returns
        -------
        str
            For each sequence its name, its two lists and the report of
            each run as the MATLAB and Octave example prints it; then, for
            more than one sequence, the totals of each threshold.

        See Also
        --------
        Evaluation.report : One run.

        Examples
        --------
        >>> import trajeval
        >>> t = [[1, 0, 10, 10, 20, 40, 0, 0]]
        >>> print(trajeval.evaluate_sequences({"a": ([t], [t]), "b": ([t], [])}, progress=False).report()
        ...       .splitlines()[-3:])  # doctest: +NORMALIZE_WHITESPACE
        ['Total over 2 sequences, box mode, overlap ratio at least 0.5',
         '  Frames without an acceptable partner: 1 of 3',
         '  Frame-level precision 1.000, recall 0.500, F1 0.667']
        """
        parts = []
        for k, name in enumerate(self.names):
            runs = self.runs(k)
            first = runs[0]
            if len(self.names) > 1:
                parts.append(f"Sequence {name}")
            parts.append(_report.describe_list("Reference: ", first.frames_per_reference, first.reference))
            parts.append(_report.describe_list("Estimate:  ", first.frames_per_estimate, first.estimate))
            parts.extend(run.report() for run in runs)
            parts.append("")
        if len(self.names) > 1:
            for total in self.totals:
                parts.append(f"Total over {len(self.names)} sequences, "
                             + _report.heading(total.mode, total.threshold)[0].lower()
                             + _report.heading(total.mode, total.threshold)[1:])
                parts.append(f"  Frames without an acceptable partner: {_report.whole(total.frames_without_partner)}"
                             f" of {_report.whole(total.frames_reference + total.frames_estimate)}")
                parts.append(f"  Frame-level precision {_report.ratio(total.precision)}, recall "
                             f"{_report.ratio(total.recall)}, F1 {_report.ratio(total.f1)}")
        return "\n".join(parts).rstrip("\n")

    def plot(self, path: Optional[PathLike] = None, ax: Optional[Axes] = None) -> Figure:
        """
        Draw the results: F1 per sequence, or the scores against the threshold.

        With one threshold, a bar per sequence for its F1, and the F1 of the
        totals as a line across; with several, the precision, recall and F1
        of the totals against the threshold, and each sequence's F1 as a
        thin line.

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
        Sweep.plot : The scores of one sequence against the threshold.

        Examples
        --------
        >>> import trajeval
        >>> t = [[1, 0, 10, 10, 20, 40, 0, 0]]
        >>> figure = trajeval.evaluate_sequences({"a": ([t], [t]), "b": ([t], [])}, progress=False).plot()
        """
        from ._plots import plot_sequences, plot_sweep

        if len(self.totals) > 1:
            return plot_sweep(self.mode, self.thresholds, [t.precision for t in self.totals],
                              [t.recall for t in self.totals], [t.f1 for t in self.totals],
                              [(name, [run.f1 for run in self.runs(k)]) for k, name in enumerate(self.names)],
                              path, ax)
        return plot_sequences(self.names, [self.runs(k)[0].f1 for k in range(len(self.names))], self.totals[0],
                              path, ax)


def total(runs: Sequence[Evaluation], mode: str, threshold: float) -> Totals:
    """The frames of `runs` summed, and the scores of the sums."""
    frames_reference = float(sum(run.frames_reference for run in runs))
    frames_estimate = float(sum(run.frames_estimate for run in runs))
    found_reference = float(sum(run.found_reference for run in runs))
    found_estimate = float(sum(run.found_estimate for run in runs))
    precision, recall, f1 = scores(found_reference, frames_reference, found_estimate, frames_estimate)
    return Totals(mode, threshold, frames_reference, frames_estimate, found_reference, found_estimate,
                  frames_reference - found_reference + frames_estimate - found_estimate, precision, recall, f1)


def evaluate_pair(reference: Source, estimate: Source, mode: str, thresholds: Tuple[float, ...], sweep: bool,
                  columns: Optional[Tuple[Union[int, str], ...]]) -> Union[Evaluation, Sweep]:
    """One sequence: a plain function of plain arguments, so that an
    executor of other processes (or machines) can run it."""
    return evaluate_loaded(load(reference, columns), load(estimate, columns), mode, thresholds, sweep)


def _name(k: int, pair: Tuple[Source, Source]) -> str:
    reference = pair[0]
    if isinstance(reference, (str, os.PathLike)):
        return os.path.basename(os.fspath(reference))
    return str(k)


def _show_progress(progress: Optional[bool]) -> bool:
    if progress is not None:
        return progress
    try:
        return sys.stderr.isatty()
    except (AttributeError, ValueError):
        return False


def evaluate_sequences(pairs: SequencePairs, mode: str = "box", threshold: Optional[float] = None, *,
                       thresholds: Optional[Sequence[float]] = None, columns: Optional[ColumnSpec] = None,
                       executor: Optional[concurrent.futures.Executor] = None, jobs: Optional[int] = None,
                       progress: Optional[bool] = None) -> SequenceResults:
    """
    Evaluate many sequences, and total them.

    Evaluates each (reference, estimate) pair as `evaluate` does, side by
    side, and sums the frames of all of them for each threshold: precision,
    recall and F1 of the totals are those of the sums (frames summed, then
    divided), not means of the sequences' figures.

    Parameters
    ----------
    pairs : mapping or iterable of (reference, estimate)
        The sequences: (reference, estimate) pairs of anything `evaluate`
        takes, or a mapping of sequence names to such pairs.  A sequence is
        named by its key, by its reference file's name, or by its position.
    mode : {'box', 'world'}, default 'box'
        As for `evaluate`.
    threshold : float, optional
        As for `evaluate`.
    thresholds : sequence of float, optional
        As for `evaluate`: each sequence becomes a `Sweep`, and there are
        totals for each threshold.
    columns : sequence of int or str, optional
        As for `evaluate`.
    executor : concurrent.futures.Executor, optional
        Where the sequences are evaluated: any executor, a
        ``concurrent.futures.ProcessPoolExecutor`` or the executor of a Dask
        cluster (``distributed.Client(address).get_executor()``), say.  Its
        workers read the files themselves, so they must see the same paths.
        It is not shut down.  By default a pool of `jobs` threads, which
        run side by side since the compiled core releases the GIL.
    jobs : int, optional
        The default pool's threads: one per processor unless given.
    progress : bool, optional
        Show a progress bar (tqdm) on standard error; by default only when
        standard error is a terminal.

    Returns
    -------
    SequenceResults
        The names, each sequence's `Evaluation` or `Sweep`, and the totals.

    Raises
    ------
    RecordError
        A file that cannot be read (the first in the order given).
    EvaluationError
        As for `evaluate`.
    TypeError
        ``evaluateTrajectories:badOption``: options as for `evaluate`, or
        `jobs` that is not a positive int.
    ValueError
        ``evaluateTrajectories:badOption``: options as for `evaluate`, or no
        sequences.

    See Also
    --------
    evaluate : One sequence.

    Notes
    -----
    The results do not depend on the executor: each sequence is evaluated
    on its own, by the same steps, and the totals are sums of whole numbers
    taken in the order of the sequences.

    Examples
    --------
    >>> import concurrent.futures, trajeval
    >>> t = [[1, 0, 10, 10, 20, 40, 0, 0]]
    >>> pairs = {"a": ([t], [t]), "b": ([t], [])}
    >>> results = trajeval.evaluate_sequences(pairs, progress=False)
    >>> [r.f1 for r in results.results], results.totals[0].f1 == 2 * 1.0 * 0.5 / 1.5
    ([1.0, 0.0], True)
    >>> with concurrent.futures.ThreadPoolExecutor(2) as pool:
    ...     same = trajeval.evaluate_sequences(pairs, executor=pool, progress=False)
    >>> same.totals == results.totals
    True
    """
    mode = check_mode(mode)
    runs = check_thresholds(threshold, thresholds)
    checked_columns = check_columns(columns)
    if jobs is not None and (isinstance(jobs, bool) or not isinstance(jobs, int) or jobs < 1):
        raise refuse_option(TypeError, f"jobs must be a positive int, but is {jobs!r}.")
    if isinstance(pairs, Mapping):
        names = [str(name) for name in pairs]
        items = list(pairs.values())
    else:
        items = list(pairs)
        names = [_name(k, pair) for k, pair in enumerate(items)]
    if not items:
        raise refuse_option(ValueError, "there are no sequences to evaluate.")

    own_pool = executor is None
    pool = concurrent.futures.ThreadPoolExecutor(jobs or os.cpu_count() or 1) if own_pool else executor
    assert pool is not None
    try:
        futures = [pool.submit(evaluate_pair, reference, estimate, mode, runs, thresholds is not None,
                               checked_columns)
                   for reference, estimate in items]
        if _show_progress(progress):
            _wait_with_progress(futures)
        results: List[Union[Evaluation, Sweep]] = [future.result() for future in futures]
    finally:
        if own_pool:
            pool.shutdown(wait=True, cancel_futures=True)
    per_threshold = [[r.runs[k] if isinstance(r, Sweep) else r for r in results] for k in range(len(runs))]
    totals = tuple(total(per_threshold[k], mode, runs[k]) for k in range(len(runs)))
    return SequenceResults(tuple(names), tuple(results), totals)


def _wait_with_progress(futures: List["concurrent.futures.Future[Any]"]) -> None:
    try:
        from tqdm import tqdm
    except ImportError:
        return
    with tqdm(total=len(futures), unit="sequence", file=sys.stderr) as bar:
        for _ in concurrent.futures.as_completed(futures):
            bar.update(1)


for _item in (evaluate_sequences, SequenceResults):
    _item.__module__ = "trajeval"
