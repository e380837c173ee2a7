function memoryCapTest(capBytes)
%MEMORYCAPTEST  Run by an octave-cli whose address space is capped (ulimit
%   -v, CAPBYTES bytes): calls whose storage would pass the cap are refused
%   with the commands' own notEnoughMemory, naming the address-space limit
%   (or the control group's, on a machine whose cgroup allows even less),
%   before anything is obtained; smaller calls still run under the same cap.

failures = {};
% The cap set by the shell, or a tighter limit of the machine's own: either
% way the message names the limit that applies and its value.
limitNamed = {sprintf('address-space limit (RLIMIT_AS, set by ulimit -v) is %d bytes', capBytes), ...
              'memory limit of the process''s control group (cgroup) is'};

% A 12000-by-12000 cost matrix (1.15 GB) fits, but solving it needs its
% padded copy and the assignment matrix as well, 2.3 GB more.
cost = rand(12000);
try
  optimalAssignment(cost);
  failures{end + 1} = 'optimalAssignment(rand(12000)) was not refused';
catch refusal
  failures = expectRefusal(failures, 'optimalAssignment(rand(12000))', refusal, ...
                           'optimalAssignment:notEnoughMemory', {'12000 by 12000', limitNamed});
end
clear cost

% 20000 by 20000 pairs: 9.6 GB of blocks, from small lists.
one = {[1 0 0 0 1 1 0 0]};
try
  trackPairErrors(repmat(one, 1, 20000), repmat(one, 1, 20000), 1, true);
  failures{end + 1} = 'trackPairErrors of 20000 by 20000 pairs was not refused';
catch refusal
  failures = expectRefusal(failures, 'trackPairErrors of 20000 by 20000 pairs', refusal, ...
                           'trackPairErrors:notEnoughMemory', {'20000 by 20000', limitNamed});
end

% Under the same cap, calls that fit run.
[assignment, totalCost] = optimalAssignment(magic(3000));
failures = expectSame(failures, 'optimalAssignment(magic(3000)) pairs', sum(assignment(:)), 3000);
failures = expectSame(failures, 'optimalAssignment(magic(3000)) total is finite', isfinite(totalCost), true);
pairCost = trackPairErrors(repmat(one, 1, 2000), repmat(one, 1, 2000), 1, true);
failures = expectSame(failures, 'trackPairErrors of 2000 by 2000 pairs', pairCost, zeros(2000));

finishTest(mfilename, failures, 4);
end

function failures = expectRefusal(failures, label, refusal, identifier, parts)
if ~strcmp(refusal.identifier, identifier)
  failures{end + 1} = sprintf('%s: identifier "%s" (message "%s"), expected %s', label, refusal.identifier, ...
                              refusal.message, identifier);
  return;
end
% A part given as a cell of texts is met by any one of them.
for p = 1:numel(parts)
  choices = parts{p};
  if ~iscell(choices)
    choices = {choices};
  end
  if ~any(cellfun(@(text) ~isempty(strfind(refusal.message, text)), choices))
    failures{end + 1} = sprintf('%s: message "%s" lacks "%s"', label, refusal.message, strjoin(choices, '" or "')); %#ok<AGROW>
  end
end
end
