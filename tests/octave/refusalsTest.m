function refusalsTest()
%REFUSALSTEST  Every refusal of both commands as Octave reports it: caught
%   with try/catch, with the command's identifier and a message that names
%   the problem, more outputs than a command gives in every form of call
%   included.  After all of them the modules still answer correctly.

good = trajectory(1:3);
sixColumns = trajectory(1:2, [], [], 6);
fiveColumns = trajectory(1:2, [], [], 5);

% command, inputs, identifier, parts the message must contain
cases = {
  'trackPairErrors', {}, 'trackPairErrors:notEnoughInputs', {'4 inputs', 'given 0'}
  'trackPairErrors', {{good}, {good}, 0.5}, 'trackPairErrors:notEnoughInputs', {'4 inputs', 'given 3'}
  'trackPairErrors', {{good}, {good}, 0.5, true, 'extra'}, 'trackPairErrors:tooManyInputs', {'4 inputs', 'given 5'}
  'trackPairErrors', {good, {good}, 0.5, 0}, 'trackPairErrors:listNotCell', {'Input 1', 'first list', 'cell array', 'double'}
  'trackPairErrors', {{good}, 'abc', 0.5, 0}, 'trackPairErrors:listNotCell', {'Input 2', 'second list', 'char'}
  'trackPairErrors', {struct('a', 1), {}, 0.5, 0}, 'trackPairErrors:listNotCell', {'Input 1', 'struct'}
  'trackPairErrors', {{good, int32(good)}, {good}, 1, 1}, 'trackPairErrors:badTrajectory', {'Element 2', 'first list', 'real, full double', 'but is an int32 array.'}
  'trackPairErrors', {{good}, {single(good)}, 1, 1}, 'trackPairErrors:badTrajectory', {'Element 1', 'second list', 'single'}
  'trackPairErrors', {{good}, {complex(good, 1)}, 1, 1}, 'trackPairErrors:badTrajectory', {'second list', 'complex'}
  'trackPairErrors', {{sparse(good)}, {good}, 1, 1}, 'trackPairErrors:badTrajectory', {'first list', 'sparse'}
  'trackPairErrors', {{good}, {true(2, 8)}, 1, 1}, 'trackPairErrors:badTrajectory', {'second list', 'logical'}
  'trackPairErrors', {{{good}}, {good}, 1, 1}, 'trackPairErrors:badTrajectory', {'Element 1', 'first list', 'cell'}
  'trackPairErrors', {{ones(1, 6)}, {ones(1, 6)}, 0.5, true}, 'trackPairErrors:tooFewColumns', {'Element 1', 'first list', '6 columns', 'world mode', '1 to 8'}
  'trackPairErrors', {{good}, {good, sixColumns}, 0.5, true}, 'trackPairErrors:tooFewColumns', {'Element 2', 'second list', '6 columns', 'world mode'}
  'trackPairErrors', {{fiveColumns}, {good}, 0.5, false}, 'trackPairErrors:tooFewColumns', {'first list', '5 columns', 'box mode', '1 to 6'}
  % Octave has no missing cell elements: an element of cell(1, 2) is an
  % empty double matrix, refused for its columns.
  'trackPairErrors', {cell(1, 2), {good}, 0.5, false}, 'trackPairErrors:tooFewColumns', {'Element 1', 'first list', '0 columns'}
  'trackPairErrors', {{good}, {good}, 'abc', 0}, 'trackPairErrors:notNumeric', {'Input 3', 'threshold', 'numeric', 'char'}
  'trackPairErrors', {{good}, {good}, 0.5, {1}}, 'trackPairErrors:notNumeric', {'Input 4', 'worldCoordinates', 'cell'}
  'trackPairErrors', {{good}, {good}, struct('t', 1), 0}, 'trackPairErrors:notNumeric', {'Input 3', 'struct'}
  'trackPairErrors', {{good}, {good}, [], 0}, 'trackPairErrors:emptyInput', {'Input 3', 'threshold', 'empty'}
  'trackPairErrors', {{good}, {good}, 0.5, zeros(1, 0)}, 'trackPairErrors:emptyInput', {'Input 4', 'worldCoordinates', 'empty'}
  % Threshold and mode are read, and so checked, with empty lists too.
  'trackPairErrors', {{}, {}, [], 0}, 'trackPairErrors:emptyInput', {'Input 3', 'empty'}
  'trackPairErrors', {{}, {}, 0.5, 'x'}, 'trackPairErrors:notNumeric', {'Input 4', 'char'}
  % More than 2^31 pairs; the block size is checked before any element.
  'trackPairErrors', {cell(1, 65536), cell(1, 32769), 1, 1}, 'trackPairErrors:tooLarge', {'65536 by 32769', 'pairs', '2147483648'}
  % Exactly 2^31 pairs pass that check, and the (empty) elements are next.
  'trackPairErrors', {cell(1, 65536), cell(1, 32768), 1, 1}, 'trackPairErrors:tooFewColumns', {'Element 1', '0 columns'}
  'optimalAssignment', {}, 'optimalAssignment:notEnoughInputs', {'1 input', 'none'}
  'optimalAssignment', {[1 2; 3 4], 'maximize'}, 'optimalAssignment:tooManyInputs', {'1 input', 'given 2'}
  'optimalAssignment', {single([1 2; 3 4])}, 'optimalAssignment:notRealDouble', {'full, real double', 'single'}
  'optimalAssignment', {int32([1 2; 3 4])}, 'optimalAssignment:notRealDouble', {'but is an int32 array.'}
  'optimalAssignment', {uint8([1 2; 3 4])}, 'optimalAssignment:notRealDouble', {'but is a uint8 array.'}
  'optimalAssignment', {true(2)}, 'optimalAssignment:notRealDouble', {'logical'}
  'optimalAssignment', {'ab'}, 'optimalAssignment:notRealDouble', {'char'}
  'optimalAssignment', {{1}}, 'optimalAssignment:notRealDouble', {'cell'}
  'optimalAssignment', {struct('c', 1)}, 'optimalAssignment:notRealDouble', {'struct'}
  'optimalAssignment', {[1+2i 3]}, 'optimalAssignment:notRealDouble', {'complex'}
  'optimalAssignment', {sparse(eye(2))}, 'optimalAssignment:notRealDouble', {'sparse'}
  'optimalAssignment', {ones(2, 2, 2)}, 'optimalAssignment:notMatrix', {'2 dimensions', 'has 3'}
  'optimalAssignment', {zeros(2^31, 0)}, 'optimalAssignment:tooLarge', {'2147483648 by 0', '2^31'}
  'optimalAssignment', {zeros(0, 2^31)}, 'optimalAssignment:tooLarge', {'0 by 2147483648'}
};
% optimalAssignment:notEnoughMemory needs a matrix whose copy and assignment
% matrix exceed the memory the process may have, more than Octave here can
% hold for the test without a cap: memoryCapTest refuses one under ulimit -v,
% and the stand-in host's tests one given only as a shape.

% The largest block, 2^31 pairs of one-frame trajectories, needs 51.5 GB for
% its three outputs alone: refused on a machine with less memory than that.
% With more, the call would be accepted and run, so the case is left out.
blockBytes = 3 * 2^31 * 8;
memoryBytes = physicalMemory();
if memoryBytes > 0 && memoryBytes < blockBytes
  cases(end + 1, :) = {'trackPairErrors', {repmat({good}, 1, 65536), repmat({good}, 1, 32768), 1, 1}, ...
                       'trackPairErrors:notEnoughMemory', {'65536 by 32768', 'of storage, but '}};
else
  fprintf('refusalsTest: trackPairErrors:notEnoughMemory left out, the machine has %.1f GB\n', memoryBytes / 1e9);
end

failures = {};
for k = 1:size(cases, 1)
  [command, inputs, identifier, parts] = cases{k, :};
  label = sprintf('%s case %d (%s)', command, k, identifier);
  try
    feval(command, inputs{:});
    failures{end + 1} = sprintf('%s: the call returned instead of being refused', label); %#ok<AGROW>
    continue;
  catch refusal
  end
  if ~strcmp(refusal.identifier, identifier)
    failures{end + 1} = sprintf('%s: identifier %s (message "%s")', label, refusal.identifier, ...
                                refusal.message); %#ok<AGROW>
  end
  for p = 1:numel(parts)
    if isempty(strfind(refusal.message, parts{p}))
      failures{end + 1} = sprintf('%s: message "%s" lacks "%s"', label, refusal.message, parts{p}); %#ok<AGROW>
    end
  end
end

% More outputs than a command gives, asked for in each form a script can
% write: plain, as a cs-list of a cell, and into the fields of a struct
% array.  Octave passes the number asked for; nothing is created.
C = [1 5 9; 2 8 3];
lists = {{good}, {trajectory(2:5)}, 1, true};
try
  [a, b, c] = optimalAssignment(C); %#ok<ASGLU>
  failures{end + 1} = '[a, b, c] = optimalAssignment(C) returned';
catch refusal
  failures = expectRefusal(failures, '[a, b, c] = optimalAssignment(C)', refusal, 'optimalAssignment:tooManyOutputs', '3 were requested');
end
try
  outputs = cell(1, 3);
  [outputs{:}] = optimalAssignment(C);
  failures{end + 1} = '[outputs{1:3}] = optimalAssignment(C) returned';
catch refusal
  failures = expectRefusal(failures, '[outputs{1:3}] = optimalAssignment(C)', refusal, 'optimalAssignment:tooManyOutputs', '3 were requested');
end
try
  [a, b, c, d] = trackPairErrors(lists{:}); %#ok<ASGLU>
  failures{end + 1} = '[a, b, c, d] = trackPairErrors(...) returned';
catch refusal
  failures = expectRefusal(failures, '[a, b, c, d] = trackPairErrors(...)', refusal, 'trackPairErrors:tooManyOutputs', '4 were requested');
end
try
  outputs = cell(1, 4);
  [outputs{1:4}] = trackPairErrors(lists{:});
  failures{end + 1} = '[outputs{1:4}] = trackPairErrors(...) returned';
catch refusal
  failures = expectRefusal(failures, '[outputs{1:4}] = trackPairErrors(...)', refusal, 'trackPairErrors:tooManyOutputs', '4 were requested');
end
try
  s = struct('f', {1, 2, 3, 4, 5});
  [s.f] = trackPairErrors(lists{:});
  failures{end + 1} = '[s.f] = trackPairErrors(...) with 5 fields returned';
catch refusal
  failures = expectRefusal(failures, '[s.f] = trackPairErrors(...)', refusal, 'trackPairErrors:tooManyOutputs', '5 were requested');
end
% As many as each gives, in the cs-list form, still run.
outputs = cell(1, 3);
[outputs{:}] = trackPairErrors(lists{:});
failures = expectSame(failures, '[outputs{1:3}] = trackPairErrors(...)', [outputs{:}], [3 2 1]);
outputs = cell(1, 2);
[outputs{:}] = optimalAssignment(C);
failures = expectSame(failures, '[outputs{1:2}] = optimalAssignment(C)', outputs{2}, 4);

% The largest accepted sizes just below the limits still run.
[assignment, totalCost] = optimalAssignment(zeros(2^31 - 1, 0));
failures = expectSame(failures, 'cost matrix (2^31 - 1)-by-0 accepted', size(assignment), [2^31 - 1, 0]);
failures = expectSame(failures, 'cost matrix (2^31 - 1)-by-0 total', totalCost, 0);

% Nothing of the refused calls lingers: both modules still answer.
[assignment, totalCost] = optimalAssignment([1 5 9; 2 8 3]);
failures = expectSame(failures, 'optimalAssignment after refusals', assignment, [1 0 0; 0 0 1]);
failures = expectSame(failures, 'optimalAssignment after refusals, total', totalCost, 4);
[pairCost, missesB, missesA] = trackPairErrors({good}, {trajectory(2:5)}, 1, true);
failures = expectSame(failures, 'trackPairErrors after refusals', [pairCost, missesB, missesA], [3 2 1]);

finishTest(mfilename, failures, size(cases, 1) + 9);
end

function failures = expectRefusal(failures, label, refusal, identifier, part)
if ~strcmp(refusal.identifier, identifier)
  failures{end + 1} = sprintf('%s: identifier "%s" (message "%s"), expected %s', label, refusal.identifier, ...
                              refusal.message, identifier);
elseif isempty(strfind(refusal.message, part))
  failures{end + 1} = sprintf('%s: message "%s" lacks "%s"', label, refusal.message, part);
end
end

function bytes = physicalMemory()
% MemTotal of /proc/meminfo in bytes, or 0 where there is none.
bytes = 0;
if exist('/proc/meminfo', 'file')
  total = regexp(fileread('/proc/meminfo'), 'MemTotal:\s*(\d+) kB', 'tokens', 'once');
  if ~isempty(total)
    bytes = 1024 * str2double(total{1});
  end
end
end
