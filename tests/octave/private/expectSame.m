function failures = expectSame(failures, label, actual, expected)
%EXPECTSAME  Appends a line to FAILURES unless ACTUAL and EXPECTED have the
%   same class, the same size and, for doubles, the same bits in every
%   element (so -0 differs from 0 and a NaN matches only the same NaN).
problem = '';
if ~strcmp(class(actual), class(expected))
  problem = sprintf('class %s, expected %s', class(actual), class(expected));
elseif ischar(actual) && ~isequal(actual, expected)
  problem = sprintf('"%s", expected "%s"', actual, expected);
elseif ~isequal(size(actual), size(expected))
  problem = sprintf('size %s, expected %s', mat2str(size(actual)), mat2str(size(expected)));
elseif isa(actual, 'double')
  if ~isreal(actual) || ~isreal(expected)
    problem = 'complex value';
  elseif ~isequal(typecast(actual(:), 'uint64'), typecast(expected(:), 'uint64'))
    problem = sprintf('value %s, expected %s', mat2str(actual, 17), mat2str(expected, 17));
  end
elseif ~isequal(actual, expected)
  problem = 'different value';
end
if ~isempty(problem)
  failures{end + 1} = sprintf('%s: %s', label, problem);
end
end
