// Times the filling of a whole error block for two synthetic lists of
// trajectories, in both modes: the library's fillErrorBlock against the
// step-by-step baseline (and against the library's own compute called pair by
// pair), and apart from them what each spends on working storage: the
// baseline's four arrays, obtained and released for every pair whose spans
// meet, and the library's frame tables, obtained once per block.  Before timing anything it fills the blocks both ways and stops with
// an error unless they agree bit for bit.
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
#include <vector>

#include "baselinePairEvaluation.h"
#include "errorBlock.h"
#include "pairEvaluation.h"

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
  int64_t rows = 0;  // rows of both trajectories of every such pair
};

const EvaluatedPairs& evaluatedPairs() {
  static const EvaluatedPairs counted = [] {
    const Lists& l = lists();
    EvaluatedPairs e;
    for (int32_t a = 0; a < trajectoriesPerList; ++a)
      for (int32_t b = 0; b < trajectoriesPerList; ++b)
        if (spansMeet(l, a, b)) {
          ++e.pairs;
          e.rows += l.rowsA[static_cast<std::size_t>(a)] + l.rowsB[static_cast<std::size_t>(b)];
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
  const Lists& l = lists();
  for (auto _ : state) {
    for (int list = 0; list < 2; ++list) {
      const std::vector<const double*>& data = list == 0 ? l.dataA : l.dataB;
      const std::vector<int32_t>& rows = list == 0 ? l.rowsA : l.rowsB;
      std::vector<int64_t> lengths(data.size());
      std::size_t total = 0;
      for (std::size_t k = 0; k < data.size(); ++k) {
        lengths[k] = frameTableLength(data[k], rows[k]);
        if (lengths[k] > 0) total += static_cast<std::size_t>(lengths[k]);
      }
      std::vector<int32_t> rowOfFrame(total);
      std::vector<FrameTable> tables(data.size());
      std::size_t offset = 0;
      for (std::size_t k = 0; k < data.size(); ++k) {
        if (lengths[k] <= 0) continue;
        fillFrameTable(data[k], rows[k], rowOfFrame.data() + offset, tables[k]);
        offset += static_cast<std::size_t>(lengths[k]);
      }
      benchmark::DoNotOptimize(rowOfFrame.data());
      benchmark::DoNotOptimize(tables.data());
      benchmark::ClobberMemory();
    }
  }
  setCounters(state);
}

void modeArguments(benchmark::internal::Benchmark* b) {
  b->ArgName("world")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(0.5);
}

BENCHMARK(timeFill<fillBaseline>)->Name("baseline")->Apply(modeArguments);
BENCHMARK(timeFill<fillWithCompute>)->Name("compute_per_pair")->Apply(modeArguments);
BENCHMARK(timeFill<fillLibrary>)->Name("fillErrorBlock")->Apply(modeArguments);
BENCHMARK(timeWorkingStorage)->Name("baseline_working_storage")->Apply(modeArguments);
BENCHMARK(timeFrameTables)->Name("fillErrorBlock_working_storage")->Apply(modeArguments);

// The library's blocks must equal the baseline's, and so must those of the
// library's own per-pair compute.
bool resultsAgree() {
  bool agree = true;
  for (const bool world : {true, false}) {
    Blocks expected;
    Blocks library;
    Blocks perPair;
    fillBaseline(world, expected);
    fillLibrary(world, library);
    fillWithCompute(world, perPair);
    const bool same = library == expected && perPair == expected;
    double misses = 0.0;
    for (const double m : expected.pairCost) misses += m;
    std::printf("%s mode: blocks %s the baseline's (sum of pairCost %.0f)\n", world ? "world" : "box",
                same ? "identical to" : "DIFFER FROM", misses);
    agree = agree && same;
  }
  const EvaluatedPairs& e = evaluatedPairs();
  std::printf("%d x %d trajectories, %lld pairs whose spans meet, %lld rows in them\n", trajectoriesPerList,
              trajectoriesPerList, static_cast<long long>(e.pairs), static_cast<long long>(e.rows));
  std::fflush(stdout);
  return agree;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!resultsAgree()) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
