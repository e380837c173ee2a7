"""What the extension trajeval._core is compiled from, for setup.py.

The rule: every C++ source of the binding (python/*.cpp), and every C++
source of the two cores, of the record scanner and of the libraries they
share (trajectory_pairs/, assignment/, records/, boundary/,
instruction_sets/, and the folders below them) except the two MATLAB
entries, which hold mexFunction.  The CMake build compiles the same files
from its targets, and writes the list to <build>/python/trajeval.sources; a
test checks that the two agree.  The options are those the cores are compiled with: every sum and
product rounded on its own, never fused into a multiply-add.

An object is compiled again whenever its source or a header it read
changed (needs_recompile), so that no build reuses an object of sources
that are no longer there.
"""
import os

CORE_FOLDERS = ("trajectory_pairs", "assignment", "records", "boundary", "instruction_sets")
BINDING_FOLDER = "python"
MATLAB_ENTRIES = ("trajectory_pairs/trackPairErrors.cpp", "assignment/optimalAssignment.cpp")
COMPILE_OPTIONS = ("-ffp-contract=off",)
# Has the compiler write, beside each object, the files it read for it.
DEPENDENCY_OPTIONS = ("-MMD",)
# What else decides how the extension is built.
BUILD_SCRIPTS = ("setup.py", "pyproject.toml", "VERSION", "python/package_sources.py")


def _files_in(root, folder, suffix, below=True):
    """The files of `folder` ending in `suffix`, and with `below` those of
    the folders below it, relative to `root`."""
    found = []
    for at, _, names in os.walk(os.path.join(root, folder)):
        relative = os.path.relpath(at, root).replace(os.sep, "/")
        found += [f"{relative}/{name}" for name in names if name.endswith(suffix)]
        if not below:
            break
    return sorted(found)


def extension_sources(root):
    """The sources, relative to the repository's top folder `root`."""
    sources = _files_in(root, BINDING_FOLDER, ".cpp", below=False)
    for folder in CORE_FOLDERS:
        sources += [source for source in _files_in(root, folder, ".cpp") if source not in MATLAB_ENTRIES]
    return sources


def include_folders():
    return list(CORE_FOLDERS)


def build_inputs(root):
    """Every header the sources can include and the build scripts, relative
    to `root`: a change to any of them builds the extension again."""
    headers = []
    headers += _files_in(root, BINDING_FOLDER, ".h", below=False)
    for folder in CORE_FOLDERS:
        headers += _files_in(root, folder, ".h")
    return headers + [script for script in BUILD_SCRIPTS if os.path.exists(os.path.join(root, script))]


def _dependencies(dependency_file):
    """The files a make rule `object: source header ...` names."""
    with open(dependency_file) as rule:
        text = rule.read().replace("\\\n", " ")
    _, _, prerequisites = text.partition(":")
    return prerequisites.split()


def needs_recompile(obj, src):
    """Whether `obj` must be compiled again from `src`: when it or the list
    of the files the compiler read for it is missing, or one of those files
    (src among them) is newer than it or gone."""
    try:
        built = os.stat(obj).st_mtime
        read = _dependencies(os.path.splitext(obj)[0] + ".d")
    except OSError:
        return True
    for path in [src] + read:
        try:
            if os.stat(path).st_mtime > built:
                return True
        except OSError:
            return True
    return False
