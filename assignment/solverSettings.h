#pragma once

// How a call of the solver runs: with which copy of its passes, which
// shortcuts, and where it counts what the shortcuts saved.  The commands
// take the best copy the processor runs and every shortcut, and count
// nothing; the tests and benchmarks set each.

#include "instructionSets.h"
#include "shortcuts.h"
#include "solverCopy.h"

struct TallCounters;  // search/tallSolver/tallSolver.h

// For the tests of the tall paths: whether the tall solver takes every tall
// matrix rather than those tallSolverTakes gives it (rectangular.h), the
// most groups of padding columns it keeps (0: as many as it can; fewer
// reach its hand-over to the general searches), its own counters (null:
// none), and the most segments of settled members a search with
// paddingGroups keeps (0: as many as its storage holds; fewer reach the
// members recorded one by one).
struct TallTuning {
  bool everyTallShape;
  int32_t groupLimit;
  TallCounters* counters;
  int32_t paddingGroupSegments;
};

inline constexpr TallTuning tallAsCalled{false, 0, nullptr, 0};

struct SolverSettings {
  SolverCopy copy;
  Shortcuts shortcuts;
  ShortcutCounters* counters;  // null: nothing counted
  TallTuning tall = tallAsCalled;
};

// The copy for isa (which must run here), every shortcut, no counters.
inline SolverSettings solverSettingsFor(InstructionSet isa) { return {solverCopyFor(isa), allShortcuts, nullptr}; }

inline SolverSettings commandSolverSettings() { return solverSettingsFor(bestInstructionSet()); }
