#pragma once

// The set-up on the host's column-major block (the rectangular step): the
// row minima, the column minima and the greedy start of the method on the
// square padded with paddingCost, read in place, column after column (each
// column is contiguous):
//  - row minima: every row sees its entries in ascending column order; a
//    padding row's minimum is paddingCost, and a row of a tall matrix meets
//    paddingCost after its real entries, which one comparison covers since
//    all those entries are equal;
//  - column minima: each column's reduced entries in ascending row order;
//    after the real rows, a wide matrix's padding rows all give
//    paddingCost - paddingCost = +0.0, and the padding columns of a tall
//    matrix all have the same minimum, found once;
//  - the greedy start column by column (below).
// With setupTiles and more than one tile of 64 rows, the pass of the row
// minima keeps two lower bounds per tile of each column, and the column
// minima and the greedy start then read only the tiles that can matter
// (setupTiles.h).  With wideSetup and fewer rows than columns, that pass
// also lists the cells near their row's minimum, and where every cost is
// finite and none is -0.0 the column minima are +0.0 and the greedy start
// looks only at those cells (nearCells.h), so the block is read once.
//
// The greedy start column by column.  The method pairs row after row, each
// row taking the lowest-numbered free column whose reduced cost is tight.
// Taking column after column instead, each the lowest-numbered free row
// tight with it, makes the same pairs: suppose it does for all columns before
// j.  If the method gives column j to row r, every column before j tight with
// r was taken by a row before r, so r is free here when j comes; every row
// i < r tight with j found j still free at its turn (r takes it later) and so
// took a column before j, which here too it holds already.  So column j goes
// to r.  If the method gives j to no row, every row tight with j took a
// column before j, and j stays free here too.  All padding rows are alike, so
// a column that finds no real row takes the next padding row when it is tight
// with padding rows at all; all padding columns are alike, so they take the
// free rows tight with them in ascending order, one each.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "nearCells.h"
#include "paddingCost.h"
#include "rowSetup.h"
#include "setupPasses.h"
#include "setupTiles.h"

// What the set-up on the block reads and writes.  tileStorage holds
// 2 x columns x tileCount(rows) doubles (the caller clears it afterwards);
// with byTiles and more than one tile of rows the set-up keeps the tiles'
// bounds there.
struct BlockSetup {
  const double* cost;
  int32_t rows;
  int32_t columns;
  int32_t n;
  double* rowPotential;
  double* columnPotential;
  int32_t* rowMate;
  int32_t* columnMate;
  double* tileStorage;
  bool byTiles;
  int64_t* tilesSkipped;  // where the tiles not read are counted (null: nowhere)
  // With fewer rows than columns, the wide set-up's list (nearCells.h), or
  // null when wideSetup is off; and where the columns it sets up without a
  // second read are counted (null: nowhere).
  NearCells* near;
  int64_t* columnsReadOnce;
  // The block is row-major (row i at cost + i * columns): set up row by row
  // (rowSetup.h), with no tiles.
  bool rowMajor = false;
};

namespace setup {

// The column minima and the greedy start of a wide block whose near cells
// are listed in full and whose costs are all finite and none -0.0
// (nearCells.h): every column's potential is +0.0, and each column, in
// order, takes the lowest free row among its near cells that the method's
// test finds tight, else the next padding row.  Returns the number of
// pairs.
COPY_INLINE int32_t greedyStartFromNearCells(const BlockSetup& b, const NearCells& near) {
  const int32_t rows = b.rows;
  int32_t pairedCount = 0;
  int32_t nextPaddingRow = rows;
  int64_t at = 0;
  for (int32_t j = 0; j < b.columns; ++j) {
    const double v = +0.0;
    b.columnPotential[j] = v;
    const double* column = b.cost + static_cast<std::ptrdiff_t>(j) * rows;
    int32_t i = -1;
    for (; at < near.count && near.cells[at].column == j; ++at) {
      const int32_t r = near.cells[at].row;
      if (i == -1 && b.rowMate[r] == -1 && tightTolerance > std::fabs((column[r] - b.rowPotential[r]) - v)) i = r;
    }
    if (i == -1 && nextPaddingRow < b.n &&
        tightTolerance > std::fabs((paddingCost - b.rowPotential[nextPaddingRow]) - v))
      i = nextPaddingRow++;
    if (i == -1) continue;
    b.rowMate[i] = j;
    b.columnMate[j] = i;
    ++pairedCount;
  }
  return pairedCount;
}

// Returns the number of pairs the greedy start made.
template <int L>
COPY_INLINE int32_t setUpBlock(const BlockSetup& b) {
  if (b.rowMajor)
    return setUpRows<L>(b.cost, b.rows, b.columns, b.n, b.rowPotential, b.columnPotential, b.rowMate, b.columnMate);
  const double* cost = b.cost;
  const int32_t rows = b.rows;
  const int32_t columns = b.columns;
  const int32_t n = b.n;
  double* rowPotential = b.rowPotential;
  double* columnPotential = b.columnPotential;
  int32_t* rowMate = b.rowMate;
  int32_t* columnMate = b.columnMate;
  double* tileStorage = b.tileStorage;
  const bool byTiles = b.byTiles && rows > tileRows;
  const bool wide = b.near != nullptr && rows < n;
  const int32_t tiles = tileCount(rows);
  int64_t tilesSkipped = 0;
  std::vector<double> greatestPotential;
  std::vector<double> bounds;
  std::vector<int32_t> freeRows;
  if (byTiles) {
    greatestPotential.resize(static_cast<std::size_t>(tiles));
    bounds.resize(static_cast<std::size_t>(tiles));
    freeRows.resize(static_cast<std::size_t>(tiles));
    for (int32_t t = 0; t < tiles; ++t)
      freeRows[static_cast<std::size_t>(t)] = rows - t * tileRows < tileRows ? rows - t * tileRows : tileRows;
    if (wide)
      rowMinimaAndTileLeast<L, true>(cost, rows, columns, rowPotential, tileStorage, b.near);
    else
      rowMinimaAndTileLeast<L>(cost, rows, columns, rowPotential, tileStorage);
  } else if (wide) {
    rowMinimaOfNarrowBlock<L, true>(cost, rows, columns, rowPotential, b.near);
  } else {
    rowMinimaOfNarrowBlock<L>(cost, rows, columns, rowPotential);
  }
  if (rows < n) {
    for (int32_t i = rows; i < n; ++i) rowPotential[i] = paddingCost;
  } else if (columns < n) {
    for (int32_t i = 0; i < rows; ++i)
      if (rowPotential[i] > paddingCost) rowPotential[i] = paddingCost;
  }
  if (wide && !b.near->full && !b.near->unusual) {
    if (b.columnsReadOnce != nullptr) *b.columnsReadOnce += columns;
    return greedyStartFromNearCells(b, *b.near);
  }

  int32_t pairedCount = 0;
  auto pair = [&](int32_t i, int32_t j) COPY_LAMBDA {
    rowMate[i] = j;
    columnMate[j] = i;
    ++pairedCount;
  };

  if (byTiles) greatestTilePotentials(rowPotential, rows, greatestPotential.data());

  int32_t nextPaddingRow = rows;
  const double* column = cost;
  for (int32_t j = 0; j < columns; ++j, column += rows) {
    double v;
    if (byTiles) {
      boundsOfColumn(tileStorage + 2 * static_cast<int64_t>(j) * tiles, greatestPotential.data(), tiles, bounds.data());
      if (j + 1 < columns)
        prefetchLowestTile(column + rows, tileStorage + 2 * static_cast<int64_t>(j + 1) * tiles,
                           greatestPotential.data(), rows, tiles);
      v = columnMinimumByTiles<L>(column, rowPotential, rows, bounds.data(), tilesSkipped);
    } else {
      v = columnMinimum<L, false>(column, rowPotential, rows);
    }
    if (rows < n) {
      const double t = paddingCost - paddingCost;
      if (v > t) v = t;
    }
    columnPotential[j] = v;
    int32_t i;
    if (byTiles) {
      i = firstTightFreeRowByTiles<L>(column, rowPotential, v, rowMate, rows, bounds.data(), freeRows.data());
      if (i != -1) --freeRows[static_cast<std::size_t>(i / tileRows)];
    } else {
      // While the column is looked at again from the cache, the next one's
      // first lines are asked for, so that memory does not wait meanwhile.
      if (j + 1 < columns)
        for (int32_t ahead = 0; ahead < rows && ahead < 512; ahead += 8) __builtin_prefetch(column + rows + ahead);
      i = firstTightFreeRow<L, false>(column, rowPotential, v, rowMate, 0, rows);
    }
    if (i == -1 && nextPaddingRow < n && tightTolerance > std::fabs((paddingCost - rowPotential[nextPaddingRow]) - v))
      i = nextPaddingRow++;
    if (i != -1) pair(i, j);
  }

  if (columns < n) {
    const double v = columnMinimum<L, true>(nullptr, rowPotential, rows);
    for (int32_t j = columns; j < n; ++j) columnPotential[j] = v;
    int32_t from = 0;
    for (int32_t j = columns; j < n; ++j) {
      const int32_t i = firstTightFreeRow<L, true>(nullptr, rowPotential, v, rowMate, from, rows);
      if (i == -1) break;
      pair(i, j);
      from = i + 1;
    }
  }
  if (b.tilesSkipped != nullptr) *b.tilesSkipped += tilesSkipped;
  return pairedCount;
}

}  // namespace setup
