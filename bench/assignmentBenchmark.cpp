// The square solver on the benchmark matrices.
//
//   assignment_benchmark generate DIR SIZE...
//       writes DIR/<kind>-<n>.bin for every kind and size: n * n doubles,
//       row after row, in the machine's byte order, for the SciPy side.
//   assignment_benchmark totals DIR
//       solves every matrix in DIR once and prints its kind, n, the total
//       (in hexadecimal and with 17 significant digits) and, where the
//       plain method also ran
//       (n up to 2000), whether its rowMate, columnMate and total are the
//       same, bit for bit.
//   assignment_benchmark solve FILE [load-only]
//       reads one matrix and solves it once (or only reads it), for peak
//       memory measurements; "solve none" does neither, for the process's
//       own footprint.
//   assignment_benchmark DIR [benchmark options]
//       times squareAssignment on every matrix in DIR and the reference
//       solver on those up to n = 2000 (--reference-up-to=N changes it):
//       the median of five runs of one solve each, three for n = 4000.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "costMatrices.h"
#include "plainMethod.h"
#include "squareAssignment.h"

namespace {

const MatrixKind kinds[] = {MatrixKind::uniform, MatrixKind::integers, MatrixKind::userShaped};
const int32_t benchmarkSizes[] = {500, 1000, 2000, 4000};

std::string fileOf(const std::string& dir, MatrixKind kind, int32_t n) {
  return dir + "/" + kindName(kind) + "-" + std::to_string(n) + ".bin";
}

bool writeMatrix(const std::string& path, const CostMatrix& cost) {
  std::ofstream out(path, std::ios::binary);
  for (const auto& row : cost)
    out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size() * sizeof(double)));
  return static_cast<bool>(out);
}

// A square matrix of doubles; false when the file is missing or not square.
bool readMatrix(const std::string& path, CostMatrix& cost) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const auto bytes = static_cast<std::size_t>(in.tellg());
  std::size_t n = 0;
  while ((n + 1) * (n + 1) * sizeof(double) <= bytes) ++n;
  if (n * n * sizeof(double) != bytes) return false;
  in.seekg(0);
  cost.assign(n, std::vector<double>(n));
  for (auto& row : cost)
    in.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(n * sizeof(double)));
  return static_cast<bool>(in);
}

int generate(const std::string& dir, int argc, char** argv) {
  for (int k = 0; k < argc; ++k) {
    const auto n = static_cast<int32_t>(std::atoi(argv[k]));
    for (const MatrixKind kind : kinds)
      if (!writeMatrix(fileOf(dir, kind, n), makeCostMatrix(kind, n))) {
        std::fprintf(stderr, "cannot write %s\n", fileOf(dir, kind, n).c_str());
        return 1;
      }
  }
  return 0;
}

int printTotals(const std::string& dir, int32_t referenceUpTo) {
  bool allSame = true;
  for (const int32_t n : benchmarkSizes)
    for (const MatrixKind kind : kinds) {
      CostMatrix cost;
      if (!readMatrix(fileOf(dir, kind, n), cost)) continue;
      std::vector<int32_t> rowMate;
      std::vector<int32_t> columnMate;
      const double total = squareAssignment(cost, rowMate, columnMate);
      std::string same = "-";
      if (n <= referenceUpTo) {
        std::vector<int32_t> referenceRowMate;
        std::vector<int32_t> referenceColumnMate;
        const double referenceTotal = plainSquareAssignment(cost, referenceRowMate, referenceColumnMate);
        const bool identical = rowMate == referenceRowMate && columnMate == referenceColumnMate &&
                               std::memcmp(&total, &referenceTotal, sizeof total) == 0;
        same = identical ? "identical" : "DIFFERENT";
        allSame = allSame && identical;
      }
      std::printf("%s %d %a %.17g %s\n", kindName(kind), n, total, total, same.c_str());
    }
  return allSame ? 0 : 1;
}

int solveOnce(const std::string& path, bool loadOnly) {
  if (path == "none") return 0;
  CostMatrix cost;
  if (!readMatrix(path, cost)) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return 1;
  }
  double total = 0.0;
  if (!loadOnly) {
    std::vector<int32_t> rowMate;
    std::vector<int32_t> columnMate;
    total = squareAssignment(cost, rowMate, columnMate);
  }
  std::printf("%.17g\n", total);
  return 0;
}

using Solver = double (*)(const CostMatrix&, std::vector<int32_t>&, std::vector<int32_t>&);

// One solve per iteration; the matrix is read before the timing starts.
void timeSolver(benchmark::State& state, Solver solver, std::string path) {
  CostMatrix cost;
  if (!readMatrix(path, cost)) {
    state.SkipWithError(("cannot read " + path).c_str());
    return;
  }
  std::vector<int32_t> rowMate;
  std::vector<int32_t> columnMate;
  double total = 0.0;
  for (auto _ : state) {
    total = solver(cost, rowMate, columnMate);
    benchmark::DoNotOptimize(total);
  }
  state.counters["n"] = static_cast<double>(cost.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "generate") == 0) return generate(argv[2], argc - 3, argv + 3);
  if (argc >= 3 && std::strcmp(argv[1], "solve") == 0)
    return solveOnce(argv[2], argc >= 4 && std::strcmp(argv[3], "load-only") == 0);

  int32_t referenceUpTo = 2000;
  std::vector<char*> rest;
  for (int k = 0; k < argc; ++k) {
    if (std::strncmp(argv[k], "--reference-up-to=", 18) == 0)
      referenceUpTo = static_cast<int32_t>(std::atoi(argv[k] + 18));
    else
      rest.push_back(argv[k]);
  }
  if (rest.size() >= 3 && std::strcmp(rest[1], "totals") == 0) return printTotals(rest[2], referenceUpTo);
  if (rest.size() < 2 || rest[1][0] == '-') {
    std::fprintf(stderr, "usage: %s generate DIR SIZE... | totals DIR | solve FILE [load-only] | DIR [options]\n",
                 argv[0]);
    return 2;
  }
  const std::string dir = rest[1];
  rest.erase(rest.begin() + 1);

  for (const int32_t n : benchmarkSizes)
    for (const MatrixKind kind : kinds) {
      const std::string path = fileOf(dir, kind, n);
      if (!std::ifstream(path)) continue;
      const std::string suffix = std::string(kindName(kind)) + "/" + std::to_string(n);
      // Several runs of one solve each; the largest matrices get fewer.
      const int runs = n >= 4000 ? 3 : 5;
      benchmark::RegisterBenchmark(("solver/" + suffix).c_str(), timeSolver, &squareAssignment, path)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1)
          ->Repetitions(runs)
          ->ReportAggregatesOnly(true);
      if (n <= referenceUpTo)
        benchmark::RegisterBenchmark(("reference/" + suffix).c_str(), timeSolver, &referenceOptimalAssignment, path)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(runs)
            ->ReportAggregatesOnly(true);
    }

  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
