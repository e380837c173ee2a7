"""Calls that mypy --strict must reject, one a line, each marked with the
error it must report: the package is typed, not taken as Any."""
import trajeval

trajeval.optimal_assignment()  # error: Missing positional argument "cost"
trajeval.track_pair_errors([], [], 0.5)  # error: Missing positional argument "world_coordinates"
trajeval.assignment_pairs(cost=[[1.0]], weights=None)  # error: Unexpected keyword argument "weights"
total: str = trajeval.optimal_assignment([[1.0]])[1]  # error: Incompatible types in assignment
rows: int = trajeval.assignment_pairs([[1.0]])[0]  # error: Incompatible types in assignment
row: int = trajeval.check_trajectories([], False)[0].row  # error: Incompatible types in assignment
f1: str = trajeval.evaluate([], []).f1  # error: Incompatible types in assignment
trajeval.evaluate([], [], thresholds=[0.5]).f1  # error: "Sweep" has no attribute "f1"
trajeval.read_records("a.txt", columns=1.5)  # error: Argument "columns" to "read_records" has incompatible type
trajeval.evaluate_sequences([], jobs="2")  # error: Argument "jobs" to "evaluate_sequences" has incompatible type
