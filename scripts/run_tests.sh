#!/usr/bin/env bash
# Installs what the build needs (Octave and Python with NumPy and pybind11
# included, whose tests run too), builds the modules for the stand-in host
# and for Octave and the Python package, and runs every test through CTest.
# JOBS sets how many build jobs and tests run at once (default: the number of
# processors).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
jobs="${JOBS:-$(nproc)}"

# The Python package's tests also check its types (mypy), its docstrings and
# documentation site (numpydoc, Sphinx, MyST), its source distribution
# (build, setuptools) and DataFrame inputs (pandas).
bash "$root/scripts/install_dependencies.sh" cmake make g++ binutils libgtest-dev octave liboctave-dev \
  python3-dev python3-numpy python3-pybind11 pybind11-dev python3-pytest python3-scipy python3-pandas mypy \
  python3-numpydoc python3-sphinx python3-myst-parser python3-build python3-setuptools
# The evaluation layer's optional packages, which its tests use: plots,
# the progress bar, and a local Dask cluster.
bash "$root/scripts/install_dependencies.sh" python3-matplotlib python3-tqdm python3-distributed

# Debian's Python, which has those packages, whatever python3 comes first on
# the PATH.  Debugging information as line tables only (-g1): enough for a
# backtrace with files and lines, and the compiles take a fifth less time.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWARNINGS_AS_ERRORS=ON -DREQUIRE_OCTAVE=ON \
  -DREQUIRE_TESTS=ON -DREQUIRE_PYTHON=ON -DPython3_EXECUTABLE=/usr/bin/python3 \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
cmake --build "$build" --parallel "$jobs"
ctest --test-dir "$build" --output-on-failure --parallel "$jobs"
