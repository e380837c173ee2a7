#pragma once

#include <cstdint>

// Frame tables: for a trajectory whose frame numbers are whole numbers in
// strictly increasing order, the values that the measures of one mode read,
// laid out by frame number rather than by row, so that the frames of the span
// two such trajectories share can be measured several at a time with plain
// loads, and without looking up or walking to a partner.
//
// Entry f of each plane belongs to frame firstFrame + f, for every frame
// from firstFrame to lastFrame (the frame numbers of the first and last
// rows), followed by frameTablePadding entries that belong to no frame, so
// that a block of frameTableBlock consecutive entries starting at any frame of
// the span can be read.  present[f] is 1 where the trajectory has a row for
// the frame and 0 elsewhere (the padding included).
//
// The planes, each of stride entries, one after another from values:
//   world mode: the two world coordinates (columns 7 and 8), in that order;
//   box mode:   left edge, top edge, right edge (left + width), bottom edge
//               (top + height) and area (width * height), in that order,
//               each formed exactly as computeDistances forms it.
// An entry that belongs to no row holds a value that no measure can fail
// against: NaN coordinates in world mode, edges at +infinity and a NaN area in
// box mode (frameTableEvaluation.cpp says why that is enough).
struct FrameTable {
  const double* values;
  const uint8_t* present;
  int64_t stride;
  int32_t firstFrame;
  int32_t lastFrame;
  // Box mode: whether some row's left, top, right or bottom edge is NaN (a
  // NaN among those columns, or an infinite edge plus the opposite infinite
  // extent).  Without one in either table, the overlap of two boxes is the
  // same from both sides (frameTableEvaluation.cpp).  False in world mode.
  bool edgesWithNaN;
};

// Frames the frame loop takes at a time, and the entries after the span that
// let its last block be read whole.
constexpr int32_t frameTableBlock = 8;
constexpr int32_t frameTablePadding = frameTableBlock - 1;

// Plane numbers, in the order given above.
constexpr int32_t worldXPlane = 0;
constexpr int32_t worldYPlane = 1;
constexpr int32_t boxLeftPlane = 0;
constexpr int32_t boxTopPlane = 1;
constexpr int32_t boxRightPlane = 2;
constexpr int32_t boxBottomPlane = 3;
constexpr int32_t boxAreaPlane = 4;

// The length of the frame span of a trajectory (its last frame number minus
// its first plus 1), or -1 when it gets no table: when it has no rows, when a
// frame number is not a whole number within the signed 32-bit range (NaN
// included), when the frame numbers do not strictly increase, or when the
// span is longer than 4 * rows + 16 frames (so that the work and storage of
// a table stay proportional to the rows).
int64_t frameTableLength(const double* trajectory, int32_t rows);

// Entries per plane of a table whose span has `length` frames.
int64_t frameTableStride(int64_t length);

// Planes of a table in the given mode: 2 in world mode, 5 in box mode.
int32_t frameTablePlanes(bool worldCoordinates);

// Fills the table of a trajectory that frameTableLength accepted: values
// holds frameTablePlanes * stride doubles and present stride bytes.
void fillFrameTable(const double* trajectory, int32_t rows, bool worldCoordinates, double* values,
                    uint8_t* present, FrameTable& table);
