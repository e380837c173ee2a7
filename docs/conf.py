"""Sphinx configuration of trajeval's documentation: the package's functions
from their docstrings (numpydoc), and the user sections of the project's
README (MyST).  Built by CTest (Python.docs) with warnings as errors:

    PYTHONPATH=build/python/package python3 -m sphinx -W -b html docs build/docs/html
"""
import trajeval

project = "trajeval"
author = "The trajeval developers"
copyright = "2026, The trajeval developers"
version = release = trajeval.__version__

extensions = ["sphinx.ext.autodoc", "numpydoc", "myst_parser"]
source_suffix = {".rst": "restructuredtext", ".md": "markdown"}
exclude_patterns = ["_build"]

# The docstrings are NumPy's format, and checked as such while building.
numpydoc_show_class_members = False
numpydoc_validation_checks = {"all"}
# The annotations' names, as the package writes them.
autodoc_typehints = "signature"
autodoc_type_aliases = {name: f"trajeval._types.{name}" for name in ("FloatMatrix", "IndexVector", "TrajectoryList")}
autodoc_type_aliases["ArrayLike"] = "numpy.typing.ArrayLike"

# The README's sections start at its second heading level.
myst_heading_anchors = 3
suppress_warnings = ["myst.header"]

html_theme = "alabaster"
html_title = f"trajeval {release}"
