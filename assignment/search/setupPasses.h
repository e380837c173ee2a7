#pragma once

// The passes before the first search (the method's row minima, column
// minima and greedy start), for the two ways the costs arrive: as rows (the
// square interface) and as the column-major block of the host (the
// rectangular step, which reads it in place).  Written once for any number
// of lanes (lanes.h); each lane does what the method's loop does
// for its entry, and wherever the order of the entries matters (the first of
// equal minima, the first tight column) it is kept explicitly.

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lanes.h"
#include "nearCells.h"
#include "paddingCost.h"
#include "wholeNumbers.h"

namespace setup {

using namespace lanes;

// A pair whose reduced cost lies below this in absolute value counts as tight
// in the greedy start, so rounding in the potentials does not hide a zero.
constexpr double tightTolerance = 1e-10;

// The minimum of count values as the scan "if (r > x[k]) r = x[k]" from
// r = x[0] leaves it, the values being value(k): NaN when the first is NaN
// (nothing displaces it), else the first value equal to the least value that
// is not NaN.  The lanes find that least value exactly (a NaN never replaces
// a lane's value, and equal values other than zeros have equal bits); for a
// zero, whose sign depends on which came first, the first zero is looked up,
// unless no -0.0 came at all, when it is +0.0.  values(k) gives the L values
// from k on, value(k) one.
template <int L, class Values, class Value>
COPY_INLINE double firstMinimum(int32_t count, Values&& values, Value&& value) {
  const double first = value(0);
  if (first != first) return first;
  double minimum = first;
  bool negativeZero = std::signbit(first) && first == 0.0;
  int32_t k = 1;
  if constexpr (L > 1) {
    // Four chains of lanes, each "x < least ? x : least", so that no chain
    // of comparisons holds the loop up.
    // The bits of the zeros among the values, ORed: the sign bit is set
    // when one of them is -0.0.
    const Doubles<L> zero = splat<L>(0.0);
    Masks<L> zeroBits{};
    auto isNegativeZero = [&](const Doubles<L>& x) COPY_LAMBDA {
      Masks<L> bits;
      std::memcpy(&bits, &x, sizeof bits);
      return (x == zero) & bits;
    };
    Doubles<L> least0 = splat<L>(first);
    Doubles<L> least1 = least0;
    Doubles<L> least2 = least0;
    Doubles<L> least3 = least0;
    for (; k + 4 * L <= count; k += 4 * L) {
      const Doubles<L> x0 = values(k);
      const Doubles<L> x1 = values(k + L);
      const Doubles<L> x2 = values(k + 2 * L);
      const Doubles<L> x3 = values(k + 3 * L);
      least0 = x0 < least0 ? x0 : least0;
      least1 = x1 < least1 ? x1 : least1;
      least2 = x2 < least2 ? x2 : least2;
      least3 = x3 < least3 ? x3 : least3;
      zeroBits |= (isNegativeZero(x0) | isNegativeZero(x1)) | (isNegativeZero(x2) | isNegativeZero(x3));
    }
    for (; k + L <= count; k += L) {
      const Doubles<L> x = values(k);
      least0 = x < least0 ? x : least0;
      zeroBits |= isNegativeZero(x);
    }
    least0 = least1 < least0 ? least1 : least0;
    least2 = least3 < least2 ? least3 : least2;
    least0 = least2 < least0 ? least2 : least0;
    for (int lane = 0; lane < L; ++lane)
      if (minimum > least0[lane]) minimum = least0[lane];
    negativeZero = negativeZero || anyLane<L>(zeroBits < 0);
  }
  for (; k < count; ++k) {
    const double x = value(k);
    if (minimum > x) minimum = x;
    negativeZero = negativeZero || (x == 0.0 && std::signbit(x));
  }
  if (minimum == 0.0) {
    if (!negativeZero) return +0.0;
    int32_t z = 0;
    while (!(value(z) == 0.0)) ++z;
    return value(z);
  }
  return minimum;
}

// ---------------------------------------------------------------------------
// Costs as rows (the square interface)

// The row minima for one row of n costs.
template <int L>
COPY_INLINE double rowMinimum(const double* row, int32_t n) {
  return firstMinimum<L>(
      n, [&](int32_t k) COPY_LAMBDA { return loadDoubles<L>(row + k); }, [&](int32_t k) COPY_LAMBDA { return row[k]; });
}

// The column minima, one row at a time: every column sees its rows in ascending order,
// as the scan down each column does.
template <int L>
COPY_INLINE void lowerColumnMinima(const double* row, double u, double* columnPotential, int32_t n) {
  int32_t j = 0;
  if constexpr (L > 1) {
    const Doubles<L> uu = splat<L>(u);
    for (; j + L <= n; j += L) {
      const Doubles<L> t = loadDoubles<L>(row + j) - uu;
      const Doubles<L> v = loadDoubles<L>(columnPotential + j);
      storeDoubles<L>(columnPotential + j, v > t ? t : v);
    }
  }
  for (; j < n; ++j) {
    const double t = row[j] - u;
    if (columnPotential[j] > t) columnPotential[j] = t;
  }
}

// The greedy start for one row: the lowest-numbered free column whose reduced cost with
// the row is tight, or -1.
template <int L>
COPY_INLINE int32_t firstTightFreeColumn(const double* row, double u, const double* columnPotential,
                                         const int32_t* columnMate, int32_t n) {
  int32_t k = 0;
  if constexpr (L > 1) {
    const Doubles<L> uu = splat<L>(u);
    const Doubles<L> tolerance = splat<L>(tightTolerance);
    for (; k + L <= n; k += L) {
      const Doubles<L> r = (loadDoubles<L>(row + k) - uu) - loadDoubles<L>(columnPotential + k);
      const Doubles<L> magnitude = r < 0.0 ? -r : r;
      const Masks<L> tight = widenMask<L>(loadInts<L>(columnMate + k) == -1) & (tolerance > magnitude);
      if (!anyLane<L>(tight)) continue;
      for (int l = 0; l < L; ++l)
        if (tight[l]) return k + l;
    }
  }
  for (; k < n; ++k)
    if (columnMate[k] == -1 && tightTolerance > std::fabs((row[k] - u) - columnPotential[k])) return k;
  return -1;
}

// Whether every one of count costs is a whole number within
// wholeNumberLimit (wholeNumbers.h).
template <int L>
COPY_INLINE bool allSmallWholeNumbers(const double* x, int64_t count) {
  return allLanesSmallWholeNumbers<L>(x, count);
}

// ---------------------------------------------------------------------------
// Costs as the host's column-major block of rows-by-columns, read in place

// The row minima over the columns of the block, one column after another, so that
// each row sees its entries in ascending column order: rowPotential[i] starts
// as column 0's entry and each later column lowers it where strictly below.
// With watched, every cell is also shown to the wide set-up's list
// (nearCells.h) with the row's minimum after it.
template <int L, bool watched = false>
COPY_INLINE void rowMinimaOfBlock(const double* cost, int32_t rows, int32_t columns, double* rowPotential,
                                  NearCells* near = nullptr) {
  [[maybe_unused]] bool unusual = false;
  [[maybe_unused]] Masks<L> unusualLanes{};
  [[maybe_unused]] Doubles<L> tolerance{};
  if constexpr (L > 1 && watched) tolerance = splat<L>(tightTolerance);
  for (int32_t i = 0; i < rows; ++i) {
    rowPotential[i] = cost[i];
    if constexpr (watched) watchCell(*near, 0, i, cost[i], cost[i], tightTolerance, unusual);
  }
  const double* column = cost;
  for (int32_t j = 1; j < columns; ++j) {
    column += rows;
    int32_t i = 0;
    if constexpr (L > 1) {
      for (; i + L <= rows; i += L) {
        const Doubles<L> c = loadDoubles<L>(column + i);
        const Doubles<L> r = loadDoubles<L>(rowPotential + i);
        const Doubles<L> lowered = r > c ? c : r;
        storeDoubles<L>(rowPotential + i, lowered);
        if constexpr (watched) watchCells<L>(*near, j, i, c, lowered, tolerance, unusualLanes);
      }
    }
    for (; i < rows; ++i) {
      const double c = column[i];
      const double r = rowPotential[i];
      const double lowered = r > c ? c : r;
      rowPotential[i] = lowered;
      if constexpr (watched) watchCell(*near, j, i, c, lowered, tightTolerance, unusual);
    }
  }
  if constexpr (watched) {
    if constexpr (L > 1) unusual = unusual || anyLane<L>(unusualLanes);
    near->unusual = near->unusual || unusual;
  }
}

// The same with lanes no wider than the rows: a block of fewer rows than
// lanes takes half as many lanes, as often as that fits (each lane does
// what the loop does for its row, whatever their number).
template <int L, bool watched = false>
COPY_INLINE void rowMinimaOfNarrowBlock(const double* cost, int32_t rows, int32_t columns, double* rowPotential,
                                        NearCells* near = nullptr) {
  if constexpr (L > 2) {
    if (rows < L) {
      rowMinimaOfNarrowBlock<L / 2, watched>(cost, rows, columns, rowPotential, near);
      return;
    }
  }
  rowMinimaOfBlock<L, watched>(cost, rows, columns, rowPotential, near);
}

// The column minimum of one column whose entries are cost(i) (column of the block, or
// paddingCost throughout): min over rows of cost - rowPotential[i].
template <int L, bool padding>
COPY_INLINE double columnMinimum(const double* column, const double* rowPotential, int32_t rows) {
  [[maybe_unused]] Doubles<L> padded{};
  if constexpr (L > 1 && padding) padded = splat<L>(paddingCost);
  return firstMinimum<L>(
      rows,
      [&](int32_t i) COPY_LAMBDA {
        if constexpr (padding) {
          return padded - loadDoubles<L>(rowPotential + i);
        } else {
          return loadDoubles<L>(column + i) - loadDoubles<L>(rowPotential + i);
        }
      },
      [&](int32_t i) COPY_LAMBDA {
        if constexpr (padding)
          return paddingCost - rowPotential[i];
        else
          return column[i] - rowPotential[i];
      });
}

// The greedy start for one column, looked at from the column's side: the lowest
// unpaired row (from `from` on) whose reduced cost with the column is tight,
// or -1.  (Row by row, each row taking the lowest free tight column, pairs
// the same as column by column, each column taking the lowest free tight
// row; see blockSetup.h.)
//
// v is the least of the column's reduced entries, so no entry that is not
// NaN lies below it: (cost - rowPotential[i]) - v is never negative (or NaN),
// and it is tight exactly when it is below the tolerance, its absolute value
// being itself.  Rows are looked at in groups of four blocks, and only a
// group with a tight entry is looked at row by row.
template <int L, bool padding>
COPY_INLINE int32_t firstTightFreeRow(const double* column, const double* rowPotential, double v,
                                      const int32_t* rowMate, int32_t from, int32_t rows) {
  auto tightAndFree = [&](int32_t i) COPY_LAMBDA {
    const double c = padding ? paddingCost : column[i];
    return rowMate[i] == -1 && tightTolerance > std::fabs((c - rowPotential[i]) - v);
  };
  int32_t i = from;
  if constexpr (L > 1) {
    const Doubles<L> vv = splat<L>(v);
    const Doubles<L> tolerance = splat<L>(tightTolerance);
    auto tight = [&](int32_t at) COPY_LAMBDA {
      Doubles<L> c;
      if constexpr (padding)
        c = splat<L>(paddingCost);
      else
        c = loadDoubles<L>(column + at);
      return tolerance > ((c - loadDoubles<L>(rowPotential + at)) - vv);
    };
    for (; i + 4 * L <= rows; i += 4 * L) {
      if (!anyLane<L>((tight(i) | tight(i + L)) | (tight(i + 2 * L) | tight(i + 3 * L)))) continue;
      for (int32_t r = i; r < i + 4 * L; ++r)
        if (tightAndFree(r)) return r;
    }
  }
  for (; i < rows; ++i)
    if (tightAndFree(i)) return i;
  return -1;
}

// Eight entries stored at p, a cache line's start, past the caches where
// the instruction set has such stores: the line is written whole, so the core
// need not read it in first, and it does not push out of the caches what the
// copy reads.  (Four stores of two doubles: the two-lane form exists on every
// x86-64 processor, and in the AVX copies it is compiled to their own
// encoding; the processor joins the four into one line.)
COPY_INLINE void streamLine(double* p, const double (&line)[8]) {
#if defined(__SSE2__)
  _mm_stream_pd(p, _mm_set_pd(line[1], line[0]));
  _mm_stream_pd(p + 2, _mm_set_pd(line[3], line[2]));
  _mm_stream_pd(p + 4, _mm_set_pd(line[5], line[4]));
  _mm_stream_pd(p + 6, _mm_set_pd(line[7], line[6]));
#else
  std::memcpy(p, line, sizeof line);
#endif
}
COPY_INLINE void streamedLinesDone() {
#if defined(__SSE2__)
  // Orders the streamed stores before whatever the call does next.
  _mm_sfence();
#endif
}

// The block copied into rows as copyBlockToRows does, for a block whose rows
// start on cache lines (rowMajor on one, columns a multiple of eight): by
// strips of eight columns, each row's eight entries one whole line, streamed
// (streamLine); a strip goes down the rows in runs of 512, each run's
// columns checked for whole numbers from the cache right after it is copied,
// until one fails.
template <int L>
COPY_INLINE bool streamBlockToRows(const double* cost, int32_t rows, int32_t columns, double* rowMajor) {
  constexpr int32_t strip = 8;
  constexpr int64_t run = 512;
  const int64_t height = rows;
  bool whole = true;
  for (int32_t j = 0; j < columns; j += strip) {
    const double* in = cost + j * height;
    double* out = rowMajor + j;
    for (int64_t i0 = 0; i0 < height; i0 += run) {
      const int64_t i1 = i0 + run < height ? i0 + run : height;
      for (int64_t i = i0; i < i1; ++i) {
        const double line[strip] = {in[i],              in[height + i],     in[2 * height + i], in[3 * height + i],
                                    in[4 * height + i], in[5 * height + i], in[6 * height + i], in[7 * height + i]};
        streamLine(out + i * columns, line);
      }
      for (int32_t k = 0; whole && k < strip; ++k) whole = allSmallWholeNumbers<L>(in + k * height + i0, i1 - i0);
    }
  }
  streamedLinesDone();
  return whole;
}

// The block copied into rows (row i's costs at rowMajor + i * columns).  A
// transpose: done by tiles of 64 rows of 64 columns, so that what a tile
// reads of its columns and writes of its rows stays in the cache until the
// tile is done, and each row's entries fill whole cache lines; within a
// tile, strips of eight columns, each row's eight entries gathered and
// stored at once.  (Column after column over all rows, a strip's writes
// reach every row of the block before the next strip completes their cache
// lines, which on large blocks costs a memory round trip per line.)  Returns
// whether every cost is a whole number within wholeNumberLimit; each tile is
// checked from the cache right after it is copied, until one fails.
// Streamed (for a block larger than the caches keep until the searches read
// it), a block whose rows start on cache lines is streamed into rows
// (streamBlockToRows), the same bytes and the same answer.
//
// Otherwise each store's last line is asked for (prefetched, for writing)
// storesAhead stores before it is written, in the order the tile writes
// them (down a strip, then the next strip from the tile's first row; a
// store's first line, where it straddles two, is the previous strip's
// last).  Each store lands on a different row, a row's length away from
// the last, so the processor's own prefetching, which follows runs of
// nearby addresses, does not bring those lines in; where they are not in
// the core's caches (the assignment matrix, say, which the caller cleared
// before the set-up read the whole block), each store would wait for its
// lines with only a few others at a time.  A prefetch changes no value
// anywhere, and every one asks for a line of the block itself: the copy
// writes the same bytes as without it.
constexpr int64_t storesAhead = 16;

template <int L>
COPY_INLINE bool copyBlockToRows(const double* cost, int32_t rows, int32_t columns, double* rowMajor, bool streamed) {
  if (streamed && columns % 8 == 0 && reinterpret_cast<std::uintptr_t>(rowMajor) % 64 == 0)
    return streamBlockToRows<L>(cost, rows, columns, rowMajor);
  constexpr int32_t strip = 8;
  constexpr int32_t tile = 64;
  typedef double Line __attribute__((vector_size(strip * sizeof(double))));
  const int64_t height = rows;
  const int32_t inStrips = columns - columns % strip;
  bool whole = true;
  for (int32_t j0 = 0; j0 < inStrips; j0 += tile) {
    const int32_t j1 = j0 + tile < inStrips ? j0 + tile : inStrips;
    for (int64_t i0 = 0; i0 < height; i0 += tile) {
      const int64_t i1 = i0 + tile < height ? i0 + tile : height;
      const int64_t tileHeight = i1 - i0;
      for (int32_t j = j0; j < j1; j += strip) {
        const double* in = cost + j * height;
        double* out = rowMajor + j;
        for (int64_t i = i0; i < i1; ++i) {
          // The store storesAhead later in this tile: further down this
          // strip, or in the next strip (within the tile), or none.
          int64_t aheadRow = i + storesAhead;
          int32_t aheadStrip = j;
          if (aheadRow >= i1) {
            aheadRow -= tileHeight;
            aheadStrip += strip;
          }
          if (aheadStrip < j1 && aheadRow < i1) __builtin_prefetch(rowMajor + aheadRow * columns + aheadStrip + strip - 1, 1);
          const Line line = {in[i],              in[height + i],     in[2 * height + i], in[3 * height + i],
                             in[4 * height + i], in[5 * height + i], in[6 * height + i], in[7 * height + i]};
          std::memcpy(out + i * columns, &line, sizeof line);
        }
      }
      for (int32_t j = j0; whole && j < j1; ++j) whole = allSmallWholeNumbers<L>(cost + j * height + i0, i1 - i0);
    }
  }
  for (int32_t j = inStrips; j < columns; ++j) {
    const double* in = cost + j * height;
    for (int64_t i = 0; i < height; ++i) rowMajor[i * columns + j] = in[i];
    whole = whole && allSmallWholeNumbers<L>(in, height);
  }
  return whole;
}

}  // namespace setup
