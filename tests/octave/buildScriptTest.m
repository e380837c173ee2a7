function buildScriptTest(outputDir)
%BUILDSCRIPTTEST  buildModules, the MATLAB-language build script, builds
%   both modules with Octave's mex into OUTPUTDIR, with their help files
%   beside them, and the modules it built answer the commands' examples.

if exist(outputDir, 'dir')
  confirm_recursive_rmdir(false, 'local');
  rmdir(outputDir, 's');
end
built = buildModules(outputDir);
addpath(built);

failures = {};
for command = {'trackPairErrors', 'optimalAssignment'}
  name = command{1};
  for extension = {['.' mexext()], '.m'}
    if ~exist(fullfile(built, [name extension{1}]), 'file')
      failures{end + 1} = sprintf('%s%s not built into %s', name, extension{1}, built); %#ok<AGROW>
    end
  end
  if ~strcmp(which(name), fullfile(built, [name '.' mexext()]))
    failures{end + 1} = sprintf('%s resolves to %s', name, which(name)); %#ok<AGROW>
  end
  if isempty(strfind(evalc(['help ' name]), 'Example'))
    failures{end + 1} = sprintf('help %s does not print the help file', name); %#ok<AGROW>
  end
end

[assignment, totalCost] = optimalAssignment([1 5 9; 2 8 3]);
failures = expectSame(failures, 'optimalAssignment([1 5 9; 2 8 3])', assignment, [1 0 0; 0 0 1]);
failures = expectSame(failures, 'optimalAssignment([1 5 9; 2 8 3]), total', totalCost, 4);
[pairCost, missesB, missesA] = trackPairErrors({trajectory(1:4)}, {trajectory(3:6)}, 0.5, false);
failures = expectSame(failures, 'trackPairErrors of frames 1-4 and 3-6', [pairCost, missesB, missesA], [4 2 2]);
try
  trackPairErrors({ones(1, 6)}, {ones(1, 6)}, 0.5, true);
  failures{end + 1} = 'trackPairErrors({ones(1,6)}, {ones(1,6)}, 0.5, true) was not refused';
catch refusal
  failures = expectSame(failures, 'refusal identifier', refusal.identifier, 'trackPairErrors:tooFewColumns');
end
for file = {'checkTrajectories.m', 'Contents.m'}
  if ~exist(fullfile(built, file{1}), 'file')
    failures{end + 1} = sprintf('%s not copied into %s', file{1}, built); %#ok<AGROW>
  end
end
failures = expectSame(failures, 'checkTrajectories from the build folder', which('checkTrajectories'), ...
                      fullfile(built, 'checkTrajectories.m'));
finishTest(mfilename, failures, 5);
end
