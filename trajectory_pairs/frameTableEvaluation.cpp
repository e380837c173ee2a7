#include "frameTableEvaluation.h"

#include <cstring>

#include "copyTargets.h"
#include "distanceBound.h"
#include "sideCounts.h"

// The AVX-512 and AVX2 copies exist on x86-64 only; elsewhere the plain copy
// is the only one (copyTargets.h).
#define FRAME_LOOP_DISPATCH INSTRUCTION_SETS_X86

// The frame loop: every frame of the span two trajectories share, a block of
// frameTableBlock frames at a time, each frame in a vector lane of its own.
// Why each lane counts exactly what compute counts for its frame:
//
//  - A frame both trajectories have: its lane reads the values that
//    computeDistances reads for the two rows, from the tables, where the
//    right and bottom edges and the areas were formed by the same single
//    operations on the same values (frameTables.cpp).  It then does the
//    operations of computeDistances in the same order, each one a single
//    IEEE double operation on the lane, rounded on its own: the build turns
//    contraction into fused multiply-adds off, and no operation used here
//    rounds differently in any copy's instructions.  Choosing with a comparison
//    ("partner < own ? partner : own") keeps the own edge on ties and NaN, as
//    there.  The sum of the two areas is the same double in either order.
//    The world distance is the same from either side (a - b is exactly
//    -(b - a)), and its root is compared by way of the squared distance and
//    squaredDistanceBound, which gives the root's answer (distanceBound.cpp).
//    The overlap ratio is formed from each side, as compute forms it, unless
//    neither table holds a NaN edge (FrameTable::edgesWithNaN): then A's
//    ratio is B's too, bit for bit, and is formed once.  Without NaN,
//    "partner < own ? partner : own" gives the lesser edge from either side,
//    or on a tie the own one, which equals the other (the two can differ only
//    as +0.0 and -0.0); likewise for the greater.  So both sides subtract
//    equal values, and their differences are the same double, except that a
//    zero may differ in sign, or are NaN on both sides (an infinity less
//    itself); clipping turns every zero and NaN into +0.0, so the clipped
//    overlaps have the same bits, and so do the products and quotients that
//    follow (the sum of the two areas is the same in either order).
//  - A frame that one of them lacks: compute counts it as a row without a
//    partner, which missesOf settles from the number of paired rows.  Its
//    lane must count nothing, and does: in world mode the missing side's
//    coordinates are NaN, so the squared distance is NaN and never exceeds
//    the bound.  In box mode the missing side's area is NaN, so the union is
//    NaN and the ratio is NaN from both sides, and a NaN ratio never fails.
//    (Its edges are +infinity rather than NaN, so that such lanes leave the
//    single ratio above in force.)
//  - Lanes past the end of the common span read the padding of the table
//    whose span ends there, which belongs to no frame, so they too count
//    nothing; and the presence bytes there are 0.
//  - Paired rows are counted from the presence bytes, 1 or 0 per frame: the
//    frames both have are the rows the walk would pair.
//
// The loop is written once, as templates over the vector type, and compiled
// into each instruction set's copy at the end of this file with the vector
// width of its registers: 8 doubles for AVX-512, 4 for AVX2, 2 for the plain
// copy (SSE2 on x86-64, NEON on aarch64; a wider vector than the registers
// would make GCC compare lane by lane).
// always_inline gives every copy its own code.  Vectors are passed by
// reference and never cross a call, so the warning that returning them by
// value would depend on the instruction set does not apply.
#define FRAME_LOOP [[gnu::always_inline]] inline
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

typedef double Doubles2 __attribute__((vector_size(2 * sizeof(double))));
typedef double Doubles4 __attribute__((vector_size(4 * sizeof(double))));
typedef double Doubles8 __attribute__((vector_size(8 * sizeof(double))));

// What a comparison of two such vectors gives: 64-bit integer lanes, -1 where
// it holds and 0 elsewhere.
template <typename Doubles>
using LanesOf = decltype(Doubles{} < Doubles{});

template <typename Doubles>
constexpr int32_t widthOf = static_cast<int32_t>(sizeof(Doubles) / sizeof(double));

// Consecutive entries of one plane, unaligned: tables start anywhere.
template <typename Doubles>
FRAME_LOOP Doubles load(const double* p) {
  Doubles v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename Doubles>
FRAME_LOOP Doubles splat(double x) {
  return Doubles{} + x;
}

template <typename Lanes>
FRAME_LOOP int64_t sumOfLanes(const Lanes& v) {
  int64_t sum = 0;
  for (int32_t l = 0; l < static_cast<int32_t>(sizeof(Lanes) / sizeof(int64_t)); ++l) sum += v[l];
  return sum;
}

// Frames of a block that both tables have.  The presence bytes of a block
// are one 64-bit word, each byte 0 or 1: the product with 0x0101...01 adds all
// eight bytes into the top one (no sum exceeds 8, so nothing carries).
static_assert(frameTableBlock == sizeof(uint64_t), "one presence byte per frame, eight frames a block");
FRAME_LOOP int64_t framesInBoth(const uint8_t* presentA, const uint8_t* presentB) {
  uint64_t a;
  uint64_t b;
  std::memcpy(&a, presentA, sizeof a);
  std::memcpy(&b, presentB, sizeof b);
  return static_cast<int64_t>(((a & b) * 0x0101010101010101u) >> 56);
}

// The distance from both sides at once fails where the squared distance
// exceeds the bound: adds -1 to failing in those lanes.
template <typename Doubles>
FRAME_LOOP void countWorldFailures(const double* a, int64_t strideA, const double* b, int64_t strideB,
                                   const Doubles& squaredBound, LanesOf<Doubles>& failing) {
  const Doubles d7 = load<Doubles>(a + worldXPlane * strideA) - load<Doubles>(b + worldXPlane * strideB);
  const Doubles d8 = load<Doubles>(a + worldYPlane * strideA) - load<Doubles>(b + worldYPlane * strideB);
  failing += d7 * d7 + d8 * d8 > squaredBound;
}

// One side of the overlap of two boxes along an axis, clipped at +0.0, as
// computeDistances forms it: the own box's edge is kept on a tie and on any
// comparison with a NaN; negative, -0.0 and NaN overlaps become +0.0.
template <typename Doubles>
FRAME_LOOP Doubles clippedOverlap(const Doubles& ownLow, const Doubles& ownHigh, const Doubles& partnerLow,
                                  const Doubles& partnerHigh) {
  const Doubles zero = {};
  const Doubles high = partnerHigh < ownHigh ? partnerHigh : ownHigh;
  const Doubles low = partnerLow > ownLow ? partnerLow : ownLow;
  const Doubles overlap = high - low;
  return overlap > zero ? overlap : zero;
}

// The overlap ratio of the own boxes against the partner's, as
// computeDistances forms it from the own side, fails where it is below the
// threshold: adds -1 to failing in those lanes.
template <typename Doubles>
FRAME_LOOP void countRatioFailures(const double* own, int64_t ownStride, const double* partner, int64_t partnerStride,
                                   const Doubles& threshold, LanesOf<Doubles>& failing) {
  const Doubles ownLeft = load<Doubles>(own + boxLeftPlane * ownStride);
  const Doubles ownTop = load<Doubles>(own + boxTopPlane * ownStride);
  const Doubles ownRight = load<Doubles>(own + boxRightPlane * ownStride);
  const Doubles ownBottom = load<Doubles>(own + boxBottomPlane * ownStride);
  const Doubles partnerLeft = load<Doubles>(partner + boxLeftPlane * partnerStride);
  const Doubles partnerTop = load<Doubles>(partner + boxTopPlane * partnerStride);
  const Doubles partnerRight = load<Doubles>(partner + boxRightPlane * partnerStride);
  const Doubles partnerBottom = load<Doubles>(partner + boxBottomPlane * partnerStride);
  const Doubles areas =
      load<Doubles>(own + boxAreaPlane * ownStride) + load<Doubles>(partner + boxAreaPlane * partnerStride);
  const Doubles intersection = clippedOverlap(ownTop, ownBottom, partnerTop, partnerBottom) *
                               clippedOverlap(ownLeft, ownRight, partnerLeft, partnerRight);
  failing += intersection / (areas - intersection) < threshold;
}

// How the lanes measure a frame: the world distance, the overlap ratio from
// A's side standing for both (no NaN edge in either table), or the ratio
// from each side.
enum class Measure { world, oneRatio, twoRatios };

// The frames firstFrame to firstFrame + frames - 1, which both spans cover,
// a block at a time, and within a block one vector after the other.
template <Measure measure, typename Doubles>
FRAME_LOOP void countCommonFrames(const FrameTable& a, const FrameTable& b, int32_t firstFrame, int64_t frames,
                                  const MissRule& rule, SideCounts& sideA, SideCounts& sideB) {
  constexpr int32_t width = widthOf<Doubles>;
  static_assert(frameTableBlock % width == 0, "whole vectors to a block");
  const int64_t offsetA = static_cast<int64_t>(firstFrame) - a.firstFrame;
  const int64_t offsetB = static_cast<int64_t>(firstFrame) - b.firstFrame;
  const double* valuesA = a.values + offsetA;
  const double* valuesB = b.values + offsetB;
  const uint8_t* presentA = a.present + offsetA;
  const uint8_t* presentB = b.present + offsetB;
  const Doubles bound = splat<Doubles>(measure == Measure::world ? rule.squaredBound : rule.threshold);
  int64_t paired = 0;
  LanesOf<Doubles> failingA = {};
  LanesOf<Doubles> failingB = {};
  for (int64_t f = 0; f < frames; f += frameTableBlock) {
    paired += framesInBoth(presentA + f, presentB + f);
    for (int32_t k = 0; k < frameTableBlock; k += width) {
      const double* atA = valuesA + f + k;
      const double* atB = valuesB + f + k;
      if (measure == Measure::world) {
        countWorldFailures(atA, a.stride, atB, b.stride, bound, failingA);
      } else {
        countRatioFailures(atA, a.stride, atB, b.stride, bound, failingA);
        if (measure == Measure::twoRatios) countRatioFailures(atB, b.stride, atA, a.stride, bound, failingB);
      }
    }
  }
  // The lanes hold minus the number of failures.
  sideA = {paired, -sumOfLanes(failingA)};
  sideB = {paired, -sumOfLanes(measure == Measure::twoRatios ? failingB : failingA)};
}

// One copy of the loop per instruction set, with its vector type.
#define FRAME_LOOP_COPY(suffix, target, Doubles)                                                                 \
  target void countCommonFrames##suffix(const FrameTable& a, const FrameTable& b, int32_t firstFrame,           \
                                        int64_t frames, const MissRule& rule, SideCounts& sideA,                 \
                                        SideCounts& sideB) {                                                     \
    if (rule.worldCoordinates)                                                                                   \
      countCommonFrames<Measure::world, Doubles>(a, b, firstFrame, frames, rule, sideA, sideB);                  \
    else if (!a.edgesWithNaN && !b.edgesWithNaN)                                                                 \
      countCommonFrames<Measure::oneRatio, Doubles>(a, b, firstFrame, frames, rule, sideA, sideB);               \
    else                                                                                                         \
      countCommonFrames<Measure::twoRatios, Doubles>(a, b, firstFrame, frames, rule, sideA, sideB);              \
  }

#if FRAME_LOOP_DISPATCH
FRAME_LOOP_COPY(Avx512, TARGET_AVX512, Doubles8)
FRAME_LOOP_COPY(Avx2, TARGET_AVX2, Doubles4)
#endif
#define FRAME_LOOP_PLAIN
FRAME_LOOP_COPY(Plain, FRAME_LOOP_PLAIN, Doubles2)

}  // namespace

bool frameLoopInstructionSetRuns(FrameLoopInstructionSet isa) {
  switch (isa) {
    case FrameLoopInstructionSet::avx512:
      return instructionSetRuns(InstructionSet::avx512);
    case FrameLoopInstructionSet::avx2:
      return instructionSetRuns(InstructionSet::avx2);
    case FrameLoopInstructionSet::plain:
      return true;
  }
  return false;
}

FrameLoopInstructionSet bestFrameLoopInstructionSet() {
  if (frameLoopInstructionSetRuns(FrameLoopInstructionSet::avx512)) return FrameLoopInstructionSet::avx512;
  if (frameLoopInstructionSetRuns(FrameLoopInstructionSet::avx2)) return FrameLoopInstructionSet::avx2;
  return FrameLoopInstructionSet::plain;
}

MissRule missRule(double threshold, bool worldCoordinates) {
  return {threshold, worldCoordinates ? squaredDistanceBound(threshold) : threshold, worldCoordinates};
}

void computeWithFrameTables(FrameLoopInstructionSet isa, int32_t rowsA, const FrameTable& tableA, int32_t rowsB,
                            const FrameTable& tableB, const MissRule& rule, double& pairCost, double& missesB,
                            double& missesA) {
  const int32_t firstFrame = tableA.firstFrame > tableB.firstFrame ? tableA.firstFrame : tableB.firstFrame;
  const int32_t lastFrame = tableA.lastFrame < tableB.lastFrame ? tableA.lastFrame : tableB.lastFrame;
  if (firstFrame > lastFrame) {
    missEverything(rowsA, rowsB, pairCost, missesB, missesA);
    return;
  }
  const int64_t frames = static_cast<int64_t>(lastFrame) - firstFrame + 1;
  SideCounts sideA;
  SideCounts sideB;
  switch (isa) {
#if FRAME_LOOP_DISPATCH
    case FrameLoopInstructionSet::avx512:
      countCommonFramesAvx512(tableA, tableB, firstFrame, frames, rule, sideA, sideB);
      break;
    case FrameLoopInstructionSet::avx2:
      countCommonFramesAvx2(tableA, tableB, firstFrame, frames, rule, sideA, sideB);
      break;
#endif
    default:
      countCommonFramesPlain(tableA, tableB, firstFrame, frames, rule, sideA, sideB);
  }
  writeResults(sideA, rowsA, sideB, rowsB, rule.threshold, rule.worldCoordinates, pairCost, missesB, missesA);
}
