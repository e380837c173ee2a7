function shadowingTest(root, buildDir)
%SHADOWINGTEST  A copy of the repository put on the path whole, with
%   addpath(genpath(copy)): before anything is built each command raises
%   <command>:notBuilt naming buildModules; buildModules, called without an
%   output, prints no "ans" and builds the modules beside the help files in
%   toolbox/, after which the modules are what runs; help works before and
%   after.  BUILDDIR, a build folder that may lie inside ROOT, is not copied.
%   The modules themselves are compiled once, by Octave.buildScript: mex
%   stands in (compiledOnce/mex.m) and copies them.

copy = tempname();
cleanup = onCleanup(@() removeFolder(copy));
copyRepository(root, copy, buildDir);
toolbox = fullfile(copy, 'toolbox');
addpath(genpath(copy));

commands = {
  'trackPairErrors', {{trajectory(1:4)}, {trajectory(3:6)}, 0.5, false}, {4, 2, 2}, 'Frame order'
  'optimalAssignment', {[1 5 9; 2 8 3]}, {[1 0 0; 0 0 1], 4}, 'Exactness'
};
failures = {};
for k = 1:size(commands, 1)
  [name, inputs, ~, helpPart] = commands{k, :};
  failures = expectSame(failures, [name ' before building, found at'], which(name), fullfile(toolbox, [name '.m']));
  try
    feval(name, inputs{:});
    failures{end + 1} = sprintf('%s before building: the call returned', name); %#ok<AGROW>
  catch refusal
    failures = expectSame(failures, [name ' before building, identifier'], refusal.identifier, [name ':notBuilt']);
    for part = {'buildModules', toolbox}
      if isempty(strfind(refusal.message, part{1}))
        failures{end + 1} = sprintf('%s before building: message "%s" lacks "%s"', name, refusal.message, ...
                                    part{1}); %#ok<AGROW>
      end
    end
  end
  failures = checkHelp(failures, [name ' before building'], name, helpPart);
end
failures = expectSame(failures, 'checkTrajectories before building', checkTrajectories({trajectory(1:3)}, true), true);

printed = evalc('buildModules');
if ~isempty(strfind(printed, 'ans'))
  failures{end + 1} = sprintf('buildModules without an output printed "%s"', printed);
end

for k = 1:size(commands, 1)
  [name, inputs, expected, helpPart] = commands{k, :};
  failures = expectSame(failures, [name ' after building, found at'], which(name), ...
                        fullfile(toolbox, [name '.' mexext()]));
  outputs = cell(size(expected));
  try
    [outputs{:}] = feval(name, inputs{:});
    for o = 1:numel(expected)
      failures = expectSame(failures, sprintf('%s after building, output %d', name, o), outputs{o}, expected{o});
    end
  catch problem
    failures{end + 1} = sprintf('%s after building: %s (%s)', name, problem.message, problem.identifier); %#ok<AGROW>
  end
  failures = checkHelp(failures, [name ' after building'], name, helpPart);
end
finishTest(mfilename, failures, 2 * size(commands, 1));
end

function failures = checkHelp(failures, label, name, part)
text = evalc(sprintf('help %s', name));
for expected = {[upper(name) '  '], part, 'Example'}
  if isempty(strfind(text, expected{1}))
    failures{end + 1} = sprintf('%s: help lacks "%s"', label, expected{1}); %#ok<AGROW>
  end
end
end

function copyRepository(root, copy, buildDir)
% Every top-level file and folder of the repository but hidden ones, build
% folders and modules that a developer built into toolbox/.
mkdir(copy);
entries = dir(root);
for k = 1:numel(entries)
  name = entries(k).name;
  source = fullfile(root, name);
  isBuildFolder = entries(k).isdir && (strncmp(name, 'build', 5) || ...
                                       strncmp([buildDir filesep], [source filesep], numel(source) + 1));
  if name(1) == '.' || isBuildFolder
    continue;
  end
  copyfile(source, fullfile(copy, name));
end
modules = dir(fullfile(copy, 'toolbox', '*.mex*'));
for k = 1:numel(modules)
  delete(fullfile(copy, 'toolbox', modules(k).name));
end
end
