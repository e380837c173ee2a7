"""evaluate: the example's matching and figures from files or lists, sweeps
against single runs, the result's plain data, and refused options."""
import json
import math

import numpy as np
import pytest

import trajeval
from support import REPOSITORY, assert_same_bits, noisy_lists

EXAMPLES = REPOSITORY / "examples"
REFERENCE = EXAMPLES / "reference.txt"
ESTIMATE = EXAMPLES / "estimate.txt"


def test_the_example_files_give_the_example_report():
    box = trajeval.evaluate(REFERENCE, ESTIMATE)
    world = trajeval.evaluate(str(REFERENCE), str(ESTIMATE), "world", 0.5)
    for result in (box, world):
        ids = (result.reference_ids[result.pairs[:, 0]].tolist(), result.estimate_ids[result.pairs[:, 1]].tolist())
        assert ids == ([1, 2, 3, 4, 6], [101, 103, 105, 104, 106])
        assert result.reference_ids[result.unmatched_reference].tolist() == [5]
        assert result.estimate_ids[result.unmatched_estimate].tolist() == [102, 107]
        assert (result.frames_reference, result.frames_estimate) == (344, 300)
        assert result.frames_without_partner == result.frames_reference - result.found_reference \
            + result.frames_estimate - result.found_estimate
        assert result.precision == result.found_estimate / 300 and result.recall == result.found_reference / 344
    assert box.pair_counts[1].tolist() == [22, 60, 0, 38]
    assert (box.frames_without_partner, "%.3f %.3f %.3f" % (box.precision, box.recall, box.f1)) == \
        (206, "0.730 0.637 0.680")
    assert "  Frame-level precision 0.730, recall 0.637, F1 0.680" in box.report().splitlines()
    assert world.report().splitlines()[1] == "World mode, distance at most 0.5 m"


def test_files_records_and_lists_give_the_same_evaluation():
    records = trajeval.read_records(REFERENCE), trajeval.read_records(ESTIMATE)
    from_files = trajeval.evaluate(REFERENCE, ESTIMATE, "world", 0.4)
    from_records = trajeval.evaluate(*records, mode="world", threshold=0.4)
    from_lists = trajeval.evaluate(records[0].trajectories, records[1].trajectories, "world", 0.4)
    for other in (from_records, from_lists):
        assert_same_bits(other.pair_counts, from_files.pair_counts)
        assert other.pairs.tolist() == from_files.pairs.tolist()
        assert (other.precision, other.recall, other.f1) == (from_files.precision, from_files.recall, from_files.f1)
    assert from_lists.reference_ids.tolist() == list(range(6)) and from_lists.reference == ""
    assert from_records.reference == str(REFERENCE)


@pytest.mark.parametrize("mode", ["box", "world"])
def test_a_sweep_is_the_single_runs_one_after_the_other(mode):
    reference, estimate = noisy_lists(5, 7, 6)
    thresholds = [0.0, 0.1, 0.3, 0.45, 0.5, 0.7, 1.0, 2.0]
    sweep = trajeval.evaluate(reference, estimate, mode, thresholds=thresholds)
    assert sweep.mode == mode and sweep.thresholds == tuple(thresholds)
    f1 = []
    for run, threshold in zip(sweep.runs, thresholds):
        single = trajeval.evaluate(reference, estimate, mode, threshold)
        assert run.to_dict() == single.to_dict()
        assert_same_bits([run.precision, run.recall, run.f1], [single.precision, single.recall, single.f1])
        f1.append(run.f1)
    # The thresholds reach both ends: every frame, then hardly any, has an
    # acceptable partner.
    assert len(set(f1)) >= 3
    assert sweep.report() == "\n".join(run.report() for run in sweep.runs)


def test_lists_without_frames():
    reference, estimate = noisy_lists(1)
    no_estimate = trajeval.evaluate(reference, [])
    assert math.isnan(no_estimate.precision) and (no_estimate.recall, no_estimate.f1) == (0.0, 0.0)
    assert no_estimate.frames_without_partner == sum(len(t) for t in reference)
    assert "The estimate holds no trajectories" in no_estimate.report()
    no_reference = trajeval.evaluate([], estimate)
    assert math.isnan(no_reference.recall) and no_reference.f1 == 0.0
    nothing = trajeval.evaluate([], [])
    assert all(math.isnan(v) for v in (nothing.precision, nothing.recall, nothing.f1))
    assert nothing.to_dict()["f1"] is None and "Matched pairs: none" in nothing.report()


def test_a_pair_without_acceptable_frames_stays_unmatched():
    a = [[[1, 0, 0, 0, 10, 10, 0, 0], [2, 0, 0, 0, 10, 10, 0, 0]]]
    b = [[[1, 0, 50, 50, 10, 10, 0, 0], [2, 0, 50, 50, 10, 10, 0, 0]]]
    result = trajeval.evaluate(a, b)
    assert result.pairs.shape == (0, 2) and result.unmatched_reference.tolist() == [0]
    assert result.unmatched_estimate.tolist() == [0] and result.f1 == 0.0


def test_the_plain_data_is_json_and_says_what_the_result_says():
    result = trajeval.evaluate(REFERENCE, ESTIMATE)
    data = json.loads(json.dumps(result.to_dict(), allow_nan=False))
    assert data["mode"] == "box" and data["threshold"] == 0.5
    assert data["reference_file"] == str(REFERENCE) and data["estimate_file"] == str(ESTIMATE)
    assert [(p["reference"], p["estimate"]) for p in data["pairs"]] == [(1, 101), (2, 103), (3, 105), (4, 104),
                                                                        (6, 106)]
    assert data["pairs"][1] == {"reference": 2, "estimate": 103, "reference_index": 1, "estimate_index": 2,
                                "reference_misses": 22, "reference_frames": 60, "estimate_misses": 0,
                                "estimate_frames": 38}
    assert data["unmatched_reference"] == [{"identifier": 5, "index": 4, "frames": 31}]
    assert [u["identifier"] for u in data["unmatched_estimate"]] == [102, 107]
    for key in ("precision", "recall", "f1"):
        assert data[key] == getattr(result, key)  # the float itself, not a rounded one
    counts = ("frames_reference", "frames_estimate", "found_reference", "found_estimate", "frames_without_partner")
    assert all(isinstance(data[key], int) and data[key] == getattr(result, key) for key in counts)


@pytest.mark.parametrize(
    "arguments, kind, part",
    [
        (dict(mode="Box"), ValueError, "mode must be 'box' or 'world', but is 'Box'."),
        (dict(mode=True), ValueError, "mode must be 'box' or 'world'"),
        (dict(threshold="0.5"), TypeError, "threshold must be a real number, but is str."),
        (dict(threshold=True), TypeError, "threshold must be a real number"),
        (dict(threshold=10**400), ValueError, "threshold is an int too large for a float."),
        (dict(threshold=0.5, thresholds=[0.5]), TypeError, "give threshold or thresholds, not both."),
        (dict(thresholds=[]), ValueError, "thresholds must not be empty."),
        (dict(thresholds=0.5), TypeError, "thresholds must be a sequence of real numbers, but is float."),
        (dict(thresholds=[0.5, None]), TypeError, "thresholds[1] must be a real number, but is NoneType."),
        (dict(columns=[0, 1]), ValueError, "columns must name 6 or 8 fields"),
    ],
)
def test_options_of_the_wrong_kind_are_refused(arguments, kind, part):
    with pytest.raises(kind) as caught:
        trajeval.evaluate([], [], **arguments)
    assert caught.value.identifier == "evaluateTrajectories:badOption"
    assert str(caught.value).startswith("evaluateTrajectories:badOption: ") and part in str(caught.value)


def test_refusals_of_the_commands_come_through():
    with pytest.raises(ValueError) as caught:
        trajeval.evaluate([np.zeros((1, 6))], [np.zeros((1, 6))], "world")
    assert caught.value.identifier == "trackPairErrors:tooFewColumns"


def test_lists_of_ten_million_frames_are_refused_before_any_block():
    many = [np.zeros((5_000_000, 1))]
    with pytest.raises(trajeval.EvaluationError) as caught:
        trajeval.evaluate(many, many)
    assert caught.value.identifier == "evaluateTrajectories:tooManyFrames"
    assert "The lists hold 10000000 frames; fewer than 10000000 are supported." in str(caught.value)
