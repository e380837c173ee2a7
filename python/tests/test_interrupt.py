"""Ctrl-C stops a long call: SIGINT sent 0.3 s into a long solve or a long
block raises KeyboardInterrupt within 0.2 s, the next call gives its result,
and calls interrupted one after another hold no more storage than one; a
SIGINT handler that does not raise lets the call finish, and a call in
another thread is not stopped (Python handles signals in the main thread)."""
import os
import pathlib
import signal
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import trajeval

CHILD = pathlib.Path(__file__).resolve().parent / "interrupted_call.py"
SIGNAL_AFTER = 0.3
WITHIN = 0.2
if os.environ.get("TRAJEVAL_SANITIZED"):
    # Built with the sanitizers, the solve runs several times slower: its
    # first searches alone take longer than 0.3 s.  What this build checks is
    # that the call unwinds cleanly; the timing is the normal build's to check.
    SIGNAL_AFTER, WITHIN = 1.5, 1.0
NEXT_RESULT = {
    "solve": "[[[1.0, 0.0, 0.0], [0.0, 0.0, 1.0]], 4.0]",
    "pairs": "[[0, 1], [0, 2]]",
    "block": "[[[3.0]], [[2.0]], [[1.0]]]",
}


def read_line(child, deadline):
    line = child.stdout.readline()
    assert line, f"the child ended early: {child.stderr.read()}"
    assert time.monotonic() < deadline, "the child took too long"
    return line.split(" ", 1)


def interrupt(kind, repeat=1):
    """Runs the child, sends SIGINT 0.3 s into each long call, and returns
    the delays from each signal to the child's report, and what it printed
    after."""
    child = subprocess.Popen([sys.executable, str(CHILD), kind, str(repeat)], stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        deadline = time.monotonic() + 300
        delays = []
        for _ in range(repeat):
            assert read_line(child, deadline)[0].strip() == "calling"
            time.sleep(SIGNAL_AFTER)
            sent = time.monotonic()
            child.send_signal(signal.SIGINT)
            how, elapsed = read_line(child, deadline)
            delays.append(time.monotonic() - sent)
            assert how == "interrupted", f"the call ended {how} after {elapsed.strip()} s: give it more work"
            child.stdin.write("\n")
            child.stdin.flush()
        report = dict(line.rstrip("\n").split(" ", 1) for line in child.stdout)
        assert child.wait(timeout=60) == 0, child.stderr.read()
        return delays, report
    finally:
        child.kill()
        child.wait()


@pytest.mark.parametrize("kind", ["solve", "pairs", "block"])
def test_sigint_stops_a_long_call(kind):
    delays, report = interrupt(kind)
    assert delays[0] < WITHIN, f"KeyboardInterrupt came {delays[0]:.3f} s after the signal"
    assert report["next"] == NEXT_RESULT[kind]


def test_interrupted_calls_leave_nothing_behind():
    # Each solve holds about 130 MB at its peak (the matrix of 3000 x 2700
    # costs is copied into rows); five interrupted solves must not hold five
    # times that.
    _, once = interrupt("solve", 1)
    delays, five = interrupt("solve", 5)
    assert max(delays) < WITHIN, delays
    assert int(five["peak"]) < int(once["peak"]) + 20 * 1024, (once, five)
    assert int(five["resident"]) < int(once["resident"]) + 20 * 1024, (once, five)


def test_a_handler_that_does_not_raise_lets_the_call_finish():
    generator = np.random.default_rng(3)
    cost = np.asfortranarray(generator.integers(0, 1000, size=(1500, 1500)).astype(float))
    expected = trajeval.optimal_assignment(cost)
    seen = []
    previous = signal.signal(signal.SIGINT, lambda number, frame: seen.append(number))
    try:
        timer = threading.Timer(0.05, os.kill, (os.getpid(), signal.SIGINT))
        timer.start()
        started = time.perf_counter()
        assignment, total = trajeval.optimal_assignment(cost)
        elapsed = time.perf_counter() - started
        timer.join()
    finally:
        signal.signal(signal.SIGINT, previous)
    assert elapsed > 0.05 or not seen, "the call ended before the signal: give it more work"
    assert seen == [signal.SIGINT]
    assert np.array_equal(assignment, expected[0]) and total == expected[1]


def test_a_call_in_another_thread_runs_to_its_end():
    # SIGINT reaches the main thread's handler, which raises there, not in
    # the thread that computes.
    generator = np.random.default_rng(4)
    cost = np.asfortranarray(generator.integers(0, 1000, size=(1500, 1500)).astype(float))
    results = []
    worker = threading.Thread(target=lambda: results.append(trajeval.optimal_assignment(cost)))
    interrupted = False
    worker.start()
    try:
        time.sleep(0.05)
        os.kill(os.getpid(), signal.SIGINT)
        while worker.is_alive():
            worker.join(0.01)
    except KeyboardInterrupt:
        interrupted = True
        worker.join()
    assert interrupted
    assert len(results) == 1 and results[0][1] == trajeval.optimal_assignment(cost)[1]
