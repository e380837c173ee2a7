#include "correspondingFrames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "trajectoryMatrix.h"

namespace {

// The caller fills the array with -1; the walk leaves the rows it does not
// reach alone.  Filling it with this value instead shows which entries were
// written and which were left to the caller's fill.
constexpr int32_t untouched = -7;

std::string listed(const std::vector<double>& frames) {
  std::string text;
  for (const double frame : frames) text += std::to_string(frame) + (std::signbit(frame) ? "(-) " : " ");
  return text;
}

std::vector<int32_t> walk(const std::vector<double>& first, const std::vector<double>& second) {
  // One spare entry after the m rows, which must stay untouched.
  std::vector<int32_t> correspondence(first.size() + 1, untouched);
  correspondingFrames(first.data(), static_cast<int32_t>(first.size()), second.data(),
                      static_cast<int32_t>(second.size()), correspondence.data());
  EXPECT_EQ(correspondence.back(), untouched) << "wrote past the last row";
  correspondence.pop_back();
  return correspondence;
}

struct WalkCase {
  std::vector<double> first;
  std::vector<double> second;
  std::vector<int32_t> expected;  // untouched: entry not written
};

TEST(CorrespondingFrames, PairsRowsByFrameNumber) {
  const int32_t u = untouched;
  const WalkCase cases[] = {
      // The second trajectory runs out first: the last entry is not written.
      {{1, 2, 4, 5}, {2, 3, 4}, {-1, 0, 2, u}},
      {{1, 2, 3, 4}, {2, 4}, {-1, 0, -1, 1}},
      {{2, 4}, {1, 2, 3, 4}, {1, 3}},
      // Disjoint frames: written when the first trajectory lies before the
      // second, left alone when it lies after.
      {{1, 2}, {5, 6}, {-1, -1}},
      {{5, 6}, {1, 2}, {u, u}},
      // Repeated frame numbers pair in order, k-th with k-th.
      {{1, 1, 2}, {1, 2}, {0, -1, 1}},
      {{1, 2}, {1, 1, 2}, {0, 2}},
      {{1, 1}, {1, 1}, {0, 1}},
      {{3, 3, 3}, {3}, {0, u, u}},
      {{1, 3, 3, 3, 4}, {3, 3, 4}, {-1, 0, 1, -1, 2}},
      // Exact comparison of doubles.
      {{1.5}, {1.5}, {0}},
      {{2.5}, {2, 3}, {-1}},
      {{3}, {2.5}, {u}},
      {{-0.0}, {0.0}, {0}},
      {{0.0}, {-0.0}, {0}},
      {{1.0}, {std::nextafter(1.0, 2.0)}, {-1}},
      {{std::nextafter(1.0, 2.0)}, {1.0}, {u}},
      // NaN pairs with nothing; in the first trajectory it stops all pairing
      // after it, because the walk passes over the whole second trajectory.
      {{1, notANumber, 3}, {1, 3}, {0, u, u}},
      {{1, 3}, {1, notANumber, 3}, {0, 2}},
      {{notANumber}, {notANumber}, {u}},
      // Rows out of order: pairs behind them are missed.
      {{2, 1}, {1, 2}, {1, u}},
      // Frame numbers beyond the 32-bit range and infinities compare as doubles.
      {{-infinity, 1e300, infinity}, {-infinity, 1e300, infinity}, {0, 1, 2}},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE("first " + listed(c.first) + "/ second " + listed(c.second));
    EXPECT_EQ(walk(c.first, c.second), c.expected);
  }
}

TEST(CorrespondingFrames, WritesNothingWithoutRows) {
  const std::vector<double> frames = {1, 2, 3};
  std::vector<int32_t> correspondence(3, untouched);
  for (const int32_t n : {0, -1}) {
    SCOPED_TRACE(n);
    correspondingFrames(frames.data(), 3, frames.data(), n, correspondence.data());
    EXPECT_EQ(correspondence, std::vector<int32_t>(3, untouched));
  }
  for (const int32_t m : {0, -1}) {
    SCOPED_TRACE(m);
    correspondingFrames(frames.data(), m, frames.data(), 3, correspondence.data());
    EXPECT_EQ(correspondence, std::vector<int32_t>(3, untouched));
  }
}

// Only column 1 of a full trajectory matrix is read, in rows 0 to m - 1.
TEST(CorrespondingFrames, ReadsFrameColumnOfTrajectoryMatrix) {
  const std::vector<double> first = trajectoryAt({4, 5, 6}, notANumber, notANumber, notANumber, notANumber);
  const std::vector<double> second = trajectoryAt({1, 5, 6, 7}, 4.0, 4.0, 4.0, 4.0);
  std::vector<int32_t> correspondence(3, -1);
  correspondingFrames(first.data(), 3, second.data(), 4, correspondence.data());
  EXPECT_EQ(correspondence, (std::vector<int32_t>{-1, 1, 2}));
}

}  // namespace
