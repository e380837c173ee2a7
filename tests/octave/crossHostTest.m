function crossHostTest(runner, trackPairErrorsModule, optimalAssignmentModule, workDir)
%CROSSHOSTTEST  The same calls through Octave and through the stand-in host
%   give bit-identical outputs, and the same refusals.
%
%   crossHostTest(runner, trackPairErrorsModule, optimalAssignmentModule, workDir)
%
%   Writes a table of calls to workDir/cases.txt, has the stand-in host's
%   case runner (the program RUNNER, loading the two stand-in module files)
%   run them into workDir/results.txt, runs the same calls here on the
%   Octave-built modules, and compares every output element bit for bit
%   (NaN and the sign of zero included), every output's shape, and every
%   refusal's identifier.

if ~exist(workDir, 'dir')
  mkdir(workDir);
end
cases = [trackPairErrorsCases(), optimalAssignmentCases()];
caseFile = fullfile(workDir, 'cases.txt');
resultFile = fullfile(workDir, 'results.txt');
writeCases(caseFile, cases);

command = sprintf('"%s" "%s" "%s" "%s" "%s"', runner, trackPairErrorsModule, optimalAssignmentModule, ...
                  caseFile, resultFile);
[status, output] = system(command);
fprintf('%s', output);
if status ~= 0
  error('crossHostTest: the stand-in case runner failed with status %d', status);
end
standin = readResults(resultFile);
if numel(standin) ~= numel(cases)
  error('crossHostTest: the stand-in host returned %d results for %d cases', numel(standin), numel(cases));
end

failures = {};
for k = 1:numel(cases)
  c = cases{k};
  s = standin{k};
  if ~strcmp(s.name, c.name)
    failures{end + 1} = sprintf('case %d: stand-in result is for %s, not %s', k, s.name, c.name); %#ok<AGROW>
    continue;
  end
  outputs = cell(1, c.nargout);
  refusedAs = '';
  try
    [outputs{:}] = feval(c.command, c.inputs{:});
  catch refusal
    refusedAs = refusal.identifier;
  end
  if ~strcmp(refusedAs, s.refusedAs)
    failures{end + 1} = sprintf('%s: refused as "%s" in Octave, as "%s" in the stand-in', c.name, refusedAs, ...
                                s.refusedAs); %#ok<AGROW>
    continue;
  end
  if ~isempty(refusedAs)
    continue;
  end
  if numel(s.outputs) ~= c.nargout
    failures{end + 1} = sprintf('%s: %d outputs in the stand-in, %d requested', c.name, numel(s.outputs), ...
                                c.nargout); %#ok<AGROW>
    continue;
  end
  for o = 1:c.nargout
    label = sprintf('%s, output %d', c.name, o);
    mine = outputs{o};
    theirs = s.outputs{o};
    if isempty(theirs.kind)
      failures{end + 1} = sprintf('%s: not stored by the stand-in', label); %#ok<AGROW>
    elseif ~isa(mine, 'double') || ~isreal(mine) || ndims(mine) ~= 2
      failures{end + 1} = sprintf('%s: not a real double matrix in Octave', label); %#ok<AGROW>
    elseif ~isequal(size(mine), theirs.size)
      failures{end + 1} = sprintf('%s: %s in Octave, %s in the stand-in', label, mat2str(size(mine)), ...
                                  mat2str(theirs.size)); %#ok<AGROW>
    elseif ~isempty(mine)
      bits = lower(hexOf(mine));
      differing = find(any(bits ~= theirs.hex, 2));
      if ~isempty(differing)
        e = differing(1);
        failures{end + 1} = sprintf('%s: %d elements differ, first element %d: %s in Octave, %s in the stand-in', ...
                                    label, numel(differing), e, bits(e, :), theirs.hex(e, :)); %#ok<AGROW>
      end
    end
  end
end
finishTest(mfilename, failures, numel(cases));
end

% ---------------------------------------------------------------- the cases

function cases = trackPairErrorsCases()
cases = {};
add = @(name, nargout, varargin) struct('name', name, 'command', 'trackPairErrors', 'nargout', nargout, ...
                                        'inputs', {varargin});

% Lists of noisy observations of the same tracks, measures spread around the
% thresholds, fractional frame numbers and dropped frames.
[listA, listB] = noisyLists(7);
thresholds = {0.5, false; 0.3, false; 0.8, false; 0.7, true; 2.5, true; NaN, true; -Inf, false; Inf, true};
for k = 1:size(thresholds, 1)
  cases{end + 1} = add(sprintf('noisy_lists_%d', k), 3, listA, listB, thresholds{k, 1}, ...
                       double(thresholds{k, 2})); %#ok<AGROW>
end
cases{end + 1} = add('noisy_lists_transposed', 3, listB', listA', 0.5, 0);
cases{end + 1} = add('noisy_lists_mode_nan', 3, listA, listB, 0.7, NaN);
cases{end + 1} = add('noisy_lists_mode_minus_zero', 3, listA, listB, 0.5, -0);
cases{end + 1} = add('noisy_lists_one_output', 1, listA, listB, 0.5, 0);

% Values at the edges of the arithmetic.
frames = @(f) trajectory(f);
cases{end + 1} = add('nan_frame_numbers', 3, {frames([1 NaN 3]), frames([1 3])}, {frames([1 3]), frames([1 NaN 3])}, 1, 1);
cases{end + 1} = add('nan_world_position', 3, {trajectory(1:2, [], [NaN 0])}, {trajectory(1:2, [], [0 0])}, 1, 1);
cases{end + 1} = add('overflowing_distance', 3, {trajectory(1, [], [1e200 0])}, {trajectory(1, [], [-1e200 0])}, 1e308, 1);
cases{end + 1} = add('box_far_out', 3, {trajectory(1, [1e16 0 1 1])}, {trajectory(1, [1e16 0 1 1])}, 0.5, 0);
cases{end + 1} = add('ratio_just_above_one', 3, {trajectory(1, [0.1 0.1 0.2 0.2])}, {trajectory(1, [0.1 0.1 0.2 0.2])}, 1, 0);
cases{end + 1} = add('nan_left_edge', 3, {trajectory(1, [NaN 0 2 2])}, {trajectory(1, [0 0 2 2])}, 0.5, 0);
cases{end + 1} = add('zero_area_boxes', 3, {trajectory(1:2, [0 0 0 0])}, {trajectory(1:2, [0 0 0 0]), trajectory(2, [0 0 1 1])}, 0.5, 0);
cases{end + 1} = add('rows_out_of_order', 3, {frames([5 -3])}, {frames([0 10])}, 1e9, 1);
cases{end + 1} = add('truncated_spans', 3, {frames([1 5.5]), frames([1 4.9])}, {frames([5.9 7]), frames([5 6])}, 1e9, 1);
cases{end + 1} = add('negative_zero_frames', 3, {frames(-0)}, {frames(0)}, 1, 1);
cases{end + 1} = add('rows_without_partner', 3, {zeros(0, 8), frames(1:3)}, {frames(2:4), zeros(0, 8)}, 1, 1);
cases{end + 1} = add('column_list_and_wide_matrices', 3, {trajectory(1:4, [], [], 11); trajectory(3:9, [], [1 1], 9); frames(2)}, ...
                     {trajectory(2:5, [], [0.5 0.5], 10)}, 0.75, 1);
cases{end + 1} = add('empty_first_list', 3, {}, listB, 0.5, 0);
cases{end + 1} = add('empty_second_list', 3, listA, cell(1, 0), 0.5, 0);

% Refusals: both hosts refuse the same calls with the same identifier.
cases{end + 1} = add('refused_three_inputs', 3, listA, listB, 0.5);
cases{end + 1} = add('refused_list_not_cell', 3, frames(1:3), listB, 0.5, 0);
cases{end + 1} = add('refused_nested_cell', 3, {{frames(1)}}, listB, 0.5, 0);
cases{end + 1} = add('refused_too_few_columns', 3, {ones(1, 6)}, {ones(1, 6)}, 0.5, 1);
cases{end + 1} = add('refused_empty_threshold', 3, listA, listB, zeros(1, 0), 0);
cases{end + 1} = add('refused_threshold_cell', 3, listA, listB, {0.5}, 0);
cases{end + 1} = add('refused_five_inputs', 3, listA, listB, 0.5, 0, 1);
cases{end + 1} = add('refused_four_outputs', 4, listA, listB, 0.5, 0);
end

function cases = optimalAssignmentCases()
cases = {};
add = @(name, nargout, cost) struct('name', name, 'command', 'optimalAssignment', 'nargout', nargout, ...
                                    'inputs', {{cost}});
rand('state', 11);  %#ok<RAND>
randn('state', 11); %#ok<RAND>
cases{end + 1} = add('empty_0x0', 2, zeros(0, 0));
cases{end + 1} = add('empty_0x3', 2, zeros(0, 3));
cases{end + 1} = add('empty_3x0', 2, zeros(3, 0));
cases{end + 1} = add('scalar', 2, 5);
cases{end + 1} = add('scalar_padding_cost', 2, 1e8);
cases{end + 1} = add('scalar_minus_zero', 2, -0);
cases{end + 1} = add('wide', 2, [1 5 9; 2 8 3]);
cases{end + 1} = add('tall', 2, [1 5; 2 8; 9 3]);
cases{end + 1} = add('padding_cost_pair', 2, [1e8 1e8; 1 1e8]);
cases{end + 1} = add('row_order_sum', 2, [1e16 1e300 1e300; 1e300 1 1e300; 1e300 1e300 -1e16]);
cases{end + 1} = add('nan_cost', 2, [NaN 1; 1 0]);
cases{end + 1} = add('all_infinite', 2, Inf(3));
cases{end + 1} = add('mixed_infinities', 2, [Inf 1 -Inf; 1 Inf 2; 0 -Inf Inf]);
cases{end + 1} = add('uniform_12x12', 2, rand(12));
cases{end + 1} = add('ties_15x9', 2, randi(5, 15, 9));
cases{end + 1} = add('ties_9x15', 2, randi(5, 9, 15));
cases{end + 1} = add('wide_range_30x30', 2, 1e6 * randn(30));
cases{end + 1} = add('within_tolerance_8x8', 2, 1 + 1e-11 * rand(8));
cases{end + 1} = add('one_output', 1, rand(4, 6));
cases{end + 1} = add('refused_no_input_cell', 2, {1});
cases{end + 1} = add('refused_three_outputs', 3, rand(3));
cases{end + 1} = struct('name', 'refused_two_inputs', 'command', 'optimalAssignment', 'nargout', 2, ...
                        'inputs', {{rand(3), 1}});
end

function [listA, listB] = noisyLists(seed)
% Five tracks over frames 1..40 seen twice with independent noise: boxes
% jittered by a few pixels, positions by a fraction of a metre, frames
% dropped at random, one list with half-frame offsets in one track.
rand('state', seed);  %#ok<RAND>
randn('state', seed); %#ok<RAND>
listA = cell(1, 5);
listB = cell(1, 4);
for t = 1:5
  first = randi(10);
  last = first + 10 + randi(25);
  f = (first:last)';
  left = 40 * t + 2 * (f - first) + 3 * rand;
  box = [left, 30 + 5 * rand(size(f)), 20 + rand(size(f)), 40 + rand(size(f))];
  world = [t + 0.05 * (f - first), 2 + 0.1 * rand(size(f))];
  listA{t} = observe(f, box, world, 0.85);
  if t <= 4
    listB{t} = observe(f, box, world, 0.8);
  end
end
listB{3}(:, 1) = listB{3}(:, 1) + 0.5 * (mod(listB{3}(:, 1), 3) == 0);
listB{end + 1} = observe((5:20)', [300 + 10 * rand(16, 2), 20 * ones(16, 2)], 10 * rand(16, 2), 1);
end

function matrix = observe(f, box, world, keep)
rows = find(rand(size(f)) < keep);
n = numel(rows);
matrix = [f(rows), zeros(n, 1), box(rows, :) + 2 * randn(n, 4), world(rows, :) + 0.3 * randn(n, 2)];
matrix = sortrows(matrix, 1);
end

% ------------------------------------------------------------ the case file

function writeCases(file, cases)
fid = fopen(file, 'w');
if fid < 0
  error('crossHostTest: cannot write %s', file);
end
closer = onCleanup(@() fclose(fid));
for k = 1:numel(cases)
  c = cases{k};
  fprintf(fid, 'case %s %s %d %d', c.name, c.command, c.nargout, numel(c.inputs));
  for i = 1:numel(c.inputs)
    writeValue(fid, c.inputs{i});
  end
  fprintf(fid, '\n');
end
end

function writeValue(fid, value)
if ndims(value) ~= 2
  error('crossHostTest: only two-dimensional values can be written');
end
if iscell(value)
  fprintf(fid, ' cell %d %d', size(value, 1), size(value, 2));
  for k = 1:numel(value)
    writeValue(fid, value{k});
  end
elseif isa(value, 'double') && isreal(value) && ~issparse(value)
  fprintf(fid, ' double %d %d', size(value, 1), size(value, 2));
  if ~isempty(value)
    digits = cellstr(hexOf(value));
    fprintf(fid, ' %s', digits{:});
  end
else
  error('crossHostTest: cannot write a %s value', class(value));
end
end

function hex = hexOf(value)
hex = num2hex(value(:));
end

function results = readResults(file)
tokens = regexp(strtrim(fileread(file)), '\s+', 'split');
results = {};
k = 1;
while k <= numel(tokens)
  if ~strcmp(tokens{k}, 'case')
    error('crossHostTest: unexpected "%s" in %s', tokens{k}, file);
  end
  r.name = tokens{k + 1};
  r.refusedAs = '';
  r.outputs = {};
  if strcmp(tokens{k + 2}, 'refused')
    r.refusedAs = tokens{k + 3};
    k = k + 4;
  else
    count = str2double(tokens{k + 3});
    k = k + 4;
    for o = 1:count
      output.kind = tokens{k};
      if strcmp(output.kind, 'none')
        output.kind = '';
        output.size = [-1 -1];
        output.hex = '';
        k = k + 1;
      else
        output.size = [str2double(tokens{k + 1}), str2double(tokens{k + 2})];
        n = prod(output.size);
        output.hex = lower(char(tokens(k + 3:k + 2 + n)));
        k = k + 3 + n;
      end
      r.outputs{o} = output;
    end
  end
  results{end + 1} = r; %#ok<AGROW>
end
end
