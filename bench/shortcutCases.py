#!/usr/bin/python3
"""Writes the matrices of the shortcut table (shortcutValue.cpp).

    shortcutCases.py DIR [REGEX]

The cases of the in-process benchmark (inprocessAssignment.py), with its
seeds, and two classes aimed at shortcuts that its cases do not reach: an
evaluation whose references contend for estimates (long searches through
rows of one large cost), one whose greedy start pairs every row (the set-up
is the whole call), a matrix of NaN (searches whose path costs are all NaN),
and tall matrices of two to four real columns and a few hundred rows (where
the groups of padding columns do not fit their storage).  For each case DIR/<name>.bin holds the rows x columns doubles
column-major, and DIR/cases.txt lists "name rows columns", one a line.
REGEX keeps the cases whose name it matches.
"""
import re
import sys
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent))
import assignmentMatrices as matrices  # noqa: E402
import inprocessAssignment  # noqa: E402


def cases():
    found = list(inprocessAssignment.cases())
    found.append(("evaluation-contested-2000",
                  lambda rng: matrices.evaluation_shaped(rng, 1000, 1000, (10, 3000), False, 8), 3000))
    found.append(("evaluation-tracked-2000",
                  lambda rng: matrices.evaluation_shaped(rng, 1000, 1000, (50, 400), True, 2), 3002))
    found.append(("nan-2000", lambda rng: np.full((2000, 2000), np.nan), 3001))
    for rows, columns in ((300, 2), (400, 3), (500, 4)):
        found.append((f"tall-{rows}x{columns}", lambda rng, r=rows, c=columns: matrices.uniform(rng, r, c), 3003))
    return found


def main():
    out = Path(sys.argv[1])
    keep = re.compile(sys.argv[2] if len(sys.argv) > 2 else "")
    out.mkdir(parents=True, exist_ok=True)
    lines = []
    for name, make, seed in cases():
        if not keep.search(name):
            continue
        cost = make(np.random.default_rng(seed))
        np.ascontiguousarray(cost.T).tofile(out / f"{name}.bin")
        lines.append(f"{name} {cost.shape[0]} {cost.shape[1]}\n")
    (out / "cases.txt").write_text("".join(lines))


if __name__ == "__main__":
    main()
