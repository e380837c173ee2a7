function exampleReaderTest()
%EXAMPLEREADERTEST  The example's reader of frame record files: headers,
%   comments and blank lines are skipped and spaces, tabs or commas separate
%   the fields (the shipped estimate written in such forms gives the same
%   results); a file without records is a list with no trajectories, whose
%   every frame of the other list is unmatched, as the report says; a line
%   it cannot read stops it with an error naming the file and the line; and
%   frames that checkTrajectories reports are named, by line, in a warning.

here = fileparts(which('evaluateTrajectories'));
referenceFile = fullfile(here, 'reference.txt');
estimateFile = fullfile(here, 'estimate.txt');
work = tempname();
mkdir(work);
cleanup = onCleanup(@() removeFolder(work));

[~, expected] = evaluate(referenceFile, estimateFile);
% The estimate's records without its comment lines, one per line.
records = regexp(fileread(estimateFile), '\n', 'split');
records = records(~cellfun(@isempty, records) & ~strncmp(records, '%', 1));
joined = @(lines, ending) [strjoin(lines, ending) ending];
% A record line with its fields joined by the given separator.
separated = @(separator) cellfun(@(line) strjoin(regexp(line, ' +', 'split'), separator), records, ...
                                 'UniformOutput', false);
header = 'frame id left top width height worldX worldY';

failures = {};
sameAsShipped = {
  'a header and CRLF line ends', [header char([13 10]) joined(records, char([13 10]))]
  'a comma-separated header and fields', [strrep(header, ' ', ',') char(10) joined(separated(','), char(10))]
  'comma and space', joined(separated(', '), char(10))
  'space before commas, leading blanks', joined(strcat({'  '}, separated(' ,')), char(10))
  'tabs, blank lines, # and % comments', ['# written by hand' char(10) char(10) ...
                                           joined(separated(char(9)), [char(10) '% next' char(10) char(10)])]
};
for k = 1:size(sameAsShipped, 1)
  [label, text] = sameAsShipped{k, :};
  file = writeFile(work, k, text);
  try
    [~, results] = evaluate(referenceFile, file);
    failures = expectSame(failures, [label ': results'], results, expected);
  catch problem
    failures{end + 1} = sprintf('%s: %s', label, problem.message); %#ok<AGROW>
  end
end

% Files without records: an empty list, every frame of the other unmatched.
withoutRecords = {
  'an empty file', ''
  'a header only', [strrep(header, ' ', ',') char(10)]
  'comments and blank lines only', sprintf('%% nothing found\n\n# at all\n   \n')
};
for k = 1:size(withoutRecords, 1)
  [label, text] = withoutRecords{k, :};
  file = writeFile(work, 10 + k, text);
  [report, results] = evaluate(referenceFile, file);
  failures = expectSame(failures, [label ': frames without a partner'], [results.framesWithoutPartner], [344 344]);
  failures = expectSame(failures, [label ': unmatched references'], results(1).unmatchedReference, (1:6)');
  failures = expectSame(failures, [label ': recall and F1'], [results.recall, results.f1], [0 0 0 0]);
  failures = expectSame(failures, [label ': precision'], isnan([results.precision]), [true true]);
  failures = expectParts(failures, label, report, {
    'the file holds no frame records', 1
    'The estimate holds no trajectories: every reference frame is without a partner.', 2
    'Matched pairs: none', 2
    'Unmatched estimated trajectories: none', 2
    'Frame-level precision n/a, recall 0.000, F1 0.000', 2});
end
empty = writeFile(work, 20, '');
[report, results] = evaluate(empty, estimateFile);
failures = expectSame(failures, 'empty reference: frames without a partner', [results.framesWithoutPartner], [300 300]);
failures = expectParts(failures, 'empty reference', report, {
  'The reference holds no trajectories: every estimated frame is without a partner.', 2
  'Unmatched estimated trajectories: 101 (74 frames), 102 (20 frames)', 2});
[report, results] = evaluate(empty, empty);
failures = expectSame(failures, 'both empty: frames without a partner', [results.framesWithoutPartner], [0 0]);
failures = expectParts(failures, 'both empty', report, {'Frames without an acceptable partner: 0 of 0', 2
                                                       'precision n/a, recall n/a, F1 n/a', 2});

% Lines that are not records: the file and the line are named.
good = '1 101 10 10 5 5 0 0';
unreadable = {
  'seven numbers', {good, '% c', '2 101 10 10 5 5 0'}, 3, 'holds 7 fields, but a frame record holds 8 numbers'
  'nine numbers', {'1 101 10 10 5 5 0 0 9'}, 1, 'holds 9 fields'
  'a word in a record', {good, '2 101 10 ten 5 5 0 0'}, 2, 'field 4, "ten", is not a number'
  'an empty field', {'1,101,10,,5,5,0,0'}, 1, 'field 4 is empty'
  'text after the records', {good, 'end of data'}, 2, 'field 1, "end", is not a number'
  'a header after the records', {good, header}, 2, 'field 1, "frame", is not a number'
  'a NaN identifier', {good, '2 NaN 10 10 5 5 0 0'}, 2, 'the identifier (field 2) is NaN'
  'a complex number', {'1 101 10 10 5 5 0 2i'}, 1, 'field 8, "2i", is not a number'
};
for k = 1:size(unreadable, 1)
  [label, lines, line, part] = unreadable{k, :};
  file = writeFile(work, 30 + k, joined(lines, char(10)));
  try
    evaluate(referenceFile, file);
    failures{end + 1} = sprintf('%s: the file was read', label); %#ok<AGROW>
  catch problem
    failures = expectSame(failures, [label ': identifier'], problem.identifier, 'evaluateTrajectories:badRecord');
    where = sprintf('%s, line %d: ', file, line);
    if ~strncmp(problem.message, where, numel(where)) || isempty(strfind(problem.message, part))
      failures{end + 1} = sprintf('%s: message "%s", expected "%s...%s"', label, problem.message, where, ...
                                  part); %#ok<AGROW>
    end
  end
end

% Frames that checkTrajectories reports, named by line; none for the data
% as shipped.
suspect = {'% t', '1 7 0 0 1 1 0 0', '2 7 0 0 1 1 0 0', '2 7 0 0 1 1 0 0', '3.5 7 0 0 1 1 0 0', ...
           '4 8 0 0 1 1 0 0'};
file = writeFile(work, 40, joined(suspect, char(10)));
lastwarn('');
evaluate(file, estimateFile);
[message, identifier] = lastwarn();
failures = expectSame(failures, 'warning identifier', identifier, 'evaluateTrajectories:suspectFrames');
failures = expectParts(failures, 'warning', message, {
  [file ': checkTrajectories found 2 problems'], 1
  'line 4 (identifier 7, frame 2): repeatedFrame', 1
  'line 5 (identifier 7, frame 3.5): notWhole', 1});
lastwarn('');
evaluate(referenceFile, estimateFile);
[~, identifier] = lastwarn();
failures = expectSame(failures, 'no warning for the shipped data', identifier, '');

finishTest(mfilename, failures, size(sameAsShipped, 1) + size(withoutRecords, 1) + 2 + size(unreadable, 1) + 2);
end

function [report, results] = evaluate(referenceFile, estimateFile)
% The example's report and results; evalc takes in its warnings too, which
% lastwarn still returns.
report = evalc('results = evaluateTrajectories(referenceFile, estimateFile);');
end

function file = writeFile(folder, number, text)
file = fullfile(folder, sprintf('records%d.txt', number));
fid = fopen(file, 'w');
fwrite(fid, text);
fclose(fid);
end

function failures = expectParts(failures, label, text, parts)
% Each row of PARTS: a piece of text and how often TEXT must hold it.
for k = 1:size(parts, 1)
  found = numel(strfind(text, parts{k, 1}));
  if found ~= parts{k, 2}
    failures{end + 1} = sprintf('%s: "%s" appears %d times, not %d', label, parts{k, 1}, found, parts{k, 2}); %#ok<AGROW>
  end
end
end
