// Every copy of the frame loop that this processor runs leaves the upper
// halves of the vector registers in their initial state when the block is
// filled, in both modes: a copy that leaves them in use slows every later SSE
// instruction of its caller.  The state is read as soon as the call returns.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "errorBlock.h"
#include "frameTableSupport.h"
#include "trajectoryMatrix.h"
#include "upperVectorState.h"

namespace {

// Trajectories of 5 to 200 whole, ascending frames with gaps, at positions
// near each other (frame tables and the loop's blocks of lanes), and one with
// a repeated frame (taken without a table).
std::vector<std::vector<double>> trajectories(std::size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::vector<double>> list;
  for (std::size_t k = 0; k < count; ++k) {
    std::vector<FrameRow> rows;
    const int first = static_cast<int>(random() % 50);
    const int length = 5 + static_cast<int>(random() % 195);
    for (int f = first; f < first + length; ++f) {
      if (random() % 7 == 0) continue;
      const double x = static_cast<double>(random() % 32) / 8.0;
      const double y = static_cast<double>(random() % 32) / 8.0;
      rows.push_back({static_cast<double>(f), x, y, 2.0, 3.0, x, y});
    }
    if (k == 0 && !rows.empty()) rows.push_back(rows.back());
    list.push_back(trajectoryMatrix(rows));
  }
  return list;
}

TEST(FrameLoopCleanExit, EveryCopyInBothModes) {
  std::string why;
  if (!vectorstate::inUseReported(why)) GTEST_SKIP() << "cannot read the state in use: " << why;
  const auto listA = trajectories(5, 1);
  const auto listB = trajectories(6, 2);
  std::vector<const double*> dataA, dataB;
  std::vector<int32_t> rowsA, rowsB;
  for (const auto& t : listA) {
    dataA.push_back(t.data());
    rowsA.push_back(static_cast<int32_t>(t.size() / 8));
  }
  for (const auto& t : listB) {
    dataB.push_back(t.data());
    rowsB.push_back(static_cast<int32_t>(t.size() / 8));
  }
  const auto countA = static_cast<int32_t>(listA.size());
  const auto countB = static_cast<int32_t>(listB.size());
  for (const FrameLoopInstructionSet isa : runningCopies()) {
    for (const bool world : {true, false}) {
      SCOPED_TRACE(copyName(isa) + (world ? ", world mode" : ", box mode"));
      std::vector<double> pairCost(listA.size() * listB.size()), missesB(pairCost.size()), missesA(pairCost.size());
      vectorstate::clearUpperHalves();
      fillErrorBlockUsing(isa, dataA.data(), rowsA.data(), countA, dataB.data(), rowsB.data(), countB,
                          world ? 1.0 : 0.5, world, pairCost.data(), missesB.data(), missesA.data());
      const uint64_t left = vectorstate::upperHalvesInUse();
      EXPECT_EQ(left, 0u) << "left in use: " << vectorstate::describeUpperHalves(left);
    }
  }
}

}  // namespace
