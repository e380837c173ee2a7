function packageInstalledTest(archive)
%PACKAGEINSTALLEDTEST  Installs the package archive with pkg install -local
%   into the (scratch) home folder, loads it and checks what a user gets:
%   each command is the module in the package's architecture folder, with
%   its help file beside it; checkTrajectories and the example come from the
%   package; pkg test trajeval passes every self-test; the example runs on
%   the data installed with it; DESCRIPTION names version and licence;
%   news trajeval shows the release notes of that version.

pkg('install', '-local', archive);
pkg('load', 'trajeval');
installed = pkg('list', 'trajeval');
installed = installed{1};
folder = installed.dir;
archFolder = fullfile(installed.archprefix, [__octave_config_info__('canonical_host_type') '-' ...
                                             __octave_config_info__('api_version')]);
fprintf('Installed trajeval %s in %s\n', installed.version, folder);

failures = {};
for command = {'trackPairErrors', 'optimalAssignment'}
  name = command{1};
  failures = expectSame(failures, [name ' found at'], which(name), fullfile(archFolder, [name '.' mexext()]));
  if ~exist(fullfile(archFolder, [name '.m']), 'file')
    failures{end + 1} = sprintf('the help file %s.m is not beside the module in %s', name, archFolder); %#ok<AGROW>
  end
  text = evalc(['help ' name]);
  for part = {[upper(name) '  '], 'Refused', 'Example'}
    if isempty(strfind(text, part{1}))
      failures{end + 1} = sprintf('help %s lacks "%s"', name, part{1}); %#ok<AGROW>
    end
  end
end
for name = {'checkTrajectories', 'evaluateTrajectories'}
  failures = expectSame(failures, [name{1} ' found at'], which(name{1}), fullfile(folder, [name{1} '.m']));
end
[assignment, totalCost] = optimalAssignment([1 5 9; 2 8 3]);
failures = expectSame(failures, 'optimalAssignment example', assignment, [1 0 0; 0 0 1]);
failures = expectSame(failures, 'optimalAssignment example, total', totalCost, 4);

description = fileread(fullfile(folder, 'packinfo', 'DESCRIPTION'));
for line = {'Name: trajeval', ['Version: ' installed.version], 'License: BSD-3-Clause', 'Description: '}
  if isempty(strfind(description, line{1}))
    failures{end + 1} = sprintf('DESCRIPTION lacks "%s"', line{1}); %#ok<AGROW>
  end
end
if isempty(strfind(fileread(fullfile(folder, 'packinfo', 'COPYING')), 'The trajeval developers'))
  failures{end + 1} = 'COPYING does not name the trajeval developers';
end
% The release notes, headed by this version's entry.
news_text = evalc('news trajeval');
if isempty(regexp(news_text, ['^trajeval ' regexptranslate('escape', installed.version) ' \('], 'once', ...
                  'lineanchors'))
  failures{end + 1} = sprintf('news trajeval does not show the notes of version %s', installed.version);
end

% pkg test prints its summary; every self-test of the package must pass.
report = evalc('pkg test trajeval');
fprintf('%s', report);
passed = regexp(report, 'PASS\s+(\d+)', 'tokens', 'once');
failed = regexp(report, 'FAIL\s+(\d+)', 'tokens', 'once');
if isempty(passed) || isempty(failed)
  failures{end + 1} = 'pkg test printed no PASS and FAIL counts';
elseif str2double(passed{1}) == 0 || str2double(failed{1}) ~= 0
  failures{end + 1} = sprintf('pkg test: PASS %s, FAIL %s', passed{1}, failed{1});
end

% pkg test restores the path it found; the package is still loaded.
report = evalc('results = evaluateTrajectories();');
fprintf('%s', report);
if isempty(strfind(report, fullfile(folder, 'reference.txt'))) || numel(results) ~= 2 || ...
   isempty(strfind(report, 'Frame-level precision 0.730, recall 0.637, F1 0.680'))
  failures{end + 1} = 'the example did not run on the installed data as documented';
end
finishTest(mfilename, failures, 6);
end
