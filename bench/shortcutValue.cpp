// The shortcut table: each shortcut's own value on each matrix class, as
// the time of a call with every shortcut but that one against the time with
// every shortcut, in one process, calls interleaved (the order rotated from
// one round to the next), the least of the rounds.
//
//   shortcut_value DIR [--rounds N] [--budget SECONDS] [--only NAME,NAME...]
//
// DIR holds the cases of shortcutCases.py (cases.txt and <name>.bin, column
// major).  For each case it prints the time with every shortcut and, for
// each shortcut that ran on it (its counter with every shortcut on is not
// zero), the time without it and the ratio, without / with: above 1 the
// shortcut saves that share of the time.  A configuration whose first call
// takes longer than the budget is timed once; --only measures the named
// shortcuts only.  The solver runs the copy that calls take here.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rectangular.h"
#include "shortcuts.h"
#include "solverSettings.h"

namespace {

double secondsOf(const SolverSettings& settings, const std::vector<double>& cost, int32_t rows, int32_t columns,
                 std::vector<double>& assignment, double& total) {
  std::fill(assignment.begin(), assignment.end(), 0.0);
  const auto start = std::chrono::steady_clock::now();
  assignRectangularWith(settings, cost.data(), rows, columns, assignment.data(), &total);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: shortcut_value DIR [--rounds N] [--budget SECONDS]\n");
    return 2;
  }
  const std::string dir = argv[1];
  int rounds = 7;
  double budget = 20.0;
  std::string only;
  for (int a = 2; a + 1 < argc; a += 2) {
    if (std::strcmp(argv[a], "--rounds") == 0) rounds = std::atoi(argv[a + 1]);
    if (std::strcmp(argv[a], "--budget") == 0) budget = std::atof(argv[a + 1]);
    if (std::strcmp(argv[a], "--only") == 0) only = "," + std::string(argv[a + 1]) + ",";
  }
  const InstructionSet isa = bestInstructionSet();
  std::printf("copy: %s; least of %d rounds; without / with every shortcut (above 1: the shortcut saves time)\n",
              instructionSetName(isa), rounds);
  std::ifstream list(dir + "/cases.txt");
  std::string line;
  while (std::getline(list, line)) {
    std::istringstream fields(line);
    std::string name;
    int32_t rows = 0;
    int32_t columns = 0;
    fields >> name >> rows >> columns;
    if (name.empty()) continue;
    std::vector<double> cost(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    std::ifstream in(dir + "/" + name + ".bin", std::ios::binary);
    in.read(reinterpret_cast<char*>(cost.data()), static_cast<std::streamsize>(cost.size() * sizeof(double)));
    if (!in) {
      std::fprintf(stderr, "cannot read %s/%s.bin\n", dir.c_str(), name.c_str());
      return 1;
    }
    std::vector<double> assignment(cost.size());

    // Which shortcuts run on this case, with every one on.
    ShortcutCounters ran;
    double total = 0.0;
    const SolverSettings every{solverCopyFor(isa), allShortcuts, &ran};
    secondsOf(every, cost, rows, columns, assignment, total);
    std::vector<Shortcuts> configurations = {allShortcuts};
    std::vector<Shortcut> measured;
    for (const Shortcut s : everyShortcut)
      if (ran.of(s) > 0 && (only.empty() || only.find("," + std::string(shortcutName(s)) + ",") != std::string::npos)) {
        measured.push_back(s);
        configurations.push_back(allShortcuts.without(s));
      }

    std::vector<double> least(configurations.size(), 1e300);
    std::vector<double> totals(configurations.size(), 0.0);
    std::vector<bool> overBudget(configurations.size(), false);
    for (int r = 0; r < rounds; ++r)
      for (std::size_t k = 0; k < configurations.size(); ++k) {
        const std::size_t c = (k + static_cast<std::size_t>(r)) % configurations.size();
        if (overBudget[c]) continue;
        const SolverSettings settings{solverCopyFor(isa), configurations[c], nullptr};
        const double seconds = secondsOf(settings, cost, rows, columns, assignment, totals[c]);
        if (seconds < least[c]) least[c] = seconds;
        if (seconds > budget) overBudget[c] = true;
      }
    std::printf("%s (%d x %d): every shortcut %.3f ms\n", name.c_str(), rows, columns, least[0] * 1e3);
    for (std::size_t m = 0; m < measured.size(); ++m) {
      const std::size_t c = m + 1;
      const bool same = std::memcmp(&totals[c], &totals[0], sizeof(double)) == 0 ||
                        (totals[c] != totals[c] && totals[0] != totals[0]);
      std::printf("  %-18s without %10.3f ms  %6.3f%s%s\n", shortcutName(measured[m]), least[c] * 1e3,
                  least[c] / least[0], overBudget[c] ? "  (over the budget: one call)" : "",
                  same ? "" : "  TOTALS DIFFER");
    }
    std::fflush(stdout);
  }
  return 0;
}
