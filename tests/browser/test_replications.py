"""What RangeReport's page shows of the replications, held against RangeMetrics: the bands of
the total and of the occupied patches against the yearly columns of the replications, the
header's figures against --table summary, the risk curves against --table risk and the
crossings against --table crossings, each to the last digit. Files that lack the sections, or
hold a malformed one, still give a page that draws without a console error.
"""

import pytest

from conftest import ROOT, run, tool

SOUTHWARD = ROOT / "examples" / "southward.mp"
FOUR_PATCHES = ROOT / "tests" / "fixtures" / "four_patches.mp"

SPREAD_COLUMNS = ["total_sd", "total_min", "total_max",
                  "occupied_mean", "occupied_sd", "occupied_min", "occupied_max"]


def metrics(model, start, *options):
    done = run([tool("RangeMetrics"), str(model), str(start), *options])
    assert done.returncode == 0, done.stderr.decode()
    return done.stdout.decode()


def records(text):
    """The rows of a CSV table as dicts of field texts (the simulated date holds no comma)."""
    lines = text.split("\r\n")
    assert lines[-1] == ""
    header = lines[0].split(",")
    return [dict(zip(header, line.split(","))) for line in lines[1:-1]]


def number(text):
    return None if text == "" else float(text)


def datasets(browser, canvas):
    sets = browser.script("return window.RangeReport.chartData(arguments[0])", canvas)
    return None if sets is None else {s["tip"]: s["points"] for s in sets}


def ys(points):
    return [y for _, y in points]


@pytest.fixture(scope="module", params=["shared example", "generated"])
def model(request, generated_model):
    if request.param == "shared example":
        return request.getfixturevalue("shared_example"), 2000
    return generated_model, 1990


@pytest.fixture(scope="module")
def shown(model, reports, browser):
    path, start = model
    page = reports.write(path, start)
    console, _ = browser.open(page)
    return {"console": console, "replications": browser.script(
        "return window.RangeReport.replications()")}


def test_page_holds_rangemetrics_tables_byte_for_byte(model, shown):
    path, start = model
    held = shown["replications"]
    assert held["yearly"] == metrics(path, start, "--columns", ",".join(["year"] + SPREAD_COLUMNS))
    assert held["summary"] == metrics(path, start, "--table", "summary")
    assert held["risk"] == metrics(path, start, "--table", "risk")
    assert held["crossings"] == metrics(path, start, "--table", "crossings")
    assert [e for e in shown["console"] if e["level"] in ("SEVERE", "WARNING")] == []


def test_charts_draw_the_yearly_figures_of_the_replications(model, shown, browser):
    path, start = model
    rows = records(metrics(path, start, "--columns",
                           ",".join(["year", "total", "occupied"] + SPREAD_COLUMNS)))
    years = [int(row["year"]) for row in rows]
    column = lambda name: [number(row[name]) for row in rows]

    total = datasets(browser, "chart-total")
    assert [x for x, _ in total["total abundance"]] == years
    assert ys(total["total abundance"]) == column("total")
    assert ys(total["minimum"]) == column("total_min")
    assert ys(total["maximum"]) == column("total_max")
    # The band of mean ± sd is about the total the chart draws, with the file's sd.
    assert ys(total["mean \u2212 sd"]) == [t - s for t, s in zip(column("total"), column("total_sd"))]
    assert ys(total["mean + sd"]) == [t + s for t, s in zip(column("total"), column("total_sd"))]

    occupied = datasets(browser, "chart-occupied")
    assert ys(occupied["occupied in a replication, mean"]) == column("occupied_mean")
    assert ys(occupied["mean abundance above 0"]) == column("occupied")
    assert ys(occupied["minimum"]) == column("occupied_min")
    assert ys(occupied["maximum"]) == column("occupied_max")
    assert ys(occupied["mean \u2212 sd"]) == [
        m - s for m, s in zip(column("occupied_mean"), column("occupied_sd"))]
    assert ys(occupied["mean + sd"]) == [
        m + s for m, s in zip(column("occupied_mean"), column("occupied_sd"))]


def test_risk_and_crossing_charts_draw_rangemetrics_figures(model, shown, browser):
    path, start = model
    risk = records(metrics(path, start, "--table", "risk"))
    curves = datasets(browser, "chart-risk")
    assert len(curves) == 3
    for name, points in curves.items():
        column = {"minimum": "p_min_at_most", "final total": "p_final_at_most",
                  "maximum": "p_max_at_least"}[name.split(" ")[0] if not name.startswith("final")
                                              else "final total"]
        assert points == [[float(r["threshold"]), float(r[column])] for r in risk], name
    # The shares run from none to all of the replications.
    assert curves[next(n for n in curves if n.startswith("minimum"))][-1][1] == 1.0

    crossings = records(metrics(path, start, "--table", "crossings"))
    drawn = datasets(browser, "chart-crossings")
    fields = {("fell", "by then"): "quasi_extinction_cumulative",
              ("rose", "by then"): "explosion_cumulative",
              ("first fell", "in the interval"): "quasi_extinction",
              ("first rose", "in the interval"): "explosion"}
    for name, points in drawn.items():
        (field,) = [f for (start, end), f in fields.items()
                    if name.startswith(start) and name.endswith(end)]
        assert points == [[int(r["last_year"]), float(r[field])] for r in crossings], name
    assert len(drawn) == 4


def test_header_shows_every_summary_figure_in_full(model, shown, browser):
    path, start = model
    (summary,) = records(metrics(path, start, "--table", "summary"))
    figures = browser.script(
        "return Array.from(document.querySelectorAll('#replication-facts [data-figure]'),"
        " (e) => [e.dataset.figure, e.dataset.value, e.textContent]);")
    held = {name: value for name, value, _ in figures}
    # The years are the header's own fact; every other figure of the row is shown.
    given = {name: value for name, value in summary.items()
             if value != "" and name not in ("time_steps", "first_year", "last_year")}
    assert held == given
    assert all(text != "" for _, _, text in figures)
    assert browser.script("return document.getElementById('replications-box').hidden") is False


# ------------------------------------------------------------------------------------------
# Files that lack the sections, or hold a malformed one.

def one_number_lines(path):
    """four_patches.mp with one number per value line, as files of other programs hold them
    (written "40.0": the reader takes a line of one character for no time step)."""
    lines = FOUR_PATCHES.read_text().splitlines()
    out = ["%.1f" % float(line.split()[0]) if line[:1].isdigit() else line for line in lines]
    path.write_text("\n".join(out) + "\n")
    return path


def malformed(path, generated_model):
    """The generated model with a field of "Occupancy" and one of "Time to cross" that are not
    numbers."""
    lines = generated_model.read_text().splitlines()
    for title in ("Occupancy", "Time to cross"):
        at = lines.index(title) + 2
        lines[at] = "x" + lines[at]
    path.write_text("\n".join(lines) + "\n")
    return path


# (name, model maker, start year, charts drawn, note shown)
PARTIAL = [
    ("southward: no distributions, crossings or thresholds", lambda tmp, gen: SOUTHWARD, 2000,
     {"chart-total", "chart-occupied"}, {"note-risk", "note-crossings"}),
    ("four patches: Pop. ALL only", lambda tmp, gen: FOUR_PATCHES, 2000,
     {"chart-total"}, {"note-occupied", "note-risk", "note-crossings"}),
    ("one number per value line", lambda tmp, gen: one_number_lines(tmp / "single.mp"), 2000,
     set(), {"note-total", "note-occupied", "note-risk", "note-crossings"}),
    ("malformed Occupancy and Time to cross", lambda tmp, gen: malformed(tmp / "bad.mp", gen),
     1990, {"chart-total", "chart-risk"}, {"note-occupied", "note-crossings"}),
]


@pytest.mark.parametrize("name,make,start,banded,notes", PARTIAL, ids=[p[0] for p in PARTIAL])
def test_missing_or_malformed_sections_leave_out_only_their_charts(
        name, make, start, banded, notes, reports, browser, tmp_path, generated_model):
    model = make(tmp_path, generated_model)
    page = tmp_path / "page.html"
    done = run([tool("RangeReport"), str(model), str(start), "--output", str(page)])
    assert done.returncode == 0, done.stderr.decode()
    # The tool writes each warning as every tool does, "warning: " in front; the page lists
    # the warning itself.
    printed = done.stderr.decode().splitlines()
    assert all(line.startswith("warning: ") for line in printed), printed
    warned = [line.removeprefix("warning: ") for line in printed]
    console, _ = browser.open(page)
    assert [e for e in console if e["level"] in ("SEVERE", "WARNING")] == []

    # The page lists the warnings the tool printed, each once.
    listed = browser.script(
        "return Array.from(document.querySelectorAll('#warnings li'), (e) => e.textContent)")
    assert listed == warned and len(set(warned)) == len(warned) and warned != []

    # A band is drawn where the file gives the spread; a note stands where a chart is left out.
    for canvas in ("chart-total", "chart-occupied"):
        sets = datasets(browser, canvas)
        assert ("mean + sd" in sets) == (canvas in banded), canvas
    for canvas in ("chart-risk", "chart-crossings"):
        assert (datasets(browser, canvas) is not None) == (canvas in banded), canvas
    shown_notes = browser.script(
        "return Array.from(document.querySelectorAll('.chart-note.missing:not([hidden])'),"
        " (e) => e.id)")
    assert set(shown_notes) == notes

    # The yearly table is RangeMetrics's, whatever the sections hold.
    assert browser.script("return window.RangeReport.csv()") == metrics(model, start)

    if name.startswith("malformed"):
        # The tables that need a malformed section refuse the file; the page names the same
        # fault and goes on.
        for options in (["--table", "crossings"], ["--columns", "year,occupied_sd"]):
            refused = run([tool("RangeMetrics"), str(model), str(start), *options])
            assert refused.returncode == 2
            message = refused.stderr.decode().strip().split("\n")[0]
            assert any(message.split(": ", 1)[1] in warning for warning in listed), message
