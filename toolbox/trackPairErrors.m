%TRACKPAIRERRORS  Frames without an acceptable partner, for every pair of trajectories.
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
%   Refused, with an error identifier trackPairErrors:<reason>
%     notEnoughInputs    fewer than four inputs
%     listNotCell        listA or listB is not a cell array
%     missingTrajectory  a list element is missing (never in Octave, whose
%                        cell elements always exist)
%     badTrajectory      a list element is not a real, full double matrix
%     tooFewColumns      a trajectory has fewer columns than its mode reads
%     notNumeric         threshold or worldCoordinates is not numeric/logical
%     emptyInput         threshold or worldCoordinates is empty
%     tooLarge           2^31 trajectories or more in a list, more than 2^31
%                        pairs, or rows too many for 32-bit column positions
%     notEnoughMemory    the call would need more storage than the machine
%                        has physical memory (three blocks of 8 bytes per
%                        pair, and working storage for the longest pair)
%
%   Example
%     A = {[1 7 0 0 10 10 0 0; 2 7 1 0 10 10 0.1 0]};  B = {[1 3 1 1 10 10 0.2 0; 2 3 1 0 10 10 0.1 0]};
%     [pairCost, missesB, missesA] = trackPairErrors(A, B, 0.5, false)   % box mode: all 0
%
%   See also OPTIMALASSIGNMENT.

% This file holds only the help text; the command itself is the compiled
% module trackPairErrors.mex (Octave) or trackPairErrors.mexa64 (MATLAB) in
% the same folder, which takes precedence over this file when called.
