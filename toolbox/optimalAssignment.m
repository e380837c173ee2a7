function varargout = optimalAssignment(varargin)
%OPTIMALASSIGNMENT  Least-cost one-to-one assignment of rows to columns.
%
%   [assignment, totalCost] = optimalAssignment(cost)
%
%   Pairs the rows of an M-by-N cost matrix with its columns, each row with
%   at most one column and each column with at most one row, so that
%   min(M, N) pairs are made and the sum of their costs is least.  The matrix
%   is solved as the square one it pads to with the cost 1e8, by an exact
%   method, within the limits under Exactness; the padding itself is never
%   stored, so the call needs storage in proportion to M*N (plus max(M,N)),
%   not to the square.
%
%   Input
%     cost        M-by-N real, full double matrix, M >= 0, N >= 0.  Costs may
%                 be negative.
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
%   Exactness
%     The same input gives the same bits on every host.  The assignment is
%     the cheapest one when the costs are finite and the differences that
%     decide it are well above 1e-6 (whole numbers such as frame counts are
%     always safe).  Smaller costs meet two limits of the method:
%       - its greedy start takes a pair whose reduced cost is below 1e-10
%         as a zero, so costs closer than 1e-10 count as equal:
%         optimalAssignment([1 2; 2 5]*3e-11) returns the diagonal, total
%         1.8e-10, although the other pairing costs 1.2e-10;
%       - a matrix that is not square is padded with 1e8, and near 1e8
%         doubles lie about 1.5e-8 apart, so the padding rounds away smaller
%         differences between costs.
%     Scale such costs up (multiply them by 1e6, say) before the call.
%     Inf and NaN costs are accepted, but then the result need not be the
%     cheapest and totalCost may be Inf or NaN; use a large finite cost
%     (1e7, say) for pairs that must not be made.
%
%   Refused, with an error identifier optimalAssignment:<reason>
%     notEnoughInputs  no input
%     tooManyInputs    more than one input
%     tooManyOutputs   more than two outputs asked for
%     notRealDouble    cost is not a real, full double array (single, an
%                      integer class, logical, char, cell, complex, sparse)
%     notMatrix        cost has more than two dimensions
%     tooLarge         2^31 rows, columns or elements or more
%     notEnoughMemory  solving would need more storage (about 17*M*N +
%                      40*max(M,N) bytes, the assignment matrix included)
%                      than the process can have: the least of the machine's physical memory,
%                      the memory limit of its control group less what the
%                      group uses, and the room left under ulimit -v and
%                      ulimit -d
%   Where the module has not been built beside this help file, a call
%   raises optimalAssignment:notBuilt, naming the build command.
%
%   Example
%     [assignment, totalCost] = optimalAssignment([1 5 9; 2 8 3])
%     % assignment = [1 0 0; 0 0 1], totalCost = 4
%
%   See also TRACKPAIRERRORS.

% This file is the command's help text.  The command itself is the compiled
% module optimalAssignment.mex (Octave) or optimalAssignment.mexa64 (MATLAB):
% in the same folder as this file a module takes precedence over it, so the
% code below runs only where no module has been built beside it.
error('optimalAssignment:notBuilt', '%s', notBuiltMessage('optimalAssignment'));
end

function message = notBuiltMessage(command)
% Says how to build the command, and names a module of it that was built
% elsewhere but lies behind this folder on the path.
here = fileparts(mfilename('fullpath'));
message = sprintf(['%s is not built: %s holds only its help file. Run buildModules (at the top of ' ...
                   'the repository, in Octave or MATLAB) to build the modules into that folder, or in ' ...
                   'Octave install the package trajeval.'], command, here);
folders = strsplit(path(), pathsep());
for k = 1:numel(folders)
  module = fullfile(folders{k}, [command '.' mexext()]);
  if ~strcmp(folders{k}, here) && exist(module, 'file')
    message = sprintf('%s A built module, %s, lies behind this folder on the path: addpath(''%s'') puts it first.', ...
                      message, module, folders{k});
    break;
  end
end
end

%!test  # the example above
%! [assignment, totalCost] = optimalAssignment([1 5 9; 2 8 3]);
%! assert(assignment, [1 0 0; 0 0 1]);
%! assert(totalCost, 4);

%!test  # more rows than columns: the middle row stays unpaired
%! [assignment, totalCost] = optimalAssignment([1 5; 2 8; 9 3]);
%! assert(assignment, [1 0; 0 0; 0 1]);
%! assert(totalCost, 4);

%!test  # a pair at exactly the padding cost is not reported
%! [assignment, totalCost] = optimalAssignment([1e8 1e8; 1 1e8]);
%! assert(assignment, [0 0; 1 0]);
%! assert(totalCost, 1);

%!test  # an empty input gives an empty assignment of its shape
%! [assignment, totalCost] = optimalAssignment(zeros(0, 3));
%! assert(size(assignment), [0 3]);
%! assert(totalCost, 0);

%!test  # costs closer than the greedy tolerance count as equal
%! [assignment, totalCost] = optimalAssignment([1 2; 2 5] * 3e-11);
%! assert(assignment, eye(2));
%! assert(totalCost, 1.8e-10, 1e-24);
%! assignment = optimalAssignment([1 2; 2 5]);
%! assert(assignment, [0 1; 1 0]);

%!error id=optimalAssignment:notEnoughInputs optimalAssignment()
%!error id=optimalAssignment:notRealDouble optimalAssignment(single([1 2; 3 4]))
%!error id=optimalAssignment:notRealDouble optimalAssignment(sparse(eye(2)))
%!error id=optimalAssignment:notMatrix optimalAssignment(ones(2, 2, 2))
