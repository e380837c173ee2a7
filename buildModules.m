function varargout = buildModules(outputDir)
%BUILDMODULES  Builds the trackPairErrors and optimalAssignment modules.
%
%   buildModules
%   buildModules(outputDir)
%   outputDir = buildModules(...)
%
%   Compiles both commands with the host's own mex (MATLAB's, or Octave's,
%   which calls mkoctfile --mex) into outputDir, by default the folder
%   toolbox beside this file, which holds the commands' help files and
%   checkTrajectories.  Into any other folder it copies those files too, so
%   that each help file lies beside its module.  Then
%
%     addpath(outputDir)        % not needed for toolbox after addpath(genpath(...))
%     help trackPairErrors
%
%   The folder is returned only when an output is requested.
%
%   A module is built from every .cpp file in its folder and the folders
%   below it, the entry (trackPairErrors.cpp, optimalAssignment.cpp) first
%   so that mex names the module after it, and from every .cpp file in the
%   folders boundary and instruction_sets, which both modules share (the
%   refusal record, the memory limits, and the copies of the vector loops for
%   each instruction set).  Needs a C++17 compiler.

root = fileparts(mfilename('fullpath'));
toolbox = canonicalFolder(fullfile(root, 'toolbox'));
if nargin < 1 || isempty(outputDir)
  % Beside the help files: in one folder a module takes precedence over the
  % .m file of the same name, whatever the order of the folders on the path.
  outputDir = toolbox;
end
if ~exist(outputDir, 'dir')
  mkdir(outputDir);
end
previousDir = pwd;
restoreDir = onCleanup(@() cd(previousDir)); %#ok<NASGU> (restores the folder on return)
cd(outputDir);  % mex writes the module into the current folder
outputDir = pwd;

% The one place that differs between the hosts: how compiler flags reach mex.
% MATLAB takes them as a CXXFLAGS assignment and builds against its 2017b
% interface (the separate real/imaginary API the entries use); Octave's mex
% passes flags straight to the compiler.  -ffp-contract=off keeps every
% product and sum of the measures rounded on its own, as in the CMake build.
if exist('OCTAVE_VERSION', 'builtin') ~= 0
  flags = {'-std=c++17', '-ffp-contract=off'};
else
  flags = {'-R2017b', 'CXXFLAGS=$CXXFLAGS -std=c++17 -ffp-contract=off'};
end

shared = {fullfile(root, 'boundary'), fullfile(root, 'instruction_sets')};
modules = {'trajectory_pairs', 'trackPairErrors'; ...
           'assignment', 'optimalAssignment'};
for k = 1:size(modules, 1)
  folder = fullfile(root, modules{k, 1});
  command = modules{k, 2};
  entry = fullfile(folder, [command '.cpp']);
  sources = {entry};
  found = cppFilesBelow(folder);
  for f = 1:numel(shared)
    found = [found, cppFilesBelow(shared{f})]; %#ok<AGROW>
  end
  for s = 1:numel(found)
    if ~strcmp(found{s}, entry)
      sources{end + 1} = found{s}; %#ok<AGROW>
    end
  end
  includes = cellfun(@(f) ['-I' f], [{folder}, shared], 'UniformOutput', false);
  fprintf('Building %s\n', command);
  mex(flags{:}, includes{:}, sources{:});
end
if ~strcmp(outputDir, toolbox)
  for file = {'trackPairErrors.m', 'optimalAssignment.m', 'checkTrajectories.m', 'Contents.m'}
    copyfile(fullfile(toolbox, file{1}), fullfile(outputDir, file{1}));
  end
end
% Let the host see the new modules at once, also where the folder was on
% the path before they existed.
rehash;
fprintf('Modules and help files are in %s\n', outputDir);
if nargout > 0
  varargout{1} = outputDir;
end
end

function files = cppFilesBelow(folder)
% Every .cpp file in the folder and the folders below it, by full name.
files = {};
listing = dir(folder);
for k = 1:numel(listing)
  name = listing(k).name;
  if listing(k).isdir
    if ~any(strcmp(name, {'.', '..'}))
      files = [files, cppFilesBelow(fullfile(folder, name))]; %#ok<AGROW>
    end
  elseif numel(name) > 4 && strcmp(name(end - 3:end), '.cpp')
    files{end + 1} = fullfile(folder, name); %#ok<AGROW>
  end
end
end

function folder = canonicalFolder(folder)
% The folder as the host names it once it is the current folder.
previous = cd(folder);
folder = pwd;
cd(previous);
end
