function results = evaluateTrajectories(referenceFile, estimateFile)
%EVALUATETRAJECTORIES  Matches estimated trajectories to reference ones and
%   reports the frames without an acceptable partner.
%
%   evaluateTrajectories
%   evaluateTrajectories(referenceFile, estimateFile)
%   results = evaluateTrajectories(...)
%
%   Reads two files of frame records (one row per frame of a trajectory:
%   frame, id, left, top, width, height, worldX, worldY; lines starting with
%   % or # are comments), by default reference.txt and estimate.txt beside
%   this file, and splits each into trajectories by identifier, rows in
%   ascending frame order.  Then, once in box mode (overlap ratio at least
%   0.5) and once in world mode (distance at most 0.5 m):
%
%     1. trackPairErrors gives, for every reference trajectory a and
%        estimated trajectory b, the frames of either without an acceptable
%        partner in the other (pairCost), and the counts for each side;
%     2. optimalAssignment matches the lists one to one so that the total
%        count of frames without an acceptable partner is least, where a
%        trajectory may also stay unmatched at the cost of all its frames;
%     3. a report gives the matched pairs with their counts, the unmatched
%        trajectories, and frame-level precision, recall and F1: a frame
%        counts as found when its trajectory is matched and it has an
%        acceptable partner in the matched trajectory.
%
%   Needs trackPairErrors and optimalAssignment on the path.  RESULTS is a
%   struct array, one element per run, with the matching and the figures.

here = fileparts(mfilename('fullpath'));
if nargin < 1
  referenceFile = fullfile(here, 'reference.txt');
end
if nargin < 2
  estimateFile = fullfile(here, 'estimate.txt');
end

[reference, referenceIds] = splitByIdentifier(readFrameRecords(referenceFile));
[estimate, estimateIds] = splitByIdentifier(readFrameRecords(estimateFile));
fprintf('Reference: %d trajectories, %d frames (%s)\n', numel(reference), ...
        sum(frameCounts(reference)), referenceFile);
fprintf('Estimate:  %d trajectories, %d frames (%s)\n', numel(estimate), ...
        sum(frameCounts(estimate)), estimateFile);

runs = {'Box mode, overlap ratio at least 0.5', 0.5, false; ...
        'World mode, distance at most 0.5 m', 0.5, true};
for r = 1:size(runs, 1)
  [heading, threshold, worldCoordinates] = runs{r, :};
  result = matchTrajectories(reference, estimate, threshold, worldCoordinates);
  result.heading = heading;
  result.referenceIds = referenceIds;
  result.estimateIds = estimateIds;
  printReport(result);
  results(r) = result; %#ok<AGROW>
end
if nargout == 0
  clear results
end
end

function result = matchTrajectories(reference, estimate, threshold, worldCoordinates)
% The matching with the fewest frames without an acceptable partner.
%
% With m reference and n estimated trajectories, the square cost matrix of
% size m + n is
%
%                 n estimates         m "unmatched" columns
%   m references  [ pairCost          leaveReference ]
%   n "unmatched" [ leaveEstimate     zeros(n, m)    ]
%
% leaveReference holds on its diagonal the frame count of each reference
% trajectory (the cost of leaving it unmatched: all its frames lack a
% partner) and leaveEstimate the same for the estimates; every assignment of
% this matrix pairs some references with estimates, leaves the others on
% their own diagonal cells, and fills the rest with zero cells, so its cost
% is exactly the count of frames without an acceptable partner.  The cells
% off those diagonals must never be chosen.  They get the large finite cost
% 1e7 rather than Inf, since infinite costs can keep the solver from an
% optimal result, and rather than 1e8, which optimalAssignment treats as
% padding; 1e7 exceeds the cost of leaving everything unmatched as long as
% the lists hold fewer than 1e7 frames in all, which is checked.
forbidden = 1e7;
framesRef = frameCounts(reference);
framesEst = frameCounts(estimate);
m = numel(reference);
n = numel(estimate);
if sum(framesRef) + sum(framesEst) >= forbidden
  error('evaluateTrajectories:tooManyFrames', 'The lists hold %d frames; fewer than %d are supported.', ...
        sum(framesRef) + sum(framesEst), forbidden);
end

[pairCost, missesEst, missesRef] = trackPairErrors(reference, estimate, threshold, worldCoordinates);
leaveReference = forbidden * ones(m, m);
leaveReference(1:m + 1:end) = framesRef;
leaveEstimate = forbidden * ones(n, n);
leaveEstimate(1:n + 1:end) = framesEst;
cost = [pairCost, leaveReference; leaveEstimate, zeros(n, m)];
[assignment, totalCost] = optimalAssignment(cost);
if any(cost(assignment == 1) >= forbidden)
  error('evaluateTrajectories:forbiddenCell', 'The assignment used a forbidden cell.');
end

% A matched pair that shares no acceptable frame costs the same as leaving
% both unmatched; report it as unmatched.
[a, b] = find(assignment(1:m, 1:n));
pairs = [a(:), b(:)];
useful = pairCost(sub2ind([m, n], pairs(:, 1), pairs(:, 2))) < framesRef(pairs(:, 1)) + framesEst(pairs(:, 2));
pairs = sortrows(pairs(useful, :));

result.threshold = threshold;
result.worldCoordinates = worldCoordinates;
result.pairs = pairs;
result.pairCounts = [missesRef(sub2ind([m, n], pairs(:, 1), pairs(:, 2))), ...
                     framesRef(pairs(:, 1)), ...
                     missesEst(sub2ind([m, n], pairs(:, 1), pairs(:, 2))), ...
                     framesEst(pairs(:, 2))];
result.unmatchedReference = setdiff((1:m)', pairs(:, 1));
result.unmatchedEstimate = setdiff((1:n)', pairs(:, 2));
result.framesPerReference = framesRef;
result.framesPerEstimate = framesEst;
result.framesReference = sum(framesRef);
result.framesEstimate = sum(framesEst);
foundRef = sum(result.pairCounts(:, 2) - result.pairCounts(:, 1));
foundEst = sum(result.pairCounts(:, 4) - result.pairCounts(:, 3));
result.framesWithoutPartner = result.framesReference - foundRef + result.framesEstimate - foundEst;
if result.framesWithoutPartner ~= totalCost
  error('evaluateTrajectories:inconsistent', 'The matching costs %g, but its frames add up to %g.', ...
        totalCost, result.framesWithoutPartner);
end
result.precision = foundEst / max(result.framesEstimate, 1);
result.recall = foundRef / max(result.framesReference, 1);
if result.precision + result.recall > 0
  result.f1 = 2 * result.precision * result.recall / (result.precision + result.recall);
else
  result.f1 = 0;
end
end

function printReport(result)
fprintf('\n%s\n', result.heading);
fprintf('  Matched pairs (frames without an acceptable partner, of all frames):\n');
for k = 1:size(result.pairs, 1)
  c = result.pairCounts(k, :);
  fprintf('    reference %d <-> estimate %d: reference %d of %d, estimate %d of %d\n', ...
          result.referenceIds(result.pairs(k, 1)), result.estimateIds(result.pairs(k, 2)), c(1), c(2), ...
          c(3), c(4));
end
fprintf('  Unmatched reference trajectories: %s\n', describeUnmatched(result.unmatchedReference, ...
        result.referenceIds, result.framesPerReference));
fprintf('  Unmatched estimated trajectories: %s\n', describeUnmatched(result.unmatchedEstimate, ...
        result.estimateIds, result.framesPerEstimate));
fprintf('  Frames without an acceptable partner: %d of %d\n', result.framesWithoutPartner, ...
        result.framesReference + result.framesEstimate);
fprintf('  Frame-level precision %.3f, recall %.3f, F1 %.3f\n', result.precision, result.recall, result.f1);
end

function text = describeUnmatched(indices, ids, frames)
if isempty(indices)
  text = 'none';
  return;
end
parts = cell(1, numel(indices));
for k = 1:numel(indices)
  parts{k} = sprintf('%d (%d frames)', ids(indices(k)), frames(indices(k)));
end
text = strjoin(parts, ', ');
end

function counts = frameCounts(trajectories)
counts = zeros(numel(trajectories), 1);
for k = 1:numel(trajectories)
  counts(k) = size(trajectories{k}, 1);
end
end

function [trajectories, ids] = splitByIdentifier(records)
% One trajectory matrix per identifier (column 2), identifiers ascending,
% each trajectory's rows in ascending frame order.
ids = unique(records(:, 2));
trajectories = cell(1, numel(ids));
for k = 1:numel(ids)
  rows = records(records(:, 2) == ids(k), :);
  [~, order] = sort(rows(:, 1));
  trajectories{k} = rows(order, :);
end
end

function records = readFrameRecords(file)
% The numbers of a file of frame records, eight per row; lines that start
% with % or # are comments.
text = fileread(file);
lines = regexp(text, '\r?\n', 'split');
keep = cellfun(@(line) isempty(regexp(line, '^\s*([%#]|$)', 'once')), lines);
values = sscanf(strjoin(lines(keep), ' '), '%f');
if mod(numel(values), 8) ~= 0
  error('evaluateTrajectories:badFile', '%s does not hold eight numbers per frame record.', file);
end
records = reshape(values, 8, []).';
end
