"""range_table and occupied give RangeMetrics's tables cell for cell."""

import pytest

import rangelib
import support

# range_table's options, each also given to RangeMetrics on its command line.
OPTION_SETS = [
    {},
    {"axis": "X", "proportion": 0.25},
    {"proportion": 1},
    {"clean": 3},
    {"smooth": "median", "window": 5},
    {"smooth": "mean", "window": 4},
    {"smooth": "exponential", "alpha": 0.3},
    {"clean": 2, "smooth": "mean", "window": 3, "axis": "X"},
    {"columns": ["shift_y", "year", "mcp_area", "occupied"]},
]


def models(generated):
    return [(support.EXAMPLE, 2000), (support.FOUR_PATCHES, 1990), *generated]


@pytest.mark.filterwarnings("ignore::rangelib.RangeWarning")
@pytest.mark.parametrize("options", OPTION_SETS, ids=repr)
def test_range_table_equals_rangemetrics(generated, options):
    for path, start in models(generated):
        header, rows = support.range_metrics(path, start, *support.options_as_arguments(options))
        support.assert_matches_csv(rangelib.range_table(path, start, **options), header, rows)
        model = rangelib.read_mp(path, start)
        support.assert_matches_csv(rangelib.range_table(model, missing="na", **options), header,
                                   rows, missing="na")


@pytest.mark.parametrize("options", [{}, {"smooth": "median", "window": 7, "axis": "X"}], ids=repr)
def test_range_table_of_the_shared_example(shared_example, options):
    header, rows = support.range_metrics(shared_example, 1, *support.options_as_arguments(options))
    support.assert_matches_csv(rangelib.range_table(shared_example, 1, **options), header, rows)


@pytest.mark.filterwarnings("ignore::rangelib.RangeWarning")
@pytest.mark.parametrize("scale", [2.5, 0.001, "resolution"])
def test_scaled_tables_equal_rangemetrics(generated, scale):
    for path, start in models(generated):
        header, rows = support.range_metrics(path, start, "--scale", scale, "--smooth", "mean")
        support.assert_matches_csv(rangelib.range_table(path, start, scale=scale, smooth="mean"),
                                   header, rows)


@pytest.mark.filterwarnings("ignore::rangelib.RangeWarning")
@pytest.mark.parametrize("scale", [1.0, 2.5, "resolution"])
def test_occupied_equals_the_patch_table_of_rangemetrics(generated, scale):
    for path, start in models(generated):
        header, rows = support.range_metrics(path, start, "--table", "patches", "--scale", scale)
        support.assert_matches_csv(rangelib.occupied(path, start, scale=scale), header, rows)


def test_the_fixtures_hold_nan_and_empty_fields():
    # So that the comparisons above tell a NaN figure from a missing one: the four-patch
    # fixture's last year holds no individuals (NaN centroids), its first year has no shift.
    header, rows = support.range_metrics(support.FOUR_PATCHES, 1990)
    cells = [cell for row in rows for cell in row]
    assert support.MISSING in cells
    assert any(isinstance(cell, float) and cell != cell for cell in cells)


def test_warnings_of_the_library_reach_the_caller():
    with pytest.warns(rangelib.RangeWarning) as caught:
        frame = rangelib.range_table(support.FOUR_PATCHES, 1990, smooth="median", window=5)
    texts = [str(warning.message) for warning in caught]
    assert texts == frame.attrs["warnings"] and len(texts) == 1
    assert texts[0].startswith(f'"{support.FOUR_PATCHES}": the smoothing window of 5 years')
    assert frame["centroid_x"].isna().all()
    with pytest.warns(rangelib.RangeWarning, match="resolution"):
        frame = rangelib.range_table(support.EXAMPLE, 2000, scale="resolution")
    assert frame.attrs["scale"] == 1.0 and len(frame.attrs["warnings"]) == 1
    with pytest.warns(rangelib.RangeWarning, match="resolution"):
        assert rangelib.occupied(support.EXAMPLE, 2000, scale="resolution").attrs["scale"] == 1.0


def test_the_scale_applied_is_kept(generated):
    path, start = generated[-1]  # a map resolution of 0.5
    assert rangelib.range_table(path, start, scale="resolution").attrs["scale"] == 0.5
    assert rangelib.occupied(path, start, scale=3).attrs["scale"] == 3.0


def test_occupied_lists_the_patches_of_siftoccupied(generated):
    for path, start in models(generated):
        frame = rangelib.occupied(path, start)
        assert list(frame.columns) == ["year", "patch", "x", "y", "abundance"]
        status, listing, err = support.run("SiftOccupied", path, start)
        assert status == 0, err
        lines = []
        for year, group in frame.groupby("year", sort=True):
            cells = "".join(f"{x:g},{y:g},{a:g} " for x, y, a in
                            zip(group["x"], group["y"], group["abundance"]))
            lines.append(f"{year}:{cells}")
        expected = [line for line in listing.splitlines() if line.split(":", 1)[1]]
        assert lines == expected
        assert (frame["abundance"] > 0).all()


def test_model_methods_give_the_same_tables(generated):
    path, start = generated[0]
    model = rangelib.read_mp(path, start)
    assert model.range_table(smooth="mean").equals(rangelib.range_table(path, start, smooth="mean"))
    assert model.occupied().equals(rangelib.occupied(path, start))
