// The storage estimate that the command checks against the machine's memory
// before it obtains anything must cover what the rectangular step obtains at
// its peak, on every shape and kind of matrix, in every copy; and the step
// writes nothing into the assignment matrix but the pairs (the bounds of its
// set-up aside, cleared at once), so that zero pages the caller obtained
// stay untouched.  This program replaces the global allocation functions
// with ones that count the bytes outstanding.

#include "callStorage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "costKinds.h"
#include "rectangular.h"
#include "solverCopies.h"

namespace {

// Bytes handed out and not yet returned, and the most there were since the
// last reset.  Each block carries its size in front of it.
std::size_t outstandingBytes = 0;
std::size_t peakBytes = 0;
constexpr std::size_t header = alignof(std::max_align_t);

void* obtain(std::size_t size) {
  void* block = std::malloc(size + header);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  outstandingBytes += size;
  if (outstandingBytes > peakBytes) peakBytes = outstandingBytes;
  return static_cast<char*>(block) + header;
}

void release(void* p) {
  if (p == nullptr) return;
  void* block = static_cast<char*>(p) - header;
  outstandingBytes -= *static_cast<std::size_t*>(block);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return obtain(size); }
void* operator new[](std::size_t size) { return obtain(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

namespace {

using costkinds::Kind;

TEST(CallStorage, CoversThePeakOfEveryShapeKindAndCopy) {
  // Square (searches, the tie shortcut, tiles of columns), wide and tall
  // (groups of padding columns), a single row and a single column.
  const std::vector<std::pair<int32_t, int32_t>> shapes = {{150, 150}, {40, 300}, {300, 40}, {1, 200}, {200, 1}};
  std::mt19937 random(23);
  for (const SolverInstructionSet isa : solverCopiesThatRunHere()) {
    for (const auto& [rows, columns] : shapes) {
      for (const Kind kind : {Kind::uniform, Kind::integers, Kind::fewValues, Kind::withNaN, Kind::evaluationShaped}) {
        SCOPED_TRACE(std::string(solverCopyName(isa)) + ", " + std::to_string(rows) + " x " +
                     std::to_string(columns) + ", " + costkinds::nameOf(kind));
        const std::vector<double> cost = costkinds::drawCosts(kind, rows, columns, random);
        std::vector<double> assignment(cost.size(), 0.0);
        double total = 0.0;
        const std::size_t before = outstandingBytes;
        peakBytes = outstandingBytes;
        assignRectangularUsing(isa, cost.data(), rows, columns, assignment.data(), &total);
        EXPECT_EQ(outstandingBytes, before);
        const double obtained = static_cast<double>(peakBytes - before);
        // The estimate also counts the assignment matrix, which the caller
        // obtains.
        const double assignmentBytes = static_cast<double>(cost.size() * sizeof(double));
        EXPECT_LE(obtained + assignmentBytes, callStorageBytes(static_cast<uint64_t>(rows), static_cast<uint64_t>(columns)))
            << "obtained " << obtained << " bytes";
        // Only 0.0 and the pairs' 1.0 are left in the assignment matrix.
        for (const double a : assignment) ASSERT_TRUE(a == 0.0 || a == 1.0);
      }
    }
  }
}

// The step writes the pairs and nothing else into the assignment matrix once
// its set-up is done: a matrix whose cells hold a mark where no pair lies
// keeps the mark there, on a square (searches) and a tall matrix.
TEST(CallStorage, TheAssignmentMatrixIsWrittenOnlyAtThePairsBeyondTheSetUp) {
  std::mt19937 random(24);
  for (const SolverInstructionSet isa : solverCopiesThatRunHere()) {
    for (const auto& [rows, columns] : {std::pair<int32_t, int32_t>{50, 50}, {60, 7}}) {
      SCOPED_TRACE(std::string(solverCopyName(isa)) + ", " + std::to_string(rows) + " x " + std::to_string(columns));
      // At most one tile of 64 rows: the set-up keeps no bounds in the
      // assignment matrix then.
      const std::vector<double> cost = costkinds::drawCosts(Kind::uniform, rows, columns, random);
      std::vector<double> zeros(cost.size(), 0.0);
      double total = 0.0;
      assignRectangularUsing(isa, cost.data(), rows, columns, zeros.data(), &total);
      const double mark = -123.5;
      std::vector<double> marked(cost.size(), mark);
      double markedTotal = 0.0;
      assignRectangularUsing(isa, cost.data(), rows, columns, marked.data(), &markedTotal);
      for (std::size_t k = 0; k < cost.size(); ++k)
        ASSERT_EQ(marked[k], zeros[k] == 1.0 ? 1.0 : mark) << "cell " << k;
      EXPECT_EQ(markedTotal, total);
    }
  }
}

}  // namespace
