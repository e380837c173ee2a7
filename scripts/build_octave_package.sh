#!/usr/bin/env bash
# Writes the Octave package trajeval and prints the archive's path as its
# last line.  In Octave, `pkg install -local <archive>` then builds the two
# commands (which needs Octave's mkoctfile and a C++17 compiler) and
# `pkg load trajeval` makes them available.  Making the archive needs only
# CMake and a compiler for the configuration; whatever of these is missing
# is installed on Debian.  Progress goes to standard error, so that
#
#   archive="$(bash scripts/build_octave_package.sh)"
#
# holds just the path.  Build folder: $BUILD_DIR, or build/ in the repository.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

bash "$root/scripts/install_dependencies.sh" cmake make g++ >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
cmake --build "$build" --target octave_package >&2
archive="$(cat "$build/octave-package.txt")"
echo "Install it in Octave with: pkg install -local $archive" >&2
echo "$archive"
