"""RangeReport's Red List section (--generation-length), held against RangeMetrics: the page's
table is RangeMetrics --table redlist byte for byte, the EOO and AOO chart draws its eoo and aoo
columns with the B1 and B2 thresholds as lines on a log axis, and the total chart its total with
the A3 row's window marked. Without a generation length the section stays hidden."""

import csv
import io

import pytest

from conftest import run, tool


def metrics(model, start, *options):
    done = run([tool("RangeMetrics"), str(model), str(start), *options])
    assert done.returncode == 0, done.stderr.decode()
    return done.stdout.decode()


def rows(text):
    return list(csv.DictReader(io.StringIO(text, newline="")))


def datasets(browser, canvas):
    sets = browser.script("return window.RangeReport.chartData(arguments[0])", canvas)
    return {s["tip"]: s["points"] for s in sets}


@pytest.fixture(scope="module", params=["shared example", "generated"])
def case(request, generated_model):
    if request.param == "shared example":
        return (request.getfixturevalue("shared_example"), 2000,
                ["--scale", "0.1", "--generation-length", "3.5", "--assessment-year", "2010"])
    return generated_model, 1990, ["--scale", "0.5", "--generation-length", "5"]


@pytest.fixture(scope="module")
def shown(case, reports, browser):
    path, start, options = case
    console, requests = browser.open(reports.write(path, start, options))
    return {"console": console, "requests": requests}


def test_section_holds_rangemetrics_table_and_figures(case, shown, browser):
    path, start, options = case
    table = metrics(path, start, "--table", "redlist", *options)
    held = browser.script("return window.RangeReport.redList()")
    assert held["csv"] == table
    assert browser.script("return document.getElementById('redlist').hidden") is False
    cells = browser.script(
        "return [...document.querySelectorAll('#redlist-table tbody tr')]"
        ".map((row) => [...row.cells].map((cell) => cell.textContent))")
    assert len(cells) == table.count("\r\n") - 1
    assert [row[0] for row in cells][-1] == "overall"
    assert [e for e in shown["console"] if e["level"] in ("SEVERE", "WARNING")] == []
    assert all(r.startswith("file:") or r.startswith("data:") for r in shown["requests"])

    scale = options[:2]
    yearly = rows(metrics(path, start, *scale, "--columns", "year,total,eoo,aoo"))
    years = [int(row["year"]) for row in yearly]
    positive = lambda name: [float(row[name]) if float(row[name]) > 0 else None for row in yearly]
    areas = datasets(browser, "chart-redlist-areas")
    assert [x for x, _ in areas["EOO"]] == years
    assert [y for _, y in areas["EOO"]] == positive("eoo")
    assert [y for _, y in areas["AOO"]] == positive("aoo")
    for name, levels in (("B1", (100, 5000, 20000)), ("B2", (10, 500, 2000))):
        lines = {tip: points for tip, points in areas.items() if tip.startswith(name + " ")}
        assert sorted({y for points in lines.values() for _, y in points}) == list(levels)
    assert browser.script(
        "return Chart.getChart(document.getElementById('chart-redlist-areas'))"
        ".scales.y.type") == "logarithmic"
    total = datasets(browser, "chart-redlist-total")
    assert [y for _, y in total["total abundance"]] == [float(row["total"]) for row in yearly]
    a3 = next(row for row in rows(table) if row["criterion"] == "A3")
    note = browser.script("return document.getElementById('note-redlist-total').textContent")
    assert f"from {a3['first_year']} to {a3['last_year']}" in note


def test_without_a_generation_length_the_section_is_hidden(reports, browser, generated_model):
    browser.open(reports.write(generated_model, 1990, ["--scale", "0.5"]))
    assert browser.script("return window.RangeReport.redList()") is None
    assert browser.script("return document.getElementById('redlist').hidden") is True
