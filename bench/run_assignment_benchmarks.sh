#!/usr/bin/env bash
# The optimalAssignment command in GNU Octave against SciPy's
# linear_sum_assignment on the same matrices, with the targets it is held to:
#  - the cases of assignmentMatrices.py (uniform reals, whole numbers 0-99,
#    evaluation-shaped matrices, wide 4 and 50 by 20000, NaN and infinite
#    matrices, tall 2000 by 50, 4000 by 4, 3000 by 100 and 2000 by 200);
#  - per case the time of the whole call in Octave against SciPy's time,
#    both from this run, and beside them, never taken off, the time of the
#    host floor (a module that only reads the input and creates the same two
#    outputs);
#  - the peak memory of the wide calls, and the set-up of calls whose greedy
#    start pairs every row against one plain read of the matrix.
# Prints one table (summarizeAssignment.py).  Run by run_benchmarks.sh, or on
# its own:
#
#   bash bench/run_assignment_benchmarks.sh [BUILD_DIR]      (default build-bench)
#
# JOBS sets the build jobs (default: one per processor).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-bench}"
data="$build/assignment-data"
work="$build/assignment-results"

bash "$root/scripts/install_dependencies.sh" cmake make g++ octave liboctave-dev python3-scipy python3-numpy

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON -DBUILD_TESTING=OFF \
  -DREQUIRE_OCTAVE=ON >/dev/null
cmake --build "$build" --parallel "${JOBS:-$(nproc)}" --target octave_modules host_floor_octave assignment_probe
modules="$build/octave"
probe="$build/bench/assignment_probe"
mkdir -p "$work"
rm -f "$work"/*.json

echo "== Writing the optimalAssignment cases"
/usr/bin/python3 "$root/bench/assignmentMatrices.py" "$data"

echo "== SciPy on the same matrices"
/usr/bin/python3 "$root/bench/scipyAssignment.py" "$data" "$work/scipy.json"

inOctave() {
  OCTAVE_HISTFILE=/dev/null octave-cli --norc --no-window-system --path "$modules" --path "$root/bench" --eval "$1"
}

echo "== optimalAssignment and the host floor in Octave"
inOctave "octaveAssignment('$data', '$work/octave.json')"

echo "== Peak memory of the wide calls, and set-up against one plain read"
cases() {  # names of the cases of one kind, with their sizes
  /usr/bin/python3 -c "import json,sys; [print(c['name'], c['rows'], c['columns']) for c in json.load(open(sys.argv[1])) if c['kind'] == sys.argv[2] and c['name'].startswith(sys.argv[3])]" "$data/cases.json" "$@"
}
while read -r name rows columns; do
  inOctave "octaveAssignment('$data', '$work/memory-$name.json', 'memory', '$name')"
  "$probe" storage "$data/$name.bin" "$rows" "$columns" >"$work/storage-$name.json"
done < <(cases wide wide)
while read -r name rows columns; do
  "$probe" setup "$data/$name.bin" "$rows" "$columns" >"$work/setup-$name.json"
done < <(cases evaluation evaluation-tracked)

echo
/usr/bin/python3 "$root/bench/summarizeAssignment.py" "$data" "$work" "$work/octave.md"
echo "Table for the README: $work/octave.md"
