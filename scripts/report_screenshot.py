"""Takes a screenshot of a RangeReport page in headless Chromium: the header, the year controls,
the map and the charts, at the chosen year; with --until SELECTOR, down to the bottom of that
element instead (for example ".risks", the risk charts).

    /usr/bin/python3 scripts/report_screenshot.py page.html out.png [year] [--until SELECTOR]
"""

import base64
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "browser"))
from conftest import Browser  # noqa: E402

arguments = sys.argv[1:]
until = ".charts"
if "--until" in arguments:
    at = arguments.index("--until")
    until = arguments[at + 1]
    del arguments[at:at + 2]
page, out = Path(arguments[0]).resolve(), arguments[1]
browser = Browser()
try:
    browser.driver.set_window_size(1280, 1000)
    browser.open(page)
    if len(arguments) > 2:
        browser.script("window.RangeReport.setYear(Number(arguments[0]))", arguments[2])
    # Everything down to the chosen part, measured from the page itself.
    bottom = browser.script(
        "return Math.ceil(document.querySelector(arguments[0]).getBoundingClientRect().bottom"
        " + window.scrollY + 16)", until)
    shot = browser.driver.execute_cdp_cmd("Page.captureScreenshot", {
        "format": "png",
        "captureBeyondViewport": True,
        "clip": {"x": 0, "y": 0, "width": 1280, "height": bottom, "scale": 1},
    })
    Path(out).write_bytes(base64.b64decode(shot["data"]))
finally:
    browser.close()
