#pragma once

// Shortcut columnTiles: the relax step steps over tiles of 64 columns in
// which it provably changes nothing.
//
// The columns are cut into tiles of tileColumns.  Per real row, the least
// cost of each tile (NaN costs left out, +infinity when none is left) is
// taken the first time the row is relaxed; padding rows cost paddingCost in
// every tile.  Per tile a search keeps
//   - most:   a number no path cost (NaN ones left out) of an unsettled
//             column of the tile is above,
//   - cheapest: the tile's cheapest unsettled column (value below +infinity,
//             lowest index among equals), as a relaxation's selection sees it,
//             taken when a relaxation first passes the tile over,
//   - vMost:  the greatest column potential of the tile (NaN left out),
//   - state:  whether most and cheapest are still to be taken.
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
// A tile so passed over keeps its path costs and, since it was last relaxed,
// its unsettled columns (a tile is made stale as soon as one of its columns
// is settled), so its cheapest column is the one kept; the selection takes
// the least of the tiles' cheapest columns and of the relaxed columns by
// value, then index, which is the cheapest of all columns, lowest index
// among equals, as one scan finds it.  A tile that is looked at is relaxed
// exactly as relaxAndSelect does it, and its most is taken afresh.  When a
// search takes the tiles up every tile is stale and vMost is taken from the
// potentials, which stay fixed until the search ends.
//
// A search takes the tiles up only after it has run relaxationsBeforeTiles
// relaxations (short searches relax every tile once or twice anyway), and
// every relaxationsPerReview relaxations it reviews them: a search that
// passed over fewer tiles than it relaxed gives them up for the rest of the
// search (a relaxed tile costs a little more than the plain pass).  Searches
// that give them up one after the other take them up later and later (up to
// 2^mostDelays times later), until one keeps them again; after a review that
// kept them, the next search takes them up from its first relaxation.
// Taking up and giving up change nothing the plain pass reads.

#include <cstddef>
#include <cstdint>

#include "arena.h"
#include "columnPasses.h"

namespace searching {

constexpr int32_t tileColumns = 64;
// Fewer tiles than this are not worth the bookkeeping.
constexpr int32_t fewestTiles = 4;
constexpr int32_t relaxationsBeforeTiles = 32;
constexpr int32_t relaxationsPerReview = 32;
constexpr int32_t mostDelays = 6;

// A tile is stale (most and cheapest to be taken), relaxed (most taken by
// the last relaxation that looked at it; cheapest to be taken when one
// passes it over) or kept (cheapest taken too).
constexpr uint8_t tileStale = 0;
constexpr uint8_t tileRelaxed = 1;
constexpr uint8_t tileKept = 2;

struct ColumnTiles {
  bool on;
  int32_t count;           // tiles: (n + tileColumns - 1) / tileColumns
  double* rowTileLeast;    // per real row, the least cost of each of its tiles
  uint8_t* rowTaken;       // per real row: its least costs are taken
  double* most;            // per tile
  double* cheapestValue;   // per tile, when kept
  int32_t* cheapestIndex;  // per tile, when kept; -1: none
  double* vMost;           // per tile
  int32_t* toRelax;        // the tiles a relaxation looks at
  uint8_t* state;          // per tile: tileStale, tileRelaxed or tileKept
  // Across searches: how the reviews went.
  int32_t givenUpInARow;
  bool lastKept;
};

// What one search does with the tiles.
struct TileSearch {
  bool tiled;  // taken up
  bool givenUp;
  int32_t untiledRelaxations;
  int32_t tiledRelaxations;
  int64_t passedOver;  // tiles passed over and relaxed since they were taken up
  int64_t relaxed;
};

inline int32_t columnTileCount(int32_t n) { return static_cast<int32_t>((int64_t{n} + tileColumns - 1) / tileColumns); }

// The least costs per real row and tile, and a few numbers per tile, when
// there are at least fewestTiles tiles and they take at most half of what is
// left of the budget.
inline void placeColumnTiles(Arena& arena, int32_t realRows, int32_t n, ColumnTiles& c) {
  const std::size_t tiles = static_cast<std::size_t>(columnTileCount(n));
  const std::size_t rows = static_cast<std::size_t>(realRows);
  const std::size_t bytes = roundedUp(rows * tiles * 8) + 3 * roundedUp(tiles * 8) + 2 * roundedUp(tiles * 4) +
                            roundedUp(tiles) + roundedUp(rows);
  c.on = columnTileCount(n) >= fewestTiles && bytes <= budgetLeft(arena) / 2;
  if (!c.on) return;
  c.count = static_cast<int32_t>(tiles);
  c.rowTileLeast = take<double>(arena, rows * tiles);
  c.most = take<double>(arena, tiles);
  c.cheapestValue = take<double>(arena, tiles);
  c.vMost = take<double>(arena, tiles);
  c.cheapestIndex = take<int32_t>(arena, tiles);
  c.toRelax = take<int32_t>(arena, tiles);
  c.state = take<uint8_t>(arena, tiles);
  c.rowTaken = take<uint8_t>(arena, rows);
}

inline void startColumnTiles(ColumnTiles& c, int32_t realRows) {
  for (int32_t i = 0; i < realRows; ++i) c.rowTaken[i] = 0;
  c.givenUpInARow = 0;
  c.lastKept = false;
}

COPY_INLINE TileSearch freshTileSearch() { return {false, false, 0, 0, 0, 0}; }

// Whether the tiles are worth keeping, at a review.
COPY_INLINE bool reviewTiles(ColumnTiles& c, const TileSearch& search) {
  const bool keep = search.passedOver >= search.relaxed;
  c.lastKept = keep;
  if (keep)
    c.givenUpInARow = 0;
  else if (c.givenUpInARow < mostDelays)
    ++c.givenUpInARow;
  return keep;
}

COPY_INLINE int32_t relaxationsBeforeTakingUp(const ColumnTiles& c) {
  return c.lastKept ? 0 : relaxationsBeforeTiles << c.givenUpInARow;
}

// The L costs of the columns from k on: loaded, paddingCost, or, for the one
// block that straddles the end of the real columns, lane by lane.
template <int L>
COPY_INLINE Doubles<L> costsFrom(const CostRow& row, int32_t k) {
  if (k + L <= row.realCount) return loadDoubles<L>(row.real + k);
  if (k >= row.realCount) return splat<L>(paddingCost);
  Doubles<L> c;
  for (int l = 0; l < L; ++l) c[l] = costAt(row, k + l);
  return c;
}

template <int L>
COPY_INLINE double leastLane(const Doubles<L>& x) {
  double least = x[0];
  for (int l = 1; l < L; ++l) least = x[l] < least ? x[l] : least;
  return least;
}

template <int L>
COPY_INLINE double mostLane(const Doubles<L>& x) {
  double most = x[0];
  for (int l = 1; l < L; ++l) most = x[l] > most ? x[l] : most;
  return most;
}

COPY_INLINE int32_t tileEnd(int32_t t, int32_t n) {
  const int32_t to = (t + 1) * tileColumns;
  return to < n ? to : n;
}

// The least cost of each tile of real row i (NaN left out), taken once.
template <int L>
COPY_INLINE const double* leastCosts(ColumnTiles& c, const CostRow& row, int32_t i, int32_t n) {
  double* least = c.rowTileLeast + static_cast<std::ptrdiff_t>(i) * c.count;
  if (c.rowTaken[i] != 0) return least;
  for (int32_t t = 0; t < c.count; ++t) {
    const int32_t to = tileEnd(t, n);
    double tileLeast = infinity;
    int32_t k = t * tileColumns;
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

// When a search takes the tiles up: every tile stale, vMost from the
// potentials.
template <int L>
COPY_INLINE void takeUpTiles(ColumnTiles& c, TileSearch& search, const double* columnPotential, int32_t n) {
  for (int32_t t = 0; t < c.count; ++t) {
    const int32_t to = tileEnd(t, n);
    double most = -infinity;
    int32_t k = t * tileColumns;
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
    c.state[t] = tileStale;
  }
  search.tiled = true;
  search.passedOver = 0;
  search.relaxed = 0;
}

// On settling column j: its tile's kept cheapest column may be that one.
COPY_INLINE void settledInTile(ColumnTiles& c, int32_t j) { c.state[j / tileColumns] = tileStale; }

// The cheapest unsettled column of the tile from..to-1 (value below
// +infinity, lowest index among equals), or none.
template <int L>
COPY_INLINE Cheapest cheapestInTile(int32_t from, int32_t to, const double* pathCost, const int32_t* settled) {
  Cheapest best = noColumn;
  int32_t k = from;
  if constexpr (L > 1) {
    CheapestLanes<L> lanes = noColumns<L>();
    for (; k + L <= to; k += L) {
      const Masks<L> open = widenMask<L>(loadInts<L>(settled + k) == 0);
      offerOpenLanes<L>(lanes, open, loadDoubles<L>(pathCost + k), k);
    }
    addLanes(best, lanes);
  }
  for (; k < to; ++k)
    if (settled[k] == 0) offerColumn(best, pathCost[k], k);
  return best;
}

// Asks for the costs of tile t of a row to be brought into the cache.
COPY_INLINE void fetchTile(const CostRow& row, int32_t t) {
  const int32_t from = t * tileColumns;
  for (int32_t line = 0; line < tileColumns && from + line < row.realCount; line += 8)
    __builtin_prefetch(row.real + from + line);
}

// relaxAndSelect (columnPasses.h) over the tiles that can change, the kept
// cheapest column of the others.  least: the row's least costs, null for a
// padding row.  The tiles to relax are listed first, so that the costs of
// the next one can be fetched while one is relaxed.  steppedOver counts the
// blocks of settled columns stepped over (settledBlocks.h).
template <int L>
COPY_INLINE int32_t relaxAndSelectTiles(ColumnTiles& c, TileSearch& search, const CostRow& row, const double* least,
                                        double m, double u, int32_t j, const double* columnPotential, int32_t n,
                                        SearchTree& tree, const uint8_t* countInEight, int64_t& steppedOver) {
  const double* pathCost = tree.pathCost;
  const int32_t* settled = tree.settled;
  Accumulators<L> a = freshAccumulators<L>();
  int32_t listed = 0;
  for (int32_t t = 0; t < c.count; ++t) {
    if (c.state[t] != tileStale) {
      const double tileLeast = least != nullptr ? least[t] : paddingCost;
      const double bound = ((tileLeast + m) - u) - c.vMost[t];
      if (c.most[t] <= bound) {
        if (c.state[t] == tileRelaxed) {
          const Cheapest kept = cheapestInTile<L>(t * tileColumns, tileEnd(t, n), pathCost, settled);
          c.cheapestValue[t] = kept.value;
          c.cheapestIndex[t] = kept.index;
          c.state[t] = tileKept;
        }
        if (c.cheapestIndex[t] != -1) offerColumn(a.single, c.cheapestValue[t], c.cheapestIndex[t]);
        continue;
      }
    }
    c.toRelax[listed++] = t;
  }
  search.passedOver += c.count - listed;
  search.relaxed += listed;
  const Relaxation<L> r = relaxation<L>(m, u, j, columnPotential, tree);
  for (int32_t q = 0; q < listed; ++q) {
    const int32_t t = c.toRelax[q];
    const int32_t to = tileEnd(t, n);
    if (q == 0) fetchTile(row, c.toRelax[0]);
    if (q + 1 < listed) fetchTile(row, c.toRelax[q + 1]);
    double most = -infinity;
    int32_t k = t * tileColumns;
    if constexpr (L > 1) {
      Doubles<L> mostLanes[2] = {splat<L>(-infinity), splat<L>(-infinity)};
      auto block = [&](int32_t b, CheapestLanes<L>& lanes, Doubles<L>& mostOf) COPY_LAMBDA {
        if (allSettled<L>(countInEight, b)) {
          ++steppedOver;
          return;
        }
        const Masks<L> open = widenMask<L>(loadInts<L>(settled + b) == 0);
        const Doubles<L> now = r.block(b, costsFrom<L>(row, b), open);
        offerOpenLanes<L>(lanes, open, now, b);
        mostOf = (open & (now > mostOf)) ? now : mostOf;
      };
      for (; k + 2 * L <= to; k += 2 * L) {
        block(k, a.lanes[0], mostLanes[0]);
        block(k + L, a.lanes[1], mostLanes[1]);
      }
      if (k + L <= to) {
        block(k, a.lanes[0], mostLanes[0]);
        k += L;
      }
      const Doubles<L> mostBoth = mostLanes[0] > mostLanes[1] ? mostLanes[0] : mostLanes[1];
      most = mostLane<L>(mostBoth);
    }
    for (; k < to; ++k) {
      if (settled[k] != 0) continue;
      const double now = r.column(k, costAt(row, k));
      offerColumn(a.single, now, k);
      most = now > most ? now : most;
    }
    c.most[t] = most;
    c.state[t] = tileRelaxed;
  }
  return cheapestOf<L>(a);
}

}  // namespace searching
