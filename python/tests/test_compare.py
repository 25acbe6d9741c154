"""compare and differences: scenarios against a baseline, cell for cell RangeMetrics's --table
comparison and differences, from paths and read models, on threads and over a Dask cluster."""

import logging
import shutil

import numpy as np
import pandas as pd
import pytest

import rangelib
import support

SCENARIOS = support.ROOT / "tests" / "fixtures" / "scenarios"
BASE, WARMER, DRY, LONGER = (str(SCENARIOS / f"{name}.mp") for name in
                             ("base", "warmer", "dry", "longer"))
FUNCTIONS = {"comparison": rangelib.compare, "differences": rangelib.differences}


def rangemetrics(kind, baseline, files, options=()):
    return support.range_metrics("--table", kind, "--baseline", baseline, *files, 2000, *options)


@pytest.mark.parametrize("kind", FUNCTIONS)
@pytest.mark.parametrize("options", [{}, {"scale": "resolution", "clean": 2},
                                     {"smooth": "median", "window": 3, "axis": "X"}])
def test_tables_are_rangemetrics_cell_for_cell(kind, options):
    files = [WARMER, BASE, DRY, WARMER]
    with pytest.warns(rangelib.RangeWarning, match="Min.  Max.  Ter."):
        table = FUNCTIONS[kind](files, 2000, baseline=BASE, **options)
    header, rows = rangemetrics(kind, BASE, files, support.options_as_arguments(options))
    support.assert_matches_csv(table, header, rows)
    assert table.attrs["failed"] == [] and len(table.attrs["warnings"]) == 2
    # Read models give the same table as their paths.
    models = [rangelib.read_mp(path, 2000) for path in files]
    with pytest.warns(rangelib.RangeWarning):
        read = FUNCTIONS[kind](models, baseline=rangelib.read_mp(BASE, 2000), **options)
    pd.testing.assert_frame_equal(read, table, check_exact=True)


def test_the_worked_example_and_its_gaps():
    with pytest.warns(rangelib.RangeWarning):
        table = rangelib.compare([WARMER, DRY], 2000, baseline=BASE)
    assert table["file"].tolist() == [BASE, WARMER, DRY]
    assert table["last_occupied"].dtype == np.int64
    assert table["ema_change"].tolist()[:2] == [0, -1 / 3]
    assert table["shift_per_decade"].tolist()[:2] == [25, 30]
    assert np.isnan(table.loc[2, ["ema", "centroid_distance", "shift_x"]].astype(float)).all()


def test_a_file_of_other_years_raises_or_is_left_out():
    message = (f'"{LONGER}": the years 2000 to 2003 are not the baseline\'s years, 2000 to 2002 '
               f'("{BASE}"): a scenario must cover the same years')
    for function in FUNCTIONS.values():
        with pytest.raises(rangelib.MPFileError) as raised:
            function([WARMER, LONGER], 2000, baseline=BASE)
        assert str(raised.value) == message
        kept = function([LONGER, WARMER], 2000, baseline=BASE, errors="keep")
        assert kept.attrs["failed"] == [{"file": LONGER, "error": "MPFileError",
                                         "message": message}]
        pd.testing.assert_frame_equal(kept, function([WARMER], 2000, baseline=BASE))
    # The first failing file in order is the one raised: a file that cannot be read after one
    # of other years.
    with pytest.raises(rangelib.MPFileError, match="2000 to 2003"):
        rangelib.compare([LONGER, SCENARIOS / "absent.mp"], 2000, baseline=BASE)
    with pytest.raises(FileNotFoundError):
        rangelib.compare([WARMER], 2000, baseline=SCENARIOS / "absent.mp", errors="keep")


@pytest.mark.parametrize("call, error, message", [
    (lambda: rangelib.compare([WARMER], 2000), ValueError, "compare() requires baseline"),
    (lambda: rangelib.differences([WARMER], 2000, baseline=BASE, columns=["year"]), ValueError,
     "columns: applies only to range_table()"),
    (lambda: rangelib.range_table(WARMER, 2000, baseline=BASE), ValueError,
     "baseline: applies only to compare() and differences()"),
    (lambda: rangelib.compare([WARMER], None, baseline=BASE), ValueError,
     "start_year: required when a source is a path"),
    (lambda: rangelib.compare([WARMER], 2000, baseline=BASE, errors="skip"), ValueError,
     "errors: 'skip' is neither 'raise' nor 'keep'"),
])
def test_requests_the_library_refuses(call, error, message):
    with pytest.raises(error) as raised:
        call()
    assert str(raised.value) == message


def test_hundreds_of_files_on_a_dask_cluster_give_the_local_table(tmp_path):
    from distributed import Client, LocalCluster

    files = []
    for k in range(240):
        files.append(str(tmp_path / f"scenario_{k:03}.mp"))
        shutil.copyfile(WARMER if k % 3 else BASE, files[-1])
    files.insert(100, LONGER)
    local = {kind: function(files, 2000, baseline=BASE, errors="keep", workers=3)
             for kind, function in FUNCTIONS.items()}
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None, silence_logs=logging.ERROR) as cluster, \
            Client(cluster, timeout=120) as client:
        for kind, function in FUNCTIONS.items():
            remote = function(files, 2000, baseline=BASE, errors="keep", client=client)
            pd.testing.assert_frame_equal(remote, local[kind], check_exact=True)
            assert remote.attrs == local[kind].attrs
    del files[100]
    for kind in FUNCTIONS:
        header, rows = rangemetrics(kind, BASE, files, ("--jobs", "8"))
        support.assert_matches_csv(local[kind], header, rows)
