"""Opens a RangeReport page in headless Chromium and measures, in the browser, how long the page
takes to open (from the start of navigation until the map, charts and table are drawn) and to
redraw a year (map, charts, table row and texts), for `years` years spread over the run.

    /usr/bin/python3 bench/report_browser.py page.html [years]
"""

import statistics
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "browser"))
from conftest import Browser  # noqa: E402

page = Path(sys.argv[1]).resolve()
samples = int(sys.argv[2]) if len(sys.argv) > 2 else 50

browser = Browser()
try:
    opens = []
    for _ in range(3):
        browser.driver.get("about:blank")
        started = time.time()
        console, requests = browser.open(page)
        wall = time.time() - started
        ready = browser.script("return window.RangeReport.readyMs")
        opens.append((ready, wall))
    errors = [entry for entry in console if entry["level"] == "SEVERE"]
    redraw = browser.driver.execute_async_script(
        """
        const [count, done] = arguments;
        const report = window.RangeReport;
        const span = report.lastYear - report.firstYear;
        const script = [], frame = [];
        let k = 0;
        function next() {
          if (k === count) { done({script, frame}); return; }
          const year = report.firstYear + Math.round((span * ((k * 37) % count)) / Math.max(1, count - 1));
          const start = performance.now();
          report.setYear(year);
          script.push(performance.now() - start);
          requestAnimationFrame(() => { frame.push(performance.now() - start); ++k; setTimeout(next, 0); });
        }
        next();
        """,
        samples,
    )
finally:
    browser.close()

print(f"page:                  {page} ({page.stat().st_size / 1e6:.1f} MB)")
print(f"console errors:        {len(errors)}; requests besides the page: {len(requests) - 1}")
print("open (ready, in page): " + ", ".join(f"{ready / 1000:.2f} s" for ready, _ in opens)
      + f"  (median {statistics.median(r for r, _ in opens) / 1000:.2f} s)")
print("open (wall, driver):   " + ", ".join(f"{wall:.2f} s" for _, wall in opens))
script, frame = redraw["script"], redraw["frame"]


def summary(values):
    ordered = sorted(values)
    tenth = ordered[min(len(ordered) - 1, (9 * len(ordered)) // 10)]
    return (f"median {statistics.median(values):.1f} ms, 90th percentile {tenth:.1f} ms,"
            f" max {max(values):.1f} ms")


print(f"redraw of a year:      {summary(script)} (script), {len(script)} years")
print(f"  to the next frame:   {summary(frame)}")
