function matrix = trajectory(frames, box, position, columns)
%TRAJECTORY  A trajectory matrix: one row per frame number in FRAMES, the
%   bounding box BOX (1-by-4 or one row per frame: left, top, width, height)
%   in columns 3-6 and the world position POSITION (1-by-2 or one row per
%   frame) in columns 7-8.  COLUMNS (default 8) cuts or pads the matrix.
if nargin < 2 || isempty(box), box = [0 0 1 1]; end
if nargin < 3 || isempty(position), position = [0 0]; end
if nargin < 4, columns = 8; end
frames = frames(:);
rows = numel(frames);
if size(box, 1) == 1, box = repmat(box, rows, 1); end
if size(position, 1) == 1, position = repmat(position, rows, 1); end
full = [frames, zeros(rows, 1), box, position];
if columns <= 8
  matrix = full(:, 1:columns);
else
  matrix = [full, zeros(rows, columns - 8)];
end
end
