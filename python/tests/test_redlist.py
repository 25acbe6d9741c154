"""red_list gives RangeMetrics --table redlist cell for cell, and range_table the aoo and eoo
columns RangeMetrics writes; the Red List's refusals are RangeMetrics's."""

import csv
import io
import math

import pandas as pd
import pytest

import rangelib
import support

WHOLE = ("first_year", "last_year")


def redlist_rows(path, start, options):
    arguments = [text.replace("_", "-") if text.startswith("--") else text
                 for text in support.options_as_arguments(options)]
    status, out, err = support.run("RangeMetrics", "--table", "redlist", *arguments, path, start)
    assert status == 0, err
    records = list(csv.reader(io.StringIO(out, newline="")))
    return records[0], records[1:]


def assert_equals_csv(frame, header, rows):
    """Every cell as RangeMetrics writes it: the value's double read back from its text, the
    years as whole numbers, the texts as they are; an empty field missing."""
    assert list(frame.columns) == header
    assert len(frame) == len(rows)
    for position, name in enumerate(header):
        values = frame[name].tolist()
        for row, text in enumerate(r[position] for r in rows):
            got = values[row]
            where = f"{name}, row {row}: {got!r} against {text!r}"
            if text == "":
                assert got is None or got is pd.NA or (
                    isinstance(got, float) and math.isnan(got)), where
            elif name == "value":
                assert support.same_double(got, float(text)), where
            elif name in WHOLE:
                assert int(got) == got == int(text), where
            else:
                assert got == text, where
    assert frame["value"].dtype == "float64"
    assert all(str(frame[name].dtype) == "Int64" for name in WHOLE)


CASES = [
    # The real model: E from its "Time to cross" with intervals of 2 steps.
    ("shared", 1, {"generation_length": 3.5, "scale": 1}),
    ("shared", 1, {"generation_length": 40, "scale": 0.1}),  # 3G beyond 100 years
    ("shared", 1, {"generation_length": 2, "scale": 0.5, "assessment_year": 30, "clean": 3}),
    ("four", 1990, {"generation_length": 1, "scale": 1, "assessment_year": 1991}),
    ("example", 2000, {"generation_length": 2.5, "scale": 2}),
]


@pytest.mark.filterwarnings("ignore::rangelib.RangeWarning")
@pytest.mark.parametrize("which, start, options", CASES)
def test_red_list_equals_rangemetrics(request, which, start, options):
    path = {"four": support.FOUR_PATCHES, "example": support.EXAMPLE}.get(which)
    if path is None:
        path = request.getfixturevalue("shared_example")
    header, rows = redlist_rows(path, start, options)
    assert_equals_csv(rangelib.red_list(path, start, **options), header, rows)
    model = rangelib.read_mp(path, start)
    assert_equals_csv(rangelib.red_list(model, **options), header, rows)


def test_red_list_warnings_and_refusals():
    with pytest.warns(rangelib.RangeWarning, match='"Time to cross" is missing'):
        frame = rangelib.red_list(support.FOUR_PATCHES, 1990, generation_length=1, scale=1)
    assert frame["criterion"].tolist()[-1] == "overall"
    # A year the file lacks fails as RangeMetrics fails, naming the file and its years.
    status, _, err = support.run("RangeMetrics", "--table", "redlist", "--generation-length", "1",
                                 "--scale", "1", "--assessment-year", "1989",
                                 support.FOUR_PATCHES, 1990)
    assert status == 2
    with pytest.raises(rangelib.MPFileError) as raised:
        rangelib.red_list(support.FOUR_PATCHES, 1990, generation_length=1, scale=1,
                          assessment_year=1989)
    assert str(raised.value) + "\n" == err
    assert "1990 to 1993" in err


def test_range_table_gives_aoo_and_eoo(shared_example):
    for path, start, scale in [(shared_example, 1, 0.1), (support.FOUR_PATCHES, 1990, 1),
                               (support.EXAMPLE, 2000, 0.25)]:
        header, rows = support.range_metrics("--scale", scale, "--columns",
                                             "year,occupied,mcp_area,aoo,eoo", path, start)
        frame = rangelib.range_table(path, start, scale=scale,
                                     columns=["year", "occupied", "mcp_area", "aoo", "eoo"])
        support.assert_matches_csv(frame, header, rows)
    assert {"aoo", "eoo"} <= set(rangelib.EVERY_COLUMN) - set(rangelib.COLUMNS)
