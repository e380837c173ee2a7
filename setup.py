"""Builds the Python package trajeval, a pybind11 extension over the same
C++ core as the MATLAB and Octave modules.  The metadata is in
pyproject.toml; the sources and options come from python/package_sources.py.

    python -m pip install --no-build-isolation --no-index .
"""
import os
import sys

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension
from setuptools import setup

root = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(root, "python"))
import package_sources  # noqa: E402

# Compiles the sources side by side: TRAJEVAL_BUILD_JOBS jobs, or one per
# processor.
ParallelCompile("TRAJEVAL_BUILD_JOBS").install()

extension = Pybind11Extension(
    "trajeval",
    sources=package_sources.extension_sources(root),
    include_dirs=package_sources.include_folders(),
    cxx_std=17,
    extra_compile_args=list(package_sources.COMPILE_OPTIONS),
)

setup(
    ext_modules=[extension],
    # The extension is the whole package: no Python modules to look for.
    packages=[],
    py_modules=[],
    # Out of the way of the CMake build folder build/.
    options={"build": {"build_base": "build-pip"}},
)
