// Times the filling of a whole error block for two synthetic lists of
// trajectories, in both modes: the library's fillErrorBlock (with the best
// copy of its frame loop, and with each copy this processor runs) against the
// previous release's block filler, the step-by-step baseline and the
// library's own compute called pair by pair; apart from them what each spends
// on working storage (the baseline's four arrays, obtained and released for
// every pair whose spans meet, and the library's frame tables, obtained once
// per block); and, as the limit a loop over the frames could approach, one
// plain read of the rows involved.  Before timing anything it fills the
// blocks every way and stops with an error unless they agree bit for bit.
//
//   track_pair_errors_benchmark [Google Benchmark options]
//   track_pair_errors_benchmark write-lists DIR
//
// The second form writes the two lists and compute's blocks for both modes
// to DIR/track-lists.bin, for the timing of the module in GNU Octave
// (trackPairErrorsOctave.m).
//
// The lists: 1000 ground-truth trajectories of 100 to 400 frames in a
// 3000-frame sequence, and 1000 tracker trajectories, each a noisy copy of
// one of them with its ends trimmed.  In each about a tenth of the frames is
// missing.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "baselinePairEvaluation.h"
#include "errorBlock.h"
#include "frameLoopInstructionSet.h"
#include "frameTables.h"
#include "pairEvaluation.h"
#include "previousRelease.h"

namespace {

constexpr int32_t trajectoriesPerList = 1000;
constexpr int32_t sequenceLength = 3000;
constexpr double missingShare = 0.1;
constexpr double worldThreshold = 1.0;  // metres
constexpr double boxThreshold = 0.5;    // overlap ratio

struct Frame {
  double frame;
  double left, top, width, height;
  double x, y;
};

// Column-major trajectory matrix with eight columns.
std::vector<double> matrixOf(const std::vector<Frame>& frames) {
  const std::size_t rows = frames.size();
  std::vector<double> data(8 * rows);
  for (std::size_t r = 0; r < rows; ++r) {
    const Frame& f = frames[r];
    const double columns[8] = {f.frame, 0.0, f.left, f.top, f.width, f.height, f.x, f.y};
    for (std::size_t c = 0; c < 8; ++c) data[r + c * rows] = columns[c];
  }
  return data;
}

struct Lists {
  std::vector<std::vector<double>> a;
  std::vector<std::vector<double>> b;
  std::vector<const double*> dataA;
  std::vector<const double*> dataB;
  std::vector<int32_t> rowsA;
  std::vector<int32_t> rowsB;
};

// Keeps each frame with probability 1 - missingShare, and at least one.
std::vector<Frame> dropFrames(const std::vector<Frame>& all, std::mt19937_64& random) {
  std::bernoulli_distribution keep(1.0 - missingShare);
  std::vector<Frame> kept;
  for (const Frame& f : all)
    if (keep(random)) kept.push_back(f);
  if (kept.empty()) kept.push_back(all[all.size() / 2]);
  return kept;
}

Lists makeLists() {
  std::mt19937_64 random(20240611u);
  std::uniform_int_distribution<int32_t> length(100, 400);
  std::uniform_real_distribution<double> place(0.0, 50.0);
  std::uniform_real_distribution<double> pixel(0.0, 1800.0);
  std::uniform_real_distribution<double> size(30.0, 120.0);
  std::normal_distribution<double> step(0.0, 0.05);
  std::normal_distribution<double> noise(0.0, 0.4);
  std::normal_distribution<double> pixelNoise(0.0, 6.0);
  std::uniform_int_distribution<int32_t> trim(0, 20);

  Lists lists;
  for (int32_t t = 0; t < trajectoriesPerList; ++t) {
    const int32_t frames = length(random);
    const int32_t start = std::uniform_int_distribution<int32_t>(1, sequenceLength - frames + 1)(random);
    std::vector<Frame> truth;
    Frame f{0, pixel(random), pixel(random) * 0.5, size(random), size(random) * 2.0, place(random), place(random)};
    for (int32_t k = 0; k < frames; ++k) {
      f.frame = start + k;
      f.x += step(random);
      f.y += step(random);
      f.left += 20.0 * step(random);
      f.top += 10.0 * step(random);
      truth.push_back(f);
    }
    // The tracker's copy: trimmed ends, noisy positions and boxes.
    const int32_t first = trim(random);
    const int32_t last = frames - 1 - trim(random);
    std::vector<Frame> tracked;
    for (int32_t k = first; k <= last; ++k) {
      Frame g = truth[static_cast<std::size_t>(k)];
      g.x += noise(random);
      g.y += noise(random);
      g.left += pixelNoise(random);
      g.top += pixelNoise(random);
      g.width += pixelNoise(random);
      g.height += pixelNoise(random);
      tracked.push_back(g);
    }
    lists.a.push_back(matrixOf(dropFrames(truth, random)));
    lists.b.push_back(matrixOf(dropFrames(tracked, random)));
  }
  // The tracker's list in another order than the ground truth's.
  std::shuffle(lists.b.begin(), lists.b.end(), random);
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

const Lists& lists() {
  static const Lists made = makeLists();
  return made;
}

bool spansMeet(const Lists& l, int32_t a, int32_t b) {
  const double* ta = l.dataA[static_cast<std::size_t>(a)];
  const double* tb = l.dataB[static_cast<std::size_t>(b)];
  const int32_t firstA = static_cast<int32_t>(ta[0]);
  const int32_t lastA = static_cast<int32_t>(ta[l.rowsA[static_cast<std::size_t>(a)] - 1]);
  const int32_t firstB = static_cast<int32_t>(tb[0]);
  const int32_t lastB = static_cast<int32_t>(tb[l.rowsB[static_cast<std::size_t>(b)] - 1]);
  return firstA <= lastB && firstB <= lastA;
}

struct EvaluatedPairs {
  int64_t pairs = 0;
  int64_t rows = 0;          // rows of both trajectories of every such pair
  int64_t commonFrames = 0;  // frames of the span the two share, over all such pairs
};

const EvaluatedPairs& evaluatedPairs() {
  static const EvaluatedPairs counted = [] {
    const Lists& l = lists();
    EvaluatedPairs e;
    for (int32_t a = 0; a < trajectoriesPerList; ++a)
      for (int32_t b = 0; b < trajectoriesPerList; ++b)
        if (spansMeet(l, a, b)) {
          const std::size_t ka = static_cast<std::size_t>(a);
          const std::size_t kb = static_cast<std::size_t>(b);
          ++e.pairs;
          e.rows += l.rowsA[ka] + l.rowsB[kb];
          const double first = std::max(l.dataA[ka][0], l.dataB[kb][0]);
          const double last = std::min(l.dataA[ka][l.rowsA[ka] - 1], l.dataB[kb][l.rowsB[kb] - 1]);
          e.commonFrames += static_cast<int64_t>(last - first) + 1;
        }
    return e;
  }();
  return counted;
}

struct Blocks {
  std::vector<double> pairCost, missesB, missesA;
  Blocks()
      : pairCost(static_cast<std::size_t>(trajectoriesPerList) * trajectoriesPerList),
        missesB(pairCost.size()),
        missesA(pairCost.size()) {}
  bool operator==(const Blocks& o) const {
    const std::size_t bytes = pairCost.size() * sizeof(double);
    return std::memcmp(pairCost.data(), o.pairCost.data(), bytes) == 0 &&
           std::memcmp(missesB.data(), o.missesB.data(), bytes) == 0 &&
           std::memcmp(missesA.data(), o.missesA.data(), bytes) == 0;
  }
};

double thresholdFor(bool world) { return world ? worldThreshold : boxThreshold; }

void fillBaseline(bool world, Blocks& out) {
  const Lists& l = lists();
  baseline::fillErrorBlock(l.dataA.data(), l.rowsA.data(), trajectoriesPerList, l.dataB.data(), l.rowsB.data(),
                           trajectoriesPerList, thresholdFor(world), world, out.pairCost.data(), out.missesB.data(),
                           out.missesA.data());
}

void fillLibrary(bool world, Blocks& out) {
  const Lists& l = lists();
  fillErrorBlock(l.dataA.data(), l.rowsA.data(), trajectoriesPerList, l.dataB.data(), l.rowsB.data(),
                 trajectoriesPerList, thresholdFor(world), world, out.pairCost.data(), out.missesB.data(),
                 out.missesA.data());
}

void fillLibraryUsing(FrameLoopInstructionSet isa, bool world, Blocks& out) {
  const Lists& l = lists();
  fillErrorBlockUsing(isa, l.dataA.data(), l.rowsA.data(), trajectoriesPerList, l.dataB.data(), l.rowsB.data(),
                      trajectoriesPerList, thresholdFor(world), world, out.pairCost.data(), out.missesB.data(),
                      out.missesA.data());
}

void fillPreviousRelease(bool world, Blocks& out) {
  const Lists& l = lists();
  previous::fillErrorBlock(l.dataA.data(), l.rowsA.data(), trajectoriesPerList, l.dataB.data(), l.rowsB.data(),
                           trajectoriesPerList, thresholdFor(world), world, out.pairCost.data(), out.missesB.data(),
                           out.missesA.data());
}

// The library's per-pair compute, called as the block filler once did.
void fillWithCompute(bool world, Blocks& out) {
  const Lists& l = lists();
  for (int32_t a = 0; a < trajectoriesPerList; ++a)
    for (int32_t b = 0; b < trajectoriesPerList; ++b) {
      const std::size_t p = static_cast<std::size_t>(a) + static_cast<std::size_t>(b) * trajectoriesPerList;
      compute(l.dataA[static_cast<std::size_t>(a)], l.dataB[static_cast<std::size_t>(b)],
              &l.rowsA[static_cast<std::size_t>(a)], &l.rowsB[static_cast<std::size_t>(b)], thresholdFor(world),
              world, out.pairCost[p], out.missesB[p], out.missesA[p]);
    }
}

void setCounters(benchmark::State& state) {
  const EvaluatedPairs& e = evaluatedPairs();
  const double pairs = static_cast<double>(trajectoriesPerList) * trajectoriesPerList;
  state.counters["pairs_per_s"] = benchmark::Counter(pairs, benchmark::Counter::kIsIterationInvariantRate);
  // Time per evaluated row.
  state.counters["per_row"] = benchmark::Counter(static_cast<double>(e.rows),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
  state.counters["evaluated_pairs"] = static_cast<double>(e.pairs);
  state.counters["evaluated_rows"] = static_cast<double>(e.rows);
  state.counters["common_frames"] = static_cast<double>(e.commonFrames);
}

template <void (*fill)(bool, Blocks&)>
void timeFill(benchmark::State& state) {
  const bool world = state.range(0) != 0;
  Blocks out;
  for (auto _ : state) {
    fill(world, out);
    benchmark::DoNotOptimize(out.pairCost.data());
    benchmark::ClobberMemory();
  }
  setCounters(state);
}

// What the baseline spends on its working arrays alone: for every pair whose
// spans meet, two correspondence arrays filled with -1 and two measure arrays,
// obtained and released.
void timeWorkingStorage(benchmark::State& state) {
  const Lists& l = lists();
  for (auto _ : state) {
    for (int32_t a = 0; a < trajectoriesPerList; ++a)
      for (int32_t b = 0; b < trajectoriesPerList; ++b) {
        if (!spansMeet(l, a, b)) continue;
        const auto rowsA = static_cast<std::size_t>(l.rowsA[static_cast<std::size_t>(a)]);
        const auto rowsB = static_cast<std::size_t>(l.rowsB[static_cast<std::size_t>(b)]);
        std::vector<int32_t> correspondenceA(rowsA, -1);
        std::vector<int32_t> correspondenceB(rowsB, -1);
        std::vector<double> measuresA(rowsA);
        std::vector<double> measuresB(rowsB);
        benchmark::DoNotOptimize(correspondenceA.data());
        benchmark::DoNotOptimize(correspondenceB.data());
        benchmark::DoNotOptimize(measuresA.data());
        benchmark::DoNotOptimize(measuresB.data());
        benchmark::ClobberMemory();
      }
  }
  setCounters(state);
}

// What the library spends on its working storage: the frame tables of both
// lists, obtained and filled once per block.
void timeFrameTables(benchmark::State& state) {
  const bool world = state.range(0) != 0;
  const Lists& l = lists();
  const auto planes = static_cast<std::size_t>(frameTablePlanes(world));
  for (auto _ : state) {
    for (int list = 0; list < 2; ++list) {
      const std::vector<const double*>& data = list == 0 ? l.dataA : l.dataB;
      const std::vector<int32_t>& rows = list == 0 ? l.rowsA : l.rowsB;
      std::vector<int64_t> strides(data.size());
      std::size_t total = 0;
      for (std::size_t k = 0; k < data.size(); ++k) {
        const int64_t length = frameTableLength(data[k], rows[k]);
        strides[k] = length > 0 ? frameTableStride(length) : 0;
        total += static_cast<std::size_t>(strides[k]);
      }
      std::vector<double> values(planes * total);
      std::vector<uint8_t> present(total);
      std::vector<FrameTable> tables(data.size());
      std::size_t offset = 0;
      for (std::size_t k = 0; k < data.size(); ++k) {
        if (strides[k] == 0) continue;
        fillFrameTable(data[k], rows[k], world, values.data() + planes * offset, present.data() + offset, tables[k]);
        offset += static_cast<std::size_t>(strides[k]);
      }
      benchmark::DoNotOptimize(values.data());
      benchmark::DoNotOptimize(present.data());
      benchmark::DoNotOptimize(tables.data());
      benchmark::ClobberMemory();
    }
  }
  setCounters(state);
}

// The rows of one pair whose spans meet that lie in the span the two share:
// the rows any evaluation of the pair must read.
struct CommonRows {
  const double* a;
  const double* b;
  int32_t rowsA, fromA, toA;  // rows fromA to toA - 1 of A
  int32_t rowsB, fromB, toB;
};

int32_t firstRowFrom(const double* frames, int32_t rows, double frame) {
  return static_cast<int32_t>(std::lower_bound(frames, frames + rows, frame) - frames);
}

const std::vector<CommonRows>& commonRows() {
  static const std::vector<CommonRows> found = [] {
    const Lists& l = lists();
    std::vector<CommonRows> pairs;
    for (int32_t a = 0; a < trajectoriesPerList; ++a)
      for (int32_t b = 0; b < trajectoriesPerList; ++b) {
        if (!spansMeet(l, a, b)) continue;
        const double* ta = l.dataA[static_cast<std::size_t>(a)];
        const double* tb = l.dataB[static_cast<std::size_t>(b)];
        const int32_t ra = l.rowsA[static_cast<std::size_t>(a)];
        const int32_t rb = l.rowsB[static_cast<std::size_t>(b)];
        const double first = std::max(ta[0], tb[0]);
        const double last = std::min(ta[ra - 1], tb[rb - 1]);
        pairs.push_back({ta, tb, ra, firstRowFrom(ta, ra, first), firstRowFrom(ta, ra, last + 0.5), rb,
                         firstRowFrom(tb, rb, first), firstRowFrom(tb, rb, last + 0.5)});
      }
    return pairs;
  }();
  return found;
}

// Sum of entries from to to - 1 of a column, eight at a time into
// independent sums, so that the loads and not the additions set the pace.
// The vectors never cross a call between the two copies below.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef double Doubles4 __attribute__((vector_size(4 * sizeof(double))));
[[gnu::always_inline]] inline Doubles4 load4(const double* p) {
  Doubles4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

[[gnu::always_inline]] inline Doubles4 columnSum(const double* column, int32_t from, int32_t to) {
  Doubles4 first = {};
  Doubles4 second = {};
  int32_t r = from;
  for (; r + 8 <= to; r += 8) {
    first += load4(column + r);
    second += load4(column + r + 4);
  }
  double rest = 0.0;
  for (; r < to; ++r) rest += column[r];
  return first + second + rest;
}

// One plain read of what an evaluation of the block has to read at least:
// the frame numbers and the mode's columns (from 1) of the rows in the
// common span of every pair whose spans meet, each summed once.  Compiled
// for AVX2 and for plain x86-64; the loader picks one once.
__attribute__((target_clones("avx2", "default"))) double readCommonRows(const std::vector<CommonRows>& pairs,
                                                                           int firstColumn, int lastColumn) {
  Doubles4 sum = {};
  for (const CommonRows& p : pairs) {
    sum += columnSum(p.a, p.fromA, p.toA) + columnSum(p.b, p.fromB, p.toB);
    for (int c = firstColumn; c <= lastColumn; ++c)
      sum += columnSum(p.a + static_cast<std::ptrdiff_t>(c - 1) * p.rowsA, p.fromA, p.toA) +
             columnSum(p.b + static_cast<std::ptrdiff_t>(c - 1) * p.rowsB, p.fromB, p.toB);
  }
  return sum[0] + sum[1] + sum[2] + sum[3];
}

void timeReadLimit(benchmark::State& state) {
  const bool world = state.range(0) != 0;
  const std::vector<CommonRows>& pairs = commonRows();
  for (auto _ : state) {
    const double sum = world ? readCommonRows(pairs, 7, 8) : readCommonRows(pairs, 3, 6);
    benchmark::DoNotOptimize(sum);
  }
  setCounters(state);
}

// Each copy of the frame loop that this processor runs.
void timeCopy(benchmark::State& state) {
  const bool world = state.range(0) != 0;
  const auto isa = static_cast<FrameLoopInstructionSet>(state.range(1));
  if (!frameLoopInstructionSetRuns(isa)) {
    state.SkipWithError("this processor does not run that copy");
    return;
  }
  Blocks out;
  for (auto _ : state) {
    fillLibraryUsing(isa, world, out);
    benchmark::DoNotOptimize(out.pairCost.data());
    benchmark::ClobberMemory();
  }
  setCounters(state);
}

void modeArguments(benchmark::internal::Benchmark* b) {
  b->ArgName("world")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(0.5);
}

void copyArguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"world", "copy"})->Unit(benchmark::kMillisecond)->MinTime(0.5);
  for (const int64_t world : {1, 0})
    for (const auto isa : {FrameLoopInstructionSet::avx512, FrameLoopInstructionSet::avx2, FrameLoopInstructionSet::plain})
      if (frameLoopInstructionSetRuns(isa)) b->Args({world, static_cast<int64_t>(isa)});
}

BENCHMARK(timeFill<fillBaseline>)->Name("baseline")->Apply(modeArguments);
BENCHMARK(timeFill<fillWithCompute>)->Name("compute_per_pair")->Apply(modeArguments);
BENCHMARK(timeFill<fillPreviousRelease>)->Name("previous_release")->Apply(modeArguments);
BENCHMARK(timeFill<fillLibrary>)->Name("fillErrorBlock")->Apply(modeArguments);
BENCHMARK(timeCopy)->Name("fillErrorBlock_copy")->Apply(copyArguments);
BENCHMARK(timeReadLimit)->Name("read_limit")->Apply(modeArguments);
BENCHMARK(timeWorkingStorage)->Name("baseline_working_storage")->Apply(modeArguments);
BENCHMARK(timeFrameTables)->Name("fillErrorBlock_working_storage")->Apply(modeArguments);

const char* copyName(FrameLoopInstructionSet isa) {
  switch (isa) {
    case FrameLoopInstructionSet::avx512:
      return "AVX-512";
    case FrameLoopInstructionSet::avx2:
      return "AVX2";
    case FrameLoopInstructionSet::plain:
      return "plain";
  }
  return "?";
}

// The library's blocks, with every copy of the frame loop that runs here,
// must equal those of the library's own per-pair compute, bit for bit, and so
// must the previous release's and the baseline's.
bool resultsAgree() {
  bool agree = true;
  std::printf("frame loop copies run here:");
  for (const auto isa : {FrameLoopInstructionSet::avx512, FrameLoopInstructionSet::avx2, FrameLoopInstructionSet::plain})
    if (frameLoopInstructionSetRuns(isa)) std::printf(" %s", copyName(isa));
  std::printf("; fillErrorBlock takes %s\n", copyName(bestFrameLoopInstructionSet()));
  for (const bool world : {true, false}) {
    Blocks expected;
    fillWithCompute(world, expected);
    std::string verdicts;
    bool same = true;
    const auto check = [&](const char* what, const Blocks& blocks) {
      const bool equal = blocks == expected;
      verdicts += std::string(equal ? ", identical: " : ", DIFFER: ") + what;
      same = same && equal;
    };
    Blocks blocks;
    fillLibrary(world, blocks);
    check("fillErrorBlock", blocks);
    for (const auto isa : {FrameLoopInstructionSet::avx512, FrameLoopInstructionSet::avx2, FrameLoopInstructionSet::plain})
      if (frameLoopInstructionSetRuns(isa)) {
        fillLibraryUsing(isa, world, blocks);
        check(copyName(isa), blocks);
      }
    fillPreviousRelease(world, blocks);
    check("previous release", blocks);
    fillBaseline(world, blocks);
    check("baseline", blocks);
    double misses = 0.0;
    for (const double m : expected.pairCost) misses += m;
    std::printf("%s mode: blocks against compute's (sum of pairCost %.0f)%s\n", world ? "world" : "box", misses,
                verdicts.c_str());
    agree = agree && same;
  }
  const EvaluatedPairs& e = evaluatedPairs();
  std::printf("%d x %d trajectories, %lld pairs whose spans meet, %lld rows in them, %lld frames in their common spans\n",
              trajectoriesPerList, trajectoriesPerList, static_cast<long long>(e.pairs), static_cast<long long>(e.rows),
              static_cast<long long>(e.commonFrames));
  std::fflush(stdout);
  return agree;
}

// The lists and compute's blocks for both modes, as doubles: a header of
// countA, countB, the world and box thresholds and the evaluated rows; then
// each trajectory of A and of B as its row count and its 8 * rows values;
// then the three blocks of world mode and those of box mode, pairCost,
// missesB, missesA, column-major.
int writeLists(const std::string& folder) {
  const Lists& l = lists();
  const std::string path = folder + "/track-lists.bin";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::perror(path.c_str());
    return 1;
  }
  std::vector<double> out = {trajectoriesPerList, trajectoriesPerList, worldThreshold, boxThreshold,
                             static_cast<double>(evaluatedPairs().rows)};
  for (const auto* list : {&l.a, &l.b})
    for (const std::vector<double>& t : *list) {
      out.push_back(static_cast<double>(t.size() / 8));
      out.insert(out.end(), t.begin(), t.end());
    }
  for (const bool world : {true, false}) {
    Blocks expected;
    fillWithCompute(world, expected);
    for (const auto* block : {&expected.pairCost, &expected.missesB, &expected.missesA})
      out.insert(out.end(), block->begin(), block->end());
  }
  const bool written = std::fwrite(out.data(), sizeof(double), out.size(), file) == out.size();
  if (std::fclose(file) != 0 || !written) {
    std::perror(path.c_str());
    return 1;
  }
  std::printf("wrote %s\n", path.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "write-lists") return writeLists(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!resultsAgree()) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
