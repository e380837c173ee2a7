#pragma once

// What the tests of the frame loop share: the copies this processor runs, and
// frame tables built for one trajectory, with their storage.

#include <cstdint>
#include <string>
#include <vector>

#include "frameLoopInstructionSet.h"
#include "frameTables.h"

inline std::vector<FrameLoopInstructionSet> runningCopies() {
  std::vector<FrameLoopInstructionSet> copies;
  for (const auto isa : {FrameLoopInstructionSet::avx512, FrameLoopInstructionSet::avx2, FrameLoopInstructionSet::plain})
    if (frameLoopInstructionSetRuns(isa)) copies.push_back(isa);
  return copies;
}

inline std::string copyName(FrameLoopInstructionSet isa) {
  switch (isa) {
    case FrameLoopInstructionSet::avx512:
      return "AVX-512 copy";
    case FrameLoopInstructionSet::avx2:
      return "AVX2 copy";
    case FrameLoopInstructionSet::plain:
      return "plain copy";
  }
  return "?";
}

// A frame table with the storage it points into.  Filled in place, so the
// pointers stay valid for as long as it lives.
struct OwnedTable {
  std::vector<double> values;
  std::vector<uint8_t> present;
  FrameTable table{};
};

// The table of a trajectory matrix of `rows` rows, which frameTableLength
// must accept.
inline void buildTable(const std::vector<double>& trajectory, int32_t rows, bool world, OwnedTable& out) {
  const int64_t stride = frameTableStride(frameTableLength(trajectory.data(), rows));
  out.values.assign(static_cast<std::size_t>(frameTablePlanes(world) * stride), -7.0);
  out.present.assign(static_cast<std::size_t>(stride), 9);
  fillFrameTable(trajectory.data(), rows, world, out.values.data(), out.present.data(), out.table);
}
