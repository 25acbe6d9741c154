"""Fixtures of the browser tests of RangeReport's page: the built tools, reports written by
RangeReport, and one headless Chromium driven through chromedriver.

The tools come from the build directory named by RANGE_BUILD_DIR (default: build/ at the root
of the project). Run with Debian's Python, which sees Debian's selenium:

    /usr/bin/python3 -m pytest tests/browser
"""

import json
import os
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

import pytest
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("RANGE_BUILD_DIR", ROOT / "build")).resolve()
SHARED_EXAMPLE = ROOT.parent / "shared" / "data" / "example.mp"

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
CHROMEDRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"

# Headless, and quiet: no background traffic of the browser's own that could be taken for the
# page's.
CHROMIUM_FLAGS = [
    "--headless",
    "--no-sandbox",
    "--disable-gpu",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-first-run",
    "--window-size=1280,1000",
]


def tool(name):
    path = BUILD / name
    if not path.exists():
        pytest.fail(f"{path} is missing: build the project first (bash scripts/build.sh)")
    return str(path)


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, check=False, **kwargs)


class Reports:
    """Writes reports (and the RangeMetrics tables to hold them against) into one directory."""

    def __init__(self, directory):
        self.directory = Path(directory)
        self.count = 0

    def write(self, model, start_year, options=()):
        self.count += 1
        page = self.directory / f"report{self.count}.html"
        done = run([tool("RangeReport"), str(model), str(start_year), "--output", str(page),
                    *options])
        assert done.returncode == 0, done.stderr.decode()
        return page

    @staticmethod
    def table(model, start_year, options=()):
        done = run([tool("RangeMetrics"), str(model), str(start_year), *options])
        assert done.returncode == 0, done.stderr.decode()
        return done.stdout.decode()


@pytest.fixture(scope="session")
def reports(tmp_path_factory):
    return Reports(tmp_path_factory.mktemp("reports"))


@pytest.fixture(scope="session")
def generated_model(tmp_path_factory):
    """A grid of 40 x 25 patches over 60 years whose occupied band moves south (towards growing y)."""
    model = tmp_path_factory.mktemp("models") / "generated.mp"
    done = run([tool("GenerateMP"), str(model), "40", "25", "60", "7"])
    assert done.returncode == 0, done.stderr.decode()
    return model


@pytest.fixture(scope="session")
def shared_example():
    if not SHARED_EXAMPLE.exists():
        pytest.skip(f"{SHARED_EXAMPLE} is absent: the tests on the real example model are skipped")
    return SHARED_EXAMPLE


class Browser:
    """One headless Chromium with a fresh profile and a download directory of its own."""

    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="rangereport-profile-")
        self.downloads = Path(tempfile.mkdtemp(prefix="rangereport-downloads-"))
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for flag in CHROMIUM_FLAGS:
            options.add_argument(flag)
        options.add_argument("--user-data-dir=" + self.profile)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
        self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
        self.driver.set_page_load_timeout(120)
        self.driver.execute_cdp_cmd(
            "Browser.setDownloadBehavior",
            {"behavior": "allow", "downloadPath": str(self.downloads)},
        )

    def open(self, page):
        """Loads the page from its file:// address; returns the console entries and the
        addresses of every request the browser made meanwhile."""
        self.driver.get_log("browser")
        self.driver.get_log("performance")
        self.driver.get(Path(page).resolve().as_uri())
        self.wait_until("return document.documentElement.dataset.ready === 'true'")
        console = self.driver.get_log("browser")
        requests = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                requests.append(message["params"]["request"]["url"])
        return console, requests

    def save_csv(self, name):
        """Presses the page's "Save as CSV" button and returns the bytes of the file it saves
        into the downloads folder as `name` (none left there after)."""
        saved = self.downloads / name
        saved.unlink(missing_ok=True)
        self.driver.find_element(By.ID, "save-csv").click()
        deadline = time.time() + 30
        while not saved.exists() and time.time() < deadline:
            time.sleep(0.1)
        time.sleep(0.2)
        data = saved.read_bytes()
        saved.unlink()
        return data

    def script(self, text, *args):
        return self.driver.execute_script(text, *args)

    def wait_until(self, condition, timeout=60):
        from selenium.webdriver.support.ui import WebDriverWait

        WebDriverWait(self.driver, timeout).until(lambda driver: driver.execute_script(condition))

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)
        shutil.rmtree(self.downloads, ignore_errors=True)


@pytest.fixture(scope="session")
def browser():
    session = Browser()
    yield session
    session.close()
