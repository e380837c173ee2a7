function exampleReportTest()
%EXAMPLEREPORTTEST  The example evaluation runs on the shipped data and its
%   report holds the lines that follow from how the estimate was made (see
%   examples/make_example_data.py): reference 2 split into estimates 102
%   and 103, references 3 and 4 swapped after frame 40 (so 3 goes with 105
%   and 4 with 104, which follow them longer), reference 5 missed, estimate
%   107 spurious, frames 50-55 of reference 6 missing.

report = evalc('results = evaluateTrajectories();');
fprintf('%s', report);

% Lines expected once per run, box mode and world mode.
perRun = {
  'reference 1 <-> estimate 101: '
  'reference 2 <-> estimate 103: reference 22 of 60, estimate 0 of 38'
  'reference 3 <-> estimate 105: '
  'reference 4 <-> estimate 104: '
  'reference 6 <-> estimate 106: reference 6 of 51, estimate 0 of 45'
  'Unmatched reference trajectories: 5 (31 frames)'
  'Unmatched estimated trajectories: 102 (20 frames), 107 (21 frames)'
  'Matched pairs'
};
failures = {};
for k = 1:numel(perRun)
  found = numel(strfind(report, perRun{k}));
  if found ~= 2
    failures{end + 1} = sprintf('"%s" appears %d times, not twice', perRun{k}, found); %#ok<AGROW>
  end
end
for line = {'Reference: 6 trajectories, 344 frames', 'Estimate:  7 trajectories, 300 frames', ...
            'Box mode, overlap ratio at least 0.5', 'World mode, distance at most 0.5 m'}
  if isempty(strfind(report, line{1}))
    failures{end + 1} = sprintf('the report lacks "%s"', line{1}); %#ok<AGROW>
  end
end
if numel(regexp(report, 'reference \d+ <-> estimate \d+')) ~= 10
  failures{end + 1} = 'the report does not list exactly five matched pairs per run';
end

% Frames without a partner, and precision, recall and F1 that agree with
% them: found frames are the frames of either list less those missed.
totals = regexp(report, 'Frames without an acceptable partner: (\d+) of 644', 'tokens');
scores = regexp(report, 'Frame-level precision (\d\.\d+), recall (\d\.\d+), F1 (\d\.\d+)', 'tokens');
if numel(totals) ~= 2 || numel(scores) ~= 2
  failures{end + 1} = 'the report lacks the totals or the scores of a run';
else
  for r = 1:2
    p = str2double(scores{r}{1});
    q = str2double(scores{r}{2});
    f1 = str2double(scores{r}{3});
    missed = str2double(totals{r}{1});
    found = 300 * results(r).precision + 344 * results(r).recall;
    if abs(p - results(r).precision) > 5e-4 || abs(q - results(r).recall) > 5e-4 || ...
       abs(f1 - 2 * p * q / (p + q)) > 2e-3 || abs(found - (644 - missed)) > 1e-9 || ...
       ~(p > 0 && p < 1 && q > 0 && q < 1)
      failures{end + 1} = sprintf('run %d: precision %g, recall %g, F1 %g and %d missed frames disagree', ...
                                  r, p, q, f1, missed); %#ok<AGROW>
    end
  end
end
finishTest(mfilename, failures, numel(perRun) + 3);
end
