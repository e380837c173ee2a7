"""Calls from several threads at once, on shared read-only inputs and on
inputs of their own, give what one thread gives; and since the functions
release the GIL while they compute, two large solves in two threads take
less time than one after the other (printed, not asserted: timings on a
shared machine are noise, results are not)."""
import threading
import time

import numpy as np
import pytest

import trajeval
from support import assert_same_bits, noisy_lists

THREADS = 8


def in_threads(work, count=THREADS):
    """Runs work(k) for k in range(count), each in a thread of its own, all
    released at once; returns the results in order."""
    results = [None] * count
    failures = []
    start = threading.Barrier(count)

    def run(k):
        try:
            start.wait()
            results[k] = work(k)
        except BaseException as failure:  # noqa: B902 - handed to the test
            failures.append(failure)

    threads = [threading.Thread(target=run, args=(k,)) for k in range(count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    if failures:
        raise failures[0]
    return results


def mixed_layouts(trajectories):
    """Fortran-ordered float64 (read in place), C-ordered (copied) and int32
    (converted) trajectories in one list."""
    forms = []
    for k, t in enumerate(trajectories):
        if k % 3 == 0:
            forms.append(np.asfortranarray(t))
        elif k % 3 == 1:
            forms.append(np.ascontiguousarray(t))
        else:
            forms.append(np.round(t).astype(np.int32))
    return forms


def calls(list_a, list_b, cost):
    return [
        trajeval.track_pair_errors(list_a, list_b, 0.5, False),
        trajeval.track_pair_errors(list_a, list_b, 0.7, True),
        trajeval.optimal_assignment(cost),
        trajeval.assignment_pairs(cost),
    ]


def assert_same_calls(actual, expected):
    a_box, a_world, (a_assignment, a_total), a_pairs = actual
    e_box, e_world, (e_assignment, e_total), e_pairs = expected
    for got, wanted in zip(a_box + a_world, e_box + e_world):
        assert_same_bits(got, wanted)
    assert_same_bits(a_assignment, e_assignment)
    assert_same_bits(a_total, e_total)
    for got, wanted in zip(a_pairs, e_pairs):
        assert got.tolist() == wanted.tolist()


def inputs_for(seed):
    list_a, list_b = noisy_lists(seed, count_a=30, count_b=25)
    cost = np.random.default_rng(seed).standard_normal((120, 90))
    return mixed_layouts(list_a * 4), mixed_layouts(list_b * 4), cost


def test_shared_read_only_inputs():
    list_a, list_b, cost = inputs_for(21)
    copies = [t.copy() for t in list_a + list_b] + [cost.copy()]
    expected = calls(list_a, list_b, cost)
    for result in in_threads(lambda k: [calls(list_a, list_b, cost) for _ in range(3)]):
        for repeat in result:
            assert_same_calls(repeat, expected)
    # Nothing was written into the inputs.
    for original, now in zip(copies, list_a + list_b + [cost]):
        assert_same_bits(now, original)


def test_inputs_of_their_own():
    inputs = [inputs_for(100 + k) for k in range(THREADS)]
    expected = [calls(*inputs[k]) for k in range(THREADS)]
    for k, result in enumerate(in_threads(lambda k: calls(*inputs[k]))):
        assert_same_calls(result, expected[k])


def test_two_solves_at_once_take_less_time_than_one_after_the_other(capsys):
    generator = np.random.default_rng(31)
    size = 2500
    costs = [np.asfortranarray(generator.random((size, size))) for _ in range(2)]
    list_a, list_b = noisy_lists(32, count_a=60, count_b=60)
    lists = [(list_a * 12, list_b * 12), (list_b * 12, list_a * 12)]

    def solve(k):
        return trajeval.optimal_assignment(costs[k])

    def block(k):
        return trajeval.track_pair_errors(*lists[k], 0.7, True)

    figures = []
    for name, work in (("optimal_assignment, uniform 2500 x 2500", solve),
                       ("track_pair_errors, 720 x 720 trajectories, world mode", block)):
        work(0)  # warm: pages of the inputs and the allocator
        begin = time.perf_counter()
        sequential = [work(0), work(1)]
        one_after_the_other = time.perf_counter() - begin
        begin = time.perf_counter()
        together = in_threads(work, count=2)
        at_once = time.perf_counter() - begin
        for got, wanted in zip(together, sequential):
            for g, w in zip(got, wanted):
                assert_same_bits(g, w)
        figures.append(f"{name}: one after the other {one_after_the_other:.3f} s, in two threads "
                       f"{at_once:.3f} s, ratio {at_once / one_after_the_other:.2f}")
    with capsys.disabled():
        print()
        for figure in figures:
            print("  " + figure)
