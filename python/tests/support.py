"""Helpers of the trajeval tests: trajectories, raw bits, and Octave."""
import os
import pathlib
import shutil
import subprocess

import numpy as np
import pytest

REPOSITORY = pathlib.Path(__file__).resolve().parents[2]


def trajectory(frames, box=(0, 0, 1, 1), position=(0, 0), columns=8, order="C"):
    """A trajectory array: one row per frame number, the box (left, top,
    width, height; one row, or one per frame) in columns 3-6, the world
    position (one row, or one per frame) in columns 7-8, cut or padded with
    zeros to `columns` columns."""
    frames = np.asarray(frames, dtype=float).reshape(-1, 1)
    rows = frames.shape[0]
    box = np.broadcast_to(np.asarray(box, dtype=float), (rows, 4))
    position = np.broadcast_to(np.asarray(position, dtype=float), (rows, 2))
    full = np.hstack([frames, np.zeros((rows, 1)), box, position, np.zeros((rows, max(columns - 8, 0)))])
    return np.array(full[:, :columns], order=order)


def bits(values):
    """The raw bit patterns of float64 values, NaN payloads and the sign of
    zero included."""
    return np.ascontiguousarray(np.asarray(values, dtype=np.float64)).view(np.uint64)


def assert_same_bits(actual, expected, label=""):
    actual = np.asarray(actual, dtype=np.float64)
    expected = np.asarray(expected, dtype=np.float64)
    assert actual.shape == expected.shape, f"{label}: shape {actual.shape}, expected {expected.shape}"
    differ = bits(actual) != bits(expected)
    assert not differ.any(), (
        f"{label}: {int(differ.sum())} of {differ.size} elements differ, first at "
        f"{np.argwhere(differ)[0].tolist()}: {actual[differ][0]!r} vs {expected[differ][0]!r}"
    )


def noisy_lists(seed, count_a=6, count_b=5):
    """Two lists of noisy observations of the same tracks: jittered boxes and
    positions, dropped frames, one track with half-frame offsets, and one
    spurious trajectory, so that measures fall on both sides of the
    thresholds."""
    generator = np.random.default_rng(seed)
    list_a, list_b = [], []
    for t in range(max(count_a, count_b)):
        first = int(generator.integers(1, 11))
        frames = np.arange(first, first + 11 + int(generator.integers(1, 26)), dtype=float)
        left = 40.0 * t + 2.0 * (frames - first) + 3.0 * generator.random()
        box = np.column_stack([left, 30 + 5 * generator.random(frames.size), 20 + generator.random(frames.size),
                               40 + generator.random(frames.size)])
        world = np.column_stack([t + 0.05 * (frames - first), 2 + 0.1 * generator.random(frames.size)])
        for target, keep, count in ((list_a, 0.85, count_a), (list_b, 0.8, count_b)):
            if len(target) >= count:
                continue
            rows = generator.random(frames.size) < keep
            n = int(rows.sum())
            noise = np.column_stack([2 * generator.standard_normal((n, 4)), 0.3 * generator.standard_normal((n, 2))])
            target.append(np.column_stack([frames[rows], np.zeros(n), box[rows] + noise[:, :4],
                                           world[rows] + noise[:, 4:]]))
    list_b[2][:, 0] += 0.5 * (list_b[2][:, 0] % 3 == 0)
    list_b.append(trajectory(np.arange(5, 21), box=(300, 300, 20, 20), position=(9, 9)))
    return list_a, list_b


# ------------------------------------------------------------------ Octave

def octave_modules():
    """The folder of the Octave-built modules, or a skip where none is given
    (the CMake build gives it whenever it built them)."""
    folder = os.environ.get("TRAJEVAL_OCTAVE_MODULES")
    if not folder:
        pytest.skip("TRAJEVAL_OCTAVE_MODULES does not name the Octave-built modules")
    return pathlib.Path(folder)


def run_octave(code, *path, cwd=None, with_errors=False):
    """Runs Octave code with the Octave-built modules and `path` on Octave's
    path; returns its standard output (and, with_errors, its standard error
    too, where warnings go), and fails on a nonzero exit."""
    octave = os.environ.get("OCTAVE_CLI") or shutil.which("octave-cli")
    if not octave:
        pytest.skip("octave-cli not found")
    command = [octave, "--quiet", "--norc", "--no-history", "--no-window-system", "--path", str(octave_modules())]
    for folder in path:
        command += ["--path", str(folder)]
    environment = dict(os.environ, OCTAVE_HISTFILE="/dev/null")
    result = subprocess.run(command + ["--eval", code], capture_output=True, text=True, env=environment, cwd=cwd,
                            timeout=600)
    assert result.returncode == 0, f"octave-cli failed ({result.returncode}):\n{result.stdout}\n{result.stderr}"
    return (result.stdout, result.stderr) if with_errors else result.stdout
