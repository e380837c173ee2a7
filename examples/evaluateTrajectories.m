function [results, totals] = evaluateTrajectories(reference, estimate, varargin)
%EVALUATETRAJECTORIES  Matches estimated trajectories to reference ones.
%
%   evaluateTrajectories
%   evaluateTrajectories(referenceFile, estimateFile)
%   evaluateTrajectories(referenceFolder, estimateFolder)
%   evaluateTrajectories(..., 'mode', MODE, 'threshold', T, 'columns', C)
%   [results, totals] = evaluateTrajectories(...)
%
%   Reads two files of frame records, by default reference.txt and
%   estimate.txt beside this file.  A frame record is a line of eight
%   numbers, frame, id, left, top, width, height, worldX, worldY, separated
%   by spaces, tabs or commas.  Blank lines and lines that start with % or #
%   are skipped, and so are header lines (lines in which no field is a
%   number) before the first record; any other line that is not a record
%   stops the evaluation with an error naming the file and the line.  A
%   number is decimal (12, -0.5, .5, 3., 1e-3) or Inf or NaN in any case,
%   with an optional sign.  A file without records (a tracker that found
%   nothing, say) is a list with no trajectories, and every frame of the
%   other list is then without a partner.
%
%   Two folders are evaluated as sequences: each file of the reference
%   folder with the file of the same name in the estimate folder (files
%   whose names start with a dot are left out; a file without its
%   counterpart is an error), and the frames of all sequences are summed
%   into totals.
%
%   Each file is split into trajectories by identifier, rows in ascending
%   frame order, and checked with checkTrajectories: a warning names the
%   lines whose frames trackPairErrors may leave unpaired (repeated, NaN,
%   fractional or infinite frame numbers).  Then, once in box mode (overlap
%   ratio at least the threshold) and once in world mode (distance at most
%   the threshold), for each threshold:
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
%   Options, as name and value pairs:
%     'mode'       'box' or 'world': that mode only (default: both).
%     'threshold'  the threshold, or a vector of them for a sweep: a run for
%                  each (default 0.5, an overlap ratio of 0.5 or a distance
%                  of 0.5 in the world positions' unit, metres here).
%     'columns'    where frame, id, left, top, width, height, worldX and
%                  worldY lie in a record: a vector of field positions
%                  (from 1), or a cell array of positions and header names
%                  (as the header line names the fields); 6 entries for
%                  files without world positions (box mode only).  Every
%                  record then holds as many fields as the first, and only
%                  the fields named must be numbers.
%   The Python package trajeval gives the same numbers, bit for bit, with
%   trajeval.evaluate(reference, estimate, mode, threshold, columns=...),
%   where field positions count from 0, and the command trajeval evaluate.
%
%   Needs trackPairErrors, optimalAssignment and checkTrajectories on the
%   path.  RESULTS is a struct array, one element per run and sequence
%   (runs of a sequence together, in mode and then threshold order), with
%   the sequence's name (empty for two files), the matching and the
%   figures.  TOTALS has one element per run: the frames of every sequence
%   summed, and precision, recall and F1 of the sums.
%
%   Refused: evaluateTrajectories:badOption (an option not known, or a value
%   of the wrong kind), noFile, noSequence, badRecord (a line that is not a
%   record), badColumns (columns the file does not have), tooManyFrames.
%
%   Example
%     evaluateTrajectories('ref.txt', 'est.txt', 'mode', 'world', ...
%                          'threshold', [0.3 0.4 0.5 0.6 0.7])

here = fileparts(mfilename('fullpath'));
if nargin < 1
  reference = fullfile(here, 'reference.txt');
end
if nargin < 2
  estimate = fullfile(here, 'estimate.txt');
end
[modes, thresholds, columns] = readOptions(varargin);
sequences = sequencePairs(reference, estimate);

results = struct([]);
for s = 1:size(sequences, 1)
  [name, referenceFile, estimateFile] = sequences{s, :};
  if size(sequences, 1) > 1
    fprintf('Sequence %s\n', name);
  end
  [referenceRecords, referenceLines] = readFrameRecords(referenceFile, columns);
  [estimateRecords, estimateLines] = readFrameRecords(estimateFile, columns);
  [referenceList, referenceIds, referenceLines] = splitByIdentifier(referenceRecords, referenceLines);
  [estimateList, estimateIds, estimateLines] = splitByIdentifier(estimateRecords, estimateLines);
  describeList('Reference: ', referenceList, referenceFile);
  describeList('Estimate:  ', estimateList, estimateFile);
  withWorld = size(referenceRecords, 2) == 8;
  warnAboutFrames(referenceFile, referenceList, referenceIds, referenceLines, withWorld);
  warnAboutFrames(estimateFile, estimateList, estimateIds, estimateLines, withWorld);
  for m = 1:numel(modes)
    for t = 1:numel(thresholds)
      result = matchTrajectories(referenceList, estimateList, thresholds(t), strcmp(modes{m}, 'world'));
      result.mode = modes{m};
      result.heading = heading(modes{m}, thresholds(t));
      result.sequence = name;
      result.referenceIds = referenceIds;
      result.estimateIds = estimateIds;
      printReport(result);
      results = [results, result]; %#ok<AGROW>
    end
  end
  if size(sequences, 1) > 1
    fprintf('\n');
  end
end
totals = sumRuns(results, numel(modes) * numel(thresholds), size(sequences, 1));
if size(sequences, 1) > 1
  for r = 1:numel(totals)
    t = totals(r);
    text = heading(t.mode, t.threshold);
    fprintf('Total over %d sequences, %s\n', size(sequences, 1), [lower(text(1)) text(2:end)]);
    fprintf('  Frames without an acceptable partner: %d of %d\n', t.framesWithoutPartner, ...
            t.framesReference + t.framesEstimate);
    fprintf('  Frame-level precision %s, recall %s, F1 %s\n', ratio(t.precision), ratio(t.recall), ratio(t.f1));
  end
end
if nargout == 0
  clear results
end
end

function [modes, thresholds, columns] = readOptions(options)
% The runs and the record layout asked for by name and value pairs.
modes = {'box', 'world'};
thresholds = 0.5;
columns = [];
if mod(numel(options), 2) ~= 0
  error('evaluateTrajectories:badOption', 'Options come in pairs of a name and a value, but %d arguments follow the files.', ...
        numel(options));
end
for k = 1:2:numel(options)
  name = options{k};
  value = options{k + 1};
  if ~ischar(name) || ~any(strcmpi(name, {'mode', 'threshold', 'columns'}))
    error('evaluateTrajectories:badOption', 'Option %d must be the name ''mode'', ''threshold'' or ''columns''.', ...
          (k + 1) / 2);
  end
  switch lower(name)
    case 'mode'
      if ~ischar(value) || ~any(strcmp(value, {'box', 'world'}))
        error('evaluateTrajectories:badOption', 'The mode must be ''box'' or ''world''.');
      end
      modes = {value};
    case 'threshold'
      if ~isnumeric(value) || ~isreal(value) || isempty(value) || ~isvector(value)
        error('evaluateTrajectories:badOption', 'The threshold must be a real number or a vector of them.');
      end
      thresholds = double(value(:)');
    case 'columns'
      columns = checkColumns(value);
  end
end
end

function columns = checkColumns(value)
% The columns option as a cell array of positions (from 1) and names.
names = columnNames();
if isnumeric(value) && isreal(value) && isvector(value)
  value = num2cell(double(value(:)'));
elseif ~iscell(value)
  error('evaluateTrajectories:badOption', ['The columns must be a vector of field positions (from 1) or a cell ' ...
        'array of positions and header names.']);
end
if ~any(numel(value) == [6 8])
  error('evaluateTrajectories:badOption', ['The columns must name 6 or 8 fields (%s; the last two may be left ' ...
        'out), but name %d.'], strjoin(names, ', '), numel(value));
end
for k = 1:numel(value)
  entry = value{k};
  if ischar(entry) && ~isempty(entry) && size(entry, 1) == 1
    continue;
  end
  if ~isnumeric(entry) || ~isreal(entry) || ~isscalar(entry) || entry < 1 || entry ~= fix(entry) || ...
     ~isfinite(entry)
    error('evaluateTrajectories:badOption', ['Column %d (%s) must be a field position (a whole number from 1) ' ...
          'or a header name.'], k, names{k});
  end
  value{k} = double(entry);
end
columns = value(:)';
end

function names = columnNames()
names = {'frame', 'identifier', 'left', 'top', 'width', 'height', 'world_x', 'world_y'};
end

function text = heading(mode, threshold)
if strcmp(mode, 'world')
  text = sprintf('World mode, distance at most %g m', threshold);
else
  text = sprintf('Box mode, overlap ratio at least %g', threshold);
end
end

function sequences = sequencePairs(reference, estimate)
% {name, reference file, estimate file} of each sequence.
if isfolder(reference) ~= isfolder(estimate)
  error('evaluateTrajectories:badOption', 'The reference and the estimate must both be files or both be folders.');
end
if ~isfolder(reference)
  sequences = {'', reference, estimate};
  return;
end
references = recordFiles(reference);
estimates = recordFiles(estimate);
for k = 1:numel(references)
  if ~any(strcmp(estimates, references{k}))
    error('evaluateTrajectories:noSequence', '%s: there is no such file for the reference sequence %s.', ...
          fullfile(estimate, references{k}), fullfile(reference, references{k}));
  end
end
for k = 1:numel(estimates)
  if ~any(strcmp(references, estimates{k}))
    error('evaluateTrajectories:noSequence', '%s: there is no such file for the estimated sequence %s.', ...
          fullfile(reference, estimates{k}), fullfile(estimate, estimates{k}));
  end
end
if isempty(references)
  error('evaluateTrajectories:noSequence', 'The folders %s and %s hold no record files.', reference, estimate);
end
sequences = [references(:), fullfile(reference, references(:)), fullfile(estimate, references(:))];
end

function names = recordFiles(folder)
entries = dir(folder);
names = sort({entries(~[entries.isdir]).name});
names = names(~strncmp(names, '.', 1));
end

function totals = sumRuns(results, runs, sequenceCount)
% For each run, the frames of every sequence summed, and the scores of the
% sums, summed in the order of the sequences.
totals = struct([]);
for r = 1:runs
  inRun = results(r:runs:runs * sequenceCount);
  t.mode = inRun(1).mode;
  t.threshold = inRun(1).threshold;
  t.framesReference = 0;
  t.framesEstimate = 0;
  t.foundReference = 0;
  t.foundEstimate = 0;
  for s = 1:numel(inRun)
    t.framesReference = t.framesReference + inRun(s).framesReference;
    t.framesEstimate = t.framesEstimate + inRun(s).framesEstimate;
    t.foundReference = t.foundReference + inRun(s).foundReference;
    t.foundEstimate = t.foundEstimate + inRun(s).foundEstimate;
  end
  t.framesWithoutPartner = t.framesReference - t.foundReference + t.framesEstimate - t.foundEstimate;
  [t.precision, t.recall, t.f1] = scores(t.foundReference, t.framesReference, t.foundEstimate, t.framesEstimate);
  totals = [totals, t]; %#ok<AGROW>
end
end

function [precision, recall, f1] = scores(foundRef, framesRef, foundEst, framesEst)
% With no frames on one side its ratio is undefined (NaN); F1 is then 0, as
% nothing of the other side was found, or NaN when both sides are empty.
precision = foundEst / framesEst;
recall = foundRef / framesRef;
if framesRef + framesEst == 0
  f1 = NaN;
elseif isnan(precision) || isnan(recall) || precision + recall == 0
  f1 = 0;
else
  f1 = 2 * precision * recall / (precision + recall);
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
result.foundReference = foundRef;
result.foundEstimate = foundEst;
[result.precision, result.recall, result.f1] = scores(foundRef, result.framesReference, foundEst, ...
                                                      result.framesEstimate);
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

function warnAboutFrames(file, trajectories, ids, lines, withWorld)
% A warning naming the lines whose frame numbers trackPairErrors may leave
% unpaired (rows are sorted by frame already, so none is out of order).
[clean, findings] = checkTrajectories(trajectories, withWorld);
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
% -0 and 0 are one identifier, reported as 0.
if isempty(records)
  trajectories = cell(1, 0);
  ids = zeros(0, 1);
  lines = cell(1, 0);
  return;
end
[ids, ~, group] = unique(records(:, 2));
ids = ids + 0;
[~, order] = sortrows([group, records(:, 1), (1:size(records, 1))']);
rowsPer = accumarray(group, 1);
trajectories = mat2cell(records(order, :), rowsPer, size(records, 2)).';
lines = mat2cell(recordLines(order), rowsPer, 1).';
end

function [records, lineNumbers] = readFrameRecords(file, columns)
% The frame records of a file, one row per record with the trajectory
% columns (8, or 6 without world positions), and the line of the file each
% came from.  Fields are separated by whitespace or by a comma (with or
% without whitespace around it).  Blank lines and lines that start with %
% or # are comments; lines before the first one with a number in it, in
% which no field is a number, are headers, the last of them the header
% whose names COLUMNS may use.  From the first line with a number on,
% every line must be a record: by default eight numbers, with COLUMNS as
% many fields as the first record, those that COLUMNS names numbers.
if ~exist(file, 'file')
  error('evaluateTrajectories:noFile', 'Cannot find the frame record file %s.', file);
end
text = fileread(file);
if strncmp(text, char([239 187 191]), 3)  % a UTF-8 byte order mark is not part of the first line
  text = text(4:end);
end
lines = strtrim(regexp(text, '\r?\n', 'split'));
data = find(~cellfun(@isempty, lines) & cellfun(@isempty, regexp(lines, '^[%#]', 'once')));
explicit = ~isempty(columns);
if isempty(data)  % no records, no header
  positions = 1:8;
  if explicit
    positions = resolveColumns(columns, {}, 0, [], [], file);
  end
  records = zeros(0, numel(positions));
  lineNumbers = zeros(0, 1);
  return;
end
fields = regexp(lines(data), '\s*,\s*|\s+', 'split');
fieldCounts = reshape(cellfun(@numel, fields), [], 1);
tokens = [{}, fields{:}];
% A number as str2double reads it, in decimal notation: an optional sign,
% digits with at most one point, an optional exponent; or Inf or NaN.
isNumber = ~cellfun(@isempty, regexp(tokens, ...
  '^[+-]?((\d+\.?\d*|\.\d+)([eE][+-]?\d+)?|[iI][nN][fF]|[nN][aA][nN])$', 'once'));
lineOf = repelem((1:numel(data))', fieldCounts);
numbersOnLine = accumarray(lineOf(:), double(isNumber(:)), [numel(data), 1]);
firstWithNumber = find(numbersOnLine > 0, 1);
if isempty(firstWithNumber)
  firstWithNumber = numel(data) + 1;
end
header = {};
headerLine = 0;
if firstWithNumber > 1
  header = fields{firstWithNumber - 1};
  headerLine = data(firstWithNumber - 1);
end
record = (firstWithNumber:numel(data))';
if explicit
  if isempty(record)
    count = [];
  else
    count = fieldCounts(record(1));
  end
  positions = resolveColumns(columns, header, headerLine, count, data(record), file);
else
  count = 8;
  positions = 1:8;
end
if isempty(record)
  records = zeros(0, numel(positions));
  lineNumbers = zeros(0, 1);
  return;
end

% From the first line with a number on, every line must be a record.
firstToken = cumsum([1; fieldCounts(1:end - 1)]);
good = fieldCounts(record) == count;
lineTokens = reshape(firstToken(record(good)), 1, []) + (0:count - 1)';  % a column per record line of that length
if explicit
  readNumbers = all(reshape(isNumber(lineTokens(unique(positions), :)), numel(unique(positions)), []), 1);
else
  readNumbers = all(reshape(isNumber(lineTokens), count, []), 1);
end
bad = ~good;
bad(good) = ~readNumbers;
k = record(find(bad, 1));
if ~isempty(k)
  error('evaluateTrajectories:badRecord', '%s, line %d: %s', file, data(k), ...
        whatIsWrong(tokens(lineOf == k), isNumber(lineOf == k), explicit, positions, count));
end
values = reshape(str2double(tokens(lineTokens(positions, :))), numel(positions), []);
records = reshape(real(values).', [], numel(positions));
lineNumbers = reshape(data(record), [], 1);
bad = find(~isfinite(records(:, 2)), 1);
if ~isempty(bad)
  error('evaluateTrajectories:badRecord', '%s, line %d: the identifier (field %d) is %g, not a finite number.', ...
        file, lineNumbers(bad), positions(2), records(bad, 2));
end
end

function positions = resolveColumns(columns, header, headerLine, count, recordLines, file)
% The field (from 1) of each trajectory column: positions as given, names
% looked up in the header line.
names = columnNames();
positions = zeros(1, numel(columns));
for k = 1:numel(columns)
  entry = columns{k};
  if ischar(entry)
    if headerLine == 0
      error('evaluateTrajectories:badColumns', ['%s: the %s column is named "%s", but the file has no header ' ...
            'line (a line before the first record in which no field is a number; comment lines are not ' ...
            'headers).'], file, names{k}, entry);
    end
    matches = find(strcmp(header, entry));
    if numel(matches) ~= 1
      if isempty(matches)
        found = 'names no field';
      else
        found = sprintf('names fields %d and %d', matches(1), matches(2));
      end
      error('evaluateTrajectories:badColumns', '%s, line %d: the header %s "%s" (the %s column); it names %s.', ...
            file, headerLine, found, entry, names{k}, strjoin(strcat('"', header, '"'), ', '));
    end
    if ~isempty(count) && numel(header) ~= count
      error('evaluateTrajectories:badColumns', ['%s, line %d: the header names %d fields, but the first ' ...
            'record (line %d) holds %d, so its names cannot be matched to fields.'], file, headerLine, ...
            numel(header), recordLines(1), count);
    end
    positions(k) = matches;
  else
    if ~isempty(count) && entry > count
      error('evaluateTrajectories:badColumns', '%s, line %d: the %s column is field %d, but the first record holds %d fields.', ...
            file, recordLines(1), names{k}, entry, count);
    end
    positions(k) = entry;
  end
end
end

function text = whatIsWrong(tokens, isNumber, explicit, positions, count)
if explicit
  read = unique(positions(positions <= numel(tokens)));
else
  read = 1:numel(tokens);
end
bad = read(find(~isNumber(read), 1));
if isempty(bad)
  if explicit
    text = sprintf('holds %d fields, but the records of this file hold %d.', numel(tokens), count);
  else
    text = sprintf(['holds %d fields, but a frame record holds %d numbers (frame, id, left, top, width, ' ...
                    'height, worldX, worldY).'], numel(tokens), count);
  end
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

%!test  # a sweep in one mode: a run per threshold, each as the single run at it gives
%! here = fileparts(which('evaluateTrajectories'));
%! ref = fullfile(here, 'reference.txt');
%! est = fullfile(here, 'estimate.txt');
%! evalc('sweep = evaluateTrajectories(ref, est, ''mode'', ''world'', ''threshold'', [0.3 0.5]);');
%! evalc('single = evaluateTrajectories(ref, est, ''mode'', ''world'', ''threshold'', 0.5);');
%! assert({sweep.mode}, {'world', 'world'});
%! assert([sweep.threshold], [0.3 0.5]);
%! assert([sweep(2).precision, sweep(2).recall, sweep(2).f1], [single.precision, single.recall, single.f1]);

%!test  # folders: a sequence per file name, and totals of the frames summed
%! here = fileparts(which('evaluateTrajectories'));
%! work = tempname();
%! mkdir(work); mkdir(fullfile(work, 'ref')); mkdir(fullfile(work, 'est'));
%! unwind_protect
%!   for name = {'one.txt', 'two.txt'}
%!     copyfile(fullfile(here, 'reference.txt'), fullfile(work, 'ref', name{1}));
%!     copyfile(fullfile(here, 'estimate.txt'), fullfile(work, 'est', name{1}));
%!   end
%!   report = evalc('[results, totals] = evaluateTrajectories(fullfile(work, ''ref''), fullfile(work, ''est''), ''mode'', ''box'');');
%!   assert({results.sequence}, {'one.txt', 'two.txt'});
%!   assert([totals.framesReference, totals.foundEstimate], [688, 2 * results(1).foundEstimate]);
%!   assert(totals.f1, results(1).f1);
%!   assert(~isempty(strfind(report, 'Total over 2 sequences, box mode, overlap ratio at least 0.5')));
%! unwind_protect_cleanup
%!   confirm_recursive_rmdir(false, 'local');
%!   rmdir(work, 's');
%! end_unwind_protect

%!error <Options come in pairs> evaluateTrajectories('a.txt', 'b.txt', 'mode')
%!error <The mode must be> evaluateTrajectories('a.txt', 'b.txt', 'mode', 'pixels')
%!error <The threshold must be> evaluateTrajectories('a.txt', 'b.txt', 'threshold', 'high')
%!error <must name 6 or 8 fields> evaluateTrajectories('a.txt', 'b.txt', 'columns', [1 2 3])
%!error <Column 2 \(identifier\)> evaluateTrajectories('a.txt', 'b.txt', 'columns', {1, 0, 3, 4, 5, 6})
%!error <both be files or both be folders> evaluateTrajectories('a.txt', tempdir())
