function chainedCommandsTest()
%CHAINEDCOMMANDSTEST  The first output of trackPairErrors, fed straight to
%   optimalAssignment, matches the trajectories of two lists one to one.

% Three reference tracks, each at a place of its own (world x = 10, 20, 30;
% box left edge 100, 200, 300), and four estimates: estimate 1 is reference
% 3, estimate 2 is reference 1 without its last frame, estimate 3 is
% spurious, estimate 4 is reference 2 slightly off.
track = @(frames, place, offset) trajectory(frames, [10 * place + offset, 50, 40, 80], [place + offset / 10, 0]);
reference = {track(1:10, 10, 0), track(5:20, 20, 0), track(1:8, 30, 0)};
estimate = {track(1:8, 30, 0), track(1:9, 10, 2), track(1:5, 99, 0), track(5:20, 20, 3)};
matched = zeros(3, 4);
matched(1, 2) = 1;
matched(2, 4) = 1;
matched(3, 1) = 1;
missedFrames = 1;  % frame 10 of reference 1

failures = {};
modes = {'world mode', 0.5, true; 'box mode', 0.5, false};
for m = 1:size(modes, 1)
  [name, threshold, worldCoordinates] = modes{m, :};
  pairCost = trackPairErrors(reference, estimate, threshold, worldCoordinates);
  [assignment, totalCost] = optimalAssignment(pairCost);
  failures = expectSame(failures, [name ', assignment'], assignment, matched);
  failures = expectSame(failures, [name ', total'], totalCost, missedFrames);
  failures = expectSame(failures, [name ', total is the sum of the chosen pair costs'], totalCost, ...
                        sum(pairCost(assignment == 1)));

  % The other way round: four rows, three columns, the spurious estimate's
  % row left without a partner.
  [assignment, totalCost] = optimalAssignment(trackPairErrors(estimate, reference, threshold, worldCoordinates));
  failures = expectSame(failures, [name ', transposed assignment'], assignment, matched');
  failures = expectSame(failures, [name ', transposed total'], totalCost, missedFrames);
end

% An empty list gives an empty block, and an empty assignment of its shape.
[assignment, totalCost] = optimalAssignment(trackPairErrors({}, estimate, 0.5, true));
failures = expectSame(failures, 'empty reference list, assignment', assignment, zeros(0, 4));
failures = expectSame(failures, 'empty reference list, total', totalCost, 0);

finishTest(mfilename, failures, 2 * size(modes, 1) + 1);
end
