"""Numbers and report lines written as the MATLAB and Octave example prints
them, so that both hosts print the same text for the same files."""
from __future__ import annotations

import math
from typing import Union

import numpy as np
from numpy.typing import NDArray

Number = Union[float, int, np.floating, np.integer]


def whole(value: Number) -> str:
    """A number as Octave's %d prints it: a whole number within the range of
    a 64-bit integer as that integer (saturated at its ends), anything else
    as %g does."""
    value = float(value)
    if math.isfinite(value) and value == math.floor(value) and abs(value) <= 2.0**63:
        return str(max(min(int(value), 2**63 - 1), -(2**63)))
    return general(value)


def general(value: Number) -> str:
    """A number as Octave's %g prints it."""
    value = float(value)
    if math.isnan(value):
        return "NaN"
    if math.isinf(value):
        return "Inf" if value > 0 else "-Inf"
    return "%g" % value


def ratio(value: Number) -> str:
    """A precision, recall or F1 as the report shows it: n/a when undefined."""
    return "n/a" if math.isnan(float(value)) else "%.3f" % float(value)


def heading(mode: str, threshold: Number) -> str:
    """The line that opens a run of the report."""
    if mode == "world":
        return f"World mode, distance at most {general(threshold)} m"
    return f"Box mode, overlap ratio at least {general(threshold)}"


def describe_list(label: str, frames: NDArray[np.float64], path: str) -> str:
    """The report's line on one side: how many trajectories and frames."""
    if len(frames) == 0:
        return f"{label}0 trajectories, 0 frames ({path}): the file holds no frame records"
    return f"{label}{len(frames)} trajectories, {whole(frames.sum())} frames ({path})"


def json_number(value: Number) -> Union[int, float, None]:
    """A count or an identifier for JSON: an int when it is a whole number
    that float64 holds exactly, None for NaN, else the float."""
    value = float(value)
    if math.isnan(value):
        return None
    if math.isfinite(value) and value == math.floor(value) and abs(value) <= 2.0**53:
        return int(value)
    return value


def json_ratio(value: Number) -> Union[float, None]:
    """A precision, recall or F1 for JSON: None when undefined."""
    value = float(value)
    return None if math.isnan(value) else value
