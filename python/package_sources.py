"""What the Python extension trajeval is compiled from, for setup.py.

The rule: every C++ source of the binding (python/*.cpp), and every C++
source of the two cores and of the libraries they share (trajectory_pairs/,
assignment/, boundary/, instruction_sets/, and the folders below them)
except the two MATLAB entries, which hold mexFunction.  The CMake build
compiles the same files from its targets, and writes the list to
<build>/python/trajeval.sources; a test checks that the two agree.  The options are those the cores are compiled with: every sum and
product rounded on its own, never fused into a multiply-add.
"""
import os

CORE_FOLDERS = ("trajectory_pairs", "assignment", "boundary", "instruction_sets")
MATLAB_ENTRIES = ("trajectory_pairs/trackPairErrors.cpp", "assignment/optimalAssignment.cpp")
COMPILE_OPTIONS = ("-ffp-contract=off",)


def _sources_in(root, folder, below=True):
    found = []
    for at, _, names in os.walk(os.path.join(root, folder)):
        relative = os.path.relpath(at, root).replace(os.sep, "/")
        found += [f"{relative}/{name}" for name in names if name.endswith(".cpp")]
        if not below:
            break
    return sorted(found)


def extension_sources(root):
    """The sources, relative to the repository's top folder `root`."""
    sources = _sources_in(root, "python", below=False)
    for folder in CORE_FOLDERS:
        sources += [source for source in _sources_in(root, folder) if source not in MATLAB_ENTRIES]
    return sources


def include_folders():
    return list(CORE_FOLDERS)
