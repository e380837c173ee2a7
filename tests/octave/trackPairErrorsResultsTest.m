function trackPairErrorsResultsTest()
%TRACKPAIRERRORSRESULTSTEST  trackPairErrors in Octave against a table of
%   documented results: where each pair lands in the block, lists of any
%   shape and empty lists, how the mode flag and the threshold are read, and
%   the counts at the edges (a measure equal to the threshold, NaN, spans that
%   do not meet, trajectories without rows).

% A trajectory with the default box (0, 0, 1, 1) at world position (0, 0) on
% the given frames: same-numbered frames of two such trajectories always
% match, in either mode.
at = @(frames) trajectory(frames);

cases = {};

% Two trajectories against three: every pair has its own counts, so a result
% written to the wrong element shows.  Pair (2, 3) is at linear index 6.
listA = {at(1:3), at(10:11)};
listB = {at(1:2), at(20:23), at(10:14)};
cases{end + 1} = makeCase('2-by-3 block, each pair in its place', listA, listB, 1, true, ...
                          [1 7 8; 4 6 3], [0 4 5; 2 4 3], [1 3 3; 2 2 0]);

% Lists of any shape are taken in linear order; the block has one row per
% element of the first list and one column per element of the second.
three = {at(1:3), at(2:5), at(4:9)};
two = {at(3:6), at(1:2)};
P = [5 1; 2 4; 4 8];
MB = [3 0; 1 1; 1 2];
MA = [2 1; 1 3; 3 6];
cases{end + 1} = makeCase('first list 1-by-3', three, two, 0.5, false, P, MB, MA);
cases{end + 1} = makeCase('first list 3-by-1', three', two, 0.5, false, P, MB, MA);
cases{end + 1} = makeCase('first list 1-by-1-by-3', reshape(three, [1 1 3]), two, 0.5, false, P, MB, MA);
cases{end + 1} = makeCase('second list 2-by-1', three, two', 0.5, false, P, MB, MA);

% Empty lists give empty blocks of the right shape.
cases{end + 1} = makeCase('empty first list {}', {}, two, 1, true, zeros(0, 2), zeros(0, 2), zeros(0, 2));
cases{end + 1} = makeCase('empty first list cell(1,0)', cell(1, 0), two, 1, true, ...
                          zeros(0, 2), zeros(0, 2), zeros(0, 2));
cases{end + 1} = makeCase('empty first list cell(0,3)', cell(0, 3), two, 1, true, ...
                          zeros(0, 2), zeros(0, 2), zeros(0, 2));
cases{end + 1} = makeCase('empty second list', three, {}, 1, true, zeros(3, 0), zeros(3, 0), zeros(3, 0));
cases{end + 1} = makeCase('both lists empty', {}, {}, 1, true, zeros(0, 0), zeros(0, 0), zeros(0, 0));

% The mode flag: same frame, same world position, boxes far apart.  World
% mode finds the frames matched, box mode finds both missed.
modeA = {trajectory(7, [0 0 1 1], [0 0])};
modeB = {trajectory(7, [5 5 1 1], [0 0])};
boxFlags = {0, -0, false, int8(0), single(0), [0 1]};
for k = 1:numel(boxFlags)
  cases{end + 1} = makeCase(sprintf('mode %s selects box mode', describe(boxFlags{k})), ...
                            modeA, modeB, 0.5, boxFlags{k}, 2, 1, 1); %#ok<AGROW>
end
worldFlags = {1, -1, 0.5, NaN, Inf, true, int32(3), [1 0]};
for k = 1:numel(worldFlags)
  cases{end + 1} = makeCase(sprintf('mode %s selects world mode', describe(worldFlags{k})), ...
                            modeA, modeB, 0.5, worldFlags{k}, 0, 0, 0); %#ok<AGROW>
end

% The threshold: positions 1 apart, world mode.  Only its first element is
% read, in any numeric class.
oneApartA = {trajectory(7, [], [0 0])};
oneApartB = {trajectory(7, [], [1 0])};
thresholds = {[0.5 100], 2, 1, 1; [100 0.5], 0, 0, 0; int32(1), 0, 0, 0; single(0.5), 2, 1, 1; ...
              true, 0, 0, 0; NaN, 0, 0, 0};
for k = 1:size(thresholds, 1)
  cases{end + 1} = makeCase(sprintf('threshold %s', describe(thresholds{k, 1})), oneApartA, oneApartB, ...
                            thresholds{k, 1}, true, thresholds{k, 2:4}); %#ok<AGROW>
end

% A measure equal to the threshold is no miss.
fiveApartA = {trajectory(3, [], [0 0])};
fiveApartB = {trajectory(3, [], [3 4])};
cases{end + 1} = makeCase('distance 5, threshold 5', fiveApartA, fiveApartB, 5, true, 0, 0, 0);
cases{end + 1} = makeCase('distance 5, threshold 4.5', fiveApartA, fiveApartB, 4.5, true, 2, 1, 1);
thirdA = {trajectory(3, [0 0 2 2])};
thirdB = {trajectory(3, [1 0 2 2])};
cases{end + 1} = makeCase('overlap 1/3, threshold 1/3', thirdA, thirdB, 1 / 3, false, 0, 0, 0);
cases{end + 1} = makeCase('overlap 1/3, threshold 0.34', thirdA, thirdB, 0.34, false, 2, 1, 1);
cases{end + 1} = makeCase('boxes of zero area: NaN overlap is no miss', {trajectory(3, [0 0 0 0])}, ...
                          {trajectory(3, [0 0 0 0])}, 0.5, false, 0, 0, 0);

% Spans that do not meet count every frame, whatever the mode and threshold.
apartA = {at(1:3)};
apartB = {at(5:8)};
cases{end + 1} = makeCase('spans apart, world mode, NaN threshold', apartA, apartB, NaN, true, 7, 4, 3);
cases{end + 1} = makeCase('spans apart, box mode, threshold -Inf', apartA, apartB, -Inf, false, 7, 4, 3);
cases{end + 1} = makeCase('spans touching at frame 5', {at(1:5)}, {at(5:9)}, 1, true, 8, 4, 4);

% Frame numbers reach the core exactly: 1.5 pairs with 1.5, 2.5 with nothing.
cases{end + 1} = makeCase('fractional frame numbers', {at([1.5 2.5])}, {at([1.5 2.25])}, 1, true, 2, 1, 1);

% A trajectory without rows has no frame to miss; the other's all miss.
cases{end + 1} = makeCase('first trajectory without rows', {zeros(0, 8)}, {at(1:3)}, 1, true, 3, 3, 0);
cases{end + 1} = makeCase('second trajectory without rows', {at(1:3)}, {zeros(0, 8)}, 1, true, 3, 0, 3);

% Columns after the ones a mode reads are ignored; box mode needs only six.
cases{end + 1} = makeCase('twelve columns, world mode', {trajectory(1:4, [], [], 12)}, ...
                          {trajectory(2:3, [], [], 8)}, 1, true, 2, 0, 2);
cases{end + 1} = makeCase('six columns, box mode', {trajectory(1:4, [], [], 6)}, ...
                          {trajectory(2:3, [], [], 6)}, 0.5, false, 2, 0, 2);

failures = {};
for k = 1:numel(cases)
  c = cases{k};
  [pairCost, missesB, missesA] = trackPairErrors(c.listA, c.listB, c.threshold, c.mode);
  failures = expectSame(failures, [c.name ', pairCost'], pairCost, c.pairCost);
  failures = expectSame(failures, [c.name ', missesB'], missesB, c.missesB);
  failures = expectSame(failures, [c.name ', missesA'], missesA, c.missesA);
  failures = expectSame(failures, [c.name ', pairCost = missesA + missesB'], pairCost, missesA + missesB);

  % Fewer outputs requested: the first is the same.
  onlyFirst = trackPairErrors(c.listA, c.listB, c.threshold, c.mode);
  failures = expectSame(failures, [c.name ', one output requested'], onlyFirst, c.pairCost);
end
trackPairErrors(listA, listB, 1, true);
failures = expectSame(failures, 'no output requested: ans holds pairCost', ans, [1 7 8; 4 6 3]); %#ok<NOANS>

finishTest(mfilename, failures, numel(cases) + 1);
end

function c = makeCase(name, listA, listB, threshold, mode, pairCost, missesB, missesA)
c.name = name;
c.listA = listA;
c.listB = listB;
c.threshold = threshold;
c.mode = mode;
c.pairCost = pairCost;
c.missesB = missesB;
c.missesA = missesA;
end

function text = describe(value)
text = sprintf('%s(%s)', class(value), mat2str(double(value)));
end
