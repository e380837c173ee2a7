function [clean, findings] = checkTrajectories(list, worldCoordinates)
%CHECKTRAJECTORIES  Finds trajectories that trackPairErrors would misread.
%
%   clean = checkTrajectories(list, worldCoordinates)
%   [clean, findings] = checkTrajectories(list, worldCoordinates)
%   checkTrajectories(list, worldCoordinates)
%
%   Looks through every trajectory matrix of list, a cell array as
%   trackPairErrors takes it, for input that trackPairErrors computes on
%   without complaint although it is almost always a mistake, and for input
%   that trackPairErrors refuses.  worldCoordinates selects the mode as it
%   does for trackPairErrors: nonzero for world mode (columns 1 to 8 are
%   read), zero for box mode (columns 1 to 6).
%
%   Problems found
%     notAscending     the frame number is less than that of the row before
%                      it (the nearest one above whose frame is not NaN)
%     repeatedFrame    the frame number occurs in an earlier row too
%     notWhole         the frame number has a fractional part
%     nanFrame         the frame number is NaN
%     infiniteFrame    the frame number is Inf or -Inf
%     tooFewColumns    fewer columns than the mode reads
%     looksTransposed  frame numbers seem to run along the first row: at
%                      least as many rows as the mode reads columns, a first
%                      row of finite, ascending numbers and a first column
%                      that is not; its rows are not checked further
%     badTrajectory    the element is not a real, full, two-dimensional
%                      double matrix
%   trackPairErrors refuses badTrajectory and tooFewColumns; the others it
%   takes, but frames that have a partner can then count as misses (see
%   "Frame order" in help trackPairErrors).
%
%   Outputs
%     clean     true when nothing was found
%     findings  struct array, one element per finding, in list order and
%               within a trajectory in row order, with the fields
%                 trajectory  linear index of the trajectory in list
%                 row         row of the trajectory, counted from 1; 0 for
%                             a finding about the whole matrix
%                 problem     one of the names above
%                 message     what was found, as a sentence
%   Called with no output, it prints the findings, one per line.
%
%   Refused, with an error identifier checkTrajectories:<reason>
%     notEnoughInputs  fewer than two inputs
%     listNotCell      list is not a cell array
%     notNumeric       worldCoordinates is not numeric or logical
%     emptyInput       worldCoordinates is empty
%
%   Example
%     t = [1 0 0 0 1 1 0 0; 3 0 0 0 1 1 0 0; 2 0 0 0 1 1 0 0];
%     [clean, findings] = checkTrajectories({t}, false)
%     % clean = false; findings.row = 3, findings.problem = 'notAscending'
%
%   See also TRACKPAIRERRORS.

if nargin < 2
  error('checkTrajectories:notEnoughInputs', ...
        'checkTrajectories expects 2 inputs (a list of trajectories, worldCoordinates), but was given %d.', nargin);
end
if ~iscell(list)
  error('checkTrajectories:listNotCell', ...
        'Input 1 (the list) must be a cell array of trajectory matrices, but is a %s array.', class(list));
end
if ~(isnumeric(worldCoordinates) || islogical(worldCoordinates))
  error('checkTrajectories:notNumeric', ...
        'Input 2 (worldCoordinates) must be numeric or logical, but is a %s array.', class(worldCoordinates));
end
if isempty(worldCoordinates)
  error('checkTrajectories:emptyInput', 'Input 2 (worldCoordinates) must not be empty.');
end
% Read as trackPairErrors reads it: any nonzero first element, NaN
% included, selects world mode.
if double(worldCoordinates(1)) ~= 0
  modeName = 'world';
  columnsRead = 8;
else
  modeName = 'box';
  columnsRead = 6;
end

trajectories = cell(numel(list), 1);
rows = cell(numel(list), 1);
problems = cell(numel(list), 1);
messages = cell(numel(list), 1);
for t = 1:numel(list)
  [rows{t}, problems{t}, messages{t}] = checkOne(list{t}, t, columnsRead, modeName);
  trajectories{t} = t * ones(numel(rows{t}), 1);
end
findings = struct('trajectory', num2cell(vertcat(trajectories{:}, zeros(0, 1))), ...
                  'row', num2cell(vertcat(rows{:}, zeros(0, 1))), ...
                  'problem', vertcat(problems{:}, cell(0, 1)), ...
                  'message', vertcat(messages{:}, cell(0, 1)));
clean = isempty(findings);

if nargout == 0
  if clean
    fprintf('checkTrajectories: no problems in %s (%s mode).\n', counted(numel(list), 'trajectory', 'trajectories'), ...
            modeName);
  else
    fprintf('checkTrajectories: %s in %d of %s (%s mode):\n', counted(numel(findings), 'problem', 'problems'), ...
            numel(unique([findings.trajectory])), counted(numel(list), 'trajectory', 'trajectories'), modeName);
    fprintf('  %s\n', findings.message);
  end
  clear clean findings
end
end

function [rows, problems, messages] = checkOne(matrix, t, columnsRead, modeName)
% The findings for one trajectory, in row order; findings about the whole
% matrix come first, with row 0.
rows = zeros(0, 1);
problems = cell(0, 1);
messages = cell(0, 1);
if ~isa(matrix, 'double') || ~isreal(matrix) || issparse(matrix)
  rows = 0;
  problems = {'badTrajectory'};
  messages = {sprintf('Trajectory %d is %s, not a real, full double matrix.', t, describeKind(matrix))};
  return;
end
if ndims(matrix) > 2
  rows = 0;
  problems = {'badTrajectory'};
  messages = {sprintf('Trajectory %d has %d dimensions, not 2.', t, ndims(matrix))};
  return;
end

[rowCount, columnCount] = size(matrix);
if columnCount < columnsRead
  rows(end + 1, 1) = 0;
  problems{end + 1, 1} = 'tooFewColumns';
  messages{end + 1, 1} = sprintf('Trajectory %d has %d columns, but %s mode reads columns 1 to %d.', ...
                                 t, columnCount, modeName, columnsRead);
end
if columnCount == 0
  return;
end
if rowCount >= columnsRead && isAscending(matrix(1, :)) && ~isAscending(matrix(:, 1))
  % Checking the first column of a transposed matrix as frame numbers would
  % only add findings about numbers that are not frames.
  rows(end + 1, 1) = 0;
  problems{end + 1, 1} = 'looksTransposed';
  messages{end + 1, 1} = sprintf(['Trajectory %d looks transposed: it has %d rows and %d columns, and its ' ...
                                  'first row, not its first column, holds ascending frame numbers.'], ...
                                 t, rowCount, columnCount);
  return;
end

frames = matrix(:, 1);
found = {};  % one entry per kind of problem: {rows, problem, messages}

nanRows = find(isnan(frames));
found(end + 1, :) = {nanRows, 'nanFrame', ...
                     arrayfun(@(r) sprintf('Trajectory %d, row %d: the frame number is NaN.', t, r), ...
                              nanRows, 'UniformOutput', false)};

infiniteRows = find(isinf(frames));
found(end + 1, :) = {infiniteRows, 'infiniteFrame', ...
                     arrayfun(@(r) sprintf('Trajectory %d, row %d: the frame number is %s.', t, r, ...
                                           showNumber(frames(r))), infiniteRows, 'UniformOutput', false)};

fractionalRows = find(isfinite(frames) & frames ~= fix(frames));
found(end + 1, :) = {fractionalRows, 'notWhole', ...
                     arrayfun(@(r) sprintf('Trajectory %d, row %d: the frame number %s is not a whole number.', ...
                                           t, r, showNumber(frames(r))), fractionalRows, 'UniformOutput', false)};

% Out of order: a frame number less than that of the nearest row above it
% that has a number; NaN rows are reported on their own above.
numbered = find(~isnan(frames));
fall = find(frames(numbered(2:end)) < frames(numbered(1:end - 1)));
laterRows = numbered(fall + 1);
earlierRows = numbered(fall);
found(end + 1, :) = {laterRows, 'notAscending', ...
                     arrayfun(@(r, q) sprintf(['Trajectory %d, row %d: frame %s comes after frame %s in row %d; ' ...
                                               'rows must be in ascending frame order.'], ...
                                              t, r, showNumber(frames(r)), showNumber(frames(q)), q), ...
                              laterRows, earlierRows, 'UniformOutput', false)};

% Repeats: sorting is stable, so within a run of equal frame numbers the
% first element is the earliest row.  NaN equals nothing and is left out.
[sortedFrames, order] = sort(frames);
startsRun = [true; sortedFrames(2:end) ~= sortedFrames(1:end - 1)];
runStarts = find(startsRun);
runOf = cumsum(startsRun);
repeats = find(~startsRun);
repeatRows = order(repeats);
firstRows = order(runStarts(runOf(repeats)));
found(end + 1, :) = {repeatRows, 'repeatedFrame', ...
                     arrayfun(@(r, q) sprintf('Trajectory %d, row %d: frame %s already occurs in row %d.', ...
                                              t, r, showNumber(frames(r)), q), ...
                              repeatRows, firstRows, 'UniformOutput', false)};

frameRows = vertcat(found{:, 1}, zeros(0, 1));
frameProblems = cell(0, 1);
for k = 1:size(found, 1)
  frameProblems = [frameProblems; repmat(found(k, 2), numel(found{k, 1}), 1)]; %#ok<AGROW>
end
frameMessages = vertcat(found{:, 3}, cell(0, 1));
% Row order; a stable sort keeps the order of the kinds above within a row.
[frameRows, byRow] = sort(frameRows);
rows = [rows; frameRows];
problems = [problems; frameProblems(byRow)];
messages = [messages; frameMessages(byRow)];
end

function ascending = isAscending(values)
% Finite numbers in non-decreasing order.
ascending = all(isfinite(values(:))) && all(diff(values(:)) >= 0);
end

function text = counted(count, one, many)
if count == 1
  text = sprintf('%d %s', count, one);
else
  text = sprintf('%d %s', count, many);
end
end

function text = showNumber(value)
text = num2str(value, 15);
end

function text = describeKind(value)
if issparse(value)
  text = sprintf('a sparse %s matrix', class(value));
elseif isnumeric(value) && ~isreal(value)
  text = sprintf('a complex %s array', class(value));
else
  text = sprintf('a %s array', class(value));
end
end

%!shared good, box
%! good = [(1:5)', 7 * ones(5, 1), repmat([10 20 30 40 1 2], 5, 1)];
%! box = good(:, 1:6);

%!test  # the example in the help text
%! t = [1 0 0 0 1 1 0 0; 3 0 0 0 1 1 0 0; 2 0 0 0 1 1 0 0];
%! [clean, findings] = checkTrajectories({t}, false);
%! assert(clean, false);
%! assert([findings.trajectory], 1);
%! assert([findings.row], 3);
%! assert({findings.problem}, {'notAscending'});
%! assert(findings.message, ['Trajectory 1, row 3: frame 2 comes after frame 3 in row 2; ' ...
%!                           'rows must be in ascending frame order.']);

%!test  # clean lists, of either mode and any shape, and an empty list
%! [clean, findings] = checkTrajectories({good, good(2:4, :); box(1, :), zeros(0, 8)}, false);
%! assert(clean, true);
%! assert(size(findings), [0 1]);
%! assert(fieldnames(findings), {'trajectory'; 'row'; 'problem'; 'message'});
%! assert(checkTrajectories({good, zeros(0, 8)}, true), true);
%! assert(checkTrajectories({}, true), true);

%!test  # every frame problem, each at its row, in row order
%! t = good;
%! t(:, 1) = [4; 2; 2.5; NaN; -Inf];
%! [clean, findings] = checkTrajectories({good, t}, true);
%! assert(clean, false);
%! assert([findings.trajectory], [2 2 2 2 2]);
%! assert([findings.row], [2 3 4 5 5]);
%! assert({findings.problem}, {'notAscending', 'notWhole', 'nanFrame', 'infiniteFrame', 'notAscending'});
%! assert(findings(2).message, 'Trajectory 2, row 3: the frame number 2.5 is not a whole number.');
%! assert(findings(3).message, 'Trajectory 2, row 4: the frame number is NaN.');
%! assert(findings(4).message, 'Trajectory 2, row 5: the frame number is -Inf.');
%! % The NaN row is passed over: row 5 is compared with row 3.
%! assert(findings(5).message, ['Trajectory 2, row 5: frame -Inf comes after frame 2.5 in row 3; ' ...
%!                              'rows must be in ascending frame order.']);

%!test  # repeats name the first row with that frame, also when not adjacent
%! t = good;
%! t(:, 1) = [1; 2; 2; 3; 1];
%! [~, findings] = checkTrajectories({t}, true);
%! repeats = findings(strcmp({findings.problem}, 'repeatedFrame'));
%! assert([repeats.row], [3 5]);
%! assert({repeats.message}, {'Trajectory 1, row 3: frame 2 already occurs in row 2.', ...
%!                            'Trajectory 1, row 5: frame 1 already occurs in row 1.'});
%! t(:, 1) = [NaN; NaN; -0; 0; 5];
%! [~, findings] = checkTrajectories({t}, true);
%! assert({findings.problem}, {'nanFrame', 'nanFrame', 'repeatedFrame'});
%! assert([findings.row], [1 2 4]);

%!test  # columns: the mode decides how many are needed
%! assert(checkTrajectories({box}, false), true);
%! [clean, findings] = checkTrajectories({good, box}, true);
%! assert(clean, false);
%! assert([findings.trajectory, findings.row], [2 0]);
%! assert(findings.message, 'Trajectory 2 has 6 columns, but world mode reads columns 1 to 8.');
%! [~, findings] = checkTrajectories({zeros(0, 0)}, 0);
%! assert(findings.problem, 'tooFewColumns');
%! for flag = {1, -1, NaN, true, int8(2), [1 0]}
%!   [~, findings] = checkTrajectories({box}, flag{1});
%!   assert(findings.problem, 'tooFewColumns');
%! end
%! for flag = {0, -0, false, int8(0), [0 1]}
%!   assert(checkTrajectories({box}, flag{1}), true);
%! end

%!test  # transposed matrices, including those trackPairErrors would take
%! long = [(1:10)', 3 * ones(10, 1), repmat([50 20 30 40 -1 2], 10, 1)];
%! [clean, findings] = checkTrajectories({long, long.'}, true);
%! assert(clean, false);
%! assert([findings.trajectory], 2);
%! assert(findings.problem, 'looksTransposed');
%! assert(findings.message, ['Trajectory 2 looks transposed: it has 8 rows and 10 columns, and its ' ...
%!                           'first row, not its first column, holds ascending frame numbers.']);
%! [~, findings] = checkTrajectories({long(1, :).'}, false);
%! assert({findings.problem}, {'tooFewColumns', 'looksTransposed'});
%! % Eight frames in order are a trajectory, not a transposed one.
%! assert(checkTrajectories({long(1:8, :)}, true), true);

%!test  # elements trackPairErrors refuses
%! [clean, findings] = checkTrajectories({single(good), good, complex(good), sparse(good), {good}, ones(2, 8, 2)}, true);
%! assert(clean, false);
%! assert([findings.trajectory], [1 3 4 5 6]);
%! assert(unique({findings.problem}), {'badTrajectory'});
%! assert(findings(1).message, 'Trajectory 1 is a single array, not a real, full double matrix.');
%! assert(findings(2).message, 'Trajectory 3 is a complex double array, not a real, full double matrix.');
%! assert(findings(3).message, 'Trajectory 4 is a sparse double matrix, not a real, full double matrix.');
%! assert(findings(5).message, 'Trajectory 6 has 3 dimensions, not 2.');

%!test  # with no output requested the findings are printed
%! t = good;
%! t(2, 1) = NaN;
%! text = evalc('checkTrajectories({good, t}, true)');
%! assert(text, sprintf(['checkTrajectories: 1 problem in 1 of 2 trajectories (world mode):\n' ...
%!                       '  Trajectory 2, row 2: the frame number is NaN.\n']));
%! assert(evalc('checkTrajectories({good}, true)'), ...
%!        sprintf('checkTrajectories: no problems in 1 trajectory (world mode).\n'));

%!error id=checkTrajectories:notEnoughInputs checkTrajectories({})
%!error id=checkTrajectories:listNotCell checkTrajectories(ones(3, 8), true)
%!error id=checkTrajectories:notNumeric checkTrajectories({}, 'world')
%!error id=checkTrajectories:emptyInput checkTrajectories({}, [])
