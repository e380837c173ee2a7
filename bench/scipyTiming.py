#!/usr/bin/python3
"""Times scipy.optimize.linear_sum_assignment on the benchmark matrices.

    scipyTiming.py DIR OUTPUT.json

For every DIR/<kind>-<n>.bin (n * n doubles, row after row) it runs the
solver five times (three for n >= 4000) and records the median time, and the
total of the pairing it returns, added in ascending row order from 0.0 as
optimalAssignment adds its total, so that equal pairings give equal bits.
"""
import json
import statistics
import sys
import time
from pathlib import Path

import numpy as np
from scipy.optimize import linear_sum_assignment


def main():
    data, output = Path(sys.argv[1]), Path(sys.argv[2])
    results = []
    for kind in ("uniform", "integers", "user"):
        for n in (500, 1000, 2000, 4000):
            path = data / f"{kind}-{n}.bin"
            if not path.exists():
                continue
            cost = np.fromfile(path, dtype=np.float64).reshape(n, n)
            runs = 3 if n >= 4000 else 5
            times = []
            for _ in range(runs):
                start = time.perf_counter()
                rows, columns = linear_sum_assignment(cost)
                times.append(time.perf_counter() - start)
            total = 0.0
            for i, j in zip(rows.tolist(), columns.tolist()):
                total += float(cost[i, j])
            results.append({"kind": kind, "n": n, "median_ms": statistics.median(times) * 1e3,
                            "runs": runs, "total": total.hex()})
            print(f"scipy {kind:8s} n={n:5d}: {statistics.median(times) * 1e3:10.1f} ms", flush=True)
    output.write_text(json.dumps(results, indent=1))


if __name__ == "__main__":
    main()
