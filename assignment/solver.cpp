#include "solver.h"

#include "solverInstructionSet.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <stdexcept>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define SOLVER_DISPATCH 1
#else
#define SOLVER_DISPATCH 0
#endif

// Dual values are kept so that the reduced cost of a pair,
//   (cost(i, j) - rowPotential[i]) - columnPotential[j],
// is never negative for the costs that matter, and zero on every paired cell.
// All arithmetic is plain IEEE double in the order written: the order decides
// the last bits of the potentials and what infinite or NaN costs turn into.
// Every comparison is a strict "a > b", which is false whenever either side is
// NaN, and every choice between equal values keeps the lowest index.
//
// The method fixes the result to the last bit, so speed comes only from how
// the passes over the columns are laid out, never from other arithmetic:
//  - each search relaxes the columns through the newly settled column and
//    picks the next cheapest column in the same pass;
//  - that pass takes eight columns at a time in AVX-512 and four in AVX2,
//    with the settled flags as a mask rather than a branch.  Each lane does
//    exactly the operations of one column of the plain loop, and the lanes'
//    choices are combined by value and then by lowest index, which is what a
//    scan in index order keeps.  Without either, one column at a time;
//  - a search whose first path costs hold a NaN, where the first unsettled
//    column wins whatever the others hold, runs the plain scans instead;
//  - the potentials take eight columns at a time (GCC vector extensions);
//  - everything is compiled three times, for AVX-512, for AVX2 and for plain
//    x86-64, and a call takes the best copy its processor runs.  Only
//    operations that IEEE rounds the same way everywhere are used (the build
//    turns contraction into fused multiply-adds off), so all copies give the
//    same bits.
// Storage is as in the plain method: the five working arrays, obtained once
// per call, and nothing else.

namespace {

using CostMatrix = std::vector<std::vector<double>>;

// A pair whose reduced cost lies below this in absolute value counts as tight
// in the greedy start, so rounding in the potentials does not hide a zero.
constexpr double tightTolerance = 1e-10;

constexpr double infinity = std::numeric_limits<double>::infinity();

using InstructionSet = SolverInstructionSet;

// The passes are written once and compiled into each instruction set's
// wrapper (at the end of this file): always_inline gives every wrapper its
// own copy.  Vectors never cross a call, so the warning that passing them by
// value would depend on the instruction set does not apply.
#define SOLVER_PASS [[gnu::always_inline]] inline
#pragma GCC diagnostic ignored "-Wpsabi"

// Eight columns at a time (GCC vector extensions).
constexpr int32_t lanes = 8;
typedef double Doubles __attribute__((vector_size(lanes * sizeof(double))));

// Unaligned loads and stores: the rows come from the standard allocator.
SOLVER_PASS Doubles loadDoubles(const double* p) {
  Doubles v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
SOLVER_PASS void storeDoubles(double* p, const Doubles& v) { std::memcpy(p, &v, sizeof v); }
SOLVER_PASS Doubles splat(double x) { return Doubles{} + x; }

// The cheapest column seen so far: lowest value, then lowest index; index -1
// until a column below +infinity is seen.
struct Cheapest {
  double value;
  int32_t index;
};

constexpr Cheapest noColumn{infinity, -1};

SOLVER_PASS void offerColumn(Cheapest& best, double value, int32_t k) {
  if (value < best.value || (value == best.value && best.index != -1 && k < best.index)) best = {value, k};
}

// The callers only ever hand over rows of at least n entries; one pass up
// front keeps a short row from being read past its end, at no cost to the
// searches.
void checkShape(const CostMatrix& cost) {
  if (cost.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
    throw std::invalid_argument("optimalAssignment: more than 2^31 - 1 rows");
  const std::size_t n = cost.size();
  for (const std::vector<double>& row : cost)
    if (row.size() < n) throw std::invalid_argument("optimalAssignment: a row holds fewer than n entries");
}

// Row minimum as the scan "if (r > cost(i, j)) r = cost(i, j)" from r =
// cost(i, 0) leaves it: NaN when column 0 holds NaN (nothing displaces it),
// else the first entry equal to the least value that is not NaN.  The lanes
// find that least value exactly (a NaN entry never replaces a lane's value);
// only for a zero, whose sign depends on which entry came first, is the first
// zero looked up.
SOLVER_PASS double rowMinimum(const double* row, int32_t n) {
  const double first = row[0];
  if (first != first) return first;
  Doubles least = splat(first);
  int32_t k = 1;
  for (; k + lanes <= n; k += lanes) {
    const Doubles c = loadDoubles(row + k);
    least = c < least ? c : least;
  }
  double minimum = first;
  for (int32_t l = 0; l < lanes; ++l)
    if (minimum > least[l]) minimum = least[l];
  for (; k < n; ++k)
    if (minimum > row[k]) minimum = row[k];
  if (minimum == 0.0) {
    int32_t z = 0;
    while (!(row[z] == 0.0)) ++z;
    return row[z];
  }
  return minimum;
}

// Column minima of the costs less the row potentials, one row after another,
// so that each column sees its entries in ascending row order, as the scan
// down each column does.
SOLVER_PASS void columnMinima(const CostMatrix& cost, int32_t n, const double* rowPotential,
                              double* columnPotential) {
  const double* row0 = cost[0].data();
  for (int32_t j = 0; j < n; ++j) columnPotential[j] = row0[j] - rowPotential[0];
  for (int32_t i = 1; i < n; ++i) {
    const double* row = cost[static_cast<std::size_t>(i)].data();
    const double u = rowPotential[i];
    const Doubles uu = splat(u);
    int32_t j = 0;
    for (; j + lanes <= n; j += lanes) {
      const Doubles t = loadDoubles(row + j) - uu;
      const Doubles v = loadDoubles(columnPotential + j);
      storeDoubles(columnPotential + j, v > t ? t : v);
    }
    for (; j < n; ++j) {
      const double t = row[j] - u;
      if (columnPotential[j] > t) columnPotential[j] = t;
    }
  }
}

SOLVER_PASS void computePotentials(const CostMatrix& cost, int32_t n, double* rowPotential,
                                   double* columnPotential) {
  for (int32_t i = 0; i < n; ++i) rowPotential[i] = rowMinimum(cost[static_cast<std::size_t>(i)].data(), n);
  columnMinima(cost, n, rowPotential, columnPotential);
}

// The lowest-numbered free column whose reduced cost with the row is tight,
// or -1.
SOLVER_PASS int32_t firstTightFreeColumn(const double* row, double u, const double* columnPotential,
                                         const int32_t* columnMate, int32_t n) {
  for (int32_t j = 0; j < n; ++j)
    if (columnMate[j] == -1 && tightTolerance > std::fabs((row[j] - u) - columnPotential[j])) return j;
  return -1;
}

// Pairs each row with the lowest-numbered free column whose reduced cost is
// tight; a row without one stays unpaired.  Returns the number of pairs made.
SOLVER_PASS int32_t greedyStart(const CostMatrix& cost, int32_t n, const double* rowPotential,
                                const double* columnPotential, int32_t* rowMate, int32_t* columnMate) {
  int32_t pairedCount = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j =
        firstTightFreeColumn(cost[static_cast<std::size_t>(i)].data(), rowPotential[i], columnPotential, columnMate, n);
    if (j == -1) continue;
    rowMate[i] = j;
    columnMate[j] = i;
    ++pairedCount;
  }
  return pairedCount;
}

// Start of a search from startRow (cost row `row`, potential u): every path
// cost is the reduced cost of startRow's cell, no column is settled and none
// has a predecessor.  Returns the cheapest column, or -1 when every path cost
// is +infinity; sawNaN tells whether any is NaN, in which case the returned
// column means nothing (the scan in index order must decide).
SOLVER_PASS int32_t startPathsOneByOne(const double* row, double u, const double* columnPotential,
                                       double* pathCost, int32_t* predecessor, int32_t* settled, int32_t n,
                                       bool& sawNaN) {
  Cheapest best = noColumn;
  bool anyNaN = false;
  for (int32_t k = 0; k < n; ++k) {
    const double p = (row[k] - u) - columnPotential[k];
    pathCost[k] = p;
    predecessor[k] = -1;
    settled[k] = 0;
    anyNaN |= p != p;
    if (p < best.value) best = {p, k};
  }
  sawNaN = anyNaN;
  return best.index;
}

// Relaxes every unsettled column k through column j, which is settled and
// paired with row i (cost row `row`, potential u): t = ((cost(i, k) +
// pathCost[j]) - rowPotential[i]) - columnPotential[k] replaces pathCost[k]
// when pathCost[k] > t, and j becomes k's predecessor.  In the same pass it
// picks the cheapest unsettled column (lowest index among equals), or -1 when
// all of them are at +infinity.  Relaxing never makes a path cost NaN (a NaN t
// replaces nothing), and the start of the search had none, so the strict
// comparison alone picks what the scan in index order picks.
SOLVER_PASS int32_t relaxAndSelectOneByOne(const double* row, double pathCostOfJ, double u, int32_t j,
                                           const double* columnPotential, double* pathCost, int32_t* predecessor,
                                           const int32_t* settled, int32_t n) {
  Cheapest best = noColumn;
  for (int32_t k = 0; k < n; ++k) {
    if (settled[k] != 0) continue;
    const double t = ((row[k] + pathCostOfJ) - u) - columnPotential[k];
    if (pathCost[k] > t) {
      pathCost[k] = t;
      predecessor[k] = j;
    }
    if (pathCost[k] < best.value) best = {pathCost[k], k};
  }
  return best.index;
}

#if SOLVER_DISPATCH
// The same two passes in AVX-512, where the settled flags, the shorter paths
// and the cheaper candidates are mask registers, the stores are masked, and
// the columns after the last whole block of eight are a masked block too.
#define SOLVER_AVX512 __attribute__((target("avx512f,avx512vl,avx512bw,avx512dq")))

struct CheapestZmm {
  __m512d value;
  __m256i index;
};

SOLVER_AVX512 inline void addZmm(Cheapest& best, const CheapestZmm& zmm) {
  alignas(64) double values[lanes];
  alignas(32) int32_t indices[lanes];
  _mm512_store_pd(values, zmm.value);
  _mm256_store_si256(reinterpret_cast<__m256i*>(indices), zmm.index);
  for (int32_t l = 0; l < lanes; ++l)
    if (indices[l] != -1) offerColumn(best, values[l], indices[l]);
}

SOLVER_AVX512 int32_t startPathsAvx512(const double* row, double u, const double* columnPotential, double* pathCost,
                                       int32_t* predecessor, int32_t* settled, int32_t n, bool& sawNaN) {
  const __m512d uu = _mm512_set1_pd(u);
  const __m256i none = _mm256_set1_epi32(-1);
  const __m256i zero = _mm256_setzero_si256();
  __m256i columns = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  CheapestZmm cheapest{_mm512_set1_pd(infinity), none};
  __mmask8 nan = 0;
  for (int32_t k = 0; k < n; k += lanes) {
    const __mmask8 inRange = n - k >= lanes ? 0xFF : static_cast<__mmask8>((1u << (n - k)) - 1);
    const __m512d c = _mm512_maskz_loadu_pd(inRange, row + k);
    const __m512d p = _mm512_sub_pd(_mm512_sub_pd(c, uu), _mm512_maskz_loadu_pd(inRange, columnPotential + k));
    _mm512_mask_storeu_pd(pathCost + k, inRange, p);
    _mm256_mask_storeu_epi32(predecessor + k, inRange, none);
    _mm256_mask_storeu_epi32(settled + k, inRange, zero);
    nan |= _mm512_mask_cmp_pd_mask(inRange, p, p, _CMP_UNORD_Q);
    const __mmask8 better = _mm512_mask_cmp_pd_mask(inRange, p, cheapest.value, _CMP_LT_OQ);
    cheapest.value = _mm512_mask_blend_pd(better, cheapest.value, p);
    cheapest.index = _mm256_mask_blend_epi32(better, cheapest.index, columns);
    columns = _mm256_add_epi32(columns, _mm256_set1_epi32(lanes));
  }
  Cheapest best = noColumn;
  addZmm(best, cheapest);
  sawNaN = nan != 0;
  return best.index;
}

[[gnu::always_inline]] SOLVER_AVX512 inline void relaxBlockAvx512(const double* row, __m512d throughJ, __m512d uu,
                                                                  __m256i jj, const double* columnPotential,
                                                                  double* pathCost, int32_t* predecessor,
                                                                  const int32_t* settled, int32_t k,
                                                                  __mmask8 inRange, __m256i columns,
                                                                  CheapestZmm& cheapest) {
  const __m256i flags = _mm256_maskz_loadu_epi32(inRange, settled + k);
  const __mmask8 open = _mm256_mask_testn_epi32_mask(inRange, flags, flags);
  // Settled columns gather as a search goes on (ties settle in index order),
  // and a block with none left open needs nothing from the row.
  if (open == 0) return;
  const __m512d c = _mm512_maskz_loadu_pd(inRange, row + k);
  const __m512d t = _mm512_sub_pd(_mm512_sub_pd(_mm512_add_pd(c, throughJ), uu),
                                  _mm512_maskz_loadu_pd(inRange, columnPotential + k));
  const __m512d old = _mm512_maskz_loadu_pd(inRange, pathCost + k);
  const __mmask8 shorter = _mm512_mask_cmp_pd_mask(open, old, t, _CMP_GT_OQ);
  _mm512_mask_storeu_pd(pathCost + k, shorter, t);
  _mm256_mask_storeu_epi32(predecessor + k, shorter, jj);
  const __m512d p = _mm512_mask_blend_pd(shorter, old, t);
  const __mmask8 better = _mm512_mask_cmp_pd_mask(open, p, cheapest.value, _CMP_LT_OQ);
  cheapest.value = _mm512_mask_blend_pd(better, cheapest.value, p);
  cheapest.index = _mm256_mask_blend_epi32(better, cheapest.index, columns);
}

SOLVER_AVX512 int32_t relaxAndSelectAvx512(const double* row, double pathCostOfJ, double u, int32_t j,
                                           const double* columnPotential, double* pathCost, int32_t* predecessor,
                                           const int32_t* settled, int32_t n) {
  const __m512d throughJ = _mm512_set1_pd(pathCostOfJ);
  const __m512d uu = _mm512_set1_pd(u);
  const __m256i jj = _mm256_set1_epi32(j);
  const __m256i step = _mm256_set1_epi32(lanes);
  __m256i columns = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  CheapestZmm even{_mm512_set1_pd(infinity), _mm256_set1_epi32(-1)};
  CheapestZmm odd = even;
  int32_t k = 0;
  for (; k + 2 * lanes <= n; k += 2 * lanes) {
    relaxBlockAvx512(row, throughJ, uu, jj, columnPotential, pathCost, predecessor, settled, k, 0xFF, columns, even);
    columns = _mm256_add_epi32(columns, step);
    relaxBlockAvx512(row, throughJ, uu, jj, columnPotential, pathCost, predecessor, settled, k + lanes, 0xFF,
                     columns, odd);
    columns = _mm256_add_epi32(columns, step);
  }
  for (; k < n; k += lanes) {
    const __mmask8 inRange = n - k >= lanes ? 0xFF : static_cast<__mmask8>((1u << (n - k)) - 1);
    relaxBlockAvx512(row, throughJ, uu, jj, columnPotential, pathCost, predecessor, settled, k, inRange, columns,
                     even);
    columns = _mm256_add_epi32(columns, step);
  }
  Cheapest best = noColumn;
  addZmm(best, even);
  addZmm(best, odd);
  return best.index;
}

// And in AVX2, four columns to a register: the masks are registers of all
// ones or zeros per lane, the settled flags are widened to them, and the
// columns after the last whole block of four take the plain loop.
#define SOLVER_AVX2 __attribute__((target("avx2")))

struct CheapestYmm {
  __m256d value;
  __m256i index;  // 64-bit lanes
};

SOLVER_AVX2 inline void addYmm(Cheapest& best, const CheapestYmm& ymm) {
  alignas(32) double values[4];
  alignas(32) int64_t indices[4];
  _mm256_store_pd(values, ymm.value);
  _mm256_store_si256(reinterpret_cast<__m256i*>(indices), ymm.index);
  for (int32_t l = 0; l < 4; ++l)
    if (indices[l] != -1) offerColumn(best, values[l], static_cast<int32_t>(indices[l]));
}

[[gnu::always_inline]] SOLVER_AVX2 inline void offerYmm(CheapestYmm& cheapest, __m256d candidate, __m256i columns) {
  const __m256d better = _mm256_cmp_pd(candidate, cheapest.value, _CMP_LT_OQ);
  cheapest.value = _mm256_blendv_pd(cheapest.value, candidate, better);
  cheapest.index = _mm256_castpd_si256(
      _mm256_blendv_pd(_mm256_castsi256_pd(cheapest.index), _mm256_castsi256_pd(columns), better));
}

SOLVER_AVX2 int32_t startPathsAvx2(const double* row, double u, const double* columnPotential, double* pathCost,
                                   int32_t* predecessor, int32_t* settled, int32_t n, bool& sawNaN) {
  const __m256d uu = _mm256_set1_pd(u);
  const __m128i none = _mm_set1_epi32(-1);
  CheapestYmm cheapest{_mm256_set1_pd(infinity), _mm256_set1_epi64x(-1)};
  __m256i columns = _mm256_setr_epi64x(0, 1, 2, 3);
  __m256d nan = _mm256_setzero_pd();
  int32_t k = 0;
  for (; k + 4 <= n; k += 4) {
    const __m256d p = _mm256_sub_pd(_mm256_sub_pd(_mm256_loadu_pd(row + k), uu), _mm256_loadu_pd(columnPotential + k));
    _mm256_storeu_pd(pathCost + k, p);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(predecessor + k), none);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(settled + k), _mm_setzero_si128());
    nan = _mm256_or_pd(nan, _mm256_cmp_pd(p, p, _CMP_UNORD_Q));
    offerYmm(cheapest, p, columns);
    columns = _mm256_add_epi64(columns, _mm256_set1_epi64x(4));
  }
  Cheapest best = noColumn;
  addYmm(best, cheapest);
  bool anyNaN = _mm256_movemask_pd(nan) != 0;
  for (; k < n; ++k) {
    const double p = (row[k] - u) - columnPotential[k];
    pathCost[k] = p;
    predecessor[k] = -1;
    settled[k] = 0;
    anyNaN |= p != p;
    offerColumn(best, p, k);
  }
  sawNaN = anyNaN;
  return best.index;
}

[[gnu::always_inline]] SOLVER_AVX2 inline void relaxBlockAvx2(const double* row, __m256d throughJ, __m256d uu,
                                                              __m128i jj, const double* columnPotential,
                                                              double* pathCost, int32_t* predecessor,
                                                              const int32_t* settled, int32_t k, __m256i columns,
                                                              CheapestYmm& cheapest) {
  const __m128i flags = _mm_loadu_si128(reinterpret_cast<const __m128i*>(settled + k));
  const __m256d open = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_cmpeq_epi32(flags, _mm_setzero_si128())));
  if (_mm256_movemask_pd(open) == 0) return;  // all four settled
  const __m256d t = _mm256_sub_pd(_mm256_sub_pd(_mm256_add_pd(_mm256_loadu_pd(row + k), throughJ), uu),
                                  _mm256_loadu_pd(columnPotential + k));
  const __m256d old = _mm256_loadu_pd(pathCost + k);
  const __m256d shorter = _mm256_and_pd(open, _mm256_cmp_pd(old, t, _CMP_GT_OQ));
  const __m256d p = _mm256_blendv_pd(old, t, shorter);
  if (_mm256_movemask_pd(shorter) != 0) {
    _mm256_storeu_pd(pathCost + k, p);
    // The low half of each 64-bit mask lane, as four 32-bit lanes.
    const __m128i shorter32 = _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(_mm256_castpd_si256(shorter), _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0)));
    __m128i* previous = reinterpret_cast<__m128i*>(predecessor + k);
    _mm_storeu_si128(previous, _mm_blendv_epi8(_mm_loadu_si128(previous), jj, shorter32));
  }
  offerYmm(cheapest, _mm256_blendv_pd(_mm256_set1_pd(infinity), p, open), columns);
}

SOLVER_AVX2 int32_t relaxAndSelectAvx2(const double* row, double pathCostOfJ, double u, int32_t j,
                                       const double* columnPotential, double* pathCost, int32_t* predecessor,
                                       const int32_t* settled, int32_t n) {
  const __m256d throughJ = _mm256_set1_pd(pathCostOfJ);
  const __m256d uu = _mm256_set1_pd(u);
  const __m128i jj = _mm_set1_epi32(j);
  const __m256i step = _mm256_set1_epi64x(4);
  __m256i columns = _mm256_setr_epi64x(0, 1, 2, 3);
  CheapestYmm even{_mm256_set1_pd(infinity), _mm256_set1_epi64x(-1)};
  CheapestYmm odd = even;
  int32_t k = 0;
  for (; k + 8 <= n; k += 8) {
    // Without it the row streams in several times slower here, although
    // the AVX-512 loop, reading the same bytes, needs no such help.
    _mm_prefetch(reinterpret_cast<const char*>(row + k + 64), _MM_HINT_T0);
    relaxBlockAvx2(row, throughJ, uu, jj, columnPotential, pathCost, predecessor, settled, k, columns, even);
    columns = _mm256_add_epi64(columns, step);
    relaxBlockAvx2(row, throughJ, uu, jj, columnPotential, pathCost, predecessor, settled, k + 4, columns, odd);
    columns = _mm256_add_epi64(columns, step);
  }
  if (k + 4 <= n) {
    relaxBlockAvx2(row, throughJ, uu, jj, columnPotential, pathCost, predecessor, settled, k, columns, even);
    k += 4;
  }
  Cheapest best = noColumn;
  addYmm(best, even);
  addYmm(best, odd);
  for (; k < n; ++k) {
    if (settled[k] != 0) continue;
    const double t = ((row[k] + pathCostOfJ) - u) - columnPotential[k];
    if (pathCost[k] > t) {
      pathCost[k] = t;
      predecessor[k] = j;
    }
    offerColumn(best, pathCost[k], k);
  }
  return best.index;
}
#endif

template <InstructionSet isa>
SOLVER_PASS int32_t startPaths(const double* row, double u, const double* columnPotential, double* pathCost,
                               int32_t* predecessor, int32_t* settled, int32_t n, bool& sawNaN) {
#if SOLVER_DISPATCH
  if constexpr (isa == InstructionSet::avx512)
    return startPathsAvx512(row, u, columnPotential, pathCost, predecessor, settled, n, sawNaN);
  if constexpr (isa == InstructionSet::avx2)
    return startPathsAvx2(row, u, columnPotential, pathCost, predecessor, settled, n, sawNaN);
#endif
  return startPathsOneByOne(row, u, columnPotential, pathCost, predecessor, settled, n, sawNaN);
}

template <InstructionSet isa>
SOLVER_PASS int32_t relaxAndSelect(const double* row, double pathCostOfJ, double u, int32_t j,
                                   const double* columnPotential, double* pathCost, int32_t* predecessor,
                                   const int32_t* settled, int32_t n) {
#if SOLVER_DISPATCH
  if constexpr (isa == InstructionSet::avx512)
    return relaxAndSelectAvx512(row, pathCostOfJ, u, j, columnPotential, pathCost, predecessor, settled, n);
  if constexpr (isa == InstructionSet::avx2)
    return relaxAndSelectAvx2(row, pathCostOfJ, u, j, columnPotential, pathCost, predecessor, settled, n);
#endif
  return relaxAndSelectOneByOne(row, pathCostOfJ, u, j, columnPotential, pathCost, predecessor, settled, n);
}

// The plain scan for the cheapest unsettled column: the first unsettled
// column is the candidate whatever its value, and only a strictly cheaper one
// displaces it.  Used when a search meets NaN path costs, and when every
// unsettled column is at +infinity.
int32_t cheapestUnsettledInOrder(int32_t n, const double* pathCost, const int32_t* settled) {
  int32_t candidate = -1;
  for (int32_t k = 0; k < n; ++k) {
    if (settled[k] != 0) continue;
    if (candidate == -1 || pathCost[candidate] > pathCost[k]) candidate = k;
  }
  return candidate;
}

// The search as the plain method runs it, column by column, for path costs
// that start with a NaN: a NaN candidate is never displaced, so the first
// unsettled column can win against cheaper ones, which the lanes would not
// see.  pathCost, predecessor and settled have been set up by startPaths.
int32_t searchInOrder(const CostMatrix& cost, int32_t n, const double* rowPotential, const double* columnPotential,
                      const int32_t* columnMate, double* pathCost, int32_t* predecessor, int32_t* settled) {
  for (;;) {
    const int32_t j = cheapestUnsettledInOrder(n, pathCost, settled);
    settled[j] = 1;
    if (columnMate[j] == -1) return j;
    const int32_t i = columnMate[j];
    const double* row = cost[static_cast<std::size_t>(i)].data();
    for (int32_t k = 0; k < n; ++k) {
      if (settled[k] != 0) continue;
      const double t = ((row[k] + pathCost[j]) - rowPotential[i]) - columnPotential[k];
      if (pathCost[k] > t) {
        pathCost[k] = t;
        predecessor[k] = j;
      }
    }
  }
}

// The working arrays of one call.
struct Working {
  double* rowPotential;
  double* columnPotential;
  double* pathCost;
  int32_t* predecessor;
  int32_t* settled;
};

// Dijkstra over the columns for the cheapest alternating path from startRow to
// an unpaired column, with the potentials held fixed.  Fills pathCost,
// predecessor and settled in place and returns the unpaired column where the
// path ends.  Termination does not depend on the values: each selection
// settles a new column, and fewer than n columns are paired.
template <InstructionSet isa>
SOLVER_PASS int32_t shortestAugmentingPath(const CostMatrix& cost, int32_t n, int32_t startRow,
                                           const int32_t* columnMate, const Working& w) {
  bool sawNaN = false;
  int32_t j = startPaths<isa>(cost[static_cast<std::size_t>(startRow)].data(), w.rowPotential[startRow],
                              w.columnPotential, w.pathCost, w.predecessor, w.settled, n, sawNaN);
  if (sawNaN)
    return searchInOrder(cost, n, w.rowPotential, w.columnPotential, columnMate, w.pathCost, w.predecessor,
                         w.settled);
  for (;;) {
    if (j == -1) j = cheapestUnsettledInOrder(n, w.pathCost, w.settled);  // all at +infinity
    w.settled[j] = 1;
    if (columnMate[j] == -1) return j;
    const int32_t i = columnMate[j];
    j = relaxAndSelect<isa>(cost[static_cast<std::size_t>(i)].data(), w.pathCost[j], w.rowPotential[i], j,
                            w.columnPotential, w.pathCost, w.predecessor, w.settled, n);
  }
}

// Keeps the reduced costs of all paired cells at zero once the path is
// flipped.  Only the settled columns other than endColumn, the rows paired
// with them (read from columnMate before the flip) and startRow change.
void updatePotentials(int32_t n, int32_t startRow, int32_t endColumn, const int32_t* columnMate, const Working& w) {
  const double d = w.pathCost[endColumn];
  for (int32_t k = 0; k < n; ++k) {
    if (w.settled[k] != 1 || k == endColumn) continue;
    const double delta = w.pathCost[k] - d;
    w.columnPotential[k] = w.columnPotential[k] + delta;
    w.rowPotential[columnMate[k]] = w.rowPotential[columnMate[k]] - delta;
  }
  w.rowPotential[startRow] = w.rowPotential[startRow] + d;
}

// Walks the path back from endColumn: every row on it moves one column further
// along, and startRow takes the first column of the path.
void flipPath(int32_t startRow, int32_t endColumn, const int32_t* predecessor, int32_t* rowMate, int32_t* columnMate) {
  int32_t j = endColumn;
  while (predecessor[j] >= 0) {
    const int32_t p = predecessor[j];
    columnMate[j] = columnMate[p];
    rowMate[columnMate[j]] = j;
    j = p;
  }
  columnMate[j] = startRow;
  rowMate[startRow] = j;
}

// Every search, each from the lowest-numbered unpaired row.  Rows never become
// unpaired again, so that row is looked for from the previous one on.
template <InstructionSet isa>
SOLVER_PASS void searchAll(const CostMatrix& cost, int32_t n, int32_t pairedCount, const Working& w,
                           int32_t* rowMate, int32_t* columnMate) {
  int32_t startRow = 0;
  while (pairedCount < n) {
    while (rowMate[startRow] != -1) ++startRow;
    const int32_t endColumn = shortestAugmentingPath<isa>(cost, n, startRow, columnMate, w);
    updatePotentials(n, startRow, endColumn, columnMate, w);
    flipPath(startRow, endColumn, w.predecessor, rowMate, columnMate);
    ++pairedCount;
  }
}

// One copy of the passes per instruction set.
#define SOLVER_VARIANT(suffix, isa, target)                                                                       \
  target void computePotentials##suffix(const CostMatrix& cost, int32_t n, double* rowPotential,                 \
                                        double* columnPotential) {                                              \
    computePotentials(cost, n, rowPotential, columnPotential);                                                   \
  }                                                                                                              \
  target int32_t greedyStart##suffix(const CostMatrix& cost, int32_t n, const double* rowPotential,              \
                                     const double* columnPotential, int32_t* rowMate, int32_t* columnMate) {    \
    return greedyStart(cost, n, rowPotential, columnPotential, rowMate, columnMate);                             \
  }                                                                                                              \
  target void searchAll##suffix(const CostMatrix& cost, int32_t n, int32_t pairedCount, const Working& w,        \
                                int32_t* rowMate, int32_t* columnMate) {                                        \
    searchAll<isa>(cost, n, pairedCount, w, rowMate, columnMate);                                                \
  }

#if SOLVER_DISPATCH
SOLVER_VARIANT(Avx512, InstructionSet::avx512, SOLVER_AVX512)
SOLVER_VARIANT(Avx2, InstructionSet::avx2, SOLVER_AVX2)
#endif
#define SOLVER_PLAIN_X86_64
SOLVER_VARIANT(Baseline, InstructionSet::plain, SOLVER_PLAIN_X86_64)

bool runsHere(InstructionSet isa) {
#if SOLVER_DISPATCH
  __builtin_cpu_init();
  switch (isa) {
    case InstructionSet::avx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
             __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq");
    case InstructionSet::avx2:
      return __builtin_cpu_supports("avx2");
    case InstructionSet::plain:
      return true;
  }
  return false;
#else
  return isa == InstructionSet::plain;
#endif
}

InstructionSet bestInstructionSet() {
  if (runsHere(InstructionSet::avx512)) return InstructionSet::avx512;
  if (runsHere(InstructionSet::avx2)) return InstructionSet::avx2;
  return InstructionSet::plain;
}

// From the costs themselves, not from the potentials.
double totalOfPairing(const CostMatrix& cost, int32_t n, const std::vector<int32_t>& rowMate) {
  double total = +0.0;
  for (int32_t i = 0; i < n; ++i) total += cost[i][rowMate[i]];
  return total;
}

double solve(const CostMatrix& cost, std::vector<int32_t>& rowMate, std::vector<int32_t>& columnMate,
             InstructionSet isa) {
  checkShape(cost);
  const int32_t n = static_cast<int32_t>(cost.size());
  const std::size_t size = cost.size();

  if (n == 0) {
    // Swapping with empty arrays releases the old storage, which clear() keeps.
    std::vector<int32_t>().swap(rowMate);
    std::vector<int32_t>().swap(columnMate);
    return 0.0;
  }

  // All storage is obtained here, once per call and in this order; the
  // searches below only reset it in place.
  std::vector<double> rowPotential(size, 0.0);
  std::vector<double> columnPotential(size, 0.0);
  switch (isa) {
#if SOLVER_DISPATCH
    case InstructionSet::avx512:
      computePotentialsAvx512(cost, n, rowPotential.data(), columnPotential.data());
      break;
    case InstructionSet::avx2:
      computePotentialsAvx2(cost, n, rowPotential.data(), columnPotential.data());
      break;
#endif
    default:
      computePotentialsBaseline(cost, n, rowPotential.data(), columnPotential.data());
  }

  // New arrays, not a refill: whatever the outputs held, storage included,
  // is discarded.
  rowMate = std::vector<int32_t>(size, -1);
  columnMate = std::vector<int32_t>(size, -1);
  int32_t pairedCount = 0;
  switch (isa) {
#if SOLVER_DISPATCH
    case InstructionSet::avx512:
      pairedCount = greedyStartAvx512(cost, n, rowPotential.data(), columnPotential.data(), rowMate.data(),
                                      columnMate.data());
      break;
    case InstructionSet::avx2:
      pairedCount =
          greedyStartAvx2(cost, n, rowPotential.data(), columnPotential.data(), rowMate.data(), columnMate.data());
      break;
#endif
    default:
      pairedCount = greedyStartBaseline(cost, n, rowPotential.data(), columnPotential.data(), rowMate.data(),
                                        columnMate.data());
  }

  std::vector<double> pathCost(size, 0.0);
  std::vector<int32_t> predecessor(size, 0);
  std::vector<int32_t> settled(size, 0);
  const Working w{rowPotential.data(), columnPotential.data(), pathCost.data(), predecessor.data(), settled.data()};
  switch (isa) {
#if SOLVER_DISPATCH
    case InstructionSet::avx512:
      searchAllAvx512(cost, n, pairedCount, w, rowMate.data(), columnMate.data());
      break;
    case InstructionSet::avx2:
      searchAllAvx2(cost, n, pairedCount, w, rowMate.data(), columnMate.data());
      break;
#endif
    default:
      searchAllBaseline(cost, n, pairedCount, w, rowMate.data(), columnMate.data());
  }

  return totalOfPairing(cost, n, rowMate);
}

}  // namespace

double optimalAssignment(const CostMatrix& cost, std::vector<int32_t>& rowMate, std::vector<int32_t>& columnMate) {
  return solve(cost, rowMate, columnMate, bestInstructionSet());
}

bool solverInstructionSetRuns(SolverInstructionSet isa) { return runsHere(isa); }

double optimalAssignmentUsing(SolverInstructionSet isa, const CostMatrix& cost, std::vector<int32_t>& rowMate,
                              std::vector<int32_t>& columnMate) {
  if (!runsHere(isa)) throw std::invalid_argument("optimalAssignment: this processor lacks that instruction set");
  return solve(cost, rowMate, columnMate, isa);
}
