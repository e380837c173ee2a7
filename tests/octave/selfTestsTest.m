function selfTestsTest(names)
%SELFTESTSTEST  Runs the self-tests (the %! blocks) of the named functions
%   as the path finds them, and fails unless each has some and all pass.
failures = {};
for k = 1:numel(names)
  [passed, total] = test(names{k}, 'quiet');
  fprintf('%s: %d of %d self-tests passed\n', names{k}, passed, total);
  if total == 0
    failures{end + 1} = sprintf('%s has no self-tests (%s)', names{k}, which(names{k})); %#ok<AGROW>
  elseif passed < total
    failures{end + 1} = sprintf('%s: %d of %d self-tests failed', names{k}, total - passed, total); %#ok<AGROW>
  end
end
finishTest(mfilename, failures, numel(names));
end
