function runCrossHostCases(caseFile, resultFile)
%RUNCROSSHOSTCASES  Runs the calls of a case file through the Octave-built
%   modules and writes what each gave to a result file: the bits of every
%   output, or the refusal's identifier and message.
%
%   runCrossHostCases(caseFile, resultFile)
%
%   Both files are whitespace-separated tokens; every double is the 16
%   hexadecimal digits of its bit pattern, so nothing is lost on the way
%   (NaN payloads and the sign of zero included).  Each call asks for every
%   output the command has, as a Python call always gets them.
%
%   Case file, one entry per call:
%     case <name> <command> <input count> <value>...
%     value := double <dimension count> <dimensions>... <hex>...   (column-major)
%            | complex <rows> <columns> <hex of real parts>... <hex of imaginary parts>...
%            | cell <rows> <columns> <value>...                    (column-major)
%            | char <text without spaces>
%
%   Result file, one entry per call:
%     case <name> outputs <count> (<rows> <columns> <hex>...)...
%     case <name> refused <identifier> <message as hexadecimal UTF-8 bytes>

tokens = regexp(strtrim(fileread(caseFile)), '\s+', 'split');
out = fopen(resultFile, 'w');
if out < 0
  error('runCrossHostCases: cannot write %s', resultFile);
end
closer = onCleanup(@() fclose(out));
outputCounts = struct('trackPairErrors', 3, 'optimalAssignment', 2);
k = 1;
while k <= numel(tokens)
  if ~strcmp(tokens{k}, 'case')
    error('runCrossHostCases: expected "case", found "%s"', tokens{k});
  end
  name = tokens{k + 1};
  command = tokens{k + 2};
  inputs = cell(1, str2double(tokens{k + 3}));
  k = k + 4;
  for i = 1:numel(inputs)
    [inputs{i}, k] = readValue(tokens, k);
  end
  outputs = cell(1, outputCounts.(command));
  try
    [outputs{:}] = feval(command, inputs{:});
  catch refusal
    fprintf(out, 'case %s refused %s %s\n', name, refusal.identifier, sprintf('%02x', double(refusal.message)));
    continue;
  end
  fprintf(out, 'case %s outputs %d', name, numel(outputs));
  for o = 1:numel(outputs)
    fprintf(out, ' %d %d', size(outputs{o}, 1), size(outputs{o}, 2));
    if ~isempty(outputs{o})
      digits = cellstr(lower(num2hex(outputs{o}(:))));
      fprintf(out, ' %s', digits{:});
    end
  end
  fprintf(out, '\n');
end
end

function [value, k] = readValue(tokens, k)
switch tokens{k}
  case 'double'
    count = str2double(tokens{k + 1});
    dimensions = str2double(tokens(k + 2:k + 1 + count));
    k = k + 2 + count;
    [value, k] = readDoubles(tokens, k, dimensions);
  case 'complex'
    dimensions = str2double(tokens(k + 1:k + 2));
    [realPart, k] = readDoubles(tokens, k + 3, dimensions);
    [imaginaryPart, k] = readDoubles(tokens, k, dimensions);
    value = complex(realPart, imaginaryPart);
  case 'cell'
    value = cell(str2double(tokens{k + 1}), str2double(tokens{k + 2}));
    k = k + 3;
    for i = 1:numel(value)
      [value{i}, k] = readValue(tokens, k);
    end
  case 'char'
    value = tokens{k + 1};
    k = k + 2;
  otherwise
    error('runCrossHostCases: unknown value kind "%s"', tokens{k});
end
end

function [value, k] = readDoubles(tokens, k, dimensions)
n = prod(dimensions);
value = zeros(dimensions);
if n > 0
  value(:) = hex2num(char(tokens(k:k + n - 1)));
end
k = k + n;
end
