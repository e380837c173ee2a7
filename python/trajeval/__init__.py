"""
Trajectory evaluation: frame-level comparison of two sets of trajectories.

The commands of the MATLAB and GNU Octave modules ``trackPairErrors`` and
``optimalAssignment``, built from the same compiled core, giving the same
results bit for bit:

- `track_pair_errors`: for every pair of one trajectory from each of two
  lists, the frames of either that have no acceptable partner in the other;
- `optimal_assignment`: the least-cost one-to-one assignment of rows to
  columns of a cost matrix, as a 0/1 matrix and its total cost;
- `assignment_pairs`: the same assignment as (row_indices, column_indices),
  in the form of ``scipy.optimize.linear_sum_assignment``;
- `check_trajectories`: the trajectories that `track_pair_errors` would
  misread (frames out of order, repeated, NaN, ...).

Over them, the evaluation of an estimate against a reference, as the MATLAB
and Octave example ``evaluateTrajectories`` makes it, with the same numbers:

- `read_records`: a frame-record file of any field layout as a trajectory
  list;
- `evaluate`: the matching with the fewest frames without an acceptable
  partner, and frame-level precision, recall and F1, at one threshold or a
  sweep of them;
- `evaluate_sequences`: many sequences side by side, with totals;
- the command ``trajeval evaluate`` (``python -m trajeval``).

Arguments that take arrays take any array_like; a value that float64 cannot
hold exactly is refused rather than rounded.  A refused call raises
TypeError, ValueError or MemoryError with the identifier that MATLAB and
Octave give the same refusal ("trackPairErrors:tooFewColumns", say) at the
start of its message and in its attribute ``identifier``.

See Also
--------
scipy.optimize.linear_sum_assignment : The assignment that
    `assignment_pairs` gives in the same form.

Examples
--------
>>> import trajeval
>>> reference = [[[1, 0, 10, 10, 20, 40, 0, 0], [2, 0, 11, 10, 20, 40, 0, 0]]]
>>> estimate = [[[1, 0, 10, 10, 20, 40, 0, 0], [2, 0, 30, 10, 20, 40, 0, 0]]]
>>> pair_cost, misses_estimate, misses_reference = trajeval.track_pair_errors(reference, estimate, 0.5, False)
>>> pair_cost
array([[2.]])
>>> trajeval.assignment_pairs(pair_cost)
(array([0]), array([0]))
"""
from ._version import version as __version__
from ._commands import assignment_pairs, optimal_assignment, track_pair_errors
from ._checks import Finding, check_trajectories
from ._records import RecordError, Records, SuspectFramesWarning, read_records
from ._evaluation import Evaluation, EvaluationError, Sweep, Totals, evaluate
from ._sequences import SequenceResults, evaluate_sequences

__all__ = ["__version__", "track_pair_errors", "optimal_assignment", "assignment_pairs", "check_trajectories",
           "Finding", "read_records", "Records", "RecordError", "SuspectFramesWarning", "evaluate", "Evaluation",
           "Sweep", "Totals", "EvaluationError", "evaluate_sequences", "SequenceResults"]
