#pragma once

// The ways the agreement tests run the solver: every copy of its passes that
// this processor runs (and a test-only copy, eightLanesOnAvx2Copy.cpp), each
// with no shortcut, every shortcut, and each shortcut a test aims at on its
// own; and what the shortcuts' counters add up to over a test, so that it can
// assert that the shortcuts it aims at ran.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "search/tallSolver/tallSolver.h"
#include "shortcuts.h"
#include "solverCopy.h"
#include "solverSettings.h"

// Every copy this processor runs, the best first, then the test-only copy
// where AVX2 runs and AVX-512 does not.
std::vector<SolverCopy> solverCopiesToTest();

// The ways the tall solver's tests run a tall matrix: as calls run it, by
// the general searches alone (the tall solver off), or by the tall solver
// with its grouped searches from the start (TallTuning); the tall solver's
// counters, when not null, filled.
enum class TallWay { asCalled, generalSearches, groupedFromTheStart };

inline SolverSettings tallSettings(const SolverCopy& copy, TallWay way, TallCounters* counters) {
  SolverSettings settings{
      copy, way == TallWay::generalSearches ? allShortcuts.without(Shortcut::tallSolver) : allShortcuts, nullptr};
  settings.tall.groupedFromTheStart = way == TallWay::groupedFromTheStart;
  settings.tall.counters = counters;
  return settings;
}

// The rows x columns column-major block in row-major order, as a C-ordered
// array holds it.
inline std::vector<double> rowMajorOf(const std::vector<double>& cost, int32_t rows, int32_t columns) {
  std::vector<double> byRows(cost.size());
  const auto r = static_cast<std::size_t>(rows);
  const auto c = static_cast<std::size_t>(columns);
  for (std::size_t i = 0; i < r; ++i)
    for (std::size_t j = 0; j < c; ++j) byRows[i * c + j] = cost[i + j * r];
  return byRows;
}

// Every count of the tall solver alike: the same searches made the same
// way.
inline bool sameTallCounters(const TallCounters& a, const TallCounters& b) {
  static_assert(sizeof(TallCounters) % sizeof(int64_t) == 0, "TallCounters holds 64-bit counts only");
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether the larger tables are cut to a share of their cases
// (agreementCases.h), when the cases aimed at a shortcut need not all run.
inline bool agreementTablesCut() {
  const char* stride = std::getenv("AGREEMENT_CASE_STRIDE");
  return stride != nullptr && *stride != '\0' && std::string(stride) != "1";
}

struct ShortcutConfiguration {
  std::string name;
  Shortcuts shortcuts;
};

// What a test aims at: any matrix, or the general searches of tall
// matrices, which the tall solver takes first when every shortcut is on.
enum class Aim { anyMatrix, generalSearchesOfTallMatrices };

inline const char* const everyButTheTallSolver = "every shortcut but tallSolver";

// None, all, and each of aimedAt alone (with what it works through), and
// for the general searches of tall matrices every shortcut but the tall
// solver; where the tables are cut (under an emulator, which checks the
// arithmetic of another processor), none and all only.
inline std::vector<ShortcutConfiguration> configurationsAimedAt(const std::vector<Shortcut>& aimedAt, Aim aim) {
  std::vector<ShortcutConfiguration> configurations = {{"no shortcut", noShortcuts}, {"every shortcut", allShortcuts}};
  if (agreementTablesCut()) return configurations;
  if (aim == Aim::generalSearchesOfTallMatrices)
    configurations.push_back({everyButTheTallSolver, allShortcuts.without(Shortcut::tallSolver)});
  for (const Shortcut s : aimedAt)
    configurations.push_back({std::string(shortcutName(s)) + " alone", shortcutAlone(s)});
  return configurations;
}

// The counters of each configuration, summed over a test's matrices and
// copies.
struct ShortcutTally {
  std::vector<ShortcutConfiguration> configurations;
  std::vector<ShortcutCounters> counters;

  explicit ShortcutTally(const std::vector<Shortcut>& aimedAt, Aim aim = Aim::anyMatrix)
      : configurations(configurationsAimedAt(aimedAt, aim)), counters(configurations.size()) {}
};

// Each shortcut of aimedAt ran, on its own and with every shortcut on (for
// a shortcut of the general searches of tall matrices, with every one but
// the tall solver) unless the tables are cut; and none ran with none on.
inline void expectShortcutsRan(const ShortcutTally& tally, const std::vector<Shortcut>& aimedAt) {
  const bool cut = agreementTablesCut();
  bool besideTheTallSolver = false;
  for (const ShortcutConfiguration& configuration : tally.configurations)
    besideTheTallSolver = besideTheTallSolver || configuration.name == everyButTheTallSolver;
  for (std::size_t c = 0; c < tally.configurations.size(); ++c) {
    const ShortcutConfiguration& configuration = tally.configurations[c];
    for (const Shortcut s : aimedAt) {
      const bool alone = configuration.name == std::string(shortcutName(s)) + " alone";
      const char* every = besideTheTallSolver && s != Shortcut::tallSolver ? everyButTheTallSolver : "every shortcut";
      if (cut || (!alone && configuration.name != every)) continue;
      EXPECT_GT(tally.counters[c].of(s), 0) << shortcutName(s) << " never ran with " << configuration.name;
    }
    // With no shortcut on, none of them did anything.
    if (configuration.name == "no shortcut") {
      for (const Shortcut s : everyShortcut) {
        EXPECT_EQ(tally.counters[c].of(s), 0) << shortcutName(s) << " ran with no shortcut on";
      }
    }
  }
}
