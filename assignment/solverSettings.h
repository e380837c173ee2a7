#pragma once

// How a call of the solver runs: with which copy of its passes, which
// shortcuts, and where it counts what the shortcuts saved.  The commands
// take the best copy the processor runs and every shortcut, and count
// nothing; the tests and benchmarks set each.

#include "instructionSets.h"
#include "shortcuts.h"
#include "solverCopy.h"

struct TallCounters;  // search/tallSolver/tallSolver.h

// For the tests of the tall solver: whether it takes every tall matrix
// rather than those tallSolverTakes gives it (rectangular.h), the most
// groups of padding columns it keeps (0: as many as it can; fewer reach its
// hand-over to the general searches), and its own counters (null: none).
struct TallSolverTuning {
  bool everyTallShape;
  int32_t groupLimit;
  TallCounters* counters;
};

inline constexpr TallSolverTuning tallSolverAsCalled{false, 0, nullptr};

struct SolverSettings {
  SolverCopy copy;
  Shortcuts shortcuts;
  ShortcutCounters* counters;  // null: nothing counted
  TallSolverTuning tallSolver = tallSolverAsCalled;
};

// The copy for isa (which must run here), every shortcut, no counters.
inline SolverSettings solverSettingsFor(InstructionSet isa) { return {solverCopyFor(isa), allShortcuts, nullptr}; }

inline SolverSettings commandSolverSettings() { return solverSettingsFor(bestInstructionSet()); }
