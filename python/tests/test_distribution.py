"""The source distribution carries everything its build reads (every source
and header the extension is compiled from, the build scripts, the metadata
files) and nothing else of the repository, with the metadata users see; and
a build compiles again every object whose source or headers changed."""
import email
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tarfile
import time

import pytest

from support import REPOSITORY
from test_package import VERSION, package_sources

OUTSIDE_THE_SDIST = ("build*", ".git", "__pycache__", "*.egg-info", "fuzz", "bench", "tests", "host", "examples")


def included_headers(source, folders):
    """The headers of ours that `source` includes, directly or through
    another header, as paths relative to the repository."""
    found, pending = set(), [source]
    while pending:
        path = pending.pop()
        text = (REPOSITORY / path).read_text()
        for name in re.findall(r'^#include "([^"]+)"', text, flags=re.MULTILINE):
            for folder in [os.path.dirname(path)] + list(folders):
                candidate = os.path.normpath(os.path.join(folder, name))
                if (REPOSITORY / candidate).is_file():
                    if candidate not in found:
                        found.add(candidate)
                        pending.append(candidate)
                    break
            else:
                raise AssertionError(f"{path} includes {name}, found in none of {folders}")
    return found


@pytest.fixture(scope="module")
def sdist(tmp_path_factory):
    # Built from a copy, so that nothing is written into the repository.
    tree = tmp_path_factory.mktemp("tree") / "trajeval"
    shutil.copytree(REPOSITORY, tree, ignore=shutil.ignore_patterns(*OUTSIDE_THE_SDIST))
    dist = tree.parent / "dist"
    result = subprocess.run([sys.executable, "-m", "build", "--sdist", "--no-isolation", "--outdir", str(dist),
                             str(tree)], capture_output=True, text=True, timeout=600)
    assert result.returncode == 0, result.stdout + result.stderr
    (archive,) = dist.glob("*.tar.gz")
    return archive


def test_the_sdist_carries_what_its_build_reads(sdist):
    assert sdist.name == f"trajeval-{VERSION}.tar.gz"
    with tarfile.open(sdist) as archive:
        names = {member.name.split("/", 1)[1] for member in archive.getmembers() if member.isfile()}
    files = {name for name in names if not name.startswith("python/trajeval.egg-info/")}
    rule = package_sources()
    sources = rule.extension_sources(str(REPOSITORY))
    needed = set(sources)
    for source in sources:
        needed |= included_headers(source, rule.include_folders())
    needed |= set(rule.BUILD_SCRIPTS) | {"MANIFEST.in", "COPYING", "CHANGELOG.md", "CITATION.cff",
                                         "python/README.md"}
    needed |= {f"python/trajeval/{path.name}" for path in (REPOSITORY / "python/trajeval").iterdir()
               if path.suffix in (".py", ".pyi") or path.name == "py.typed"}
    missing = needed - files
    assert not missing, sorted(missing)
    # Besides those: the metadata setuptools writes, and headers of the
    # same folders that no source includes today.
    folders = "|".join(re.escape(folder) for folder in ["python"] + rule.include_folders())
    extra = {name for name in files - needed
             if name not in ("PKG-INFO", "setup.cfg") and not re.fullmatch(rf"({folders})/\w+\.h", name)}
    assert not extra, sorted(extra)


def test_the_sdist_metadata(sdist):
    with tarfile.open(sdist) as archive:
        info = archive.extractfile(f"trajeval-{VERSION}/PKG-INFO").read().decode()
    metadata = email.message_from_string(info)
    assert metadata["Name"] == "trajeval" and metadata["Version"] == VERSION
    assert metadata["Author"] == "The trajeval developers"
    assert metadata["License-File"] == "COPYING"
    assert "Typing :: Typed" in metadata.get_all("Classifier")
    # No project URL is invented.
    assert metadata.get_all("Project-URL") is None and metadata["Home-page"] is None
    # The long description is the package's own README, not the project's.
    description = metadata.get_payload()
    assert description.startswith("# trajeval\n") and len(description) < 4000


def test_an_object_is_compiled_again_when_a_file_it_read_changed(tmp_path):
    rule = package_sources()
    source, header, other = (tmp_path / name for name in ("a.cpp", "a.h", "b.h"))
    obj = tmp_path / "a.o"
    for path in (source, header, other):
        path.write_text("")
    obj.write_text("")
    (tmp_path / "a.d").write_text(f"{obj}: {source} \\\n {header}\n")
    past = time.time() - 100
    for path in (source, header, other):
        os.utime(path, (past, past))
    assert not rule.needs_recompile(str(obj), str(source))
    os.utime(other, None)  # not read for this object
    assert not rule.needs_recompile(str(obj), str(source))
    os.utime(header, None)
    assert rule.needs_recompile(str(obj), str(source))
    os.utime(header, (past, past))
    header.unlink()
    assert rule.needs_recompile(str(obj), str(source))
    header.write_text("")
    os.utime(header, (past, past))
    (tmp_path / "a.d").unlink()  # compiled without the list of what it read
    assert rule.needs_recompile(str(obj), str(source))
    assert rule.needs_recompile(str(tmp_path / "missing.o"), str(source))


def test_setup_rebuilds_the_extension_after_any_header_or_build_script_changes():
    rule = package_sources()
    inputs = set(rule.build_inputs(str(REPOSITORY)))
    headers = {str(path.relative_to(REPOSITORY)) for folder in ["python"] + rule.include_folders()
               for path in (REPOSITORY / folder).glob("*.h")}
    assert headers <= inputs and "setup.py" in inputs and "python/package_sources.py" in inputs
    setup = (REPOSITORY / "setup.py").read_text()
    assert "depends=package_sources.build_inputs(root)" in setup
    assert "needs_recompile=package_sources.needs_recompile" in setup
