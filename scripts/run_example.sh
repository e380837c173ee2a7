#!/usr/bin/env bash
# The first command: installs what is missing on Debian (GNU Octave with its
# module build tools, a compiler, CMake; nothing the tests need), builds both
# modules for Octave and runs the example evaluation, which prints its
# report.
#
# Build folder: $BUILD_DIR, or build/ in the repository.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

bash "$root/scripts/install_dependencies.sh" cmake make g++ octave liboctave-dev
for tool in octave-cli mkoctfile; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not on the PATH; it comes with the Debian packages octave and liboctave-dev." >&2
    exit 1
  fi
done

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel "${JOBS:-$(nproc)}" --target octave_modules

# No command history: a batch run has none to keep.
OCTAVE_HISTFILE=/dev/null octave-cli --quiet --norc --no-history --no-window-system \
  --path "$build/octave" --path "$root/examples" --eval evaluateTrajectories
