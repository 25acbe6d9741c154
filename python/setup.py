"""Builds rangelib._core from the binding in ext/ and the project's library, the folder
src/rangelib/ of the checkout, whole.

The library's sources are compiled into the extension with the flags of the project's Release
build, so that the package computes the very figures the command-line tools compute. Only
Debian's packages are needed: g++, python3-dev, python3-pybind11, python3-setuptools. The
package's version is the project's, read from project() in CMakeLists.txt.
"""

import os
import re
from pathlib import Path

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

HERE = Path(__file__).resolve().parent
TOP = HERE.parent
LIBRARY = TOP / "src" / "rangelib"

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


core = Pybind11Extension(
    "rangelib._core",
    ["ext/core.cpp", *library_sources()],
    include_dirs=[os.path.relpath(LIBRARY.parent, HERE)],
    cxx_std=20,
    extra_compile_args=["-O3", "-DNDEBUG", "-Wall", "-Wextra", "-Wpedantic"],
)

setup(version=project_version(), ext_modules=[core], cmdclass={"build_ext": build_ext})
