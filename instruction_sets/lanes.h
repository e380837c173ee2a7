#pragma once

// The lanes the cores' vector loops are written in: templates over the lane
// count L, in GCC's vector extensions (which clang understands too), that
// each copy (copyTargets.h) instantiates with its own L:
//
//   L = 8  AVX-512 (eight doubles to a register),
//   L = 4  AVX2,
//   L = 2  SSE2 (the frame loop's plain copy on x86-64),
//   L = 1  one value at a time: a loop then skips its vector part and runs
//          only the part that the others run after their last whole block.
//
// Every lane performs exactly the operations that the plain loop performs on
// its value, in the same order, and only operations that IEEE 754 rounds the
// same way everywhere are used (the build switches contraction into fused
// multiply-adds off), so every copy gives the same bits.  Comparisons
// between lanes, and the choice of the lowest index among equal values, are
// made explicitly, the way a scan in index order makes them.

#include <cstdint>
#include <cstring>
#include <limits>

#include "copyTargets.h"

namespace lanes {

constexpr double infinity = std::numeric_limits<double>::infinity();

template <int L>
struct LaneTypes {
  typedef double Doubles __attribute__((vector_size(L * sizeof(double))));
  typedef int64_t Masks __attribute__((vector_size(L * sizeof(int64_t))));  // all ones or zeros
  typedef int32_t Ints __attribute__((vector_size(L * sizeof(int32_t))));
  typedef int32_t IntPairs __attribute__((vector_size(L * sizeof(int64_t))));  // a mask seen as 32-bit halves
  // The same lanes in memory: aligned as one element and aliasing the
  // elements, so that a block of a row or working array is read and written
  // in place.
  typedef double DoublesInMemory
      __attribute__((vector_size(L * sizeof(double)), aligned(alignof(double)), may_alias));
  typedef int32_t IntsInMemory __attribute__((vector_size(L * sizeof(int32_t)), aligned(alignof(int32_t)), may_alias));
};

template <int L>
using Doubles = typename LaneTypes<L>::Doubles;
template <int L>
using Masks = typename LaneTypes<L>::Masks;
template <int L>
using Ints = typename LaneTypes<L>::Ints;

// Unaligned loads and stores: rows, tables and working arrays come from the
// standard allocator or the host, which promise only a double's alignment.
// (Plain accesses rather than memcpy, which the same instructions result
// from, so that AddressSanitizer checks each as one access rather than as a
// copy between two regions.)
template <int L>
COPY_INLINE Doubles<L> loadDoubles(const double* p) {
  return *reinterpret_cast<const typename LaneTypes<L>::DoublesInMemory*>(p);
}
template <int L>
COPY_INLINE void storeDoubles(double* p, const Doubles<L>& v) {
  *reinterpret_cast<typename LaneTypes<L>::DoublesInMemory*>(p) = v;
}
template <int L>
COPY_INLINE Ints<L> loadInts(const int32_t* p) {
  return *reinterpret_cast<const typename LaneTypes<L>::IntsInMemory*>(p);
}
template <int L>
COPY_INLINE void storeInts(int32_t* p, const Ints<L>& v) {
  *reinterpret_cast<typename LaneTypes<L>::IntsInMemory*>(p) = v;
}

template <int L>
COPY_INLINE Doubles<L> splat(double x) {
  return Doubles<L>{} + x;
}
template <int L>
COPY_INLINE Ints<L> splatInt(int32_t x) {
  return Ints<L>{} + x;
}

// The lanes' masks as masks of 32-bit lanes (for index arrays), and the
// 32-bit lanes' masks widened to 64 bits (for flags held as 32-bit
// integers).
template <int L>
COPY_INLINE Ints<L> narrowMask(const Masks<L>& m) {
  typedef typename LaneTypes<L>::IntPairs IntPairs;
  IntPairs halves;
  std::memcpy(&halves, &m, sizeof halves);
  if constexpr (L == 2)
    return __builtin_shufflevector(halves, halves, 0, 2);
  else if constexpr (L == 4)
    return __builtin_shufflevector(halves, halves, 0, 2, 4, 6);
  else
    return __builtin_shufflevector(halves, halves, 0, 2, 4, 6, 8, 10, 12, 14);
}
template <int L>
COPY_INLINE Masks<L> widenMask(const Ints<L>& m) {
  // Each 32-bit lane of a mask is all ones or all zeros, so the lane twice
  // over is the same mask at 64 bits.
  typedef typename LaneTypes<L>::IntPairs IntPairs;
  IntPairs twice;
  if constexpr (L == 2)
    twice = __builtin_shufflevector(m, m, 0, 0, 1, 1);
  else if constexpr (L == 4)
    twice = __builtin_shufflevector(m, m, 0, 0, 1, 1, 2, 2, 3, 3);
  else
    twice = __builtin_shufflevector(m, m, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
  Masks<L> wide;
  std::memcpy(&wide, &twice, sizeof wide);
  return wide;
}

// The bitwise or of all lanes: the lanes folded onto each other.
template <int L>
COPY_INLINE int64_t orOfLanes(const Masks<L>& m) {
  typedef int64_t Pair __attribute__((vector_size(2 * sizeof(int64_t))));
  Pair folded;
  if constexpr (L == 2) {
    folded = m;
  } else if constexpr (L == 4) {
    folded = __builtin_shufflevector(m, m, 0, 1) | __builtin_shufflevector(m, m, 2, 3);
  } else {
    folded = (__builtin_shufflevector(m, m, 0, 1) | __builtin_shufflevector(m, m, 2, 3)) |
             (__builtin_shufflevector(m, m, 4, 5) | __builtin_shufflevector(m, m, 6, 7));
  }
  return folded[0] | folded[1];
}

// Whether any lane of a mask is set.
template <int L>
COPY_INLINE bool anyLane(const Masks<L>& m) {
  return orOfLanes<L>(m) != 0;
}

// The indices of the lanes of a block that starts at index k.
template <int L>
COPY_INLINE Masks<L> laneIndices(int32_t k) {
  Masks<L> iota;
  for (int l = 0; l < L; ++l) iota[l] = l;
  return (Masks<L>{} + k) + iota;
}

}  // namespace lanes
