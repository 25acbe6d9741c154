"""range_tables: many files as one table, on local threads or a Dask cluster."""

import logging

import pandas as pd
import pytest

import rangelib
import support

UNKNOWN_PATCH = "Pop A,1,2\nPop B,3,4\nMigration\nPop. ALL\n10\nPop. 7\n10\nPop. 1\n20\n"
ENDS_EARLY = "Pop A,1,2\nMigration\nPop. ALL\n10\n20\nPop. 1\n50\n"


def assert_matches_rangemetrics(table, paths, start, options):
    """The table is RangeMetrics's table of all the files at once (whose --columns must name
    the file column to have it)."""
    if "columns" in options:
        options = {**options, "columns": ["file", *options["columns"]]}
    header, rows = support.range_metrics(*paths, start, *support.options_as_arguments(options))
    support.assert_matches_csv(table, header, rows)


def assert_matches_each_file(table, paths, start, options):
    """Each file's rows are RangeMetrics's table for that file, in the order of `paths`."""
    assert table.columns[0] == "file"
    assert table["file"].tolist() == [str(p) for p in paths for _ in range(
        len(rangelib.read_mp(p, start).years))]
    offset = 0
    for path in paths:
        header, rows = support.range_metrics(path, start, *support.options_as_arguments(options))
        part = table.iloc[offset:offset + len(rows), 1:].reset_index(drop=True)
        support.assert_matches_csv(part, header, rows)
        offset += len(rows)
    assert offset == len(table)


def test_local_batch_equals_rangemetrics_file_by_file(generated):
    paths = [generated[1][0], support.EXAMPLE, generated[0][0], support.EXAMPLE]
    for options in ({}, {"smooth": "median", "window": 3, "columns": ["year", "shift_x"]}):
        table = rangelib.range_tables(paths, 1950, **options)
        assert_matches_each_file(table, paths, 1950, options)
        assert_matches_rangemetrics(table, paths, 1950, options)
        pd.testing.assert_frame_equal(table, rangelib.range_tables(paths, 1950, workers=1,
                                                                   **options))
        assert table.attrs == {"failed": [], "warnings": []}


def test_a_failing_file_is_named(generated, write_mp, tmp_path):
    good = generated[0][0]
    unknown = write_mp(UNKNOWN_PATCH)
    with pytest.raises(rangelib.MPFileError) as raised:
        rangelib.range_tables([good, unknown], 1950)
    assert str(raised.value) == f'"{unknown}": Patch does not exist'
    ends_early = write_mp(ENDS_EARLY)
    with pytest.raises(rangelib.MPFileError) as raised:  # already named: left as it is
        rangelib.range_tables([ends_early, good], 1950)
    assert str(raised.value) == support.run("RangeMetrics", ends_early, 1950)[2].rstrip("\n")
    with pytest.raises(FileNotFoundError) as raised:
        rangelib.range_tables([good, tmp_path / "absent.mp"], 1950)
    assert raised.value.filename == str(tmp_path / "absent.mp")


def test_kept_failures_are_listed(generated, write_mp, tmp_path):
    good = generated[0][0]
    unknown, absent = write_mp(UNKNOWN_PATCH), tmp_path / "absent.mp"
    table = rangelib.range_tables([unknown, good, absent], 1950, errors="keep")
    pd.testing.assert_frame_equal(table, rangelib.range_tables([good], 1950))
    assert table.attrs["failed"] == [
        {"file": str(unknown), "error": "MPFileError", "message": "Patch does not exist"},
        {"file": str(absent), "error": "FileNotFoundError",
         "message": f"[Errno 2] No such file or directory: '{absent}'"},
    ]
    nothing = rangelib.range_tables([unknown], 1950, errors="keep", columns="year,total",
                                    missing="na")
    assert len(nothing) == 0 and list(nothing.columns) == ["file", "year", "total"]
    assert [str(t) for t in nothing.dtypes] == ["object", "int64", "Float64"]
    empty = rangelib.range_tables([], 1950)
    assert list(empty.columns) == ["file", *rangelib.COLUMNS]
    with pytest.raises(ValueError, match="^errors: "):
        rangelib.range_tables([good], 1950, errors="skip")


def test_dask_cluster_gives_the_local_table(generated, write_mp):
    from distributed import Client, LocalCluster

    paths = [support.EXAMPLE, generated[1][0], generated[0][0]]
    unknown = write_mp(UNKNOWN_PATCH)
    options = {"smooth": "mean", "window": 3, "axis": "X"}
    local = rangelib.range_tables(paths, 1950, **options)
    # Two worker processes on the loopback interface, shut down when the block ends.
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None, silence_logs=logging.ERROR) as cluster, \
            Client(cluster, timeout=120) as client:
        remote = rangelib.range_tables(paths, 1950, client=client, **options)
        kept = rangelib.range_tables([paths[0], unknown, *paths[1:]], 1950, client=client,
                                     errors="keep", **options)
        with pytest.raises(rangelib.MPFileError, match=f'^"{unknown}": Patch does not exist$'):
            rangelib.range_tables([paths[0], unknown], 1950, client=client)
        workers = {worker for worker in client.scheduler_info()["workers"]}
        assert len(workers) == 2 and all(w.startswith("tcp://127.0.0.1:") for w in workers)
    pd.testing.assert_frame_equal(remote, local, check_exact=True)
    pd.testing.assert_frame_equal(kept, local, check_exact=True)
    assert kept.attrs["failed"] == [{"file": str(unknown), "error": "MPFileError",
                                     "message": "Patch does not exist"}]
    assert_matches_rangemetrics(remote, paths, 1950, options)
