"""The packed plugin as QGIS's "Install from ZIP" meets it: unpacked into a plugin folder,
found, read and started by QGIS's own plugin loader, in a process of its own (the tests'
process has the source tree's copy imported)."""

import configparser
import os
import re
import subprocess
import sys
import zipfile

import pytest
from conftest import BUILD, ROOT

ZIP = os.environ.get("RANGELIB_PLUGIN_ZIP", os.path.join(BUILD, "rangelib-qgis.zip"))

# What QGIS's plugin repository requires of metadata.txt.
REQUIRED = ["name", "qgisMinimumVersion", "description", "about", "version", "author", "email",
            "repository"]

START = r"""
import sys
sys.path.insert(0, "/usr/share/qgis/python/plugins")
from qgis.core import QgsApplication
app = QgsApplication([], False)
app.initQgis()
from processing.core.Processing import Processing
Processing.initialize()
import qgis.utils
qgis.utils.plugin_paths = [sys.argv[1]]
qgis.utils.updateAvailablePlugins()
assert "rangelib_qgis" in qgis.utils.available_plugins, qgis.utils.available_plugins
assert qgis.utils.pluginMetadata("rangelib_qgis", "hasProcessingProvider") == "yes"
assert qgis.utils.loadPlugin("rangelib_qgis")
assert qgis.utils.startProcessingPlugin("rangelib_qgis")
provider = QgsApplication.processingRegistry().providerById("rangelib")
print(" ".join(sorted(a.id() for a in provider.algorithms())))
print(provider.icon().isNull())
"""


@pytest.fixture(scope="module")
def package():
    if not os.path.exists(ZIP):
        pytest.skip("{} is absent: run bash scripts/build-qgis-plugin.sh".format(ZIP))
    return zipfile.ZipFile(ZIP)


def test_metadata_is_what_the_plugin_repository_expects(package):
    names = package.namelist()
    assert all(name.startswith("rangelib_qgis/") for name in names)
    metadata = configparser.ConfigParser()
    metadata.read_string(package.read("rangelib_qgis/metadata.txt").decode("utf-8"))
    general = metadata["general"]
    assert [key for key in REQUIRED if not general.get(key)] == []
    with open(os.path.join(ROOT, "CMakeLists.txt")) as cmake:
        version = re.search(r"project\(rangelib VERSION ([0-9.]+)", cmake.read()).group(1)
    assert general["version"] == version
    assert general["qgisMinimumVersion"] == "3.22"
    assert "rangelib_qgis/" + general["icon"] in names
    for algorithm in ("rangetable", "exportlayers", "report"):
        assert package.read("rangelib_qgis/help/{}.html".format(algorithm)).strip()
    assert not [name for name in names if "__pycache__" in name or "/tests/" in name]


def test_installed_from_the_zip_qgis_starts_it(package, tmp_path):
    package.extractall(str(tmp_path))
    started = subprocess.run(
        [sys.executable, "-c", START, str(tmp_path)],
        capture_output=True,
        text=True,
        env=dict(os.environ, QT_QPA_PLATFORM="offscreen"),
    )
    assert started.returncode == 0, started.stderr
    lines = started.stdout.split("\n")
    assert lines[0] == "rangelib:exportlayers rangelib:rangetable rangelib:report"
    assert lines[1] == "False"  # the icon is there
