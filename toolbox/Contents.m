% Trajectory evaluation (trajeval): frame-level comparison of trajectories.
% Version 1.0.0 18-Dec-2026
%
% Commands (compiled modules)
%   trackPairErrors      - Frames without acceptable partner, per trajectory pair.
%   optimalAssignment    - Least-cost one-to-one assignment of rows to columns.
%
% Checks
%   checkTrajectories    - Finds trajectories that trackPairErrors would misread.
%
% Example (in examples/ of the repository; in the Octave package beside these)
%   evaluateTrajectories - Matches estimated trajectories to reference ones.
%
% Building, at the top of the repository (not part of the Octave package)
%   buildModules         - Builds the trackPairErrors and optimalAssignment modules.
