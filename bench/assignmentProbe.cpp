// Two measurements of the rectangular step that the host cannot make:
//
//   assignment_probe storage FILE ROWS COLUMNS
//       solves the case once and prints, as JSON, the peak of the bytes the
//       step holds at once (from a counting operator new in this program)
//       and the number of blocks it obtains, beside the input's bytes.
//   assignment_probe setup FILE ROWS COLUMNS
//       prints, as JSON, the least time of several calls of the step and of
//       one plain read of the matrix (the sum of its elements), each run
//       after a pass over 256 MiB that pushes the matrix out of the caches,
//       so that both read it from memory.  For a matrix whose greedy start
//       pairs every row the call is all set-up.
//
// FILE holds ROWS x COLUMNS doubles, column-major (assignmentMatrices.py).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "rectangular.h"

namespace {

// The storage the step holds, counted while `counting` is set.
struct Counting {
  bool on = false;
  long blocks = 0;
  std::size_t held = 0;
  std::size_t peak = 0;
};
Counting counting;

// Every block carries its size in front of it, so that releases are counted.
constexpr std::size_t header = 16;

}  // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
  char* block = static_cast<char*>(std::malloc(size + header));
  if (block == nullptr) throw std::bad_alloc();
  std::memcpy(block, &size, sizeof size);
  if (counting.on) {
    ++counting.blocks;
    counting.held += size;
    counting.peak = std::max(counting.peak, counting.held);
  }
  return block + header;
}

[[gnu::noinline]] void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  char* block = static_cast<char*>(p) - header;
  std::size_t size;
  std::memcpy(&size, block, sizeof size);
  if (counting.on) counting.held -= size;
  std::free(block);
}

[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
[[gnu::noinline]] void* operator new[](std::size_t size) { return ::operator new(size); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { ::operator delete(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }

namespace {

bool readCase(const char* path, std::vector<double>& cost) {
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(cost.data()), static_cast<std::streamsize>(cost.size() * sizeof(double)));
  return static_cast<bool>(in);
}

// One plain read of the matrix: every element added into one of eight
// independent sums, so that the loop runs at the speed of memory rather
// than of one chain of additions; compiled for AVX2 as well, and the faster
// of the two is the yardstick.
template <typename Sums>
[[gnu::always_inline]] inline double readInto(const std::vector<double>& cost) {
  Sums sums[4] = {};
  constexpr std::size_t step = 4 * sizeof(Sums) / sizeof(double);
  std::size_t k = 0;
  for (; k + step <= cost.size(); k += step)
    for (int l = 0; l < 4; ++l) {
      Sums x;
      std::memcpy(&x, &cost[k + static_cast<std::size_t>(l) * (sizeof(Sums) / sizeof(double))], sizeof x);
      sums[l] += x;
    }
  double sum = 0.0;
  for (; k < cost.size(); ++k) sum += cost[k];
  for (const Sums& s : sums)
    for (std::size_t l = 0; l < sizeof(Sums) / sizeof(double); ++l) sum += s[l];
  return sum;
}
typedef double TwoDoubles __attribute__((vector_size(16)));
typedef double FourDoubles __attribute__((vector_size(32)));
double readPlain(const std::vector<double>& cost) { return readInto<TwoDoubles>(cost); }
__attribute__((target("avx2"))) double readWide(const std::vector<double>& cost) { return readInto<FourDoubles>(cost); }

double sinceMs(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s storage|setup FILE ROWS COLUMNS\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  const int32_t rows = std::atoi(argv[3]);
  const int32_t columns = std::atoi(argv[4]);
  const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
  std::vector<double> cost(count);
  if (!readCase(argv[2], cost)) {
    std::fprintf(stderr, "cannot read %s\n", argv[2]);
    return 1;
  }
  std::vector<double> assignment(count, 0.0);
  double total = 0.0;

  if (mode == "storage") {
    counting.on = true;
    assignRectangular(cost.data(), rows, columns, assignment.data(), &total);
    counting.on = false;
    std::printf("{\"inputBytes\": %zu, \"peakBytes\": %zu, \"blocks\": %ld}\n", count * sizeof(double), counting.peak,
                counting.blocks);
    return 0;
  }

  std::vector<double> flush(std::size_t{32} << 20, 1.0);
  double sink = 0.0;
  auto evict = [&] {
    for (double& x : flush) x += 1.0;
    sink += flush[12345];
  };
  double callMs = 1e300;
  double readMs = 1e300;
  for (int run = 0; run < 7; ++run) {
    evict();
    std::fill(assignment.begin(), assignment.end(), 0.0);
    auto start = std::chrono::steady_clock::now();
    assignRectangular(cost.data(), rows, columns, assignment.data(), &total);
    callMs = std::min(callMs, sinceMs(start));
    evict();
    start = std::chrono::steady_clock::now();
    sink += readPlain(cost);
    readMs = std::min(readMs, sinceMs(start));
    if (__builtin_cpu_supports("avx2")) {
      evict();
      start = std::chrono::steady_clock::now();
      sink += readWide(cost);
      readMs = std::min(readMs, sinceMs(start));
    }
  }
  std::printf("{\"callMs\": %.4f, \"readMs\": %.4f, \"ignore\": %g}\n", callMs, readMs, sink > 0 ? 0.0 : 1.0);
  return 0;
}
