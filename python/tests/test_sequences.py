"""evaluate_sequences: a batch on the default thread pool, on any executor
and on a local Dask cluster of worker processes gives the serial loop's
results; totals are the frames summed; the progress bar shows only where
asked or on a terminal; importing trajeval pulls in no optional package."""
import concurrent.futures
import json
import os
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import trajeval
from support import REPOSITORY, noisy_lists

# The noisy lists have half-frame offsets on purpose.
pytestmark = pytest.mark.filterwarnings("ignore::trajeval.SuspectFramesWarning")
EXAMPLES = REPOSITORY / "examples"


def sequence_files(folder, count=4):
    """Reference and estimate files of `count` sequences, each a noisy
    variant of the example, in two folders."""
    reference, estimate = folder / "ref", folder / "est"
    reference.mkdir()
    estimate.mkdir()
    pairs = {}
    for k in range(count):
        list_a, list_b = noisy_lists(100 + k)
        for side, trajectories in ((reference, list_a), (estimate, list_b)):
            lines = [" ".join(repr(float(v)) for v in [row[0], identifier + 1, *row[2:8]])
                     for identifier, t in enumerate(trajectories) for row in t]
            (side / f"seq{k}.txt").write_text("\n".join(lines) + "\n")
        pairs[f"seq{k}.txt"] = (str(reference / f"seq{k}.txt"), str(estimate / f"seq{k}.txt"))
    return pairs


def serial(pairs, **options):
    return {name: trajeval.evaluate(reference, estimate, **options) for name, (reference, estimate) in pairs.items()}


def assert_same_results(batch, expected):
    assert list(batch.names) == list(expected)
    for result, name in zip(batch.results, expected):
        assert json.dumps(result.to_dict()) == json.dumps(expected[name].to_dict()), name


def test_a_batch_on_threads_gives_the_serial_results_and_the_sums(tmp_path):
    pairs = sequence_files(tmp_path, 6)
    for options in (dict(mode="world", threshold=0.4), dict(thresholds=[0.2, 0.5, 0.8])):
        expected = serial(pairs, **options)
        for executor_jobs in ((None, None), (None, 3), (concurrent.futures.ThreadPoolExecutor(2), None)):
            executor, jobs = executor_jobs
            batch = trajeval.evaluate_sequences(pairs, executor=executor, jobs=jobs, progress=False, **options)
            assert_same_results(batch, expected)
            if executor is not None:
                executor.shutdown()
        runs = [[result] if isinstance(result, trajeval.Evaluation) else list(result.runs)
                for result in expected.values()]
        for k, total in enumerate(batch.totals):
            column = [r[k] for r in runs]
            for key in ("frames_reference", "frames_estimate", "found_reference", "found_estimate"):
                assert getattr(total, key) == sum(getattr(run, key) for run in column)
            assert total.precision == total.found_estimate / total.frames_estimate
            assert total.recall == total.found_reference / total.frames_reference
            assert total.f1 == 2 * total.precision * total.recall / (total.precision + total.recall)


def test_pairs_given_as_a_list_are_named_by_their_reference_files(tmp_path):
    pairs = sequence_files(tmp_path, 2)
    batch = trajeval.evaluate_sequences(list(pairs.values()) + [(noisy_lists(1)[0], [])], progress=False)
    assert batch.names == ("seq0.txt", "seq1.txt", "2")
    assert batch.results[2].recall == 0.0


def test_a_bad_file_stops_the_batch_with_its_error(tmp_path):
    pairs = sequence_files(tmp_path, 3)
    with open(pairs["seq1.txt"][1], "a") as file:
        file.write("1 2 3\n")
    with pytest.raises(trajeval.RecordError) as caught:
        trajeval.evaluate_sequences(pairs, progress=False)
    assert caught.value.path == pairs["seq1.txt"][1]
    with pytest.raises(ValueError, match="no sequences"):
        trajeval.evaluate_sequences({}, progress=False)
    with pytest.raises(TypeError, match="jobs must be a positive int"):
        trajeval.evaluate_sequences(pairs, jobs=0)


def test_the_progress_bar_shows_where_asked_and_on_a_terminal_only(tmp_path, capsys):
    pairs = sequence_files(tmp_path, 2)
    trajeval.evaluate_sequences(pairs, progress=True)
    assert "2/2" in capsys.readouterr().err
    trajeval.evaluate_sequences(pairs)  # standard error is not a terminal here
    assert capsys.readouterr().err == ""


# A batch on a local Dask cluster of two worker processes on 127.0.0.1,
# run in a process of its own so that a hanging cluster cannot outlive the
# test's time limit.
DASK_BATCH = textwrap.dedent("""
    import json, sys
    import distributed
    import trajeval

    pairs = json.loads(sys.argv[1])
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address=None, silence_logs=40) as cluster:
        with distributed.Client(cluster, timeout=60) as client:
            batch = trajeval.evaluate_sequences(pairs, thresholds=[0.3, 0.5], executor=client.get_executor(),
                                                progress=False)
            workers = client.run(lambda: __import__("os").getpid())
    print(json.dumps({"results": batch.to_dict(), "workers": sorted(workers.values())}))
""")


def test_a_batch_on_a_local_dask_cluster_gives_the_serial_results(tmp_path):
    pytest.importorskip("distributed")
    pairs = sequence_files(tmp_path, 4)
    environment = dict(os.environ, PYTHONDONTWRITEBYTECODE="1")
    run = subprocess.run([sys.executable, "-c", DASK_BATCH, json.dumps(pairs)], capture_output=True, text=True,
                         timeout=180, env=environment, cwd=tmp_path)
    assert run.returncode == 0, run.stderr
    output = json.loads(run.stdout.splitlines()[-1])
    assert len(output["workers"]) == 2 and os.getpid() not in output["workers"]
    expected = trajeval.evaluate_sequences(pairs, thresholds=[0.3, 0.5], executor=SerialExecutor(),
                                           progress=False)
    assert output["results"] == json.loads(json.dumps(expected.to_dict()))
    loop = serial(pairs, thresholds=[0.3, 0.5])
    assert [s["runs"] for s in output["results"]["sequences"]] == \
        [json.loads(json.dumps(loop[name].to_dict()))["runs"] for name in pairs]


class SerialExecutor(concurrent.futures.Executor):
    """Runs each call at once, in the caller's thread."""

    def submit(self, fn, /, *args, **kwargs):
        future = concurrent.futures.Future()
        try:
            future.set_result(fn(*args, **kwargs))
        except BaseException as error:  # the future carries it, as an executor's does
            future.set_exception(error)
        return future


def test_importing_trajeval_imports_no_optional_package():
    code = ("import sys, trajeval; print(sorted({m.split('.')[0] for m in sys.modules} & "
            "{'dask', 'distributed', 'matplotlib', 'tqdm', 'scipy', 'pandas'}))")
    run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip() == "[]"
    # Evaluating without a plot or a progress bar needs none of them either.
    code = (f"import sys, trajeval; trajeval.evaluate_sequences([({str(EXAMPLES / 'reference.txt')!r}, "
            f"{str(EXAMPLES / 'estimate.txt')!r})], progress=False); "
            "print(sorted({m.split('.')[0] for m in sys.modules} & {'dask', 'distributed', 'matplotlib', 'tqdm'}))")
    run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip() == "[]"


def test_results_do_not_depend_on_the_executor_for_random_lists():
    generator = np.random.default_rng(8)
    pairs = [noisy_lists(int(seed)) for seed in generator.integers(0, 1000, 5)]
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        threaded = trajeval.evaluate_sequences(pairs, "world", executor=pool, progress=False)
    alone = trajeval.evaluate_sequences(pairs, "world", executor=SerialExecutor(), progress=False)
    assert threaded.to_dict() == alone.to_dict()
