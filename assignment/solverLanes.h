#pragma once

// Lanes for the solver's passes over rows and columns: the passes are written
// once, as templates over the number of lanes L, in GCC's vector extensions
// (which clang understands too), and each instruction set's copy instantiates
// them with its own L inside a function carrying that instruction set's
// target attribute:
//
//   L = 8  AVX-512 (eight doubles to a register),
//   L = 4  AVX2,
//   L = 1  plain code, one column at a time (baseline x86-64, and the only
//          copy on other processors):
//          the passes then skip their vector loops and run only the loop
//          that the others run for the columns after their last whole block.
//
// Every lane performs exactly the operations that the plain loop performs on
// its column, in the same order, and only operations that IEEE 754 rounds the
// same way everywhere are used (the build switches contraction into fused
// multiply-adds off), so every copy gives the same bits.  Comparisons between
// lanes and the choice of the lowest index among equal values are made
// explicitly, the way a scan in index order makes them.

#include <cstdint>
#include <cstring>
#include <limits>

#include "processorCopies.h"

// The AVX-512 and AVX2 copies exist on x86-64 only; elsewhere the plain copy
// is the only one.
#define SOLVER_DISPATCH PROCESSOR_X86_COPIES
#if SOLVER_DISPATCH
#define SOLVER_TARGET_AVX512 PROCESSOR_TARGET_AVX512
#define SOLVER_TARGET_AVX2 PROCESSOR_TARGET_AVX2
#endif

// Everything the per-instruction-set copies run is inlined into them, so that
// each copy is compiled for its own instruction set.
#define SOLVER_INLINE [[gnu::always_inline]] inline
#define SOLVER_LAMBDA __attribute__((always_inline))

// A plain function of the same source file that the copies call rather than
// inline.  A copy leaves the upper halves of the vector registers in use,
// and they must be cleared (vzeroupper) before plain code runs, or every
// later SSE instruction of the host is slowed.  GCC (12 at least) clears
// them before a call only when the callee may clobber every vector register;
// for a callee in the same file, its interprocedural register allocation
// knows better and leaves the clearing out, yet it still counts the upper
// halves as clear once the callee returns, so the copy returns with them in
// use.  Keeping the callee out of interprocedural analysis makes the call an
// ordinary one, cleared before.  (Clang clears before every call.)  What the
// copies call once per search is inlined into them instead (SOLVER_INLINE):
// an ordinary call there would also cost the copy its vector registers each
// time.
#if defined(__GNUC__) && !defined(__clang__)
#define SOLVER_CALLED_FROM_COPIES __attribute__((noipa))
#else
#define SOLVER_CALLED_FROM_COPIES
#endif

// Vectors never cross a call between differently compiled functions: the
// warning that passing them would depend on the instruction set does not
// apply.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wpsabi"
#elif defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace solverlanes {

constexpr double infinity = std::numeric_limits<double>::infinity();

template <int L>
struct Lanes {
  typedef double Doubles __attribute__((vector_size(L * sizeof(double))));
  typedef int64_t Masks __attribute__((vector_size(L * sizeof(int64_t))));   // all ones or zeros
  typedef int32_t Ints __attribute__((vector_size(L * sizeof(int32_t))));
  typedef int32_t IntPairs __attribute__((vector_size(L * sizeof(int64_t))));  // a mask seen as 32-bit halves
};

template <int L>
using Doubles = typename Lanes<L>::Doubles;
template <int L>
using Masks = typename Lanes<L>::Masks;
template <int L>
using Ints = typename Lanes<L>::Ints;

// Unaligned loads and stores: rows and working arrays come from the standard
// allocator, which promises only the alignment of a double.
template <int L>
SOLVER_INLINE Doubles<L> loadDoubles(const double* p) {
  Doubles<L> v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <int L>
SOLVER_INLINE void storeDoubles(double* p, const Doubles<L>& v) {
  std::memcpy(p, &v, sizeof v);
}
template <int L>
SOLVER_INLINE Ints<L> loadInts(const int32_t* p) {
  Ints<L> v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <int L>
SOLVER_INLINE void storeInts(int32_t* p, const Ints<L>& v) {
  std::memcpy(p, &v, sizeof v);
}

template <int L>
SOLVER_INLINE Doubles<L> splat(double x) {
  return Doubles<L>{} + x;
}
template <int L>
SOLVER_INLINE Ints<L> splatInt(int32_t x) {
  return Ints<L>{} + x;
}

// The lanes' masks as masks of 32-bit lanes (for the predecessor indices),
// and the 32-bit lanes' masks widened to 64 bits (for the settled flags).
template <int L>
SOLVER_INLINE Ints<L> narrowMask(const Masks<L>& m) {
  typedef typename Lanes<L>::IntPairs IntPairs;
  IntPairs halves;
  std::memcpy(&halves, &m, sizeof halves);
  if constexpr (L == 4)
    return __builtin_shufflevector(halves, halves, 0, 2, 4, 6);
  else
    return __builtin_shufflevector(halves, halves, 0, 2, 4, 6, 8, 10, 12, 14);
}
template <int L>
SOLVER_INLINE Masks<L> widenMask(const Ints<L>& m) {
  // Each 32-bit lane of a mask is all ones or all zeros, so the lane twice
  // over is the same mask at 64 bits.
  typedef typename Lanes<L>::IntPairs IntPairs;
  IntPairs twice;
  if constexpr (L == 4)
    twice = __builtin_shufflevector(m, m, 0, 0, 1, 1, 2, 2, 3, 3);
  else
    twice = __builtin_shufflevector(m, m, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
  Masks<L> wide;
  std::memcpy(&wide, &twice, sizeof wide);
  return wide;
}

// Whether any lane of a mask is set: the lanes folded onto each other.
template <int L>
SOLVER_INLINE bool anyLane(const Masks<L>& m) {
  typedef int64_t Pair __attribute__((vector_size(2 * sizeof(int64_t))));
  Pair folded;
  if constexpr (L == 4) {
    folded = __builtin_shufflevector(m, m, 0, 1) | __builtin_shufflevector(m, m, 2, 3);
  } else {
    folded = (__builtin_shufflevector(m, m, 0, 1) | __builtin_shufflevector(m, m, 2, 3)) |
             (__builtin_shufflevector(m, m, 4, 5) | __builtin_shufflevector(m, m, 6, 7));
  }
  return (folded[0] | folded[1]) != 0;
}

// The column numbers of the lanes of a block that starts at column k.
template <int L>
SOLVER_INLINE Masks<L> laneColumns(int32_t k) {
  Masks<L> iota;
  for (int l = 0; l < L; ++l) iota[l] = l;
  return (Masks<L>{} + k) + iota;
}

// The cheapest column seen so far: lowest value, and among equal values the
// lowest index; index -1 while no column below +infinity has been seen.  A
// NaN is never cheaper than anything, so it is never taken.
struct Cheapest {
  double value;
  int32_t index;
};

constexpr Cheapest noColumn{infinity, -1};

SOLVER_INLINE void offerColumn(Cheapest& best, double value, int32_t k) {
  if (value < best.value || (value == best.value && best.index != -1 && k < best.index)) best = {value, k};
}

// Per lane, the cheapest value seen and the column it came from.  Lanes see
// their columns in ascending order and keep a value only when a later one is
// strictly cheaper, so each lane holds the first of its cheapest columns.
template <int L>
struct CheapestLanes {
  Doubles<L> value;
  Masks<L> index;
};

template <int L>
SOLVER_INLINE CheapestLanes<L> noColumns() {
  CheapestLanes<L> c;
  c.value = splat<L>(infinity);
  c.index = Masks<L>{} - 1;
  return c;
}

template <int L>
SOLVER_INLINE void offerLanes(CheapestLanes<L>& c, const Doubles<L>& candidate, int32_t k) {
  const Masks<L> better = candidate < c.value;
  c.value = better ? candidate : c.value;
  c.index = better ? laneColumns<L>(k) : c.index;
}

// The same for the lanes of `open` only.
template <int L>
SOLVER_INLINE void offerOpenLanes(CheapestLanes<L>& c, const Masks<L>& open, const Doubles<L>& candidate,
                                  int32_t k) {
  const Masks<L> better = open & (candidate < c.value);
  c.value = better ? candidate : c.value;
  c.index = better ? laneColumns<L>(k) : c.index;
}

template <int L>
SOLVER_INLINE void addLanes(Cheapest& best, const CheapestLanes<L>& c) {
  for (int l = 0; l < L; ++l)
    if (c.index[l] != -1) offerColumn(best, c.value[l], static_cast<int32_t>(c.index[l]));
}

}  // namespace solverlanes
