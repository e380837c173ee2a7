// The copy of the host's column-major block into rows and the check of the
// costs for small whole numbers, in every copy of the solver's passes this
// processor runs: the copy gives the transpose's bytes whether it is streamed
// or not, on every shape around its strips, tiles and runs, and the check
// answers as isSmallWholeNumber does for each value, wherever in a block or
// a vector's lanes the value lies.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "search/wholeNumbers.h"
#include "solverRuns.h"

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();
const double limit = 281474976710656.0;  // 2^48

// Values on both sides of what counts as a small whole number.
const double edgeValues[] = {0.0,          -0.0,         7.0,   -7.0, limit, -limit, limit - 1.0, limit + 1.0,
                             -limit - 1.0, limit + 2.0,  0.5,   -0.5, 1e-300, -5e-324, inf,  -inf,
                             nan,          -nan,         1e300, 4503599627370496.0, 2251799813685248.5,
                             limit - 0.5,  -limit + 0.5};

// Whole numbers, so that one placed value decides the answer.
std::vector<double> wholeFiller(std::size_t count) {
  std::vector<double> x(count);
  for (std::size_t k = 0; k < count; ++k) x[k] = static_cast<double>(static_cast<int64_t>(k * 37 % 101) - 50);
  return x;
}

// Storage for a block of rows that starts on a cache line, offset by some
// doubles from it.
struct RowsBlock {
  explicit RowsBlock(std::size_t cells, std::size_t offset)
      : storage(static_cast<double*>(::operator new((cells + offset + 1) * sizeof(double), std::align_val_t{64}))),
        rows(storage + offset) {
    std::memset(storage, 0xa5, (cells + offset + 1) * sizeof(double));
  }
  ~RowsBlock() { ::operator delete(storage, std::align_val_t{64}); }
  RowsBlock(const RowsBlock&) = delete;
  RowsBlock& operator=(const RowsBlock&) = delete;
  double* storage;
  double* rows;
};

TEST(CopyToRows, WholeNumberCheckAgreesWithTheOneValuePredicate) {
  for (const SolverCopy& copy : solverCopiesToTest()) {
    for (std::size_t count : {1u, 3u, 8u, 9u, 31u, 32u, 33u, 64u, 513u, 1100u}) {
      for (double value : edgeValues) {
        std::vector<double> x = wholeFiller(count);
        EXPECT_TRUE(copy.allSmallWholeNumbers(x.data(), static_cast<int64_t>(count))) << copy.name;
        for (std::size_t at = 0; at < count; at += (at < 20 || at + 20 > count) ? 1 : 97) {
          x = wholeFiller(count);
          x[at] = value;
          EXPECT_EQ(copy.allSmallWholeNumbers(x.data(), static_cast<int64_t>(count)), isSmallWholeNumber(value))
              << copy.name << " value " << value << " at " << at << " of " << count;
        }
      }
    }
  }
}

TEST(CopyToRows, GivesTheTransposeAndTheWholeNumberAnswerOnEveryShape) {
  struct Shape {
    int32_t rows, columns;
  };
  // Around the strips of eight columns, the tiles of 64 and the runs of 512
  // rows, one row and one column; tiles of fewer rows than the stores the
  // copy asks for its lines ahead, beside full ones, over several strips
  // and tiles of columns.
  const Shape shapes[] = {{1, 1},     {1, 8},    {1, 9},     {1, 200},   {8, 1},   {200, 1},  {7, 7},
                          {8, 8},     {9, 16},   {63, 64},   {64, 64},   {65, 65}, {64, 72},  {130, 24},
                          {511, 8},   {513, 16}, {1030, 40}, {40, 1030}, {3, 131}, {70, 136}, {100, 204},
                          {16, 136}, {17, 64}};
  for (const SolverCopy& copy : solverCopiesToTest()) {
    for (const Shape& s : shapes) {
      const std::size_t cells = static_cast<std::size_t>(s.rows) * static_cast<std::size_t>(s.columns);
      for (int placed = 0; placed < 4; ++placed) {
        std::vector<double> cost = wholeFiller(cells);
        for (std::size_t k = 0; k < cells; ++k) cost[k] += static_cast<double>(k % 7) * 1024.0;
        // No value placed; then one that is not a whole number at the first
        // cell, the last, and one in the middle.
        const std::size_t at = placed == 1 ? 0 : placed == 2 ? cells - 1 : cells / 2 + 3 < cells ? cells / 2 + 3 : 0;
        if (placed > 0) cost[at] = placed == 3 ? nan : 0.25;
        for (bool streamed : {false, true}) {
          for (std::size_t offset : {0u, 1u}) {
            RowsBlock out(cells, offset);
            const bool whole = copy.copyBlockToRows(cost.data(), s.rows, s.columns, out.rows, streamed);
            EXPECT_EQ(whole, placed == 0) << copy.name << ' ' << s.rows << 'x' << s.columns;
            bool same = true;
            for (int32_t i = 0; i < s.rows; ++i)
              for (int32_t j = 0; j < s.columns; ++j)
                same = same && std::memcmp(&out.rows[static_cast<std::size_t>(i) * s.columns + j],
                                           &cost[static_cast<std::size_t>(j) * s.rows + i], sizeof(double)) == 0;
            EXPECT_TRUE(same) << copy.name << ' ' << s.rows << 'x' << s.columns << " streamed " << streamed
                              << " offset " << offset;
            // Nothing written past the block.
            uint64_t past;
            std::memcpy(&past, out.rows + cells, sizeof past);
            EXPECT_EQ(past, 0xa5a5a5a5a5a5a5a5u) << copy.name << ' ' << s.rows << 'x' << s.columns;
          }
        }
      }
    }
  }
}

}  // namespace
