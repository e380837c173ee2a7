#pragma once

// The shortcuts of the solver: each a way to do less work that provably
// changes no result, with a switch of its own.  The commands turn on every
// one (each then runs where its storage fits and the matrix suits it); the
// plain method is every one off; the tests run each alone, all together and
// none, and assert from the counters that the one they aim at ran.  Where a
// shortcut's code lives and what it replaces is said in search/ beside it.

#include <cstdint>

enum class Shortcut : int32_t {
  settledBlocks,      // relaxations step over blocks of eight settled columns (where settledCostsAside is off)
  settledCostsAside,  // settled columns' path costs moved aside, so relaxations skip the flags
  idleRelaxations,    // relaxations through a column at NaN or +infinity left out
  paddingRowMemo,     // wide matrices: relaxations through a padding row alike to one done left out
  tieLevels,          // whole numbers: a search ends on a tied level by zero reduced costs only
  tieRecords,         // with tieLevels: the rows' zero reduced costs recorded and reused
  columnTiles,        // relaxations step over tiles of 64 columns they cannot change
  paddingGroups,      // tall matrices: padding columns in groups of equal potential
  setupTiles,         // the set-up on the host's block reads only the tiles of rows that can matter
  tallSolver,         // tall matrices: the tall solver's searches (search/tallSolver/), ahead of the general ones
  wideSetup,          // wide matrices: the set-up reads the host's block once (search/nearCells.h)
  paddingBound,       // wide matrices: relaxations through a real row bounded by a padding row's left out
};

inline constexpr int32_t shortcutCount = 12;

inline constexpr Shortcut everyShortcut[shortcutCount] = {
    Shortcut::settledBlocks, Shortcut::settledCostsAside, Shortcut::idleRelaxations, Shortcut::paddingRowMemo,
    Shortcut::tieLevels,     Shortcut::tieRecords,        Shortcut::columnTiles,     Shortcut::paddingGroups,
    Shortcut::setupTiles,    Shortcut::tallSolver,        Shortcut::wideSetup,       Shortcut::paddingBound};

const char* shortcutName(Shortcut shortcut);

// A set of shortcuts that are on.
struct Shortcuts {
  uint32_t bits;

  constexpr bool has(Shortcut s) const { return (bits >> static_cast<int32_t>(s)) & 1u; }
  constexpr Shortcuts with(Shortcut s) const { return {bits | (uint32_t{1} << static_cast<int32_t>(s))}; }
  constexpr Shortcuts without(Shortcut s) const { return {bits & ~(uint32_t{1} << static_cast<int32_t>(s))}; }
};

inline constexpr Shortcuts noShortcuts{0};
inline constexpr Shortcuts allShortcuts{(uint32_t{1} << shortcutCount) - 1};

// The shortcut on its own, with those it works through (tieRecords runs
// inside tieLevels).
Shortcuts shortcutAlone(Shortcut shortcut);

// How often each shortcut saved work in a call, indexed by the shortcut:
// blocks or tiles stepped over, relaxations left out, searches ended early,
// and so on (search/ says what each counts).  A call adds to it when handed
// one; the commands hand none.
struct ShortcutCounters {
  int64_t taken[shortcutCount] = {};
  // Segments of settled padding columns that paddingGroups recorded column
  // by column, its storage for them being full.
  int64_t groupSegmentsSpilled = 0;
  // Relaxations through a tieRecords record on a level of path cost -0.0,
  // which read the row's costs (search/tieLevels.h).
  int64_t recordsAtMinusZero = 0;
  // Looks for an unpaired column at levels whose first look tieLevels put
  // off (after looks that found none), and those levels a search ended on.
  int64_t tieLooksPutOff = 0;
  int64_t tieLevelsAfterPutOff = 0;

  int64_t of(Shortcut s) const { return taken[static_cast<int32_t>(s)]; }
};
