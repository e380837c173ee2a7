"""A user's script that calls every public function of trajeval and uses
what comes back as the annotations say; mypy --strict must pass on it."""
from typing import List, Optional

import numpy as np
from numpy.typing import NDArray

import trajeval


def evaluate(reference: List[NDArray[np.float64]], estimate: List[List[List[float]]]) -> float:
    pair_cost, misses_estimate, misses_reference = trajeval.track_pair_errors(reference, estimate, 0.5, True)
    block: NDArray[np.float64] = pair_cost + misses_estimate - misses_reference
    assignment, total_cost = trajeval.optimal_assignment(block)
    paired: NDArray[np.float64] = assignment * pair_cost
    rows, columns = trajeval.assignment_pairs(pair_cost.tolist())
    pairs: NDArray[np.intp] = rows * len(estimate) + columns
    findings: List[trajeval.Finding] = trajeval.check_trajectories(reference, np.array([True]))
    for finding in findings:
        row: Optional[int] = finding.row
        print(finding.trajectory, row, finding.problem, finding.message, str(finding))
    version: str = trajeval.__version__
    print(paired.sum(), pairs.size, version)
    return total_cost + 1.0


if __name__ == "__main__":
    print(evaluate([np.zeros((2, 8))], [[[0.0] * 8, [1.0] * 8]]))
