function buildFolderShadowingTest(root, moduleDir)
%BUILDFOLDERSHADOWINGTEST  A repository whose CMake build folder lies
%   inside it (build/octave: the modules with their help files beside them)
%   and whose toolbox/ holds only the help files, put on the path whole:
%   the build folder's modules are what runs.  Put toolbox/ in front of
%   them, and the commands' notBuilt error names the module behind it.

copy = tempname();
cleanup = onCleanup(@() removeFolder(copy));
toolbox = fullfile(copy, 'toolbox');
built = fullfile(copy, 'build', 'octave');
mkdir(toolbox);
mkdir(built);
copyfile(fullfile(root, 'toolbox', '*.m'), toolbox);
copyfile(fullfile(moduleDir, ['*.' mexext()]), built);
copyfile(fullfile(moduleDir, '*.m'), built);
addpath(genpath(copy));

failures = {};
[assignment, totalCost] = optimalAssignment([1 5 9; 2 8 3]);
failures = expectSame(failures, 'optimalAssignment from the build folder', [assignment, [totalCost; totalCost]], ...
                      [1 0 0 4; 0 0 1 4]);
pairCost = trackPairErrors({trajectory(1:4)}, {trajectory(3:6)}, 0.5, false);
failures = expectSame(failures, 'trackPairErrors from the build folder', pairCost, 4);
for command = {'trackPairErrors', 'optimalAssignment'}
  name = command{1};
  module = fullfile(built, [name '.' mexext()]);
  failures = expectSame(failures, [name ' found at'], which(name), module);
  if isempty(strfind(evalc(['help ' name]), 'Example'))
    failures{end + 1} = sprintf('help %s does not print the help file', name); %#ok<AGROW>
  end
end

addpath(toolbox);
for command = {'trackPairErrors', 'optimalAssignment'}
  name = command{1};
  module = fullfile(built, [name '.' mexext()]);
  try
    feval(name, {}, {}, 0.5, true);
    failures{end + 1} = sprintf('%s with toolbox/ in front: the call returned', name); %#ok<AGROW>
  catch refusal
    failures = expectSame(failures, [name ' with toolbox/ in front'], refusal.identifier, [name ':notBuilt']);
    if isempty(strfind(refusal.message, module)) || isempty(strfind(refusal.message, sprintf('addpath(''%s'')', built)))
      failures{end + 1} = sprintf('%s: message "%s" does not point to %s', name, refusal.message, module); %#ok<AGROW>
    end
  end
end
finishTest(mfilename, failures, 4);
end
