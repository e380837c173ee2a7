#pragma once

// Shortcut settledBlocks: per eight columns, how many are settled in the
// search, so that the relax step's passes step over a block of lanes whose
// columns are all settled without loading its costs.  Replaces, for such a
// block, the relax step's test of each column's settled flag, which would
// leave every column of it alone anyway.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "arena.h"
#include "copyTargets.h"

namespace searching {

// Up to this many columns the counts live in the state itself.
constexpr int32_t columnsOnStack = 64;

struct SettledBlocks {
  bool on;
  uint8_t* countInEight;  // (n + 7) / 8 counts; null up to columnsOnStack columns,
                          // where the searches keep them on their stack
};

// Its storage: a byte per eight columns, for more than columnsOnStack.
inline void placeSettledBlocks(Arena& arena, int32_t n, SettledBlocks& blocks) {
  blocks.countInEight = nullptr;
  if (n <= columnsOnStack) return;
  const std::size_t counts = (static_cast<std::size_t>(n) + 7) / 8;
  blocks.on = fits<uint8_t>(arena, counts);
  if (blocks.on) blocks.countInEight = take<uint8_t>(arena, counts);
}

// At the start of a search: nothing settled.
COPY_INLINE void clearSettledBlocks(uint8_t* countInEight, int32_t n) {
  std::memset(countInEight, 0, (static_cast<std::size_t>(n) + 7) / 8);
}

COPY_INLINE void settledInBlock(uint8_t* countInEight, int32_t j) { ++countInEight[j >> 3]; }

// Whether the L columns from k on are all settled (a block of lanes may
// straddle two groups of eight); always false with the shortcut off, when
// the passes are handed no counts.
template <int L>
COPY_INLINE bool allSettled(const uint8_t* countInEight, int32_t k) {
  return countInEight != nullptr && countInEight[k >> 3] == 8 && countInEight[(k + L - 1) >> 3] == 8;
}

}  // namespace searching
