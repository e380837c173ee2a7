#!/usr/bin/env bash
# optimalAssignment where Python users call it: builds the Python package and
# runs bench/inprocessAssignment.py, which times trajeval against SciPy's
# linear_sum_assignment in one process (both memory orders, assignment_pairs,
# the dirty-exit check, the totals bit for bit) and prints one table.
#
#   bash bench/run_inprocess_benchmark.sh [BUILD_DIR] [options of inprocessAssignment.py]
#
# BUILD_DIR defaults to build-inprocess.  The package is built as pip builds
# it for users, optimised at -O2 (CMake's RelWithDebInfo); BUILD_TYPE picks
# another CMake build type.  Options after the folder go to the script, e.g.
#   --cases 'uniform|wide'   only those cases      --budget 60   seconds a first call may take
#   --against DIR            another build (a folder that `import trajeval` can take), in the same rounds
#   --markdown FILE          also write the README's table
# AGAINST_REF=<git revision> builds that revision of this repository beside
# the current sources and measures it as --against (old build against new,
# same run), e.g.  AGAINST_REF=main bash bench/run_inprocess_benchmark.sh
# JOBS sets the build jobs (default: one per processor).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-inprocess"
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  build="$1"
  shift
fi
build_type="${BUILD_TYPE:-RelWithDebInfo}"
jobs="${JOBS:-$(nproc)}"

bash "$root/scripts/install_dependencies.sh" cmake make g++ python3-dev python3-numpy python3-pybind11 \
  pybind11-dev python3-scipy

# Debian's Python, which has NumPy, SciPy and pybind11, whatever python3
# comes first on the PATH.
package_of() {  # source folder, build folder: builds the package, prints the folder to import it from
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE="$build_type" -DBUILD_TESTING=OFF -DREQUIRE_PYTHON=ON \
    -DPython3_EXECUTABLE=/usr/bin/python3 >/dev/null
  cmake --build "$2" --parallel "$jobs" --target trajeval_python >/dev/null
  echo "$2/python/package"
}

echo "== Building the package ($build_type) in $build"
arguments=(--package "$(package_of "$root" "$build")")
if [ -n "${AGAINST_REF:-}" ]; then
  sources="$build/against-sources"
  echo "== Building $AGAINST_REF ($(git -C "$root" rev-parse --short "$AGAINST_REF")) beside it"
  rm -rf "$sources"
  mkdir -p "$sources"
  git -C "$root" archive "$AGAINST_REF" | tar -x -C "$sources"
  arguments+=(--against "$(package_of "$sources" "$build/against")")
fi

echo
/usr/bin/python3 "$root/bench/inprocessAssignment.py" "${arguments[@]}" "$@"
