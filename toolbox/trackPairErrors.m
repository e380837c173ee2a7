function varargout = trackPairErrors(varargin)
%TRACKPAIRERRORS  Frames without acceptable partner, per trajectory pair.
%
%   [pairCost, missesB, missesA] = trackPairErrors(listA, listB, threshold, worldCoordinates)
%
%   Compares every trajectory of listA with every trajectory of listB.  For a
%   pair (a, b) the frames of the two trajectories are paired by equal frame
%   number, each pair of frames is measured, and the frames of either
%   trajectory that have no acceptable partner in the other are counted.
%
%   Inputs
%     listA, listB      cell arrays of any shape, taken in linear order; each
%                       element is a trajectory matrix: real, full double, one
%                       row per frame, rows in ascending frame order, columns
%                         1    frame number (compared exactly)
%                         2    not read (an identifier, say)
%                         3-6  bounding box: left, top, width, height
%                         7-8  position in world coordinates
%                       Box mode reads columns 1-6, world mode 1-8; further
%                       columns are ignored.
%     threshold         numeric; its first element is used.
%     worldCoordinates  numeric or logical; its first element is used.
%
%   Modes
%     worldCoordinates nonzero (true, 1, NaN, ...): world mode.  A frame's
%       partner is acceptable when the Euclidean distance of the two world
%       positions is at most threshold.
%     worldCoordinates zero (false, 0, -0): box mode.  A frame's partner is
%       acceptable when the overlap ratio of the two boxes (intersection area
%       over union area) is at least threshold.
%     A frame with no same-numbered frame in the other trajectory has no
%     partner and counts as a miss (unless threshold is 1e9 or more in world
%     mode, or 0 or less in box mode).  A NaN measure or a NaN threshold is
%     never a miss.  Two trajectories whose frame spans (first to last frame
%     number, truncated to integers) do not meet count all their frames.
%
%   Outputs, each numel(listA)-by-numel(listB), real double, whole numbers
%     pairCost  missesA + missesB
%     missesB   frames of listB{b} without an acceptable partner in listA{a}
%     missesA   frames of listA{a} without an acceptable partner in listB{b}
%
%   Frame order
%     The frame numbers of a trajectory are not checked.  The frames of two
%     trajectories are paired in one pass down both, which finds every pair
%     only when each trajectory's rows are in ascending frame order.  Other
%     input gives a defined result, but frames that do have a partner can
%     count as misses:
%       rows out of order   frames behind a row that goes back are missed:
%                           a reversed copy of a 9-frame trajectory against
%                           the trajectory itself gives 16, 8, 8, not 0;
%       repeated frames     the k-th row with a frame number pairs with the
%                           other trajectory's k-th row with that number;
%       NaN frame numbers   pair with nothing, and in the trajectory's own
%                           count that row and every row after it are missed;
%       first or last row   out of order, not whole, NaN or infinite: the
%                           span test, which reads only these two rows, may
%                           find spans apart that do meet;
%       transposed matrix   frame numbers along the first row: taken as a
%                           trajectory of 8 (or 6) frames when it has at
%                           least 8 (or 6) columns.
%     checkTrajectories(list, worldCoordinates) finds all of these.
%
%   Refused, with an error identifier trackPairErrors:<reason>
%     notEnoughInputs    fewer than four inputs
%     tooManyInputs      more than four inputs
%     tooManyOutputs     more than three outputs asked for
%     listNotCell        listA or listB is not a cell array
%     missingTrajectory  a list element is missing (never in Octave, whose
%                        cell elements always exist)
%     badTrajectory      a list element is not a real, full double matrix
%     tooFewColumns      a trajectory has fewer columns than its mode reads
%     notNumeric         threshold or worldCoordinates is not numeric/logical
%     emptyInput         threshold or worldCoordinates is empty
%     tooLarge           2^31 trajectories or more in a list, more than 2^31
%                        pairs, or rows too many for 32-bit column positions
%     notEnoughMemory    the call would need more storage (three blocks of 8
%                        bytes per pair, and working storage for the longest
%                        pair) than the process can have: the least of the
%                        machine's physical memory, the memory limit of its
%                        control group less what the group uses, and the room
%                        left under ulimit -v and ulimit -d
%   Where the module has not been built beside this help file, a call
%   raises trackPairErrors:notBuilt, naming the build command.
%
%   Example
%     A = {[1 7 0 0 10 10 0 0; 2 7 1 0 10 10 0.1 0]};  B = {[1 3 1 1 10 10 0.2 0; 2 3 1 0 10 10 0.1 0]};
%     [pairCost, missesB, missesA] = trackPairErrors(A, B, 0.5, false)   % box mode: all 0
%
%   See also OPTIMALASSIGNMENT, CHECKTRAJECTORIES.

% This file is the command's help text.  The command itself is the compiled
% module trackPairErrors.mex (Octave) or trackPairErrors.mexa64 (MATLAB): in
% the same folder as this file a module takes precedence over it, so the code
% below runs only where no module has been built beside it.
error('trackPairErrors:notBuilt', '%s', notBuiltMessage('trackPairErrors'));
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

%!shared A, B, frames
%! A = {[1 7 0 0 10 10 0 0; 2 7 1 0 10 10 0.1 0]};
%! B = {[1 3 1 1 10 10 0.2 0; 2 3 1 0 10 10 0.1 0]};
%! frames = [(1:9)', zeros(9, 1), repmat([0 0 1 1 0 0], 9, 1)];

%!test  # the example above
%! [pairCost, missesB, missesA] = trackPairErrors(A, B, 0.5, false);
%! assert([pairCost, missesB, missesA], [0 0 0]);

%!test  # two of the three frames of B have no acceptable partner in A
%! a = {[1 0 10 10 20 40 0 0; 2 0 11 10 20 40 0 0]};
%! b = {[1 0 10 10 20 40 0 0; 2 0 30 10 20 40 0 0; 3 0 30 10 20 40 0 0]};
%! [pairCost, missesB, missesA] = trackPairErrors(a, b, 0.5, false);
%! assert([pairCost, missesB, missesA], [3 2 1]);

%!test  # one row and one column per trajectory, in linear order
%! [pairCost, missesB, missesA] = trackPairErrors({frames, frames(1:4, :)}, {frames(3:9, :)}, 0.5, true);
%! assert(pairCost, [2; 7]);
%! assert(missesB, [0; 5]);
%! assert(missesA, [2; 2]);

%!test  # rows out of order: frames that have a partner are missed
%! [pairCost, missesB, missesA] = trackPairErrors({frames}, {flipud(frames)}, 0.5, true);
%! assert([pairCost, missesB, missesA], [16 8 8]);

%!test  # a NaN frame number: that row and every later one of its trajectory
%! withNaN = frames;
%! withNaN(3, 1) = NaN;
%! [pairCost, missesB, missesA] = trackPairErrors({withNaN}, {frames}, 0.5, true);
%! assert([pairCost, missesB, missesA], [8 1 7]);

%!error id=trackPairErrors:notEnoughInputs trackPairErrors({frames}, {frames}, 0.5)
%!error id=trackPairErrors:listNotCell trackPairErrors(frames, {frames}, 0.5, true)
%!error id=trackPairErrors:badTrajectory trackPairErrors({single(frames)}, {frames}, 0.5, true)
%!error <has 6 columns, but world mode reads columns 1 to 8> trackPairErrors({frames(:, 1:6)}, {frames}, 0.5, true)
