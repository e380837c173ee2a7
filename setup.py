"""Builds the Python package trajeval: its Python files (python/trajeval/)
and the private extension trajeval._core, a pybind11 extension over the same
C++ core as the MATLAB and Octave modules.  The metadata is in
pyproject.toml, the version in VERSION; the sources and options come from
python/package_sources.py.

    python -m pip install --no-build-isolation --no-index .
    python -m build --no-isolation     # the sdist, and a wheel built from it
"""
import os
import sys

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension
from setuptools import setup
from setuptools.command.build_py import build_py

root = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(root, "python"))
import package_sources  # noqa: E402

# Compiles the sources side by side: TRAJEVAL_BUILD_JOBS jobs, or one per
# processor; an object whose source and headers did not change since it was
# compiled is kept.
ParallelCompile("TRAJEVAL_BUILD_JOBS", needs_recompile=package_sources.needs_recompile).install()


class BuildPackage(build_py):
    """Lays out the package in the build folder: its files, _version.py
    written from the version, and no file left from an earlier build whose
    source is gone."""

    def run(self):
        super().run()
        folder = os.path.join(self.build_lib, "trajeval")
        sources = set(os.listdir(os.path.join(root, "python", "trajeval")))
        for name in os.listdir(folder):
            if name.endswith((".py", ".pyi")) and name not in sources:
                os.remove(os.path.join(folder, name))
        with open(os.path.join(folder, "_version.py"), "w") as module:
            module.write(f'version = "{self.distribution.get_version()}"\n')


extension = Pybind11Extension(
    "trajeval._core",
    sources=package_sources.extension_sources(root),
    include_dirs=package_sources.include_folders(),
    depends=package_sources.build_inputs(root),
    cxx_std=17,
    extra_compile_args=list(package_sources.COMPILE_OPTIONS + package_sources.DEPENDENCY_OPTIONS),
)

setup(
    ext_modules=[extension],
    cmdclass={"build_py": BuildPackage},
    # Out of the way of the CMake build folder build/.
    options={"build": {"build_base": "build-pip"}},
)
