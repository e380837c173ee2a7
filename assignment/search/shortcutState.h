#pragma once

// The state of every shortcut for one call's searches, and where it lives:
// each shortcut that is asked for, suits the shape and fits the budget
// takes its storage from the arena (arena.h), in this order, which is also
// the order in which they are served from the budget: settledBlocks, the
// tall path (paddingGroups), columnTiles, tieLevels with
// tieRecords (whole numbers only), settledCostsAside (other costs only),
// paddingBound (wide matrices).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "arena.h"
#include "columnTiles.h"
#include "costRows.h"
#include "paddingBound.h"
#include "paddingColumns/tallState.h"
#include "settledBlocks.h"
#include "settledCostsAside.h"
#include "shortcuts.h"
#include "tieLevels.h"

namespace searching {

// What the placement looks at.
struct SearchShape {
  int32_t realRows;
  int32_t realColumns;
  int32_t n;
  bool square;        // the rows of a square matrix, no padding
  bool wholeNumbers;  // every cost a whole number within wholeNumberLimit
};

inline SearchShape shapeOf(const CostRows& rows, bool wholeNumbers) {
  SearchShape shape;
  shape.realRows = rows.realRows;
  shape.realColumns = rows.realColumns;
  shape.n = rows.n;
  shape.square = rows.squareRows != nullptr;
  shape.wholeNumbers = wholeNumbers;
  return shape;
}

struct ShortcutState {
  SettledBlocks blocks;
  SettledCostsAside aside;
  TieLevels ties;
  bool tieRecords;
  ColumnTiles tiles;
  bool idleRelaxations;
  bool paddingRowMemo;
  PaddingBound bound;
  PaddingGroups groups;
  std::size_t placedBytes;  // of the block, what the shortcuts placed on it take
};

// The budget: an eighth of the real block's bytes.
inline std::size_t searchBudget(int32_t realRows, int32_t realColumns) {
  return static_cast<std::size_t>(realRows) * static_cast<std::size_t>(realColumns);
}

// Carves the storage of the shortcuts in `on` that suit the shape and fit
// (the arena measures or places; arena.h), and says which are on.  rows:
// the costs, or null while measuring.  segmentLimit: as
// TallTuning::paddingGroupSegments (solverSettings.h).
void placeShortcuts(Arena& arena, const SearchShape& shape, const CostRows* rows, Shortcuts on, int32_t segmentLimit,
                    ShortcutState& state);

// Bytes of the arena's block for a shape: the most that placeShortcuts
// carves, whatever the costs turn out to be (segmentLimit as there).
std::size_t searchStorageBytes(const SearchShape& shape, Shortcuts on, int32_t segmentLimit = 0);

// The arena's block, obtained from operator new uninitialized (the
// shortcuts set what they read; pages never touched cost no memory), or
// null for 0 bytes.
using SearchStorage = std::unique_ptr<void, void (*)(void*)>;
SearchStorage obtainSearchStorage(std::size_t bytes);

// The shortcuts placed on the block (of searchStorageBytes bytes at least,
// for the same shape and shortcuts) and set up for the first search, after
// the greedy start.
ShortcutState placedShortcuts(void* block, const SearchShape& shape, Shortcuts on, int32_t segmentLimit,
                              const CostRows& rows, const double* columnPotential, const int32_t* columnMate);

}  // namespace searching
