"""Run by test_interrupt.py in a process of its own: makes a long call of one
kind, tells the test when it starts, and reports how it ended; then makes a
small call of the same command and prints its result, and reports what the
process holds.

    python interrupted_call.py solve|block|pairs [repeat]
"""
import resource
import signal
import sys
import time

import numpy as np

import trajeval


def long_solve():
    # Whole-number miss counts of a user-shaped evaluation, 3000 x 2700: the
    # searches run for about two seconds.
    generator = np.random.default_rng(1)
    rows, columns = 3000, 2700
    lengths = generator.integers(100, 400, rows + columns)
    cost = (lengths[:rows, None] + lengths[None, rows:]).astype(float)
    near = generator.random((rows, columns)) < 0.003
    cost[near] = generator.integers(0, 50, near.sum())
    return np.asfortranarray(cost)


def long_lists():
    # 400 x 400 trajectories of 2000 frames whose spans all meet: about two
    # seconds in box mode.
    generator = np.random.default_rng(2)

    def trajectory(first):
        frames = np.arange(first, first + 2000, dtype=float)
        values = generator.random((2000, 6)) * [10, 10, 1, 1, 1, 1] + [0, 0, 5, 5, 0, 0]
        return np.asfortranarray(np.column_stack([frames, np.zeros(2000), values]))

    return [trajectory(int(k % 97)) for k in range(400)], [trajectory(int(k % 89)) for k in range(400)]


def main(kind, repeat):
    if kind == "block":
        list_a, list_b = long_lists()
        call = lambda: trajeval.track_pair_errors(list_a, list_b, 0.5, False)  # noqa: E731
        small = lambda: trajeval.track_pair_errors(  # noqa: E731
            [[[1, 0, 10, 10, 20, 40, 0, 0], [2, 0, 11, 10, 20, 40, 0, 0]]],
            [[[1, 0, 10, 10, 20, 40, 0, 0], [2, 0, 30, 10, 20, 40, 0, 0], [3, 0, 30, 10, 20, 40, 0, 0]]], 0.5,
            False)
    else:
        cost = long_solve()
        function = trajeval.optimal_assignment if kind == "solve" else trajeval.assignment_pairs
        call = lambda: function(cost)  # noqa: E731
        small = lambda: function([[1, 5, 9], [2, 8, 3]])  # noqa: E731
    for _ in range(repeat):
        print("calling", flush=True)
        started = time.perf_counter()
        try:
            call()
            print("finished", time.perf_counter() - started, flush=True)
        except KeyboardInterrupt:
            print("interrupted", time.perf_counter() - started, flush=True)
        # Ready for the next signal only once the test has seen the line.
        sys.stdin.readline()
    print("next", repr([np.asarray(output).tolist() for output in small()]), flush=True)
    print("peak", resource.getrusage(resource.RUSAGE_SELF).ru_maxrss, flush=True)
    with open("/proc/self/statm") as statm:
        print("resident", int(statm.read().split()[1]) * resource.getpagesize() // 1024, flush=True)


if __name__ == "__main__":
    signal.signal(signal.SIGINT, signal.default_int_handler)
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 1)
