// What help(trajeval) shows: the module's and each function's docstring.
// They say what the commands' help files say (calling syntax, inputs,
// outputs, modes, refusals, an example), in Python's terms.  Each function's
// first line is its signature followed by "--", the form from which Python
// takes a built-in function's signature (inspect.signature, help).
#pragma once

namespace docstrings {

// The text is a raw string literal, so quotes and line breaks stand as typed, and the first
// closing parenthesis directly followed by a double quote would end it; an edit must not bring
// those two characters together. It opens with a summary rather than a signature, since a module
// is not called. What it says of copies and exactness has to stay in step with elementTypeOf,
// readsInPlace and convertsExactly in numberArrays.cpp: an int64 of 2^53 + 1 = 9007199254740993
// becomes 9007199254740992 as a double and does not compare equal on the way back, while 2^53 + 2
// does.
constexpr const char* module = R"(Trajectory evaluation: the commands trackPairErrors and optimalAssignment.

The same two commands as the MATLAB and GNU Octave modules, built from the
same compiled core, giving the same results bit for bit:

  track_pair_errors(list_a, list_b, threshold, world_coordinates)
      frames without an acceptable partner, for every pair of trajectories
  optimal_assignment(cost)
      least-cost one-to-one assignment of rows to columns, as a 0/1 matrix
      and its total cost
  assignment_pairs(cost)
      the same assignment as (row_indices, column_indices), in the form of
      scipy.optimize.linear_sum_assignment

Inputs are NumPy arrays.  A float64 array in Fortran (column-major) order is
read where it lies; an array in C order or with other strides, and an array
of bool, integers, float16, float32 or long double whose every value has an
exact float64 equal, is copied into float64 first.  Results are float64
arrays in Fortran order.

A refused call raises TypeError (an argument of the wrong kind or number),
ValueError (a wrong shape or value) or MemoryError (more storage than the
process can have).  The message starts with the identifier that MATLAB and
Octave give the same refusal, e.g. "trackPairErrors:tooFewColumns: Element 1
of the first list has 6 columns, but world mode reads columns 1 to 8.", and
the exception's attribute `identifier` holds it.  Refusals count list
elements and columns from 1, as MATLAB does.

The functions release the GIL while they compute, so several threads can
evaluate at once; they start no threads of their own.  Do not write into an
input array while a call that reads it runs.
)";

// Python recognises the signature only if the text starts with the function's name and "--" is
// followed by an empty line, so nothing may be put before or between them. Columns are counted
// from 1 but slices from 0 with an exclusive end, hence columns 3-6 are [:, 2:6]. In the example,
// frame 1 has boxes shifted by (1, 1): intersection 9 * 9 = 81, union 200 - 81 = 119, ratio about
// 0.68, at least 0.5; frame 2 has equal boxes, ratio 1. In world mode with threshold 0.1, frame 1
// (distance 0.2) would miss on both sides, giving a pair_cost of 2.
constexpr const char* trackPairErrors = R"(track_pair_errors(list_a, list_b, threshold, world_coordinates)
--

Frames without an acceptable partner, for every pair of trajectories.

  pair_cost, misses_b, misses_a = track_pair_errors(list_a, list_b, threshold, world_coordinates)

Compares every trajectory of list_a with every trajectory of list_b.  For a
pair (a, b) the frames of the two trajectories are paired by equal frame
number, each pair of frames is measured, and the frames of either trajectory
that have no acceptable partner in the other are counted.  The same as the
MATLAB and Octave command trackPairErrors.

Inputs (by position or by name)
  list_a, list_b     sequences of trajectories: a list, a tuple, or a NumPy
                     object array (taken in column-major order, as MATLAB
                     takes a cell array; scipy.io.loadmat gives one).  Each
                     trajectory is a 2-D NumPy array of real numbers, C or
                     Fortran order, one row per frame, rows in ascending
                     frame order, columns
                       column 1 [:, 0]    frame number (compared exactly)
                       column 2 [:, 1]    not read (an identifier, say)
                       columns 3-6 [:, 2:6]  bounding box: left, top, width, height
                       columns 7-8 [:, 6:8]  position in world coordinates
                     Box mode reads columns 1-6, world mode 1-8; further
                     columns are ignored.  A trajectory may have no rows.
  threshold          a real number: bool, int, float, a NumPy number, or a
                     NumPy array whose first element is used.
  world_coordinates  the same kinds; its first element selects the mode.

Modes
  world_coordinates nonzero (True, 1, NaN, ...): world mode.  A frame's
    partner is acceptable when the Euclidean distance of the two world
    positions is at most threshold.
  world_coordinates zero (False, 0, -0.0): box mode.  A frame's partner is
    acceptable when the overlap ratio of the two boxes (intersection area
    over union area) is at least threshold.
  A frame with no same-numbered frame in the other trajectory has no
  partner and counts as a miss (unless threshold is 1e9 or more in world
  mode, or 0 or less in box mode).  A NaN measure or a NaN threshold is
  never a miss.  Two trajectories whose frame spans (first to last frame
  number, truncated to integers) do not meet count all their frames.

Outputs, each a float64 array of shape (len(list_a), len(list_b)) holding
whole numbers
  pair_cost  misses_a + misses_b
  misses_b   frames of list_b[b] without an acceptable partner in list_a[a]
  misses_a   frames of list_a[a] without an acceptable partner in list_b[b]

Refused, with the identifier trackPairErrors:<reason>
  TypeError
    notEnoughInputs     fewer than four arguments
    tooManyInputs       more than four arguments
    unexpectedArgument  a keyword that names no argument, or an argument
                        given both by position and by name
    listNotCell         list_a or list_b is not a sequence (a NumPy array of
                        numbers, a str, a dict, a generator, ...)
    missingTrajectory   a list element is None
    badTrajectory       a list element is not a NumPy array of real numbers
                        (a complex, object or str array, a nested list, ...)
    notNumeric          threshold or world_coordinates is not a real number
                        (None, a str, a complex, a list, ...)
  ValueError
    emptyInput          threshold or world_coordinates is an empty array
    notMatrix           a trajectory is not a 2-D array
    tooFewColumns       a trajectory has fewer columns than its mode reads
    inexactConversion   a value has no exact float64 equal (an int64 or
                        uint64 beyond 2^53 that float64 would round, a long
                        double with more precision, an int beyond float64)
    tooLarge            2^31 trajectories or more in a list, more than 2^31
                        pairs, or rows too many for 32-bit column positions
  MemoryError
    notEnoughMemory     the call would need more storage (three blocks of 8
                        bytes per pair, the working storage for the longest
                        pair, and float64 copies of the trajectories not read
                        in place) than the process can have: the least of the
                        machine's physical memory, the memory limit of its
                        control group less what the group uses, and the room
                        left under ulimit -v and ulimit -d

Example
  >>> import numpy as np, trajeval
  >>> a = [np.array([[1, 7, 0, 0, 10, 10, 0, 0], [2, 7, 1, 0, 10, 10, 0.1, 0]])]
  >>> b = [np.array([[1, 3, 1, 1, 10, 10, 0.2, 0], [2, 3, 1, 0, 10, 10, 0.1, 0]])]
  >>> trajeval.track_pair_errors(a, b, 0.5, False)   # box mode: all 0
  (array([[0.]]), array([[0.]]), array([[0.]]))

See also optimal_assignment, assignment_pairs.
)";

// Padding with one constant does not change which pairs are cheapest: a 2-by-3 matrix gains one
// row, which takes exactly one column and adds 1e8 to every possible assignment alike. A real cost
// of 1e8 cannot be told from padding by its value, which is why such a pair goes unreported. In
// the example, rows 0 and 1 take columns 0 and 2 for 1 + 3 = 4, against 5 + 2 = 7 or 1 + 8 = 9 for
// other choices, and column 1 stays unpaired. The storage figure follows the longer side, so a
// 1-by-1000 cost needs about 8 * 1000^2 bytes, 8 MB.
constexpr const char* optimalAssignment = R"(optimal_assignment(cost)
--

Least-cost one-to-one assignment of rows to columns.

  assignment, total_cost = optimal_assignment(cost)

Pairs the rows of an M-by-N cost matrix with its columns, each row with at
most one column and each column with at most one row, so that min(M, N)
pairs are made and the sum of their costs is least.  The matrix is padded to
a square one with the cost 1e8 and solved exactly.  The same as the MATLAB
and Octave command optimalAssignment.

Input (by position or by name)
  cost        2-D NumPy array of real numbers, shape (M, N), M >= 0, N >= 0,
              C or Fortran order.  Costs may be negative.  Inf is accepted,
              but prefer a large finite cost (1e7, say) for pairs that must
              not be made: with infinite costs the result need not be
              optimal.

Outputs
  assignment  float64 array of shape (M, N), 1 where row i is paired with
              column j, else 0; every row and every column holds at most
              one 1.
  total_cost  float, the sum of the costs of the reported pairs, added in
              ascending row order; 0.0 when none.

Notes
  When M > N, M - N rows stay unpaired; when M < N, N - M columns do.  A
  pair whose cost is exactly 1e8, the padding cost, is not reported: its row
  (and column) hold no 1, and its cost is not in total_cost.  An empty input
  (M or N zero) gives an empty (M, N) assignment and 0.0.

Refused, with the identifier optimalAssignment:<reason>
  TypeError
    notEnoughInputs     no argument
    tooManyInputs       more than one argument
    unexpectedArgument  a keyword other than cost, or cost given twice
    notRealDouble       cost is not a NumPy array of real numbers (a
                        complex, object or str array, a list, ...)
  ValueError
    notMatrix           cost does not have two dimensions
    inexactConversion   a value has no exact float64 equal (an int64 or
                        uint64 beyond 2^53 that float64 would round, a long
                        double with more precision)
    tooLarge            2^31 rows, columns or elements or more
  MemoryError
    notEnoughMemory     solving would need more storage (the padded square
                        alone takes about 8*max(M,N)^2 bytes) than the
                        process can have: the least of the machine's physical
                        memory, the memory limit of its control group less
                        what the group uses, and the room left under ulimit
                        -v and ulimit -d

Example
  >>> import numpy as np, trajeval
  >>> trajeval.optimal_assignment(np.array([[1, 5, 9], [2, 8, 3]]))
  (array([[1., 0., 0.],
         [0., 0., 1.]]), 4.0)

See also assignment_pairs, track_pair_errors.
)";

// The indices count from 0, unlike the element and column numbers in refusal messages. Rows ascend
// but columns need not, and a skipped row leaves a gap: in the example row 1 is unpaired because 1
// + 3 = 4 beats 2 + 3 = 5, so row_indices is 0, 2. The order of addition is part of the promise
// about total_cost, since floating-point sums can differ in their last bits when the terms are
// reordered. For a cost of [[1e8]] both arrays are empty and the total is 0.0, so a caller must
// take the number of pairs from the arrays' length, not from min(M, N).
constexpr const char* assignmentPairs = R"(assignment_pairs(cost)
--

The pairs of optimal_assignment(cost) as index arrays.

  row_indices, column_indices = assignment_pairs(cost)

Solves cost as optimal_assignment does and returns its reported pairs in
ascending row order, as scipy.optimize.linear_sum_assignment returns its
pairs: row_indices[k] is paired with column_indices[k].  Both are integer
arrays (numpy.intp) of the same length, at most min(M, N).  A pair whose
cost is exactly 1e8, the padding cost, is not reported, as in
optimal_assignment; so with costs of 1e8 fewer than min(M, N) pairs can
come back, and the sum of cost[row_indices, column_indices] added in that
order is optimal_assignment's total_cost.

Input and refusals are those of optimal_assignment, with the identifiers
optimalAssignment:<reason>.

Example
  >>> import numpy as np, trajeval
  >>> trajeval.assignment_pairs(np.array([[1, 5], [2, 8], [9, 3]]))
  (array([0, 2]), array([0, 1]))

See also optimal_assignment.
)";

}  // namespace docstrings
