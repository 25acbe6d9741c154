"""Takes a screenshot of a RangeReport page in headless Chromium: the header, the year controls,
the map and the charts, at the chosen year.

    /usr/bin/python3 scripts/report_screenshot.py page.html out.png [year]
"""

import base64
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "browser"))
from conftest import Browser  # noqa: E402

page, out = Path(sys.argv[1]).resolve(), sys.argv[2]
browser = Browser()
try:
    browser.driver.set_window_size(1280, 1000)
    browser.open(page)
    if len(sys.argv) > 3:
        browser.script("window.RangeReport.setYear(Number(arguments[0]))", sys.argv[3])
    # Everything down to the charts, measured from the page itself.
    bottom = browser.script(
        "return Math.ceil(document.querySelector('.charts').getBoundingClientRect().bottom"
        " + window.scrollY + 16)")
    shot = browser.driver.execute_cdp_cmd("Page.captureScreenshot", {
        "format": "png",
        "captureBeyondViewport": True,
        "clip": {"x": 0, "y": 0, "width": 1280, "height": bottom, "scale": 1},
    })
    Path(out).write_bytes(base64.b64decode(shot["data"]))
finally:
    browser.close()
