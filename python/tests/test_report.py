"""rangelib.report: the page RangeReport writes, byte for byte, for the same request; its
warnings are RangeReport's; a failed run leaves an existing page as it was."""

import warnings

import pytest

import rangelib
import support

# A habitat raster GDAL reads from text (an ASCII grid): 4 x 4 cells of 100 map units, the
# north-west corner at (500000, 5100000).
ASCII_GRID = ("ncols 4\nnrows 4\nxllcorner 500000\nyllcorner 5099600\ncellsize 100\n"
              + "1 1 1 1\n" * 4)


def range_report(tmp_path, model, start, arguments):
    """(page bytes, warnings) of RangeReport for the model and options."""
    page = tmp_path / "tool.html"
    status, _, err = support.run("RangeReport", model, start, "--output", page, *arguments)
    assert status == 0, err
    # RangeReport writes its warnings as every tool does, "warning: " in front.
    return page.read_bytes(), [line.removeprefix("warning: ") for line in err.splitlines()]


def package_report(tmp_path, model, start, options):
    page = tmp_path / "package.html"
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        written = rangelib.report(model, start, output=page, **options)
    assert written == str(page)
    said = [str(w.message) for w in caught if issubclass(w.category, rangelib.RangeWarning)]
    return page.read_bytes(), said


# (RangeReport's options, rangelib.report's keywords): the same request.
REQUESTS = [
    ([], {}),
    (["--axis", "X", "--proportion", "0.25", "--clean", "2"],
     {"axis": "X", "proportion": 0.25, "clean": 2}),
    (["--smooth", "median", "--window", "4"], {"smooth": "median", "window": 4}),
    (["--smooth", "exponential", "--alpha", "0.3"], {"smooth": "exponential", "alpha": 0.3}),
    (["--scale", "2.5", "--title", "A <title> & more"], {"scale": 2.5, "title": "A <title> & more"}),
    (["--scale", "resolution"], {"scale": "resolution"}),
]


@pytest.mark.parametrize("arguments, options", REQUESTS, ids=lambda r: " ".join(r)
                         if isinstance(r, list) else None)
def test_page_equals_rangereports(tmp_path, generated, arguments, options):
    for model, start in [(support.EXAMPLE, 2000), generated[3], (support.FOUR_PATCHES, 2000)]:
        tool, tool_warnings = range_report(tmp_path, model, start, arguments)
        package, package_warnings = package_report(tmp_path, model, start, options)
        assert package == tool, (model, arguments)
        assert package_warnings == tool_warnings


def test_page_of_the_real_model_equals_rangereports(tmp_path, shared_example):
    tool, _ = range_report(tmp_path, shared_example, 1990, ["--clean", "3"])
    package, _ = package_report(tmp_path, shared_example, 1990, {"clean": 3})
    assert package == tool


@pytest.mark.skipif(not rangelib._core.gdal_available(),
                    reason="the package was built without GDAL")
def test_georeferenced_page_equals_rangereports(tmp_path):
    raster = tmp_path / "habitat.asc"
    raster.write_text(ASCII_GRID)
    tool, _ = range_report(tmp_path, support.EXAMPLE, 2000,
                           ["--georef", raster, "--cell-length", "9.975"])
    package, _ = package_report(tmp_path, support.EXAMPLE, 2000,
                                {"georef": raster, "cell_length": 9.975})
    assert package == tool


def test_default_output_and_a_model(tmp_path):
    model = tmp_path / "southward.mp"
    model.write_bytes(support.EXAMPLE.read_bytes())
    written = rangelib.report(model, 2000)
    assert written == str(tmp_path / "southward.html")
    loaded = rangelib.read_mp(model, 2000)
    again = rangelib.report(loaded, output=tmp_path / "again.html")
    assert (tmp_path / "again.html").read_bytes() == (tmp_path / "southward.html").read_bytes()
    assert again == str(tmp_path / "again.html")


@pytest.mark.parametrize("failing", ["malformed model", "missing folder", "bad option"])
def test_failure_leaves_the_old_page(tmp_path, write_mp, failing):
    page = tmp_path / "page.html"
    page.write_text("the old page")
    model, output, options = support.EXAMPLE, page, {}
    if failing == "malformed model":
        model = write_mp("Broken\nPop A,1,x\n")
        error = rangelib.MPFileError
    elif failing == "missing folder":
        output = tmp_path / "absent" / "page.html"
        error = OSError
    else:
        options = {"proportion": 2}
        error = ValueError
    with pytest.raises(error):
        rangelib.report(model, 2000, output=output, **options)
    assert page.read_text() == "the old page"
    assert sorted(path.name for path in tmp_path.iterdir()) == sorted(
        ["page.html"] + [path.name for path in tmp_path.iterdir() if path.suffix == ".mp"])
