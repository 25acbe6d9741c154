"""RangeReport's comparison page (--baseline) in a real browser (headless Chromium): its table
and the CSV its button saves against RangeMetrics --table comparison byte for byte, every line
of its charts against RangeMetrics' tables of the file it names, the legend hiding a file
everywhere, and the colours when there are more files than the palette tells apart.
"""

import csv
import io
from pathlib import Path

import pytest
from selenium.webdriver.common.by import By

from conftest import ROOT, run, tool

SCENARIOS = ROOT / "tests" / "fixtures" / "scenarios"


def generate(directory, name, *args):
    model = directory / name
    done = run([tool("GenerateMP"), str(model), *map(str, args)])
    assert done.returncode == 0, done.stderr.decode()
    return model


def metrics(*args):
    done = run([tool("RangeMetrics"), *map(str, args)])
    assert done.returncode == 0, done.stderr.decode()
    return done.stdout.decode()


def records(text):
    return list(csv.DictReader(io.StringIO(text, newline="")))


def number(text):
    """A figure of a table as a chart holds it: none for an empty field or NaN (no point)."""
    return None if text in ("", "NaN") else float(text)


# (name, files: the baseline first, start year, options)
@pytest.fixture(scope="module", params=["scenarios", "generated", "many", "x axis"])
def case(request, tmp_path_factory):
    directory = tmp_path_factory.mktemp("comparison")
    options = []
    if request.param == "scenarios":
        # The hand-worked models: one lacks the risk sections and ends empty.
        files = [SCENARIOS / "base.mp", SCENARIOS / "warmer.mp", SCENARIOS / "dry.mp"]
        start = 2000
    elif request.param in ("generated", "x axis"):
        files = [generate(directory, "base.mp", 24, 16, 30, 3),
                 generate(directory, "seed5.mp", 24, 16, 30, 5),
                 generate(directory, "scattered.mp", 24, 16, 30, 8, "--scattered")]
        start = 1990
        if request.param == "x axis":
            options = ["--axis", "x", "--proportion", "0.2"]
    else:
        files = [generate(directory, f"model{seed}.mp", 10, 8, 15, seed) for seed in range(1, 11)]
        start = 1990
    page = directory / "cmp.html"
    done = run([tool("RangeReport"), "--baseline", str(files[0]), *map(str, files[1:]), str(start),
                "--output", str(page), *options])
    assert done.returncode == 0, done.stderr.decode()
    table = metrics("--table", "comparison", "--baseline", files[0], *files[1:], start, *options)
    return {"files": files, "start": start, "options": options, "page": page, "table": table}


@pytest.fixture
def opened(case, browser):
    console, requests = browser.open(case["page"])
    return {"console": console, "requests": requests}


def test_page_loads_offline_without_console_errors(case, opened):
    errors = [entry for entry in opened["console"] if entry["level"] in ("SEVERE", "WARNING")]
    assert errors == []
    assert opened["requests"] == [Path(case["page"]).as_uri()]


def test_table_and_saved_csv_equal_rangemetrics(case, opened, browser):
    assert browser.script("return RangeComparison.csv()") == case["table"]
    cells = browser.script("""
        return [...document.querySelectorAll('#comparison-table tr')].map((row) =>
          [...row.cells].map((cell) => cell.tagName === 'TH' ? cell.textContent : cell.dataset.text));
        """)
    assert cells == list(csv.reader(io.StringIO(case["table"], newline="")))
    saved = browser.save_csv(Path(case["files"][0]).stem + "-comparison.csv")
    assert saved == case["table"].encode()


def lines(browser, chart, kind="line"):
    sets = browser.script("return RangeComparison.chartData(arguments[0])", chart)
    return {entry["file"]: entry["points"] for entry in sets if entry["kind"] == kind}


def test_every_line_has_its_files_numbers(case, opened, browser):
    axis = "x" if "x" in [o.lower() for o in case["options"]] else "y"
    charts = {name: lines(browser, "chart-" + name) for name in ("total", "occupied", "area", "position")}
    low, high = lines(browser, "chart-total", "low"), lines(browser, "chart-total", "high")
    risk = lines(browser, "chart-risk")
    for k, model in enumerate(case["files"]):
        rows = records(metrics(model, case["start"], *case["options"], "--columns",
                               "year,total,occupied,mcp_area,weighted_x,weighted_y,total_sd"))
        years = [int(row["year"]) for row in rows]
        for chart, column in (("total", "total"), ("occupied", "occupied"), ("area", "mcp_area"),
                              ("position", "weighted_" + axis)):
            assert charts[chart][k] == [[year, number(row[column])] for year, row in zip(years, rows)], \
                (model, chart)
        sd = [number(row["total_sd"]) for row in rows]
        if all(value is None for value in sd):
            assert k not in low and k not in high
        else:
            total = [number(row["total"]) for row in rows]
            assert low[k] == [[y, None if s is None else t - s] for y, t, s in zip(years, total, sd)]
            assert high[k] == [[y, None if s is None else t + s] for y, t, s in zip(years, total, sd)]
        done = run([tool("RangeMetrics"), str(model), str(case["start"]), "--table", "risk"])
        curve = [[number(row["threshold"]), number(row["p_min_at_most"])]
                 for row in records(done.stdout.decode())] if done.returncode == 0 else []
        if curve:
            assert risk[k] == curve, model
        else:
            assert k not in risk, model


def test_a_legend_entry_hides_its_file_everywhere(case, opened, browser):
    entries = browser.driver.find_elements(By.CSS_SELECTOR, "#file-legend button")
    assert [entry.text.split(" (")[0] for entry in entries] == [str(f) for f in case["files"]]
    count = len(case["files"])
    assert [entry["file"] for entry in browser.script("return RangeComparison.map()")] != []
    entries[1].click()
    assert browser.script("return RangeComparison.hidden()") == [1]
    for chart in ("chart-total", "chart-occupied", "chart-area", "chart-position", "chart-risk"):
        for entry in browser.script("return RangeComparison.chartData(arguments[0])", chart):
            if entry["kind"] == "line":
                assert entry["visible"] == (entry["file"] != 1), chart
    shown = sorted(entry["file"] for entry in browser.script("return RangeComparison.map()"))
    assert shown == [k for k in range(count) if k != 1]
    assert entries[1].get_attribute("aria-pressed") == "false"
    entries[1].click()
    assert browser.script("return RangeComparison.hidden()") == []
    assert len(browser.script("return RangeComparison.map()")) == count


def test_the_bands_are_toggled(case, opened, browser):
    box = browser.driver.find_element(By.ID, "show-bands")
    bands = lambda: [e["visible"] for e in browser.script(
        "return RangeComparison.chartData('chart-total')") if e["kind"] != "line"]
    if not bands():
        pytest.skip("no file of this case gives the spread of the total")
    assert all(bands())
    box.click()
    assert not any(bands())
    box.click()
    assert all(bands())


def test_colours_tell_the_files_apart_or_name_the_best_and_worst(case, opened, browser):
    colours = browser.script("return RangeComparison.colours()")
    if len(colours) <= 8:
        assert len(set(colours)) == len(colours)
        return
    changes = [number(row["ema_change"]) for row in records(case["table"])]
    rows = [k for k in range(1, len(changes)) if changes[k] is not None]
    best = max(rows, key=lambda k: (changes[k], -k))
    worst = min(rows, key=lambda k: (changes[k], k))
    coloured = {k for k, colour in enumerate(colours) if colour != "#b8b8b8"}
    assert coloured == {0, best, worst}
    assert len({colours[k] for k in coloured}) == len(coloured)
