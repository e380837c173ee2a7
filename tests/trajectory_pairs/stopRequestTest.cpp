// Asking the block filler to stop: a function that never says stop changes
// no element of the block (every copy of the frame loop, both modes, pairs
// with and without frame tables) and is asked only between two rows of the
// block, at most once per stopOfferWork units of the work the block counts;
// one that says stop at its k-th question ends the call there with
// ComputationStopped, releasing what it obtained.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "errorBlock.h"
#include "frameLoopInstructionSet.h"
#include "frameTableSupport.h"
#include "stopRequest.h"
#include "trajectoryMatrix.h"

namespace {

constexpr double unwritten = -1234.0;

struct Lists {
  std::vector<std::vector<double>> a;
  std::vector<std::vector<double>> b;
  std::vector<const double*> dataA, dataB;
  std::vector<int32_t> rowsA, rowsB;
};

// Trajectories of up to 300 frames that mostly meet; every fifth has a
// frame out of order, so that its pairs are walked without frame tables.
Lists drawLists(std::mt19937& random, int32_t countA, int32_t countB) {
  Lists lists;
  auto draw = [&](std::vector<std::vector<double>>& list, int32_t count) {
    for (int32_t k = 0; k < count; ++k) {
      const int first = static_cast<int>(random() % 50);
      const int length = 1 + static_cast<int>(random() % 300);
      std::vector<FrameRow> rows;
      for (int f = first; f < first + length; ++f)
        rows.push_back({static_cast<double>(f), 10.0 + (random() % 7) * 0.5, 20.0, 10.0, 10.0,
                        (random() % 5) * 0.2, 0.0});
      if (k % 5 == 4 && length > 2) std::swap(rows[0].frame, rows[1].frame);
      list.push_back(trajectoryMatrix(rows));
    }
  };
  draw(lists.a, countA);
  draw(lists.b, countB);
  for (const auto& t : lists.a) {
    lists.dataA.push_back(t.data());
    lists.rowsA.push_back(static_cast<int32_t>(t.size() / 8));
  }
  for (const auto& t : lists.b) {
    lists.dataB.push_back(t.data());
    lists.rowsB.push_back(static_cast<int32_t>(t.size() / 8));
  }
  return lists;
}

struct Questions {
  const double* pairCost;  // the block being filled
  int64_t elements;
  int32_t countB;
  int64_t asked = 0;
  int64_t stopAt = -1;
  bool betweenRows = true;
};

bool answer(void* context) {
  Questions& q = *static_cast<Questions*>(context);
  ++q.asked;
  // Rows are filled in order, each whole: the written elements are those of
  // whole rows (column-major: element (a, b) at a + b * countA).
  int64_t written = 0;
  for (int64_t k = 0; k < q.elements; ++k) written += q.pairCost[k] != unwritten;
  if (written % q.countB != 0) q.betweenRows = false;
  return q.asked == q.stopAt;
}

std::vector<double> fill(FrameLoopInstructionSet isa, const Lists& lists, double threshold, bool world,
                         Questions* questions) {
  const auto countA = static_cast<int32_t>(lists.a.size());
  const auto countB = static_cast<int32_t>(lists.b.size());
  const int64_t elements = int64_t{countA} * countB;
  std::vector<double> blocks(static_cast<size_t>(3 * elements), unwritten);
  StopRequest stop{};
  if (questions != nullptr) {
    questions->pairCost = blocks.data();
    questions->elements = elements;
    questions->countB = countB;
    stop = StopRequest{answer, questions};
  }
  fillErrorBlockUsing(isa, lists.dataA.data(), lists.rowsA.data(), countA, lists.dataB.data(), lists.rowsB.data(),
                      countB, threshold, world, blocks.data(), blocks.data() + elements, blocks.data() + 2 * elements,
                      stop);
  return blocks;
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(StopRequest, NeverStoppingChangesNoElementAndAsksBetweenRows) {
  std::mt19937 random(51);
  int64_t asked = 0;
  for (int round = 0; round < 6; ++round) {
    const Lists lists = drawLists(random, 20 + round * 7, 30 - round * 3);
    int64_t rowsOfB = 0;
    for (const int32_t rows : lists.rowsB) rowsOfB += rows;
    int64_t work = 0;
    for (const int32_t rows : lists.rowsA) work += int64_t{rows} * static_cast<int64_t>(lists.b.size()) + rowsOfB;
    for (const bool world : {false, true})
      for (const FrameLoopInstructionSet isa : runningCopies()) {
        SCOPED_TRACE(copyName(isa) + (world ? ", world" : ", box") + ", round " + std::to_string(round));
        const double threshold = world ? 0.5 : 0.6;
        const std::vector<double> plain = fill(isa, lists, threshold, world, nullptr);
        Questions questions{};
        const std::vector<double> asking = fill(isa, lists, threshold, world, &questions);
        ASSERT_TRUE(sameBits(asking, plain));
        EXPECT_TRUE(questions.betweenRows);
        EXPECT_LE(questions.asked, work / stopOfferWork);
        asked += questions.asked;
      }
  }
  EXPECT_GT(asked, 100);
}

TEST(StopRequest, StoppingEndsTheCallAtThatQuestion) {
  std::mt19937 random(52);
  const Lists lists = drawLists(random, 40, 40);
  for (const FrameLoopInstructionSet isa : runningCopies()) {
    SCOPED_TRACE(copyName(isa));
    Questions counting{};
    const std::vector<double> plain = fill(isa, lists, 0.5, true, &counting);
    ASSERT_GT(counting.asked, 2);
    for (const int64_t k : {int64_t{1}, counting.asked / 2, counting.asked}) {
      Questions questions{};
      questions.stopAt = k;
      EXPECT_THROW(fill(isa, lists, 0.5, true, &questions), ComputationStopped);
      EXPECT_EQ(questions.asked, k);
    }
    EXPECT_TRUE(sameBits(fill(isa, lists, 0.5, true, nullptr), plain));
  }
}

}  // namespace
