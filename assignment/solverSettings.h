#pragma once

// How a call of the solver runs: with which copy of its passes, which
// shortcuts, and where it counts what the shortcuts saved.  The commands
// take the best copy the processor runs and every shortcut, and count
// nothing; the tests and benchmarks set each.

#include "instructionSets.h"
#include "shortcuts.h"
#include "solverCopy.h"

struct SolverSettings {
  SolverCopy copy;
  Shortcuts shortcuts;
  ShortcutCounters* counters;  // null: nothing counted
};

// The copy for isa (which must run here), every shortcut, no counters.
inline SolverSettings solverSettingsFor(InstructionSet isa) { return {solverCopyFor(isa), allShortcuts, nullptr}; }

inline SolverSettings commandSolverSettings() { return solverSettingsFor(bestInstructionSet()); }
