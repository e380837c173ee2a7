#!/usr/bin/env bash
# Installs what the build needs (Octave included, whose tests run too), builds
# the modules for the stand-in host and for Octave, and runs every test
# through CTest.  JOBS sets how many build jobs and tests run at once
# (default: the number of processors).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
jobs="${JOBS:-$(nproc)}"

bash "$root/scripts/install_dependencies.sh" cmake make g++ binutils libgtest-dev octave liboctave-dev

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWARNINGS_AS_ERRORS=ON -DREQUIRE_OCTAVE=ON -DREQUIRE_TESTS=ON
cmake --build "$build" --parallel "$jobs"
ctest --test-dir "$build" --output-on-failure --parallel "$jobs"
