// The storage estimate that the command checks against the machine's memory
// before it obtains anything must cover what filling the block obtains at its
// peak, whatever the trajectories look like.  This program replaces the
// global allocation functions with ones that count the bytes outstanding.

#include "blockStorage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "errorBlock.h"
#include "trajectoryMatrix.h"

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

struct Lists {
  std::vector<std::vector<double>> a;
  std::vector<std::vector<double>> b;
};

// The most fillErrorBlock holds at once beyond what it was given, against
// the estimate less the blocks and the lists (which the command obtains
// itself).
void expectEstimateCovers(const Lists& lists, bool world) {
  std::vector<const double*> dataA;
  std::vector<const double*> dataB;
  std::vector<int32_t> rowsA;
  std::vector<int32_t> rowsB;
  ListRows rowsOfA{0, 0, 0};
  ListRows rowsOfB{0, 0, 0};
  for (const auto* list : {&lists.a, &lists.b}) {
    const bool first = list == &lists.a;
    for (const std::vector<double>& t : *list) {
      const auto rows = static_cast<int32_t>(t.size() / 8);
      (first ? dataA : dataB).push_back(t.data());
      (first ? rowsA : rowsB).push_back(rows);
      ListRows& counted = first ? rowsOfA : rowsOfB;
      ++counted.count;
      counted.total += static_cast<uint64_t>(rows);
      if (static_cast<uint64_t>(rows) > counted.longest) counted.longest = static_cast<uint64_t>(rows);
    }
  }
  const auto countA = static_cast<int32_t>(dataA.size());
  const auto countB = static_cast<int32_t>(dataB.size());
  std::vector<double> blocks(3 * static_cast<std::size_t>(countA) * static_cast<std::size_t>(countB));
  const double given = static_cast<double>(blocks.size()) * sizeof(double) +
                       static_cast<double>(countA + countB) * (sizeof(const double*) + sizeof(int32_t));

  peakBytes = outstandingBytes;
  const std::size_t before = outstandingBytes;
  const std::size_t pairs = static_cast<std::size_t>(countA) * static_cast<std::size_t>(countB);
  fillErrorBlock(dataA.data(), rowsA.data(), countA, dataB.data(), rowsB.data(), countB, 1.0, world, blocks.data(),
                 blocks.data() + pairs, blocks.data() + 2 * pairs);
  const double obtained = static_cast<double>(peakBytes - before);
  const double estimate = blockStorageBytes(rowsOfA, rowsOfB) - given;
  EXPECT_GT(obtained, 0.0);
  EXPECT_LE(obtained, estimate) << (world ? "world" : "box") << " mode: " << obtained << " bytes obtained";
}

std::vector<double> framesFrom(double first, int rows, double step) {
  std::vector<double> frames;
  for (int r = 0; r < rows; ++r) frames.push_back(first + r * step);
  return frames;
}

TEST(BlockStorage, EstimateCoversTheFrameTablesAtTheirLongest) {
  // Frames four apart: spans of 4 * rows - 3 frames, near the longest a
  // trajectory may have and keep its table.
  Lists lists;
  for (int k = 0; k < 30; ++k) lists.a.push_back(trajectoryAt(framesFrom(k, 1 + k % 40, 4)));
  for (int k = 0; k < 20; ++k) lists.b.push_back(trajectoryAt(framesFrom(2 * k, 1 + (7 * k) % 50, 4)));
  for (const bool world : {true, false}) expectEstimateCovers(lists, world);
}

TEST(BlockStorage, EstimateCoversOneRowTrajectories) {
  // Where the padding of every table outweighs its frames.
  Lists lists;
  for (int k = 0; k < 200; ++k) lists.a.push_back(trajectoryAt({static_cast<double>(k)}));
  for (int k = 0; k < 3; ++k) lists.b.push_back(trajectoryAt({static_cast<double>(k)}));
  for (const bool world : {true, false}) expectEstimateCovers(lists, world);
}

TEST(BlockStorage, EstimateCoversTrajectoriesWithoutTables) {
  Lists lists;
  for (int k = 0; k < 10; ++k) lists.a.push_back(trajectoryAt({1, 1, 2, 2.5, 3}));
  for (int k = 0; k < 10; ++k) lists.b.push_back(trajectoryAt(framesFrom(0, 30, 1)));
  for (const bool world : {true, false}) expectEstimateCovers(lists, world);
}

}  // namespace
