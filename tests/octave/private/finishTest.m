function finishTest(name, failures, checked)
%FINISHTEST  Prints the outcome of a test file and raises an error, which
%   makes octave-cli exit with a nonzero status, when FAILURES is not empty.
%   CHECKED is the number of cases the test went through.
for k = 1:numel(failures)
  fprintf(2, 'FAILED %s\n', failures{k});
end
if ~isempty(failures)
  error('%s: %d failed checks in %d cases', name, numel(failures), checked);
end
fprintf('%s: all %d cases passed\n', name, checked);
end
