#pragma once

// Relaxations that step over tiles of 64 columns which provably change
// nothing.  Internal to search.cpp.

#include <cstddef>
#include <cstdint>

#include "paddingCost.h"
#include "searchPasses.h"

namespace searching {

using namespace searchpasses;

// Tiles of columns
//
// The columns are cut into tiles of tileColumns.  Per real row, the least
// cost of each tile (NaN costs left out, +infinity when none is left) is
// taken the first time the row is relaxed; padding rows cost paddingCost in
// every tile.  Per tile a search keeps
//   - most:   a number no path cost (NaN ones left out) of an unsettled
//             column of the tile is above,
//   - cheapest: the tile's cheapest unsettled column (value below +infinity,
//             lowest index among equals), as a relaxation's selection sees it,
//   - vMost:  the greatest column potential of the tile (NaN left out),
//   - stale:  whether most and cheapest are still to be taken.
//
// A relaxation through row i (potential u) at path cost m computes, for an
// unsettled column k,  t = ((cost(i, k) + m) - u) - v[k]  and replaces
// pathCost[k] by it when pathCost[k] > t.  For a tile with least cost c, let
//   B = ((c + m) - u) - vMost.
// If most <= B (so B is not NaN), the relaxation changes nothing in the tile:
// a column whose t or path cost is NaN is never changed; otherwise t is not
// NaN, so neither are cost(i, k) and v[k], and cost(i, k) >= c and
// v[k] <= vMost.  Each of the three roundings is monotone (a sum or difference
// of numbers that are not NaN, where the exact result is defined, rounds
// to a value that does not fall when the left operand grows or the right one
// of a difference falls), and the results on both sides are not NaN, so step
// by step  c + m <= cost(i, k) + m,  then minus u,  then B <= t.  So
// pathCost[k] <= most <= B <= t, and the comparison fails.
//
// A tile so passed over keeps its path costs and, since it was last taken,
// its unsettled columns (a tile is made stale as soon as one of its columns
// is settled), so its cheapest column is the one kept; the selection takes
// the cheapest of the tiles' in index order, which is the cheapest of all
// columns, lowest index among equals, as one scan finds it.  A tile that is
// looked at is relaxed exactly as relaxAndSelect does it, and its most and
// cheapest are taken afresh.  At the start of a search every tile is stale
// and vMost is taken from the potentials, which stay fixed until the search
// ends.
constexpr int32_t tileColumns = 64;

// Fewer tiles than this are not worth the bookkeeping.
constexpr int32_t fewestTiles = 4;

struct ColumnTiles {
  bool on;
  int32_t count;          // tiles: (n + tileColumns - 1) / tileColumns
  double* rowLeast;       // per real row, count least costs
  uint8_t* rowTaken;      // per real row: its least costs are taken
  double* most;           // per tile
  double* cheapestValue;  // per tile
  int32_t* cheapestIndex; // per tile, -1: none
  double* vMost;          // per tile
  uint8_t* stale;         // per tile
};

inline int64_t columnTileCount(int32_t n) { return (int64_t{n} + tileColumns - 1) / tileColumns; }

// Bytes of the tiles' storage: the per-row least costs, then the per-tile
// state; the bytes last.
inline int64_t columnTileBytes(int32_t realRows, int32_t n) {
  const int64_t tiles = columnTileCount(n);
  return int64_t{realRows} * tiles * 8 + tiles * (8 + 8 + 8) + tiles * 4 + tiles + int64_t{realRows};
}

inline void placeColumnTiles(ColumnTiles& c, uint64_t* storage, int32_t realRows, int32_t n) {
  const int64_t tiles = columnTileCount(n);
  c.on = true;
  c.count = static_cast<int32_t>(tiles);
  double* doubles = reinterpret_cast<double*>(storage);
  c.rowLeast = doubles;
  c.most = doubles + int64_t{realRows} * tiles;
  c.cheapestValue = c.most + tiles;
  c.vMost = c.cheapestValue + tiles;
  c.cheapestIndex = reinterpret_cast<int32_t*>(c.vMost + tiles);
  c.stale = reinterpret_cast<uint8_t*>(c.cheapestIndex + tiles);
  c.rowTaken = c.stale + tiles;
  for (int32_t i = 0; i < realRows; ++i) c.rowTaken[i] = 0;
}

// The L costs of the columns from k on: loaded, paddingCost, or, for the one
// block that straddles the end of the real columns, lane by lane.
template <int L>
SOLVER_INLINE Doubles<L> costsFrom(const CostRow& row, int32_t k) {
  if (k + L <= row.realCount) return loadDoubles<L>(row.real + k);
  if (k >= row.realCount) return splat<L>(paddingCost);
  Doubles<L> c;
  for (int l = 0; l < L; ++l) c[l] = costAt(row, k + l);
  return c;
}

template <int L>
SOLVER_INLINE double leastLane(const Doubles<L>& x) {
  double least = x[0];
  for (int l = 1; l < L; ++l) least = x[l] < least ? x[l] : least;
  return least;
}

template <int L>
SOLVER_INLINE double mostLane(const Doubles<L>& x) {
  double most = x[0];
  for (int l = 1; l < L; ++l) most = x[l] > most ? x[l] : most;
  return most;
}

// The least cost of each tile of row i (NaN left out), taken once.
template <int L>
SOLVER_INLINE const double* leastCosts(ColumnTiles& c, const CostRow& row, int32_t i, int32_t n) {
  double* least = c.rowLeast + static_cast<std::ptrdiff_t>(i) * c.count;
  if (c.rowTaken[i] != 0) return least;
  for (int32_t t = 0; t < c.count; ++t) {
    const int32_t from = t * tileColumns;
    const int32_t to = from + tileColumns < n ? from + tileColumns : n;
    double tileLeast = infinity;
    int32_t k = from;
    if constexpr (L > 1) {
      Doubles<L> lanes = splat<L>(infinity);
      for (; k + L <= to; k += L) {
        const Doubles<L> x = costsFrom<L>(row, k);
        lanes = x < lanes ? x : lanes;
      }
      tileLeast = leastLane<L>(lanes);
    }
    for (; k < to; ++k) {
      const double x = costAt(row, k);
      tileLeast = x < tileLeast ? x : tileLeast;
    }
    least[t] = tileLeast;
  }
  c.rowTaken[i] = 1;
  return least;
}

// At the start of a search: every tile stale, vMost from the potentials.
template <int L>
SOLVER_INLINE void startColumnTiles(ColumnTiles& c, const double* columnPotential, int32_t n) {
  for (int32_t t = 0; t < c.count; ++t) {
    const int32_t from = t * tileColumns;
    const int32_t to = from + tileColumns < n ? from + tileColumns : n;
    double most = -infinity;
    int32_t k = from;
    if constexpr (L > 1) {
      Doubles<L> lanes = splat<L>(-infinity);
      for (; k + L <= to; k += L) {
        const Doubles<L> x = loadDoubles<L>(columnPotential + k);
        lanes = x > lanes ? x : lanes;
      }
      most = mostLane<L>(lanes);
    }
    for (; k < to; ++k) most = columnPotential[k] > most ? columnPotential[k] : most;
    c.vMost[t] = most;
    c.stale[t] = 1;
  }
}

// relaxAndSelect (searchPasses.h) over the tiles that can change, the kept
// cheapest column of the others.  least: the row's least costs, null for a
// padding row.
template <int L>
SOLVER_INLINE int32_t relaxAndSelectTiles(ColumnTiles& c, const CostRow& row, const double* least, double m,
                                          double u, int32_t j, const double* columnPotential, int32_t n,
                                          double* pathCost, int32_t* predecessor, const int32_t* settled,
                                          const uint8_t* settledInEight) {
  Cheapest best = noColumn;
  [[maybe_unused]] Doubles<L> mm{};
  [[maybe_unused]] Doubles<L> uu{};
  [[maybe_unused]] Ints<L> jj{};
  if constexpr (L > 1) {
    mm = splat<L>(m);
    uu = splat<L>(u);
    jj = splatInt<L>(j);
  }
  for (int32_t t = 0; t < c.count; ++t) {
    if (c.stale[t] == 0) {
      const double tileLeast = least != nullptr ? least[t] : paddingCost;
      const double bound = ((tileLeast + m) - u) - c.vMost[t];
      if (c.most[t] <= bound) {
        if (c.cheapestIndex[t] != -1) offerColumn(best, c.cheapestValue[t], c.cheapestIndex[t]);
        continue;
      }
    }
    const int32_t from = t * tileColumns;
    const int32_t to = from + tileColumns < n ? from + tileColumns : n;
    Cheapest tileBest = noColumn;
    double most = -infinity;
    int32_t k = from;
    if constexpr (L > 1) {
      CheapestLanes<L> lanes = noColumns<L>();
      Doubles<L> mostLanes = splat<L>(-infinity);
      for (; k + L <= to; k += L) {
        if (allSettled<L>(settledInEight, k)) continue;
        const Masks<L> open = widenMask<L>(loadInts<L>(settled + k) == 0);
        const Doubles<L> tt = ((costsFrom<L>(row, k) + mm) - uu) - loadDoubles<L>(columnPotential + k);
        const Doubles<L> old = loadDoubles<L>(pathCost + k);
        const Masks<L> shorter = open & (old > tt);
        const Doubles<L> now = shorter ? tt : old;
        storeDoubles<L>(pathCost + k, now);
        const Ints<L> previous = loadInts<L>(predecessor + k);
        storeInts<L>(predecessor + k, narrowMask<L>(shorter) ? jj : previous);
        offerOpenLanes<L>(lanes, open, now, k);
        mostLanes = (open & (now > mostLanes)) ? now : mostLanes;
      }
      addLanes(tileBest, lanes);
      most = mostLane<L>(mostLanes);
    }
    for (; k < to; ++k) {
      if (settled[k] != 0) continue;
      const double tk = ((costAt(row, k) + m) - u) - columnPotential[k];
      if (pathCost[k] > tk) {
        pathCost[k] = tk;
        predecessor[k] = j;
      }
      offerColumn(tileBest, pathCost[k], k);
      most = pathCost[k] > most ? pathCost[k] : most;
    }
    c.most[t] = most;
    c.cheapestValue[t] = tileBest.value;
    c.cheapestIndex[t] = tileBest.index;
    c.stale[t] = 0;
    if (tileBest.index != -1) offerColumn(best, tileBest.value, tileBest.index);
  }
  return best.index;
}

// A column of tile j / tileColumns was settled: its kept cheapest column may
// be that one.
inline void settledInTile(ColumnTiles& c, int32_t j) {
  if (c.on) c.stale[j / tileColumns] = 1;
}

}  // namespace searching
