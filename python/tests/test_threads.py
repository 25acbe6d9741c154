"""One Model used from many Python threads at once gives the tables it gives one thread."""

import threading

import rangelib

OPTION_SETS = [
    {},
    {"axis": "X", "proportion": 0.3},
    {"clean": 3, "smooth": "median", "window": 5},
    {"smooth": "exponential", "alpha": 0.2, "columns": ["year", "weighted_y", "shift_y"]},
]


def test_many_threads_share_one_model(generated):
    path, start = generated[1]
    expected = [rangelib.range_table(path, start, **options) for options in OPTION_SETS]
    expected_occupied = rangelib.occupied(path, start)

    # A fresh model: the first calls of the threads race to build its walk order.
    model = rangelib.read_mp(path, start)
    threads_count, rounds = 8, 6
    start_together = threading.Barrier(threads_count)
    failures = []

    def work(number):
        try:
            start_together.wait(timeout=60)
            for round_number in range(rounds):
                which = (number + round_number) % len(OPTION_SETS)
                frame = rangelib.range_table(model, **OPTION_SETS[which])
                if not frame.equals(expected[which]):
                    failures.append(f"thread {number}, round {round_number}: {OPTION_SETS[which]}")
                if round_number == number % rounds:
                    if not rangelib.occupied(model).equals(expected_occupied):
                        failures.append(f"thread {number}: occupied")
                    model.abundance  # noqa: B018 - built by whichever thread comes first
        except Exception as error:  # noqa: BLE001 - reported below
            failures.append(f"thread {number}: {error!r}")

    threads = [threading.Thread(target=work, args=(n,)) for n in range(threads_count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(timeout=300)
    assert not any(thread.is_alive() for thread in threads)
    assert failures == []
