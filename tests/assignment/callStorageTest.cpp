// The storage estimate that the command checks against the machine's memory
// before it obtains anything must cover what the rectangular step obtains at
// its peak, on every shape and kind of matrix, in every copy; and the step
// writes nothing into the assignment matrix but the pairs (the bounds of its
// set-up aside, cleared at once), so that zero pages the caller obtained
// stay untouched.  This program replaces the global allocation functions
// with ones that count the bytes outstanding.

#include "callStorage.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "costKinds.h"
#include "rectangular.h"
#include "instructionSets.h"
#include "solverSettings.h"

namespace {

// Bytes handed out and not yet returned, and the most there were since the
// last reset.  Each block carries its size in front of it.
std::size_t outstandingBytes = 0;
std::size_t peakBytes = 0;
constexpr std::size_t header = alignof(std::max_align_t);

// The size sits in the `header` bytes before the block; an aligned block
// is placed `alignment` bytes into storage of its own, so that the same
// place holds it.
void* obtain(std::size_t size, std::size_t alignment = header) {
  void* storage = nullptr;
  if (posix_memalign(&storage, alignment, size + alignment) != 0) throw std::bad_alloc();
  char* block = static_cast<char*>(storage) + alignment;
  reinterpret_cast<std::size_t*>(block - header)[0] = size;
  reinterpret_cast<std::size_t*>(block - header)[1] = alignment;
  outstandingBytes += size;
  if (outstandingBytes > peakBytes) peakBytes = outstandingBytes;
  return block;
}

void release(void* p) {
  if (p == nullptr) return;
  char* block = static_cast<char*>(p);
  const std::size_t size = reinterpret_cast<std::size_t*>(block - header)[0];
  const std::size_t alignment = reinterpret_cast<std::size_t*>(block - header)[1];
  outstandingBytes -= size;
  std::free(block - alignment);
}

}  // namespace

void* operator new(std::size_t size) { return obtain(size); }
void* operator new[](std::size_t size) { return obtain(size); }
void* operator new(std::size_t size, std::align_val_t a) { return obtain(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return obtain(size, static_cast<std::size_t>(a)); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }

namespace {

using costkinds::Kind;

// Row i's least cost in column 0, uniform in [1, 2) elsewhere: the greedy
// start pairs row 0 alone, and searches follow.
std::vector<double> sharedMinimum(int32_t rows, int32_t columns, std::mt19937& random) {
  std::uniform_real_distribution<double> unit(1.0, 2.0);
  std::vector<double> cost(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
  for (std::size_t k = 0; k < cost.size(); ++k) cost[k] = k < static_cast<std::size_t>(rows) ? 0.0 : unit(random);
  return cost;
}

TEST(CallStorage, CoversThePeakOfEveryShapeKindAndCopy) {
  // Square (searches, the tie shortcut, tiles of columns), wide and tall
  // (groups of padding columns), a single row and a single column; and from
  // 4 MiB on, where the copy into rows takes a block of its own, a square
  // and a wide one.
  const std::vector<std::pair<int32_t, int32_t>> shapes = {{150, 150}, {40, 300}, {300, 40}, {1, 200},
                                                           {200, 1},   {730, 730}, {64, 8200}};
  std::mt19937 random(23);
  for (const InstructionSet isa : instructionSetsThatRunHere()) {
    const SolverSettings settings = solverSettingsFor(isa);
    for (const auto& [rows, columns] : shapes) {
      const bool large = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns) * sizeof(double) >=
                         std::size_t{4} << 20;
      const std::vector<Kind> kinds = large ? std::vector<Kind>{Kind::uniform, Kind::integers}
                                            : std::vector<Kind>{Kind::uniform, Kind::integers, Kind::fewValues,
                                                                Kind::withNaN, Kind::evaluationShaped};
      for (const Kind kind : kinds) {
        SCOPED_TRACE(std::string(instructionSetName(isa)) + ", " + std::to_string(rows) + " x " +
                     std::to_string(columns) + ", " + costkinds::nameOf(kind));
        const std::vector<double> cost =
            rows < columns && large ? sharedMinimum(rows, columns, random) : costkinds::drawCosts(kind, rows, columns, random);
        std::vector<double> assignment(cost.size(), 0.0);
        double total = 0.0;
        const std::size_t before = outstandingBytes;
        peakBytes = outstandingBytes;
        assignRectangularWith(settings, cost.data(), rows, columns, assignment.data(), &total);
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

// A row-major cost is read by rows where it lies: within the estimate for
// that order, which counts no copy into rows, and with less than the
// matrix's size wherever the arrays of n entries are small beside it (the
// searches' own storage takes at most an eighth); the assignment matrix
// holds nothing but the pairs, whatever its size.
TEST(CallStorage, ARowMajorCostIsNotCopied) {
  const std::vector<std::pair<int32_t, int32_t>> shapes = {{150, 150}, {40, 300}, {300, 40}, {1, 200},
                                                           {200, 1},   {730, 730}, {64, 8200}, {2100, 260}};
  std::mt19937 random(25);
  for (const InstructionSet isa : instructionSetsThatRunHere()) {
    const SolverSettings settings = solverSettingsFor(isa);
    for (const auto& [rows, columns] : shapes)
      for (const Kind kind : {Kind::uniform, Kind::integers, Kind::withNaN}) {
        SCOPED_TRACE(std::string(instructionSetName(isa)) + ", " + std::to_string(rows) + " x " +
                     std::to_string(columns) + ", " + costkinds::nameOf(kind));
        const std::vector<double> columnMajor =
            rows < columns ? sharedMinimum(rows, columns, random) : costkinds::drawCosts(kind, rows, columns, random);
        std::vector<double> cost(columnMajor.size());
        for (std::size_t i = 0; i < static_cast<std::size_t>(rows); ++i)
          for (std::size_t j = 0; j < static_cast<std::size_t>(columns); ++j)
            cost[i * static_cast<std::size_t>(columns) + j] = columnMajor[i + j * static_cast<std::size_t>(rows)];
        const double mark = -123.5;
        std::vector<double> assignment(cost.size(), mark);
        double total = 0.0;
        const std::size_t before = outstandingBytes;
        peakBytes = outstandingBytes;
        assignRectangularWith(settings, cost.data(), rows, columns, assignment.data(), &total, CostOrder::rowMajor);
        EXPECT_EQ(outstandingBytes, before);
        const double obtained = static_cast<double>(peakBytes - before);
        const double matrixBytes = static_cast<double>(cost.size() * sizeof(double));
        const auto rowsAndColumns = [&](CostOrder order) {
          return callStorageBytes(static_cast<uint64_t>(rows), static_cast<uint64_t>(columns), order);
        };
        EXPECT_LE(obtained + matrixBytes, rowsAndColumns(CostOrder::rowMajor)) << "obtained " << obtained << " bytes";
        EXPECT_EQ(rowsAndColumns(CostOrder::columnMajor) - rowsAndColumns(CostOrder::rowMajor), matrixBytes);
        // Where the arrays of n entries are small beside the matrix.
        if (std::min(rows, columns) >= 40) {
          EXPECT_LT(obtained, matrixBytes) << "obtained " << obtained << " bytes";
        }
        std::size_t pairs = 0;
        for (const double a : assignment) {
          ASSERT_TRUE(a == mark || a == 1.0);
          pairs += a == 1.0;
        }
        EXPECT_GT(pairs, 0u);
      }
  }
}

// From 4 MiB on the step writes the pairs and nothing else into the
// assignment matrix, where the set-up keeps no bounds (at most 64 rows): a
// matrix whose cells hold a mark where no pair lies keeps the mark there.
TEST(CallStorage, ALargeAssignmentMatrixIsWrittenOnlyAtThePairs) {
  std::mt19937 random(24);
  const int32_t rows = 64;
  const int32_t columns = 8200;  // 4.2 MB
  const std::vector<double> cost = sharedMinimum(rows, columns, random);
  for (const InstructionSet isa : instructionSetsThatRunHere()) {
    SCOPED_TRACE(instructionSetName(isa));
    const SolverSettings settings = solverSettingsFor(isa);
    std::vector<double> zeros(cost.size(), 0.0);
    double total = 0.0;
    assignRectangularWith(settings, cost.data(), rows, columns, zeros.data(), &total);
    const double mark = -123.5;
    std::vector<double> marked(cost.size(), mark);
    double markedTotal = 0.0;
    assignRectangularWith(settings, cost.data(), rows, columns, marked.data(), &markedTotal);
    std::size_t pairs = 0;
    for (std::size_t k = 0; k < cost.size(); ++k) {
      ASSERT_EQ(marked[k], zeros[k] == 1.0 ? 1.0 : mark) << "cell " << k;
      pairs += zeros[k] == 1.0;
    }
    EXPECT_EQ(pairs, static_cast<std::size_t>(rows));
    EXPECT_EQ(markedTotal, total);
  }
}

}  // namespace
