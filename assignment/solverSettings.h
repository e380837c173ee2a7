#pragma once

// How a call of the solver runs: with which copy of its passes, which
// shortcuts, where it counts what the shortcuts saved, and whom it offers to
// stop.  The commands take the best copy the processor runs and every
// shortcut, and count nothing; the tests and benchmarks set each.

#include "instructionSets.h"
#include "shortcuts.h"
#include "solverCopy.h"
#include "stopRequest.h"

struct TallCounters;  // search/tallSolver/tallSolver.h

// For the tests of the tall paths: whether the tall solver gives every tall
// matrix to its grouped searches from the start, whatever its costs and
// shape, in place of its first searches (the exact ones, those of one
// column and those of finite costs; rectangular.cpp), the most groups of
// padding columns the grouped searches keep (0: as many as they can; fewer
// reach their hand-over to the general searches), the tall solver's own
// counters (null: none), and the most segments of settled members a search
// with paddingGroups keeps (0: as many as its storage holds; fewer reach
// the members recorded one by one).
struct TallTuning {
  bool groupedFromTheStart;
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
  // Offered to stop the call before each search (stopRequest.h): between two
  // searches every array is as the method leaves it, and a stop returns
  // nothing.  Each offer counts as the work since the one before n units
  // for a search's start and end and n per column it settled (about one
  // relaxation each).  The searches' order and arithmetic do not depend on
  // it.  None by default: the call runs to its end.
  StopRequest stop = StopRequest{};
};

// The copy for isa (which must run here), every shortcut, no counters.
inline SolverSettings solverSettingsFor(InstructionSet isa) { return {solverCopyFor(isa), allShortcuts, nullptr}; }

inline SolverSettings commandSolverSettings() { return solverSettingsFor(bestInstructionSet()); }
