function octaveAssignment(dataDir, outputFile, mode, caseName)
%OCTAVEASSIGNMENT  Times optimalAssignment in Octave on the benchmark cases.
%
%   octaveAssignment(dataDir, outputFile)
%       For every case of dataDir/cases.json (assignmentMatrices.py), reads
%       the matrix, then calls the host floor (hostFloor: reads the input and
%       creates the same two outputs, nothing else) and optimalAssignment
%       alternately, several times each, and writes the median times of both
%       and the total (as hexadecimal) to outputFile as JSON.  The floor is
%       only shown beside the call: a module measured on its own is no floor
%       under another one's time, so it is never taken off.
%
%   octaveAssignment(dataDir, outputFile, 'memory', caseName)
%       In a fresh Octave: the peak resident size the call of one case adds
%       to the process (KiB), with the module loaded and the matrix read
%       before; written to outputFile as JSON.
%
%   Needs optimalAssignment and hostFloor on the path.

cases = jsondecode(fileread(fullfile(dataDir, 'cases.json')));
if nargin >= 3 && strcmp(mode, 'memory')
  optimalAssignment(1);  % loads the module
  c = cases(strcmp({cases.name}, caseName));
  cost = readCase(dataDir, c);
  before = getrusage().maxrss;
  [assignment, totalCost] = optimalAssignment(cost); %#ok<ASGLU>
  after = getrusage().maxrss;
  fid = fopen(outputFile, 'w');
  fprintf(fid, '%s', jsonencode(struct('name', caseName, 'inputKiB', numel(cost) * 8 / 1024, ...
                                       'addedKiB', after - before)));
  fclose(fid);
  return;
end

results = struct('name', {}, 'callMs', {}, 'floorMs', {}, 'runs', {}, 'total', {});
for k = 1:numel(cases)
  c = cases(k);
  cost = readCase(dataDir, c);
  % One call of each first: the module is loaded and the time of one call
  % sets how many runs the median is taken over.
  tic;
  [assignment, totalCost] = optimalAssignment(cost);
  first = toc;
  clear assignment;
  [assignment, ~] = hostFloor(cost);
  clear assignment;
  runs = max(5, min(25, round(0.5 / max(first, 1e-6))));
  callTimes = zeros(runs, 1);
  floorTimes = zeros(runs, 1);
  for r = 1:runs
    tic;
    [assignment, ~] = hostFloor(cost);
    floorTimes(r) = toc;
    clear assignment;
    tic;
    [assignment, totalCost] = optimalAssignment(cost);
    callTimes(r) = toc;
    clear assignment;
  end
  results(end + 1) = struct('name', c.name, 'callMs', median(callTimes) * 1e3, ...
                            'floorMs', median(floorTimes) * 1e3, ...
                            'runs', runs, 'total', num2hex(totalCost)); %#ok<AGROW>
  printf('octave %-28s: call %10.3f ms, floor %8.3f ms, %d runs\n', c.name, median(callTimes) * 1e3, ...
         median(floorTimes) * 1e3, runs);
  fflush(stdout);
end
fid = fopen(outputFile, 'w');
fprintf(fid, '%s', jsonencode(results));
fclose(fid);
end

function cost = readCase(dataDir, c)
fid = fopen(fullfile(dataDir, [c.name '.bin']), 'r');
cost = fread(fid, [c.rows, c.columns], 'double=>double');
fclose(fid);
end
