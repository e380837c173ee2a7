#!/usr/bin/env bash
# The shortcut table (shortcutValue.cpp): each shortcut's own value on each
# matrix class, every shortcut but one against every shortcut, in one
# process.  Builds what it needs in Release (RelWithDebInfo, as users get
# it) and prints the table.
#
#   bash bench/run_shortcut_value.sh [BUILD_DIR] [REGEX of cases] [options of shortcut_value]
#
# BUILD_DIR defaults to build-bench.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-bench}"
cases="${2:-}"
shift $(( $# > 2 ? 2 : $# ))
bash "$root/scripts/install_dependencies.sh" cmake make g++ libbenchmark-dev python3-numpy python3-scipy
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_BENCHMARKS=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --parallel "${JOBS:-$(nproc)}" --target shortcut_value >/dev/null
data="$build/shortcut-data"
/usr/bin/python3 "$root/bench/shortcutCases.py" "$data" "$cases"
"$build/bench/shortcut_value" "$data" "$@"
