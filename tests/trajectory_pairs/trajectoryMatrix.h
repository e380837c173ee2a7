#pragma once

// Builds trajectory matrices for the tests: column-major doubles with eight
// columns (frame number, an unused column, left, top, width, height and the
// two world coordinates).

#include <cstddef>
#include <limits>
#include <vector>

struct FrameRow {
  double frame;
  double left;
  double top;
  double width;
  double height;
  double x;
  double y;
};

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Column 2 is never read; it holds NaN so that reading it would show.
inline std::vector<double> trajectoryMatrix(const std::vector<FrameRow>& rows) {
  const std::size_t count = rows.size();
  std::vector<double> data(8 * count);
  for (std::size_t r = 0; r < count; ++r) {
    const FrameRow& row = rows[r];
    const double columns[8] = {row.frame, notANumber, row.left, row.top, row.width, row.height, row.x, row.y};
    for (std::size_t c = 0; c < 8; ++c) data[r + c * count] = columns[c];
  }
  return data;
}

// A trajectory at one world position and with one box, over the given frames.
inline std::vector<double> trajectoryAt(const std::vector<double>& frames, double x = 0.0, double y = 0.0,
                                        double left = 0.0, double top = 0.0, double width = 1.0,
                                        double height = 1.0) {
  std::vector<FrameRow> rows;
  for (const double frame : frames) rows.push_back({frame, left, top, width, height, x, y});
  return trajectoryMatrix(rows);
}
