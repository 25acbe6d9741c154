"""RangeReport's page in a real browser (headless Chromium), the way its readers meet it: opened
from a file:// address, driven with the slider, the keyboard and the buttons.

Every figure the page shows is held against the tools: the yearly table and the chosen year's
total and occupied count against RangeMetrics with the same options, the map's occupied patches
against SiftOccupied's listing, each year's polygon against RangeMetrics's mcp_area.
"""

import math
import time
from pathlib import Path

import pytest
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from conftest import ROOT, run, tool

SOUTHWARD = ROOT / "examples" / "southward.mp"
FOUR_PATCHES = ROOT / "tests" / "fixtures" / "four_patches.mp"


def supports_scale():
    return "--scale" in run([tool("RangeMetrics"), "--help"]).stdout.decode()


# (name, model, start year, options). The options run through every figure option of the tools.
CASES = [
    ("southward", "southward", 2000, []),
    ("four patches, the last year empty", "four", 2000, []),
    ("southward, x edges smoothed by mean", "southward", 2000,
     ["--axis", "x", "--proportion", "0.25", "--smooth", "mean", "--window", "4"]),
    ("generated, median", "generated", 1990, ["--smooth", "median", "--window", "5"]),
    ("generated, cleaned, exponential", "generated", 1990,
     ["--clean", "3", "--smooth", "exponential", "--alpha", "0.3"]),
    ("shared example", "shared", 2000, []),
    ("southward, scaled", "southward", 2000, ["--scale", "2.5"]),
]


@pytest.fixture(scope="module", params=CASES, ids=[case[0] for case in CASES])
def case(request, reports, generated_model):
    name, model_name, start_year, options = request.param
    if "--scale" in options and not supports_scale():
        pytest.skip("this RangeMetrics has no --scale to hold the scaled page against")
    if model_name == "shared":
        model = request.getfixturevalue("shared_example")
    else:
        model = {"southward": SOUTHWARD, "four": FOUR_PATCHES,
                 "generated": generated_model}[model_name]
    return {
        "model": model,
        "start": start_year,
        "options": options,
        "page": reports.write(model, start_year, options),
        "table": reports.table(model, start_year, options),
    }


@pytest.fixture(scope="module")
def loaded(case, browser):
    """The case's page as loaded for the first time: its console entries and requests."""
    console, requests = browser.open(case["page"])
    return {"console": console, "requests": requests}


@pytest.fixture
def opened(case, browser, loaded):
    """The case's page, in the browser for this test (another test may have left another)."""
    if browser.driver.current_url != Path(case["page"]).as_uri():
        browser.open(case["page"])
    return loaded


def parse_table(text):
    lines = text.split("\r\n")
    assert lines[-1] == ""
    header = lines[0].split(",")
    return [dict(zip(header, line.split(","))) for line in lines[1:-1]]


def test_page_loads_offline_without_console_errors(case, opened):
    errors = [entry for entry in opened["console"] if entry["level"] in ("SEVERE", "WARNING")]
    assert errors == []
    # The only request is the page itself: no script, style, font, image or data from anywhere.
    assert opened["requests"] == [Path(case["page"]).as_uri()]


def test_slider_covers_every_year_and_shows_the_table_figures(case, opened, browser):
    rows = parse_table(case["table"])
    slider = browser.script(
        "const s = document.getElementById('year');"
        "return [s.type, s.min, s.max, s.step, s.value];")
    assert slider == ["range", rows[0]["year"], rows[-1]["year"], "1", rows[0]["year"]]
    shown = browser.script(
        """
        const slider = document.getElementById('year');
        const text = (id) => document.getElementById(id).textContent;
        const shown = [];
        for (let year = Number(slider.min); year <= Number(slider.max); ++year) {
          slider.value = String(year);
          slider.dispatchEvent(new Event('input', {bubbles: true}));
          shown.push([text('year-value'), text('year-total'), text('year-occupied'),
                      document.querySelector('#figures-table tr.chosen td').textContent]);
        }
        return shown;
        """)
    assert shown == [[row["year"], row["total"], row["occupied"], row["year"]] for row in rows]


def test_saved_csv_equals_the_rangemetrics_table(case, opened, browser):
    assert browser.save_csv(Path(case["model"]).stem + ".csv") == case["table"].encode()


def hull_area(corners):
    points = list(zip(corners[0::2], corners[1::2]))
    twice = sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]))
    return abs(twice) / 2


def listing(model, start_year):
    """SiftOccupied's listing: year -> [(x, y, abundance) texts in %g]."""
    done = run([tool("SiftOccupied"), str(model), str(start_year)])
    assert done.returncode == 0
    years = {}
    for line in done.stdout.decode().splitlines():
        year, _, rest = line.partition(":")
        years[year] = [tuple(item.split(",")) for item in rest.split()]
    return years


def test_map_draws_the_occupied_patches_and_polygon_of_each_year(case, opened, browser):
    rows = parse_table(case["table"])
    years = browser.script(
        """
        const report = window.RangeReport;
        const years = [];
        for (let year = report.firstYear; year <= report.lastYear; ++year) {
          const occupied = report.occupied(year);
          years.push({
            points: occupied.patches.map((patch) => report.patch(patch)),
            ranges: occupied.classes.map((c) => report.classRange(c)),
            hull: report.hull(year),
          });
        }
        return years;
        """)
    assert len(years) == len(rows)
    plain = "--clean" not in case["options"] and "--scale" not in case["options"]
    sifted = listing(case["model"], case["start"]) if plain else None
    for row, drawn in zip(rows, years):
        points = drawn["points"]
        assert len(points) == int(row["occupied"]), row["year"]
        if sifted is not None:
            # The same patches, in the same order, as SiftOccupied lists them; each coloured by
            # the class its abundance falls in.
            expected = sifted[row["year"]]
            assert ["%g,%g" % tuple(point) for point in points] == \
                [x + "," + y for x, y, _ in expected], row["year"]
            for (low, high), (_, _, abundance) in zip(drawn["ranges"], expected):
                assert low * (1 - 1e-5) <= float(abundance) <= high * (1 + 1e-5), row["year"]
        # The polygon: corners among the occupied patches, every occupied patch inside or on it,
        # and the table's area.
        corners = drawn["hull"]
        pairs = list(zip(corners[0::2], corners[1::2]))
        assert all(list(pair) in points for pair in pairs), row["year"]
        assert math.isclose(hull_area(corners), float(row["mcp_area"]), rel_tol=1e-9,
                            abs_tol=1e-9), row["year"]
        for a, b in zip(pairs, pairs[1:] + pairs[:1]) if len(pairs) >= 3 else []:
            for x, y in points:
                cross = (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0])
                assert cross >= -1e-9 * (1 + abs(b[0]) + abs(b[1])) ** 2, row["year"]


def test_keyboard_and_play(reports, browser):
    page = reports.write(SOUTHWARD, 2000)
    browser.open(page)
    year = lambda: browser.script("return document.getElementById('year-value').textContent")
    # The page does not start playing by itself.
    time.sleep(1.0)
    assert year() == "2000"

    # The slider takes the keyboard as any native range input does...
    slider = browser.driver.find_element(By.ID, "year")
    slider.send_keys(Keys.END)
    assert year() == "2014"
    slider.send_keys(Keys.HOME)
    for expected in range(2001, 2015):
        slider.send_keys(Keys.ARROW_RIGHT)
        assert year() == str(expected)
    # ... and the arrow keys step the year anywhere else on the page.
    browser.driver.find_element(By.ID, "title").click()
    ActionChains(browser.driver).send_keys(Keys.ARROW_LEFT, Keys.ARROW_LEFT).perform()
    assert year() == "2012"

    play = browser.driver.find_element(By.ID, "play")
    slider.send_keys(Keys.HOME)
    play.click()
    browser.wait_until("return document.getElementById('year-value').textContent !== '2000'", 20)
    play.click()
    stopped = year()
    time.sleep(1.5)
    assert year() == stopped
    # Played to the end, it stops at the last year.
    browser.script("window.RangeReport.setYear(2012)")
    play.click()
    browser.wait_until("return document.getElementById('play').getAttribute('aria-label') === 'Play'", 20)
    assert year() == "2014"


def test_title_and_file_name_are_shown_as_text(reports, browser, tmp_path):
    title = '</script><script>document.title = "taken"</script> & <b>"bold"</b>'
    model = tmp_path / "a <b>model & more.mp"
    model.write_bytes(SOUTHWARD.read_bytes())
    page = reports.write(model, 2000, ["--title", title])
    console, _ = browser.open(page)
    assert [entry for entry in console if entry["level"] == "SEVERE"] == []
    shown = browser.script(
        "return [document.title, document.getElementById('title').textContent,"
        " document.getElementById('fact-file').textContent,"
        " document.querySelectorAll('script').length, document.querySelectorAll('b').length];")
    assert shown == [title, title, model.name, 3, 0]


def test_page_of_a_model_cleaned_of_every_patch(reports, browser):
    page = reports.write(FOUR_PATCHES, 2000, ["--clean", "4"])
    console, _ = browser.open(page)
    assert [entry for entry in console if entry["level"] in ("SEVERE", "WARNING")] == []
    shown = browser.script(
        """
        const report = window.RangeReport;
        const shown = [];
        for (let year = report.firstYear; year <= report.lastYear; ++year) {
          report.setYear(year);
          shown.push([document.getElementById('year-occupied').textContent,
                      report.occupied(year).patches.length, report.hull(year).length]);
        }
        return shown;
        """)
    assert shown == [["0", 0, 0]] * 4


def patch_rows(browser, reports, model):
    """The patches of an MP file as (x, y) in its own coordinates, from a page without options."""
    browser.open(reports.write(model, 2000))
    count = browser.script("return document.getElementById('fact-patches').textContent")
    return browser.script(
        "return Array.from({length: arguments[0]}, (_, i) => window.RangeReport.patch(i));",
        int(count.split()[0]))


def drawn(browser, count):
    return browser.script(
        "return Array.from({length: arguments[0]}, (_, i) => window.RangeReport.patchPixel(i));",
        count)


def test_map_draws_y_downward_without_a_georeference(reports, browser):
    """The file's y grows down the habitat map: the patch of the smallest y is drawn at the top."""
    patches = patch_rows(browser, reports, SOUTHWARD)
    pixels = drawn(browser, len(patches))
    top = min(range(len(patches)), key=lambda i: patches[i][1])
    assert pixels[top][1] == min(p[1] for p in pixels)
    for (x, y), (px, py) in zip(patches, pixels):
        for (x2, y2), (px2, py2) in zip(patches, pixels):
            if y < y2:
                assert py < py2
    assert "growing downward" in browser.script(
        "return document.getElementById('fact-units').textContent")


def test_map_draws_raster_coordinates_north_up_with_a_georeference(reports, browser, tmp_path):
    """With --georef the map is in the raster's coordinates, north up: a patch is drawn where its
    raster Y puts it (the smallest file y is the northernmost), the header names the system."""
    raster = tmp_path / "habitat.tif"
    left, top, cell, length = 600000.0, 5500000.0, 50.0, 9.975
    made = run(["gdal_create", "-q", "-of", "GTiff", "-outsize", "20", "20", "-a_srs",
                "EPSG:32633", "-a_ullr", str(left), str(top), str(left + 20 * cell),
                str(top - 20 * cell), str(raster)])
    assert made.returncode == 0, made.stderr.decode()
    patches = patch_rows(browser, reports, SOUTHWARD)
    page = reports.write(SOUTHWARD, 2000, ["--georef", str(raster), "--cell-length", str(length)])
    browser.open(page)
    placed = browser.script(
        "return Array.from({length: arguments[0]}, (_, i) => window.RangeReport.patch(i));",
        len(patches))
    for (x, y), (gx, gy) in zip(patches, placed):
        assert gx == pytest.approx(left - cell / 2 + cell / length * x, rel=1e-12)
        assert gy == pytest.approx(top + cell / 2 - cell / length * y, rel=1e-12)
    pixels = drawn(browser, len(patches))
    north = max(range(len(patches)), key=lambda i: placed[i][1])
    assert patches[north][1] == min(y for _, y in patches)
    assert pixels[north][1] == min(p[1] for p in pixels)
    for (gx, gy), (px, py) in zip(placed, pixels):
        for (gx2, gy2), (px2, py2) in zip(placed, pixels):
            if gy > gy2:
                assert py < py2
    crs = browser.script("return document.getElementById('fact-crs').textContent")
    assert crs == "WGS 84 / UTM zone 33N (EPSG:32633)"
    assert "north up" in browser.script(
        "return document.getElementById('fact-units').textContent")


def map_reader_text(value, decimals):
    """A coordinate as the year panel writes it: plain notation, digits in groups of three parted
    by a narrow no-break space, `decimals` at most (trailing zeros dropped); `decimals` None: six
    significant digits."""
    if decimals is None:
        decimals = min(20, max(0, 5 - math.floor(math.log10(abs(value))))) if value else 0
    text = f"{value:,.{decimals}f}"
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return ("0" if text in ("-0", "") else text).replace(",", "\u202f")


@pytest.mark.parametrize("units", ["metres", "km", "map units"])
def test_year_panel_writes_coordinates_as_a_map_reader_wants(reports, browser, tmp_path, units):
    """The chosen year's centroid, edges and shift: whole metres in digit groups on a metre
    grid, metres' precision in km, six significant digits in map units; never 5.98578e+6."""
    model, options, decimals = SOUTHWARD, [], None
    if units == "metres":
        raster = tmp_path / "habitat.tif"
        made = run(["gdal_create", "-q", "-of", "GTiff", "-outsize", "20", "20", "-a_srs",
                    "EPSG:32633", "-a_ullr", "600000", "5986000", "601000", "5985000",
                    str(raster)])
        assert made.returncode == 0, made.stderr.decode()
        options, decimals = ["--georef", str(raster), "--cell-length", "9.975"], 0
    elif units == "km":
        model = tmp_path / "resolution.mp"
        lines = SOUTHWARD.read_text().splitlines(keepends=True)
        model.write_text("".join([lines[0], "0.5 km\n", *lines[1:]]))
        options, decimals = ["--scale", "resolution"], 3
    rows = parse_table(reports.table(model, 2000, options))
    browser.open(reports.write(model, 2000, options))
    row = next(r for r in rows[1:] if r["weighted_x"] != "" and r["shift_x"] != "")
    browser.script("window.RangeReport.setYear(Number(arguments[0]))", row["year"])
    shown = browser.script(
        """
        const list = document.getElementById('year-figures');
        const terms = Array.from(list.querySelectorAll('dt'), (dt) => dt.textContent);
        const values = Array.from(list.querySelectorAll('dd'), (dd) => dd.textContent);
        return Object.fromEntries(terms.map((term, i) => [term, values[i]]));
        """)
    text = lambda name: map_reader_text(float(row[name]), decimals)  # noqa: E731
    assert shown["weighted centroid"] == f"({text('weighted_x')}, {text('weighted_y')})"
    assert shown["high edge (y)"] == text("high_edge_y")
    assert shown["low edge (y)"] == text("low_edge_y")
    assert shown["shift of the centroid"] == f"({text('shift_x')}, {text('shift_y')})"
    assert not any("e+" in value or "e-" in value for value in shown.values()), shown
    if units == "metres":
        assert "\u202f" in shown["high edge (y)"]  # 5 984 xxx
