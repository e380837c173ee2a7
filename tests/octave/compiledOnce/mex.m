function mex(varargin)
%MEX  Stands in for Octave's mex where a test runs buildModules a second
%   time (shadowingTest): rather than compile the same sources again, it
%   checks the call buildModules makes (C++17, every include folder and
%   source a file or folder that exists, the entry first) and copies into
%   the current folder the module that Octave.buildScript compiled from
%   them, found in the folder TRAJEVAL_COMPILED_MODULES names.

built = getenv('TRAJEVAL_COMPILED_MODULES');
if isempty(built) || ~exist(built, 'dir')
  error('mexDouble:noModules', 'TRAJEVAL_COMPILED_MODULES does not name the modules Octave.buildScript built');
end
if ~any(strcmp(varargin, '-std=c++17'))
  error('mexDouble:flags', 'buildModules did not ask for C++17');
end
sources = {};
for k = 1:numel(varargin)
  argument = varargin{k};
  if strncmp(argument, '-I', 2)
    if ~exist(argument(3:end), 'dir')
      error('mexDouble:include', 'include folder %s does not exist', argument(3:end));
    end
  elseif numel(argument) > 4 && strcmp(argument(end - 3:end), '.cpp')
    if ~exist(argument, 'file')
      error('mexDouble:source', 'source %s does not exist', argument);
    end
    sources{end + 1} = argument; %#ok<AGROW>
  end
end
if isempty(sources)
  error('mexDouble:sources', 'buildModules passed no source');
end
[~, name] = fileparts(sources{1});
copyfile(fullfile(built, [name '.' mexext()]), pwd);
end
