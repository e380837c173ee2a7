"""A user's script that calls every public function of trajeval and uses
what comes back as the annotations say; mypy --strict must pass on it."""
import concurrent.futures
import pathlib
import tempfile
from typing import Any, Dict, List, Optional, Tuple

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


def evaluate_files(folder: pathlib.Path) -> float:
    path = folder / "track.txt"
    path.write_text("1 7 0 0 1 1 0 0\n2 7 0 0 1 1 0 0\n")
    records: trajeval.Records = trajeval.read_records(path, columns=None, warn=False)
    trajectories: List[NDArray[np.float64]] = records.trajectories
    lines: List[NDArray[np.intp]] = records.lines
    found: List[trajeval.Finding] = records.findings
    print(records.identifiers.sum(), len(lines), len(found), records.path)
    result: trajeval.Evaluation = trajeval.evaluate(str(path), records, "world", 0.5, columns=[0, 1, 2, 3, 4, 5, 6, 7])
    sweep: trajeval.Sweep = trajeval.evaluate(trajectories, trajectories, thresholds=[0.3, 0.5])
    runs: Tuple[trajeval.Evaluation, ...] = sweep.runs
    data: Dict[str, Any] = result.to_dict()
    text: str = result.report() + sweep.report()
    pairs: NDArray[np.intp] = result.pairs
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        batch: trajeval.SequenceResults = trajeval.evaluate_sequences(
            {"a": (path, path), "b": (folder / "track.txt", path)}, "box", thresholds=[0.5], executor=pool,
            progress=False)
    totals: Tuple[trajeval.Totals, ...] = batch.totals
    thresholds: Tuple[float, ...] = batch.thresholds + sweep.thresholds
    print(len(runs), len(data), len(text), pairs.shape, batch.names, batch.mode, thresholds, batch.to_dict()["mode"])
    try:
        trajeval.read_records(folder / "missing.txt")
    except trajeval.RecordError as error:
        print(error.identifier, error.path, error.line)
    except OSError:
        pass
    refusal: ValueError = trajeval.EvaluationError("evaluateTrajectories:tooManyFrames", "too many")
    warning: type = trajeval.SuspectFramesWarning
    print(refusal, warning.__name__)
    return result.f1 + totals[0].precision + batch.runs(0)[0].recall


if __name__ == "__main__":
    print(evaluate_files(pathlib.Path(tempfile.mkdtemp())))
    print(evaluate([np.zeros((2, 8))], [[[0.0] * 8, [1.0] * 8]]))
