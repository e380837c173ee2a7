function optimalAssignmentResultsTest()
%OPTIMALASSIGNMENTRESULTSTEST  optimalAssignment in Octave against a table
%   of documented results: empty inputs, the padding cost, wide and tall
%   matrices, and the order in which the total is summed.

big = 1e300;  % keeps a cell out of every optimal assignment
cases = {
  % name, cost, assignment, totalCost
  '0-by-0', zeros(0, 0), zeros(0, 0), 0
  '0-by-3', zeros(0, 3), zeros(0, 3), 0
  '4-by-0', zeros(4, 0), zeros(4, 0), 0
  '1-by-1 cost 5', 5, 1, 5
  '1-by-1 cost equal to the padding cost', 1e8, 0, 0
  '1-by-1 cost just below the padding cost', 1e8 - 1, 1, 1e8 - 1
  'wide: 2-by-3', [1 5 9; 2 8 3], [1 0 0; 0 0 1], 4
  'tall: 3-by-2, middle row unpaired', [1 5; 2 8; 9 3], [1 0; 0 0; 0 1], 4
  'pair at the padding cost not reported', [1e8 1e8; 1 1e8], [0 0; 1 0], 1
  'negative costs', [-1 -5; -2 -3], [0 1; 1 0], -7
  % Summed in ascending row order from 0: (1e16 + 1) rounds to 1e16, and
  % adding -1e16 gives 0; any other order gives 1.
  'total summed in row order', [1e16 big big; big 1 big; big big -1e16], eye(3), 0
  'fractional costs', [0.1 0.7; 0.2 0.4], [1 0; 0 1], 0.1 + 0.4
};

failures = {};
for k = 1:size(cases, 1)
  [name, cost, expectedAssignment, expectedTotal] = cases{k, :};
  [assignment, totalCost] = optimalAssignment(cost);
  failures = expectSame(failures, [name ', assignment'], assignment, expectedAssignment);
  failures = expectSame(failures, [name ', totalCost'], totalCost, expectedTotal);
  onlyFirst = optimalAssignment(cost);
  failures = expectSame(failures, [name ', one output requested'], onlyFirst, expectedAssignment);
end

% Larger problems: a permutation hidden in a matrix of larger costs is found
% exactly, in both orientations.
permutation = [4 1 5 2 3];
cost = 10 + reshape(mod((1:35) * 7, 11), 5, 7);
for row = 1:5
  cost(row, permutation(row)) = row;
end
expected = zeros(5, 7);
expected(sub2ind(size(expected), 1:5, permutation)) = 1;
[assignment, totalCost] = optimalAssignment(cost);
failures = expectSame(failures, 'hidden permutation, 5-by-7', assignment, expected);
failures = expectSame(failures, 'hidden permutation, 5-by-7, total', totalCost, 15);
[assignment, totalCost] = optimalAssignment(cost');
failures = expectSame(failures, 'hidden permutation, 7-by-5', assignment, expected');
failures = expectSame(failures, 'hidden permutation, 7-by-5, total', totalCost, 15);

% A million rows in one column, once refused as a square of 8 terabytes:
% padding is not stored, and the greedy start pairs row 1 with the column.
[assignment, totalCost] = optimalAssignment(zeros(1e6, 1));
expected = sparse(1, 1, 1, 1e6, 1);
failures = expectSame(failures, 'a million rows, one column', isequal(assignment, full(expected)), true);
failures = expectSame(failures, 'a million rows, one column, total', totalCost, 0);

finishTest(mfilename, failures, size(cases, 1) + 3);
end
