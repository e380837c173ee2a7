function results = evaluateTrajectories(referenceFile, estimateFile)
%EVALUATETRAJECTORIES  Matches estimated trajectories to reference ones.
%
%   evaluateTrajectories
%   evaluateTrajectories(referenceFile, estimateFile)
%   results = evaluateTrajectories(...)
%
%   Reads two files of frame records, by default reference.txt and
%   estimate.txt beside this file.  A frame record is a line of eight
%   numbers, frame, id, left, top, width, height, worldX, worldY, separated
%   by spaces, tabs or commas.  Blank lines and lines that start with % or #
%   are skipped, and so are header lines (lines in which no field is a
%   number) before the first record; any other line that is not a record
%   stops the evaluation with an error naming the file and the line.  A file
%   without records (a tracker that found nothing, say) is a list with no
%   trajectories, and every frame of the other list is then without a
%   partner.
%
%   Each file is split into trajectories by identifier, rows in ascending
%   frame order, and checked with checkTrajectories: a warning names the
%   lines whose frames trackPairErrors may leave unpaired (repeated, NaN,
%   fractional or infinite frame numbers).  Then, once in box mode (overlap
%   ratio at least 0.5) and once in world mode (distance at most 0.5 m):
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
%        acceptable partner in the matched trajectory.  Precision (recall)
%        is NaN, shown as n/a, when the estimate (reference) has no frames.
%
%   Needs trackPairErrors, optimalAssignment and checkTrajectories on the
%   path.  RESULTS is a struct array, one element per run, with the matching
%   and the figures.

here = fileparts(mfilename('fullpath'));
if nargin < 1
  referenceFile = fullfile(here, 'reference.txt');
end
if nargin < 2
  estimateFile = fullfile(here, 'estimate.txt');
end

[referenceRecords, referenceLines] = readFrameRecords(referenceFile);
[estimateRecords, estimateLines] = readFrameRecords(estimateFile);
[reference, referenceIds, referenceLines] = splitByIdentifier(referenceRecords, referenceLines);
[estimate, estimateIds, estimateLines] = splitByIdentifier(estimateRecords, estimateLines);
describeList('Reference: ', reference, referenceFile);
describeList('Estimate:  ', estimate, estimateFile);
warnAboutFrames(referenceFile, reference, referenceIds, referenceLines);
warnAboutFrames(estimateFile, estimate, estimateIds, estimateLines);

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
% With no frames on one side its ratio is undefined (NaN); F1 is then 0, as
% nothing of the other side was found, or NaN when both sides are empty.
result.precision = foundEst / result.framesEstimate;
result.recall = foundRef / result.framesReference;
if result.framesReference + result.framesEstimate == 0
  result.f1 = NaN;
elseif isnan(result.precision) || isnan(result.recall) || result.precision + result.recall == 0
  result.f1 = 0;
else
  result.f1 = 2 * result.precision * result.recall / (result.precision + result.recall);
end
end

function printReport(result)
fprintf('\n%s\n', result.heading);
if result.framesEstimate == 0 && result.framesReference > 0
  fprintf('  The estimate holds no trajectories: every reference frame is without a partner.\n');
elseif result.framesReference == 0 && result.framesEstimate > 0
  fprintf('  The reference holds no trajectories: every estimated frame is without a partner.\n');
end
if isempty(result.pairs)
  fprintf('  Matched pairs: none\n');
else
  fprintf('  Matched pairs (frames without an acceptable partner, of all frames):\n');
end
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
fprintf('  Frame-level precision %s, recall %s, F1 %s\n', ratio(result.precision), ratio(result.recall), ...
        ratio(result.f1));
end

function text = ratio(value)
if isnan(value)
  text = 'n/a';
else
  text = sprintf('%.3f', value);
end
end

function describeList(label, trajectories, file)
frames = sum(frameCounts(trajectories));
if isempty(trajectories)
  fprintf('%s0 trajectories, 0 frames (%s): the file holds no frame records\n', label, file);
else
  fprintf('%s%d trajectories, %d frames (%s)\n', label, numel(trajectories), frames, file);
end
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

function warnAboutFrames(file, trajectories, ids, lines)
% A warning naming the lines whose frame numbers trackPairErrors may leave
% unpaired (rows are sorted by frame already, so none is out of order).
[clean, findings] = checkTrajectories(trajectories, true);
if clean
  return;
end
shown = min(numel(findings), 10);
details = cell(1, shown);
for k = 1:shown
  f = findings(k);
  if f.row > 0
    details{k} = sprintf('\n  line %d (identifier %g, frame %g): %s', lines{f.trajectory}(f.row), ...
                         ids(f.trajectory), trajectories{f.trajectory}(f.row, 1), f.problem);
  else
    details{k} = sprintf('\n  identifier %g: %s', ids(f.trajectory), f.problem);
  end
end
if numel(findings) > shown
  details{end + 1} = sprintf('\n  and %d more', numel(findings) - shown);
end
warning('evaluateTrajectories:suspectFrames', ...
        '%s: checkTrajectories found %d problems; trackPairErrors may leave frames unpaired there:%s', ...
        file, numel(findings), [details{:}]);
end

function [trajectories, ids, lines] = splitByIdentifier(records, recordLines)
% One trajectory matrix per identifier (column 2), identifiers ascending,
% each trajectory's rows in ascending frame order (rows with equal frame
% numbers in file order, NaN frames last), with the file line of each row.
if isempty(records)
  trajectories = cell(1, 0);
  ids = zeros(0, 1);
  lines = cell(1, 0);
  return;
end
[ids, ~, group] = unique(records(:, 2));
[~, order] = sortrows([group, records(:, 1), (1:size(records, 1))']);
rowsPer = accumarray(group, 1);
trajectories = mat2cell(records(order, :), rowsPer, size(records, 2)).';
lines = mat2cell(recordLines(order), rowsPer, 1).';
end

function [records, lineNumbers] = readFrameRecords(file)
% The frame records of a file, one row of eight numbers each, and the line
% of the file each came from.  Fields are separated by whitespace or by a
% comma (with or without whitespace around it).  Blank lines and lines that
% start with % or # are comments; lines before the first one with a number
% in it, in which no field is a number, are headers.
if ~exist(file, 'file')
  error('evaluateTrajectories:noFile', 'Cannot find the frame record file %s.', file);
end
lines = strtrim(regexp(fileread(file), '\r?\n', 'split'));
data = find(~cellfun(@isempty, lines) & cellfun(@isempty, regexp(lines, '^[%#]', 'once')));
recordFields = 8;
if isempty(data)
  records = zeros(0, recordFields);
  lineNumbers = zeros(0, 1);
  return;
end
fields = regexp(lines(data), '\s*,\s*|\s+', 'split');
fieldCounts = cellfun(@numel, fields(:));
tokens = [fields{:}];
values = str2double(tokens);
% str2double gives NaN for anything that is not a number, and a complex
% value for text such as 2i.
isNumber = (~isnan(values) | ~cellfun(@isempty, regexpi(tokens, '^[+-]?nan$', 'once'))) & imag(values) == 0;
lineOf = repelem((1:numel(data))', fieldCounts);
numbersOnLine = accumarray(lineOf(:), double(isNumber(:)), [numel(data), 1]);

firstWithNumber = find(numbersOnLine > 0, 1);
if isempty(firstWithNumber)
  firstWithNumber = numel(data) + 1;
end
record = (firstWithNumber:numel(data))';
% From the first line with a number on, every line must be a record.
k = record(find(fieldCounts(record) ~= recordFields | numbersOnLine(record) ~= recordFields, 1));
if ~isempty(k)
  error('evaluateTrajectories:badRecord', '%s, line %d: %s', file, data(k), ...
        whatIsWrong(tokens(lineOf == k), isNumber(lineOf == k), recordFields));
end
records = reshape(real(values(isNumber)), recordFields, []).';
records = reshape(records, [], recordFields);  % 0-by-8 when there are none
lineNumbers = reshape(data(record), [], 1);
bad = find(~isfinite(records(:, 2)), 1);
if ~isempty(bad)
  error('evaluateTrajectories:badRecord', '%s, line %d: the identifier (field 2) is %g, not a finite number.', ...
        file, lineNumbers(bad), records(bad, 2));
end
end

function text = whatIsWrong(tokens, isNumber, recordFields)
bad = find(~isNumber, 1);
if isempty(bad)
  text = sprintf(['holds %d fields, but a frame record holds %d numbers (frame, id, left, top, width, ' ...
                  'height, worldX, worldY).'], numel(tokens), recordFields);
elseif isempty(tokens{bad})
  text = sprintf('field %d is empty.', bad);
else
  text = sprintf('field %d, "%s", is not a number.', bad, tokens{bad});
end
end

%!test  # the example data: the matching that follows from how they were made
%! report = evalc('results = evaluateTrajectories();');
%! assert(numel(results), 2);
%! for r = 1:2
%!   assert(results(r).referenceIds(results(r).pairs(:, 1))', [1 2 3 4 6]);
%!   assert(results(r).estimateIds(results(r).pairs(:, 2))', [101 103 105 104 106]);
%! end
%! assert(numel(strfind(report, 'Unmatched reference trajectories: 5 (31 frames)')), 2);
%! assert(numel(strfind(report, 'Unmatched estimated trajectories: 102 (20 frames), 107 (21 frames)')), 2);
%! assert(~isempty(strfind(report, 'Frame-level precision 0.730, recall 0.637, F1 0.680')));

%!test  # an estimate file without records: every reference frame is unmatched
%! here = fileparts(which('evaluateTrajectories'));
%! empty = [tempname() '.txt'];
%! fclose(fopen(empty, 'w'));
%! cleanup = onCleanup(@() delete(empty));
%! report = evalc('results = evaluateTrajectories(fullfile(here, ''reference.txt''), empty);');
%! assert(~isempty(strfind(report, 'the file holds no frame records')));
%! assert(numel(strfind(report, 'The estimate holds no trajectories: every reference frame is without a partner.')), 2);
%! assert([results.framesWithoutPartner], [344 344]);
%! assert(isnan([results.precision]));
%! assert([results.recall, results.f1], [0 0 0 0]);
