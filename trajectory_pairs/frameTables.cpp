/*
 * Screens a trajectory's frame numbers and lays its rows out by frame. frameTableLength accepts or
 * rejects the rows, frameTableStride and frameTablePlanes size the storage that the caller
 * provides, and fillFrameTable writes it. The table only points into that storage, which must
 * therefore outlive it. fillFrameTable checks nothing itself: its casts and indices rely on
 * frameTableLength having accepted the same rows.
 */
#include "frameTables.h"

#include <cmath>
#include <limits>

int64_t frameTableLength(const double* trajectory, int32_t rows) {
  if (rows <= 0) return -1;
  const double lowest = static_cast<double>(std::numeric_limits<int32_t>::min());
  const double highest = static_cast<double>(std::numeric_limits<int32_t>::max());
  // Minus infinity lets any finite first frame pass the order test.
  double previous = -std::numeric_limits<double>::infinity();
  for (int32_t r = 0; r < rows; ++r) {
    const double frame = trajectory[r];
    // NaN fails every one of these comparisons.
    if (!(frame > previous && frame >= lowest && frame <= highest && frame == std::trunc(frame))) return -1;
    previous = frame;
  }
  // Subtracted in 64 bits, since two 32-bit frame numbers can lie further apart than 32 bits hold.
  // Frames 3, 4 and 7 give 7 - 3 + 1 = 5, within the 28 that three rows allow.
  const int64_t span = static_cast<int64_t>(trajectory[rows - 1]) - static_cast<int64_t>(trajectory[0]) + 1;
  return span <= 4 * static_cast<int64_t>(rows) + 16 ? span : -1;
}

int64_t frameTableStride(int64_t length) { return length + frameTablePadding; }

int32_t frameTablePlanes(bool worldCoordinates) { return worldCoordinates ? 2 : 5; }

namespace {

// Entries first to last - 1 of a table belong to no row.
void markMissing(double* values, uint8_t* present, int64_t stride, bool worldCoordinates, int64_t first,
                 int64_t last) {
  const double notANumber = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  for (int64_t f = first; f < last; ++f) {
    present[f] = 0;
    if (worldCoordinates) {
      values[worldXPlane * stride + f] = notANumber;
      values[worldYPlane * stride + f] = notANumber;
    } else {
      // Against finite edges the overlap width becomes minus infinity and is clipped to 0; the NaN
      // area then makes the ratio NaN, which fails no threshold.
      values[boxLeftPlane * stride + f] = infinity;
      values[boxTopPlane * stride + f] = infinity;
      values[boxRightPlane * stride + f] = infinity;
      values[boxBottomPlane * stride + f] = infinity;
      values[boxAreaPlane * stride + f] = notANumber;
    }
  }
}

}  // namespace

void fillFrameTable(const double* trajectory, int32_t rows, bool worldCoordinates, double* values,
                    uint8_t* present, FrameTable& table) {
  table.firstFrame = static_cast<int32_t>(trajectory[0]);
  table.lastFrame = static_cast<int32_t>(trajectory[rows - 1]);
  table.stride = frameTableStride(static_cast<int64_t>(table.lastFrame) - table.firstFrame + 1);
  table.values = values;
  table.present = present;
  table.edgesWithNaN = false;
  const int64_t stride = table.stride;

  // Every entry is written once, in order: the frames the rows skip and the
  // padding as belonging to no row.  Column c (from 1) of the trajectory
  // begins at (c - 1) * rows.
  const int64_t n = rows;
  int64_t next = 0;
  for (int32_t r = 0; r < rows; ++r) {
    // Strictly increasing frames keep f at or above next. For frames 3, 4 and 7, f is 0, 1 and 4,
    // so the third row first marks entries 2 and 3 missing.
    const int64_t f = static_cast<int64_t>(trajectory[r]) - table.firstFrame;
    markMissing(values, present, stride, worldCoordinates, next, f);
    next = f + 1;
    present[f] = 1;
    if (worldCoordinates) {
      values[worldXPlane * stride + f] = trajectory[6 * n + r];
      values[worldYPlane * stride + f] = trajectory[7 * n + r];
    } else {
      const double left = trajectory[2 * n + r];
      const double top = trajectory[3 * n + r];
      const double width = trajectory[4 * n + r];
      const double height = trajectory[5 * n + r];
      const double right = left + width;
      const double bottom = top + height;
      values[boxLeftPlane * stride + f] = left;
      values[boxTopPlane * stride + f] = top;
      values[boxRightPlane * stride + f] = right;
      values[boxBottomPlane * stride + f] = bottom;
      values[boxAreaPlane * stride + f] = width * height;
      // A NaN area alone leaves the flag unset, as the areas' sum is the same from both sides.
      table.edgesWithNaN = table.edgesWithNaN || std::isnan(left) || std::isnan(top) || std::isnan(right) ||
                           std::isnan(bottom);
    }
  }
  // In that example this marks the padding, entries 5 to 11 of a stride of 12.
  markMissing(values, present, stride, worldCoordinates, next, stride);
}
