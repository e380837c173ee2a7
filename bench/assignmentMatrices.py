#!/usr/bin/python3
"""Writes the cost matrices of the optimalAssignment benchmark in Octave.

    assignmentMatrices.py DIR

For every case, DIR/<name>.bin holds the rows x columns doubles column-major
(as a host holds them), and DIR/cases.json lists the cases: name, kind, rows,
columns and the target the benchmark checks.  The generator and its seeds are
fixed, so every run measures the same matrices.
"""
import json
import sys
from pathlib import Path

import numpy as np

FORBIDDEN = 1e7  # as examples/evaluateTrajectories.m marks cells never to pair


def uniform(rng, rows, columns):
    return rng.random((rows, columns))


def integers(rng, rows, columns):
    return rng.integers(0, 100, size=(rows, columns)).astype(np.float64)


def evaluation_shaped(rng, references, estimates, lengths, tracked, overlaps):
    """The matrix examples/evaluateTrajectories.m hands optimalAssignment.

    pairCost (references x estimates) counts the frames of both trajectories
    without an acceptable partner: the sum of their lengths for pairs that do
    not overlap, fewer for those that do.  With `tracked`, every reference has
    one estimate that follows it for most of its frames (a tracker that does
    its job; the greedy start then pairs every row), and up to `overlaps`
    others that share a few frames; without, up to `overlaps` estimates share
    any number of frames with it, so that references contend for estimates
    and searches run.  Then the "leave" blocks, with each trajectory's frame
    count on the diagonal and FORBIDDEN elsewhere, and a zero block:
        [pairCost, leaveReference; leaveEstimate, zeros(estimates, references)]
    """
    frames_ref = rng.integers(lengths[0], lengths[1] + 1, size=references).astype(np.float64)
    frames_est = rng.integers(lengths[0], lengths[1] + 1, size=estimates).astype(np.float64)
    pair = frames_ref[:, None] + frames_est[None, :]
    partner = rng.permutation(max(references, estimates))
    for a in range(references):
        shortest = lambda b: int(min(frames_ref[a], frames_est[b]))
        if tracked and partner[a] < estimates:
            b = partner[a]
            pair[a, b] -= 2 * rng.integers(int(0.6 * shortest(b)), shortest(b) + 1)
        for b in rng.choice(estimates, size=rng.integers(0, overlaps + 1), replace=False):
            if tracked and b == partner[a]:
                continue
            most = int(0.1 * shortest(b)) if tracked else shortest(b)
            pair[a, b] -= 2 * rng.integers(0, most + 1)
    leave_ref = np.full((references, references), FORBIDDEN)
    np.fill_diagonal(leave_ref, frames_ref)
    leave_est = np.full((estimates, estimates), FORBIDDEN)
    np.fill_diagonal(leave_est, frames_est)
    return np.block([[pair, leave_ref], [leave_est, np.zeros((estimates, references))]])


def special(rng, n, what):
    if what == "nan11":
        cost = rng.random((n, n))
        cost[0, 0] = np.nan
        return cost
    value = {"nan": np.nan, "inf": np.inf, "-inf": -np.inf}[what]
    return np.full((n, n), value)


def cases():
    """(name, kind, target, matrix function) for every case."""
    found = []
    for n in (1000, 2000, 4000):
        found.append((f"uniform-{n}", "uniform", "own/SciPy <= 0.25" if n == 2000 else "",
                      lambda rng, n=n: uniform(rng, n, n)))
    for n in (2000, 4000):
        found.append((f"integers-{n}", "integers", "own/SciPy <= 1.0" if n == 2000 else "own/SciPy <= 1.5",
                      lambda rng, n=n: integers(rng, n, n)))
    for label, args in (("tracked-a", (1000, 1000, (50, 400), True, 2)),
                        ("tracked-b", (1000, 1000, (100, 3000), True, 3)),
                        ("tracked-c", (1000, 1000, (20, 200), True, 0)),
                        ("contested-a", (1000, 1000, (50, 400), False, 4)),
                        ("contested-b", (1000, 1000, (10, 3000), False, 8)),
                        ("contested-c", (1200, 800, (100, 200), False, 2))):
        found.append((f"evaluation-{label}-2000", "evaluation", "own/SciPy <= 0.3",
                      lambda rng, args=args: evaluation_shaped(rng, *args)))
    for rows in (4, 50):
        found.append((f"wide-uniform-{rows}x20000", "wide", "own/SciPy <= 3",
                      lambda rng, rows=rows: uniform(rng, rows, 20000)))
        found.append((f"wide-integers-{rows}x20000", "wide", "own/SciPy <= 3",
                      lambda rng, rows=rows: integers(rng, rows, 20000)))
    for n in (1000, 2000, 4000):
        for what in ("nan11", "nan", "inf", "-inf"):
            found.append((f"special-{what}-{n}", "special", "own <= 3 x uniform own",
                          lambda rng, n=n, what=what: special(rng, n, what)))
    # Tall matrices (more references than estimates), after the others so
    # that their matrices keep their seeds.
    for rows, columns in ((2000, 50), (4000, 4), (3000, 100), (2000, 200)):
        found.append((f"tall-uniform-{rows}x{columns}", "tall", "own/SciPy <= 3",
                      lambda rng, rows=rows, columns=columns: uniform(rng, rows, columns)))
        found.append((f"tall-integers-{rows}x{columns}", "tall", "own/SciPy <= 3",
                      lambda rng, rows=rows, columns=columns: integers(rng, rows, columns)))
    return found


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    listed = []
    for seed, (name, kind, target, make) in enumerate(cases()):
        cost = make(np.random.default_rng(1000 + seed))
        # Column-major: the transpose's rows are the columns.
        np.ascontiguousarray(cost.T).tofile(out / f"{name}.bin")
        listed.append({"name": name, "kind": kind, "rows": int(cost.shape[0]), "columns": int(cost.shape[1]),
                       "target": target})
    (out / "cases.json").write_text(json.dumps(listed, indent=1))


if __name__ == "__main__":
    main()
