#!/usr/bin/python3
"""Times scipy.optimize.linear_sum_assignment on the optimalAssignment cases.

    scipyAssignment.py DIR OUTPUT.json

For every case of DIR/cases.json (written by assignmentMatrices.py) it runs
the solver several times and records the median time, and the total of the
pairing it returns added in ascending row order from 0.0, as
optimalAssignment adds its total, so that equal pairings give equal bits.
SciPy refuses NaN and infinite matrices; those cases get no figures.
"""
import json
import statistics
import sys
import time
from pathlib import Path

import numpy as np
from scipy.optimize import linear_sum_assignment


def timed(cost):
    start = time.perf_counter()
    rows, columns = linear_sum_assignment(cost)
    return time.perf_counter() - start, rows, columns


def main():
    data, output = Path(sys.argv[1]), Path(sys.argv[2])
    results = {}
    for case in json.loads((data / "cases.json").read_text()):
        rows, columns = case["rows"], case["columns"]
        cost = np.fromfile(data / f"{case['name']}.bin", dtype=np.float64).reshape(columns, rows).T
        try:
            first, paired_rows, paired_columns = timed(cost)
        except ValueError as refusal:
            results[case["name"]] = {"refused": str(refusal)}
            print(f"scipy {case['name']:28s}: refused ({refusal})", flush=True)
            continue
        # Fast cases get more runs: the median of at least five, and of
        # about half a second's worth when that is more.
        runs = max(5, min(25, int(0.5 / max(first, 1e-6))))
        times = [timed(cost)[0] for _ in range(runs)]
        total = 0.0
        for i, j in zip(paired_rows.tolist(), paired_columns.tolist()):
            total += float(cost[i, j])
        results[case["name"]] = {"median_ms": statistics.median(times) * 1e3, "runs": runs, "total": total.hex()}
        print(f"scipy {case['name']:28s}: {statistics.median(times) * 1e3:10.2f} ms", flush=True)
    output.write_text(json.dumps(results, indent=1))


if __name__ == "__main__":
    main()
