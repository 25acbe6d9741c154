"""Builds rangelib._core from the binding in ext/ and the project's library, the folder
src/rangelib/ of the checkout, whole.

The report's page (apps/report/, with the tools' output writer apps/common/TOutputFile.cpp) is
compiled in too, so that rangelib.report writes RangeReport's page; its HTML, style sheet, script
and Debian's Chart.js (libjs-chart.js) are embedded with cmake, as the CMake build embeds them.

The library's sources are compiled into the extension with the flags of the project's Release
build, so that the package computes the very figures the command-line tools compute. Only
Debian's packages are needed: g++, python3-dev, python3-pybind11, python3-setuptools. The
package's version is the project's, read from project() in CMakeLists.txt.

GDAL (Debian: libgdal-dev) reads the habitat rasters of `georef`. When `gdal-config` is on the
PATH the library is compiled with it, as the CMake build does (RANGELIB_WITH_GDAL); without it
the package builds all the same and `georef` raises RasterError. The environment variable
RANGELIB_WITH_GDAL chooses as CMake's option does: AUTO (the default), ON (fail without
gdal-config) or OFF.
"""

import os
import re
import shlex
import shutil
import subprocess
from pathlib import Path

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

HERE = Path(__file__).resolve().parent
TOP = HERE.parent
LIBRARY = TOP / "src" / "rangelib"
REPORT = TOP / "apps" / "report"
COMMON = TOP / "apps" / "common"

# The machines this builds on are small and shared: two compile jobs at most.
ParallelCompile(default=2, max=2).install()


def checkout_file(path):
    if not path.is_file():
        raise SystemExit(
            f"rangelib: {path} is missing; build the package from the python/ folder of a "
            "checkout of the whole project")
    return path


def project_version():
    """The version in project(rangelib VERSION ...) of the top CMakeLists.txt."""
    text = checkout_file(TOP / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r"project\(rangelib\s+VERSION\s+([0-9.]+)", text)
    if not match:
        raise SystemExit("rangelib: no version in project() of CMakeLists.txt")
    return match.group(1)


def library_sources():
    """Every source of the library folder; setuptools takes them relative to this folder."""
    checkout_file(LIBRARY / "TRangeTable.h")
    return sorted(os.path.relpath(path, HERE) for path in LIBRARY.rglob("*.cpp"))


def gdal_flags():
    """(compile flags, link flags) of GDAL, from gdal-config; empty lists to build without."""
    choice = os.environ.get("RANGELIB_WITH_GDAL", "AUTO").upper()
    if choice not in ("AUTO", "ON", "OFF"):
        raise SystemExit(f"rangelib: RANGELIB_WITH_GDAL={choice!r} is none of AUTO, ON, OFF")
    if choice == "OFF":
        return [], []
    config = shutil.which("gdal-config")
    if config is None:
        if choice == "ON":
            raise SystemExit("rangelib: RANGELIB_WITH_GDAL=ON but gdal-config is not on the PATH "
                             "(Debian: libgdal-dev)")
        print("rangelib: gdal-config not found: building without georef (Debian: libgdal-dev)")
        return [], []

    def ask(option):
        return shlex.split(subprocess.run([config, option], check=True, capture_output=True,
                                          text=True).stdout)

    return ["-DRANGELIB_WITH_GDAL", *ask("--cflags")], ask("--libs")


def report_sources():
    """The report's page target (apps/report/, the page RangeReport writes) and the tools' output
    writer it writes through, with the page's files and Chart.js embedded into a generated
    header by the project's own cmake/EmbedFiles.cmake, as the CMake build embeds them."""
    chartjs = Path(os.environ.get("RANGELIB_CHARTJS",
                                  "/usr/share/javascript/chart.js/chart.min.js"))
    if not chartjs.is_file():
        raise SystemExit(f"rangelib: the report's page embeds Chart.js, and {chartjs} is missing "
                         "(Debian: libjs-chart.js), or set RANGELIB_CHARTJS to a chart.min.js of "
                         "Chart.js 3")
    cmake = shutil.which("cmake")
    if cmake is None:
        raise SystemExit("rangelib: cmake is needed to embed the report's page (Debian: cmake)")
    generated = HERE / "build" / "generated"
    generated.mkdir(parents=True, exist_ok=True)
    page = [checkout_file(REPORT / name) for name in ("page.html", "page.css", "page.js")]
    compare = [checkout_file(REPORT / name) for name in ("compare.html", "compare.js", "shared.js")]
    subprocess.run([cmake, f"-DOUTPUT={generated / 'ReportAssets.h'}",
                    "-DNAMES=kReportPage|kReportStyle|kReportScript|kChartLibrary|kComparePage|"
                    "kCompareScript|kSharedScript",
                    "-DFILES=" + "|".join(str(path) for path in [*page, chartjs, *compare]),
                    "-P", str(checkout_file(TOP / "cmake" / "EmbedFiles.cmake"))], check=True)
    sources = sorted(REPORT.glob("*.cpp")) + [
        checkout_file(COMMON / name) for name in ("TOutputFile.cpp", "TRemoveOnSignal.cpp")
    ]
    includes = [REPORT, COMMON, generated]
    return ([os.path.relpath(path, HERE) for path in sources],
            [os.path.relpath(path, HERE) for path in includes],
            [os.path.relpath(generated / "ReportAssets.h", HERE)])


GDAL_COMPILE, GDAL_LINK = gdal_flags()
REPORT_SOURCES, REPORT_INCLUDES, REPORT_ASSETS = report_sources()
VERSION = project_version()

core = Pybind11Extension(
    "rangelib._core",
    ["ext/core.cpp", *REPORT_SOURCES, *library_sources()],
    include_dirs=[os.path.relpath(LIBRARY.parent, HERE), *REPORT_INCLUDES],
    define_macros=[("RANGELIB_VERSION", f'"{VERSION}"')],
    # A changed page rebuilds the extension (the page's files reach it through this header).
    depends=REPORT_ASSETS,
    cxx_std=20,
    extra_compile_args=["-O3", "-DNDEBUG", "-Wall", "-Wextra", "-Wpedantic", *GDAL_COMPILE],
    extra_link_args=GDAL_LINK,
)

setup(version=VERSION, ext_modules=[core], cmdclass={"build_ext": build_ext})
