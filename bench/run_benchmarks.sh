#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them all in one go:
#  - optimalAssignment, SciPy's linear_sum_assignment and the plain
#    method (assignment/plainMethod.cpp) on the same matrices (n = 500 to 4000;
#    uniform reals, integers 0-99, user-shaped), with the totals compared;
#  - the peak memory of a solve;
#  - the trackPairErrors block against the previous release and its
#    step-by-step baseline, beside one plain read of the rows involved, in
#    the core and through the module in GNU Octave;
#  - optimalAssignment in Octave against SciPy with its targets
#    (run_assignment_benchmarks.sh, which prints its own table);
#  - optimalAssignment through the Python package against SciPy in one
#    process, with its targets (run_inprocess_benchmark.sh, table last).
# Takes about five minutes on a 16-core machine; the timed runs use one core.
#
#   bash bench/run_benchmarks.sh            (build folder: build-bench)
#   BUILD_DIR=/some/folder bash bench/run_benchmarks.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build-bench}"
work="$build/bench-results"
data="$build/bench-data"

bash "$root/scripts/install_dependencies.sh" cmake make g++ libbenchmark-dev python3-scipy python3-numpy time \
  octave liboctave-dev

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target assignment_benchmark track_pair_errors_benchmark \
  trackPairErrors_octave trackPairErrorsPrevious_octave
bench="$build/bench/assignment_benchmark"
mkdir -p "$work" "$data"

echo "== Writing the cost matrices"
"$bench" generate "$data" 500 1000 2000 4000

echo "== Our solver against the plain method, and the totals of both"
"$bench" totals "$data" --reference-up-to=4000 | tee "$work/totals.txt"
"$bench" "$data" --reference-up-to=4000 --benchmark_out="$work/solver.json" --benchmark_out_format=json \
  | grep -E 'median|^-|^Benchmark' || true

echo "== SciPy on the same matrices"
# Debian's python3 has SciPy; a python3 earlier on the PATH may not.
/usr/bin/python3 "$root/bench/scipyTiming.py" "$data" "$work/scipy.json"

echo "== Peak memory of one solve"
peak() {  # maximum resident set size in KiB of the given command
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
}
: >"$work/memory.txt"
empty="$(peak "$bench" solve none)"
for n in 500 1000 2000 4000; do
  for kind in uniform integers user; do
    file="$data/$kind-$n.bin"
    echo "$kind $n $empty $(peak "$bench" solve "$file" load-only) $(peak "$bench" solve "$file")" \
      >>"$work/memory.txt"
  done
done

echo "== trackPairErrors block against the previous release and the baseline"
"$build/bench/track_pair_errors_benchmark" --benchmark_filter="^(baseline|previous_release|fillErrorBlock|read_limit)" \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$work/track.json" --benchmark_out_format=json \
  | grep -E 'median|identical|DIFFER|pairs whose|copies run'

echo "== trackPairErrors through the module in GNU Octave, today's and the previous release's"
"$build/bench/track_pair_errors_benchmark" write-lists "$data"
OCTAVE_HISTFILE=/dev/null octave-cli --no-gui --norc --path "$build/octave" --path "$root/bench" \
  --eval "trackPairErrorsOctave('$data/track-lists.bin', '$work/track-octave.txt')"

echo
/usr/bin/python3 "$root/bench/summarize.py" "$work"

echo
echo "== optimalAssignment in Octave against SciPy, with its targets"
bash "$root/bench/run_assignment_benchmarks.sh" "$build"

echo
echo "== optimalAssignment through the Python package against SciPy, in one process"
bash "$root/bench/run_inprocess_benchmark.sh" "$build-inprocess" --markdown "$work/inprocess.md"
