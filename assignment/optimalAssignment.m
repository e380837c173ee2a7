%OPTIMALASSIGNMENT  Least-cost one-to-one assignment of rows to columns.
%
%   [assignment, totalCost] = optimalAssignment(cost)
%
%   Pairs the rows of an M-by-N cost matrix with its columns, each row with
%   at most one column and each column with at most one row, so that
%   min(M, N) pairs are made and the sum of their costs is least.  The matrix
%   is solved exactly as the square one it pads to with the cost 1e8; the
%   padding itself is never stored, so the call needs storage in proportion
%   to M*N (plus max(M,N)), not to the square.
%
%   Input
%     cost        M-by-N real, full double matrix, M >= 0, N >= 0.  Costs may
%                 be negative.  Inf is accepted, but prefer a large finite
%                 cost (1e7, say) for pairs that must not be made: with
%                 infinite costs the result need not be optimal.
%
%   Outputs
%     assignment  M-by-N real double, 1 where row i is paired with column j,
%                 else 0; every row and every column holds at most one 1.
%     totalCost   1-by-1 real double, the sum of the costs of the reported
%                 pairs, added in ascending row order; 0 when none.
%
%   Notes
%     When M > N, M - N rows stay unpaired; when M < N, N - M columns do.
%     A pair whose cost is exactly 1e8, the padding cost, is not reported:
%     its row (and column) hold no 1, and its cost is not in totalCost.
%     An empty input (M or N zero) gives an empty M-by-N assignment and 0.
%
%   Refused, with an error identifier optimalAssignment:<reason>
%     notEnoughInputs  no input
%     notRealDouble    cost is not a real, full double array (single, an
%                      integer class, logical, char, cell, complex, sparse)
%     notMatrix        cost has more than two dimensions
%     tooLarge         2^31 rows, columns or elements or more
%     notEnoughMemory  solving would need more storage than the machine has
%                      physical memory (about 9*M*N + 40*max(M,N) bytes,
%                      the assignment matrix included)
%
%   Example
%     [assignment, totalCost] = optimalAssignment([1 5 9; 2 8 3])
%     % assignment = [1 0 0; 0 0 1], totalCost = 4
%
%   See also TRACKPAIRERRORS.

% This file holds only the help text; the command itself is the compiled
% module optimalAssignment.mex (Octave) or optimalAssignment.mexa64 (MATLAB)
% in the same folder, which takes precedence over this file when called.
