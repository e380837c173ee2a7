function helpTest()
%HELPTEST  `help <command>` finds each command's help file beside the
%   Octave-built module and prints its syntax, inputs and outputs, modes,
%   refusals and example.  Every refusal identifier that the command's
%   checks can raise is named in its help, and the example runs and gives
%   the results it states.

root = fileparts(fileparts(fileparts(mfilename('fullpath'))));
commands = {
  'trackPairErrors', fullfile(root, 'trajectory_pairs', 'trackPairErrorsChecks.cpp'), ...
  {'[pairCost, missesB, missesA] = trackPairErrors(listA, listB, threshold, worldCoordinates)', ...
   'Inputs', 'Outputs', 'numel(listA)-by-numel(listB)', 'world mode', 'box mode', 'Refused', 'Example'}
  'optimalAssignment', fullfile(root, 'assignment', 'optimalAssignmentChecks.cpp'), ...
  {'[assignment, totalCost] = optimalAssignment(cost)', 'Input', 'Outputs', 'M-by-N', '1-by-1', ...
   'padding', 'Refused', 'Example'}
};

failures = {};
for k = 1:size(commands, 1)
  [command, checks, parts] = commands{k, :};
  location = which(command);
  [~, ~, extension] = fileparts(location);
  if ~strcmp(extension, ['.' mexext()])
    failures{end + 1} = sprintf('%s resolves to %s, not to the module', command, location); %#ok<AGROW>
  end
  text = evalc(sprintf('help %s', command));
  identifiers = unique(regexp(fileread(checks), [command ':\w+'], 'match'));
  for p = 1:numel(parts)
    if isempty(strfind(text, parts{p}))
      failures{end + 1} = sprintf('help %s lacks "%s"', command, parts{p}); %#ok<AGROW>
    end
  end
  for p = 1:numel(identifiers)
    reason = identifiers{p}(numel(command) + 2:end);
    if isempty(regexp(text, ['\<' reason '\>'], 'once'))
      failures{end + 1} = sprintf('help %s does not name the refusal %s', command, identifiers{p}); %#ok<AGROW>
    end
  end
  if isempty(identifiers)
    failures{end + 1} = sprintf('no refusal identifiers found in %s', checks); %#ok<AGROW>
  end
  failures = checkExample(failures, command, text);
end

% H1 lines, which lookfor shows: one line, "%NAME  What it does.", short
% enough for a line of lookfor's listing.  The functions on the path here
% must also be found by lookfor through a word of their H1 line.
files = [fullfile(root, 'buildModules.m'), fullfile(root, 'examples', 'evaluateTrajectories.m'), ...
         fullfile(root, 'toolbox', {'trackPairErrors.m', 'optimalAssignment.m', 'checkTrajectories.m'})];
for k = 1:numel(files)
  [~, name] = fileparts(files{k});
  lines = regexp(fileread(files{k}), '\n', 'split');
  h1 = lines{2};
  if ~strncmp(h1, ['%' upper(name) '  '], numel(name) + 3) || numel(h1) > 75 || ~strcmp(lines{3}, '%')
    failures{end + 1} = sprintf('%s: the H1 line "%s" is not one line "%%%s  ..." of at most 75 characters', ...
                                files{k}, h1, upper(name)); %#ok<AGROW>
  end
  if ~isempty(which(name))
    words = regexp(h1, '[a-z-]{6,}', 'match');
    [found, descriptions] = lookfor(words{1});
    if ~any(strcmp(found, name)) || ~any(strcmp(descriptions, h1(2:end)))
      failures{end + 1} = sprintf('lookfor %s does not list %s with its H1 line', words{1}, name); %#ok<AGROW>
    end
  end
end
finishTest(mfilename, failures, size(commands, 1) + numel(files));
end

function failures = checkExample(failures, command, text)
% Runs the lines between "Example" and "See also" and checks the results
% that the example's comments state.
example = regexp(text, 'Example\s*\n(.*?)\n\s*See also', 'tokens', 'once');
if isempty(example)
  failures{end + 1} = sprintf('help %s: no example found', command);
  return;
end
try
  evalc(example{1});
catch problem
  failures{end + 1} = sprintf('help %s: the example fails: %s', command, problem.message);
  return;
end
switch command
  case 'trackPairErrors'
    failures = expectSame(failures, 'trackPairErrors example', [pairCost, missesB, missesA], [0 0 0]);
  case 'optimalAssignment'
    failures = expectSame(failures, 'optimalAssignment example', assignment, [1 0 0; 0 0 1]);
    failures = expectSame(failures, 'optimalAssignment example, total', totalCost, 4);
end
end
