function trackPairErrorsOctave(listFile, resultFile)
%TRACKPAIRERRORSOCTAVE  Times the trackPairErrors module through GNU Octave.
%
%   trackPairErrorsOctave(listFile, resultFile)
%
%   Reads the two lists and compute's blocks that
%   "track_pair_errors_benchmark write-lists" wrote to listFile, calls
%   today's module (trackPairErrors) and the previous release's
%   (trackPairErrorsPrevious) on them in world mode and in box mode, five
%   times each, taking turns, and checks that the blocks of every call equal
%   compute's bit for bit.  Prints what it measured and writes one line per
%   mode to resultFile:
%
%     mode today_ms previous_ms evaluated_rows identical|DIFFER
%
%   with the median time of a call of each, and fails once both modes are
%   written if any block differed.  Both modules must be on the path.

values = readDoubles(listFile);
countA = values(1);
countB = values(2);
thresholds = struct('world', values(3), 'box', values(4));
evaluatedRows = values(5);
position = 6;
[listA, position] = readList(values, position, countA);
[listB, position] = readList(values, position, countB);
pairs = countA * countB;

repetitions = 5;
allIdentical = true;
output = fopen(resultFile, 'w');
for mode = {'world', 'box'}
  name = mode{1};
  world = strcmp(name, 'world');
  expected = cell(1, 3);
  for k = 1:3
    expected{k} = reshape(values(position:position + pairs - 1), countA, countB);
    position = position + pairs;
  end
  threshold = thresholds.(name);

  today = zeros(1, repetitions);
  previous = zeros(1, repetitions);
  identical = true;
  for r = 1:repetitions
    started = tic;
    [pairCost, missesB, missesA] = trackPairErrors(listA, listB, threshold, world);
    today(r) = toc(started);
    identical = identical && sameBits({pairCost, missesB, missesA}, expected);
    started = tic;
    [pairCost, missesB, missesA] = trackPairErrorsPrevious(listA, listB, threshold, world);
    previous(r) = toc(started);
    identical = identical && sameBits({pairCost, missesB, missesA}, expected);
  end
  allIdentical = allIdentical && identical;
  verdict = 'identical';
  if ~identical
    verdict = 'DIFFER';
  end
  printf('%s mode in Octave: today %.1f ms, previous release %.1f ms (median of %d), ratio %.2f; blocks %s\n', ...
         name, 1e3 * median(today), 1e3 * median(previous), repetitions, median(today) / median(previous), ...
         verdict);
  fprintf(output, '%s %.3f %.3f %d %s\n', name, 1e3 * median(today), 1e3 * median(previous), evaluatedRows, ...
          verdict);
end
fclose(output);
if ~allIdentical
  error('trackPairErrorsOctave:blocksDiffer', 'the module''s blocks differ from compute''s');
end
end

function values = readDoubles(path)
file = fopen(path, 'r');
if file < 0
  error('trackPairErrorsOctave:noLists', 'cannot open %s', path);
end
values = fread(file, Inf, 'double');
fclose(file);
end

% count trajectories from values(position), each its row count and then its
% 8 * rows values, column-major.
function [list, position] = readList(values, position, count)
list = cell(1, count);
for k = 1:count
  rows = values(position);
  list{k} = reshape(values(position + 1:position + 8 * rows), rows, 8);
  position = position + 1 + 8 * rows;
end
end

function same = sameBits(blocks, expected)
same = true;
for k = 1:3
  same = same && isequal(size(blocks{k}), size(expected{k})) && ...
         isequal(typecast(blocks{k}(:), 'uint64'), typecast(expected{k}(:), 'uint64'));
end
end
