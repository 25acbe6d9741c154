"""summary, risk_curves and crossings give RangeMetrics's tables of the replications cell for
cell; the spread arrays hold the file's numbers."""

import math

import numpy as np
import pandas as pd
import pytest

import rangelib
import support


def cells_equal(frame, header, rows):
    assert list(frame.columns) == header
    assert len(frame) == len(rows)
    for name in header:
        column = frame[name]
        for row, field in enumerate(rows):
            value = column.iloc[row]
            text = field[header.index(name)]
            if text is support.MISSING or text == "":
                assert value is None or value is pd.NA or (
                    isinstance(value, float) and math.isnan(value)), (name, row, value)
            elif name == "simulated":
                assert value == text
            elif isinstance(text, float) and math.isnan(text):
                assert math.isnan(value)
            else:
                assert float(value) == float(text), (name, row, value, text)


def rows_of(kind, path, start, *extra):
    status, out, err = support.run("RangeMetrics", "--table", kind, *extra, path, start)
    assert status == 0, err
    import csv
    import io
    table = list(csv.reader(io.StringIO(out)))
    return table[0], table[1:], err


@pytest.mark.filterwarnings("ignore::rangelib.RangeWarning")
def test_tables_equal_rangemetrics(shared_example):
    for path, start in [(shared_example, 1), (support.FOUR_PATCHES, 1990),
                        (support.EXAMPLE, 2000)]:
        header, rows, _ = rows_of("summary", path, start)
        cells_equal(rangelib.summary(path, start), header, rows)
        header, rows, _ = rows_of("crossings", path, start)
        cells_equal(rangelib.crossings(path, start), header, rows)
        header, rows, _ = rows_of("risk", path, start)
        cells_equal(rangelib.risk_curves(path, start), header, rows)
        header, rows, _ = rows_of("risk", path, start, "--thresholds", "0,25000.5,1e6")
        cells_equal(rangelib.risk_curves(rangelib.read_mp(path, start),
                                         thresholds=[0, 25000.5, 1e6]), header, rows)


def test_summary_types_and_missing_sections():
    with pytest.warns(rangelib.RangeWarning, match="Time to cross"):
        frame = rangelib.summary(support.FOUR_PATCHES, 1990)
    assert str(frame["replications"].dtype) == "Int64"
    assert frame["replications"].iloc[0] is pd.NA
    assert frame["simulated"].iloc[0] is None
    assert math.isnan(frame["ema"].iloc[0])
    assert frame["last_year"].iloc[0] == 1993
    assert len(frame.attrs["warnings"]) == 3


def test_malformed_section_raises(write_mp, shared_example):
    text = open(shared_example, "rb").read().replace(b"Time to cross\n0 1000\n",
                                                     b"Time to cross\n0 x\n")
    path = write_mp(text)
    with pytest.raises(rangelib.MPFileError, match=r'section "Time to cross", line 28929: "x"'):
        rangelib.crossings(path, 1)
    assert len(rangelib.risk_curves(path, 1)) > 0  # needs only the distributions


def test_spread_arrays_hold_the_files_numbers(shared_example):
    plain = rangelib.read_mp(shared_example, 1)
    with pytest.raises(ValueError, match="spread=True"):
        plain.abundance_sd
    model = rangelib.read_mp(shared_example, 1, spread=True)
    np.testing.assert_array_equal(model.abundance, plain.abundance)
    lines = open(shared_example, encoding="latin-1").read().split("\n")
    names = [line.split(",")[0] for line in lines if line.startswith("Pop ") and "," in line]
    block = lines.index("Pop. 7")
    column = list(model.patches["patch"]).index(names[6])
    for k in range(100):
        mean, sd, low, high = map(float, lines[block + 1 + k].split())
        assert model.abundance[k, column] == mean
        assert model.abundance_sd[k, column] == sd
        assert model.abundance_min[k, column] == low
        assert model.abundance_max[k, column] == high
    assert not model.abundance_max.flags.writeable


SPREAD_COLUMNS = ["year", "total", "total_sd", "total_min", "total_max", "occupied_mean",
                  "occupied_sd", "occupied_min", "occupied_max"]


def test_replication_columns_equal_rangemetrics(shared_example, write_mp):
    assert not set(SPREAD_COLUMNS[2:]) & set(rangelib.COLUMNS)  # not in the default table
    joined = ",".join(SPREAD_COLUMNS)
    for missing in ("nan", "na"):
        header, rows = support.range_metrics("--columns", joined, shared_example, 1990)
        frame = rangelib.range_table(rangelib.read_mp(shared_example, 1990),
                                     columns=SPREAD_COLUMNS, missing=missing)
        support.assert_matches_csv(frame, header, rows, missing=missing)
    # Without "Occupancy" its columns are missing, with one warning naming the file.
    header, rows = support.range_metrics("--columns", joined, support.FOUR_PATCHES, 1990)
    with pytest.warns(rangelib.RangeWarning, match='"Occupancy" is missing') as caught:
        frame = rangelib.range_table(support.FOUR_PATCHES, 1990, columns=joined, missing="na")
    assert len(caught) == 1 and str(support.FOUR_PATCHES) in str(caught[0].message)
    support.assert_matches_csv(frame, header, rows, missing="na")
    # A malformed "Occupancy" fails only its columns.
    text = open(shared_example, "rb").read().replace(b"Occupancy\n22.00 0 22 22\n",
                                                     b"Occupancy\n22.00 0 x 22\n")
    path = write_mp(text)
    with pytest.raises(rangelib.MPFileError, match=r'section "Occupancy", line 27563: "x"'):
        rangelib.range_table(path, 1990, columns=["year", "occupied_sd"])
    assert len(rangelib.range_table(path, 1990, columns=["total_sd"])) == 100
