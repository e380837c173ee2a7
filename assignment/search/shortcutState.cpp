#include "shortcutState.h"

#include <algorithm>

namespace searching {

void placeShortcuts(Arena& arena, const SearchShape& shape, const CostRows* rows, Shortcuts on, int32_t segmentLimit,
                    ShortcutState& state) {
  const int32_t n = shape.n;
  state.blocks.on = on.has(Shortcut::settledBlocks);
  state.blocks.countInEight = nullptr;
  if (state.blocks.on) placeSettledBlocks(arena, n, state.blocks);

  const bool tall = !shape.square && shape.realColumns < n;
  placeTallPath(arena, shape.realRows, shape.realColumns, n, rows != nullptr ? rows->block : nullptr,
                tall && on.has(Shortcut::paddingGroups), segmentLimit, state.groups);

  state.tiles.on = false;
  if (on.has(Shortcut::columnTiles)) placeColumnTiles(arena, shape.realRows, n, state.tiles);

  // The tie levels rest on exact arithmetic, so on whole numbers only.
  state.ties.on = false;
  state.ties.words = 0;
  if (shape.wholeNumbers && on.has(Shortcut::tieLevels))
    placeTieLevels(arena, shape.realRows, n, on.has(Shortcut::tieRecords), state.ties);
  state.tieRecords = state.ties.words > 0;

  // Searches on whole numbers end on tied levels, where the flags are read
  // anyway: the settled costs are moved aside on other costs only.
  state.aside.on = false;
  state.aside.count = 0;
  if (!shape.wholeNumbers && on.has(Shortcut::settledCostsAside)) placeSettledCostsAside(arena, n, state.aside);
  // With the settled columns' path costs aside, the relaxations read no
  // flags, and the counts per eight only cost time (measured: up to 8 % on
  // uniform matrices): they step over blocks only where the flags are read.
  if (state.aside.on) state.blocks.on = false;

  state.bound.on = false;
  if (on.has(Shortcut::paddingBound))
    placePaddingBound(arena, shape.realRows, shape.realColumns, n, state.bound);

  state.idleRelaxations = on.has(Shortcut::idleRelaxations);
  state.paddingRowMemo = on.has(Shortcut::paddingRowMemo) && shape.realRows < n;
}

namespace {

std::size_t measuredBytes(const SearchShape& shape, Shortcuts on, int32_t segmentLimit) {
  Arena arena = measuringArena(searchBudget(shape.realRows, shape.realColumns));
  ShortcutState state{};
  placeShortcuts(arena, shape, nullptr, on, segmentLimit, state);
  return arena.used;
}

}  // namespace

// Placing sees the costs, which measuring does not: the padding groups stay
// off where a cost is not bounded, and the shortcuts placed after them then
// have their share of the budget, which may take more of the block than the
// groups would have.  Every other choice is made alike both times, so the
// block is measured with the groups and without them, and the larger holds
// whichever placing makes.
std::size_t searchStorageBytes(const SearchShape& shape, Shortcuts on, int32_t segmentLimit) {
  const std::size_t withGroups = measuredBytes(shape, on, segmentLimit);
  if (!on.has(Shortcut::paddingGroups)) return withGroups;
  return std::max(withGroups, measuredBytes(shape, on.without(Shortcut::paddingGroups), segmentLimit));
}

SearchStorage obtainSearchStorage(std::size_t bytes) {
  return SearchStorage(bytes > 0 ? ::operator new(bytes) : nullptr, [](void* block) { ::operator delete(block); });
}

ShortcutState placedShortcuts(void* block, const SearchShape& shape, Shortcuts on, int32_t segmentLimit,
                              const CostRows& rows, const double* columnPotential, const int32_t* columnMate) {
  Arena arena = placingArena(block, searchBudget(shape.realRows, shape.realColumns));
  ShortcutState state{};
  placeShortcuts(arena, shape, &rows, on, segmentLimit, state);
  state.placedBytes = arena.used;
  if (state.tiles.on) startColumnTiles(state.tiles, shape.realRows);
  if (state.ties.on) startTieLevels(state.ties, shape.realRows);
  if (state.bound.on) startPaddingBound(state.bound, shape.realRows);
  if (state.groups.on) startTallPath(state.groups, rows, columnPotential, columnMate);
  return state;
}

}  // namespace searching
