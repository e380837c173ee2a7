#!/usr/bin/env bash
# The aarch64 build, checked on an x86-64 machine:
#   1. GoogleTest and the whole build (cores, stand-in host, both modules,
#      the core and command tests) cross-compiled with Debian's aarch64
#      compiler (cmake/toolchains/aarch64-linux-gnu.cmake);
#   2. those tests run under qemu-aarch64, the larger agreement tables cut
#      to about one case in AGREEMENT_CASE_STRIDE (default 8; 1 runs them
#      whole);
#   3. the same table of calls (tests/crossArchitecture/identityCheck.py:
#      cost matrices of every kind and shape, blocks of trajectory pairs in
#      both modes, thresholds at a frame's own measure, refusals) through the
#      x86-64 build's modules and the aarch64 build's, every output compared
#      bit for bit, NaN as NaN.
# Octave and Python are not cross-built.  Installs what it needs with
# apt-get (scripts/install_dependencies.sh).
#
# BUILD_DIR is the x86-64 build folder (default build/), configured here only
# if it is not yet; the aarch64 build goes beside it into <BUILD_DIR>-aarch64,
# GoogleTest for aarch64 into <BUILD_DIR>-aarch64-gtest.  JOBS sets how many
# build jobs and tests run at once (default: one per processor).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
cross="$build-aarch64"
gtest="$build-aarch64-gtest"
jobs="${JOBS:-$(nproc)}"
stride="${AGREEMENT_CASE_STRIDE:-8}"
toolchain="$root/cmake/toolchains/aarch64-linux-gnu.cmake"
sysroot=/usr/aarch64-linux-gnu

if [ "$(uname -m)" != x86_64 ]; then
  echo "check_aarch64.sh compares an x86-64 build with an aarch64 one and runs on x86-64 only;" \
    "on this $(uname -m) machine run scripts/run_tests.sh" >&2
  exit 1
fi
bash "$root/scripts/install_dependencies.sh" cmake make g++ libgtest-dev python3 g++-aarch64-linux-gnu qemu-user
started=$(date +%s)
elapsed() { echo "($(($(date +%s) - started)) s)"; }

# Debian ships GoogleTest's sources with libgtest-dev, not an aarch64 build
# of it: it is compiled once per version of those sources.
gtest_version="$(dpkg-query -W -f='${Version}' libgtest-dev)"
if [ "$(cat "$gtest/version" 2>/dev/null)" != "$gtest_version" ]; then
  echo "GoogleTest $gtest_version for aarch64 ($gtest)"
  rm -rf "$gtest"
  # -O1: the framework's own speed does not matter, its compile time does.
  cmake -S /usr/src/googletest -B "$gtest/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$gtest" >/dev/null
  cmake --build "$gtest/build" --parallel "$jobs" >/dev/null
  cmake --install "$gtest/build" >/dev/null
  echo "$gtest_version" >"$gtest/version"
fi

echo "Cross build for aarch64 ($cross) $(elapsed)"
# The optimisation of the x86-64 build (-O2), without its debug information,
# which would take a third of the time.
flags="-O2 -DNDEBUG"
cmake -S "$root" -B "$cross" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  "-DCMAKE_CXX_FLAGS_RELEASE=$flags" "-DCMAKE_C_FLAGS_RELEASE=$flags" -DWARNINGS_AS_ERRORS=ON -DREQUIRE_TESTS=ON \
  -DGTest_DIR="$gtest/lib/cmake/GTest" >/dev/null
cmake --build "$cross" --parallel "$jobs" >/dev/null

# The x86-64 build's case runner and modules, for the identity check.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWARNINGS_AS_ERRORS=ON -DREQUIRE_TESTS=ON >/dev/null
fi
cmake --build "$build" --parallel "$jobs" --target standinCaseRunner >/dev/null

# The identity check's two runs go on beside the tests, filling the cores
# that the tests' last long programs leave idle; they are compared after.
echo "The same calls through the x86-64 and the aarch64 modules, beside the tests $(elapsed)"
identity="$cross/identity"
mkdir -p "$identity"
/usr/bin/python3 "$root/tests/crossArchitecture/identityCheck.py" cases "$identity/cases.txt"
run_cases() {  # <build folder> <result file> [emulator...]
  local folder="$1" results="$2"
  shift 2
  "$@" "$folder/tests/commands/standinCaseRunner" "$folder/trajectory_pairs/trackPairErrors.mexa64" \
    "$folder/assignment/optimalAssignment.mexa64" "$identity/cases.txt" "$results"
}
(
  run_cases "$build" "$identity/x86-64.txt"
  run_cases "$cross" "$identity/aarch64.txt" qemu-aarch64 -L "$sysroot"
) >"$identity/runs.log" 2>&1 &
identity_runs=$!

# qemu-user accepts address-space and data-segment limits but does not apply
# them (they would bind the emulator itself), so the tests that lower those
# limits on their own process cannot run under it; nor does it pass a
# program's request for transparent huge pages on to the kernel, so the
# mapping never shows as eligible.  Everything else runs.
echo "Tests under qemu-aarch64 (agreement tables: about one case in $stride) $(elapsed)"
unlimited_only='^(ProcessMemoryLimit\.(AnAddressSpaceCapBelowTheOthersApplies|OnlyCallsFromTheSmallestCheckedSizeOnAreCompared|ADataCapBelowTheOthersApplies)|StorageLimit\.BothCommandsRefuseCallsBeyondAnAddressSpaceCap|WorkingBlock\.AsksForHugePagesWhereTheSystemGivesThemOnRequest)$'
failed=()
AGREEMENT_CASE_STRIDE="$stride" ctest --test-dir "$cross" --output-on-failure --parallel "$jobs" \
  --exclude-regex "$unlimited_only" || failed+=("tests under qemu-aarch64")

echo "Identity check $(elapsed)"
if wait "$identity_runs"; then
  cat "$identity/runs.log"
  /usr/bin/python3 "$root/tests/crossArchitecture/identityCheck.py" compare "$identity/x86-64.txt" \
    "$identity/aarch64.txt" || failed+=("identity check")
else
  cat "$identity/runs.log"
  failed+=("a run of the identity check's calls")
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "aarch64: failed: ${failed[*]}" >&2
  exit 1
fi
echo "aarch64 checked $(elapsed)"
