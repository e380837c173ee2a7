#!/usr/bin/env bash
# Installs what the build needs, builds the modules and runs them on a small
# built-in case through the stand-in host.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

bash "$root/scripts/install_dependencies.sh" cmake make g++ binutils libgtest-dev

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel "$(nproc)" --target trackPairErrors optimalAssignment
