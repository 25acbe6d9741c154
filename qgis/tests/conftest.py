"""Headless QGIS for the plugin's tests: a QgsApplication without GUI, the Processing framework
initialised, the rangelib provider registered and pointed at the tools of the build folder.

RANGELIB_BUILD names the build folder (default: build/ at the project's root); the tests start
its RangeMetrics, RangeExport and RangeReport directly to compare with what the plugin writes,
and its GenerateMP for the generated model.
"""

import os
import subprocess
import sys

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.abspath(os.environ.get("RANGELIB_BUILD", os.path.join(ROOT, "build")))
EXAMPLE = os.path.join(os.path.dirname(ROOT), "shared", "data", "example.mp")
PLUGIN_PARENT = os.path.join(ROOT, "qgis")

os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
sys.path.insert(0, "/usr/share/qgis/python/plugins")
sys.path.insert(0, PLUGIN_PARENT)

from qgis.core import QgsApplication  # noqa: E402

_app = QgsApplication([], False)
_app.initQgis()

from processing.core.Processing import Processing  # noqa: E402
from processing.core.ProcessingConfig import ProcessingConfig  # noqa: E402

Processing.initialize()

from rangelib_qgis.algorithms import TOOLS_FOLDER  # noqa: E402
from rangelib_qgis.provider import RangelibProvider  # noqa: E402

_provider = RangelibProvider()
QgsApplication.processingRegistry().addProvider(_provider)


def tool(name):
    return os.path.join(BUILD, name)


@pytest.fixture(autouse=True)
def tools_of_the_build():
    """Every test starts with the provider's setting on the build folder."""
    ProcessingConfig.setSettingValue(TOOLS_FOLDER, BUILD)
    yield
    ProcessingConfig.setSettingValue(TOOLS_FOLDER, BUILD)


@pytest.fixture(scope="session")
def generated(tmp_path_factory):
    """A model of GenerateMP (12 x 9 patches, 30 years) and a habitat raster for it: 64 x 64
    cells of 100 m in UTM zone 33N (EPSG:32633), on which a patch's cell length is 9.975."""
    from osgeo import gdal, osr

    folder = tmp_path_factory.mktemp("generated")
    model = str(folder / "generated.mp")
    subprocess.run([tool("GenerateMP"), model, "12", "9", "30", "7"], check=True,
                   stdout=subprocess.DEVNULL)
    raster = str(folder / "habitat.tif")
    dataset = gdal.GetDriverByName("GTiff").Create(raster, 64, 64, 1, gdal.GDT_Byte)
    dataset.SetGeoTransform([500000.0, 100.0, 0.0, 5200000.0, 0.0, -100.0])
    reference = osr.SpatialReference()
    reference.ImportFromEPSG(32633)
    dataset.SetProjection(reference.ExportToWkt())
    dataset = None
    return {"model": model, "raster": raster, "cell_length": 9.975}


def _example():
    if not os.path.exists(EXAMPLE):
        pytest.skip("{} is absent: the tests on the real model are skipped".format(EXAMPLE))
    return EXAMPLE


@pytest.fixture(params=["example", "generated"])
def model(request):
    """Each model the algorithms run on: the real one (skipped when absent) and the generated
    one with its raster."""
    if request.param == "example":
        return {"name": "example", "model": _example(), "raster": None}
    return dict(request.getfixturevalue("generated"), name="generated")


@pytest.fixture
def example():
    return _example()
