"""Builds rangelib._core from the binding in ext/ and the project's library sources in ../src.

The library's sources are compiled into the extension with the flags of the project's Release
build, so that the package computes the very figures the command-line tools compute. Only
Debian's packages are needed: g++, python3-dev, python3-pybind11, python3-setuptools.
"""

import os
import re
from pathlib import Path

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

HERE = Path(__file__).resolve().parent
LIBRARY = HERE.parent / "src"

# The machines this builds on are small and shared: two compile jobs at most.
ParallelCompile(default=2, max=2).install()


def library_sources():
    """The library's sources: every source in src/ but the tools' drivers (those with a main)."""
    if not (LIBRARY / "TRangeTable.h").is_file():
        raise SystemExit(
            f"rangelib: the library's sources are not in {LIBRARY}; build the package from "
            "the python/ folder of a checkout of the whole project")
    has_main = re.compile(r"^\s*int\s+main\s*\(", re.MULTILINE)
    # setuptools takes sources by paths relative to this folder.
    return sorted(os.path.relpath(path, HERE) for path in LIBRARY.glob("*.cpp")
                  if not has_main.search(path.read_text(encoding="utf-8", errors="replace")))


core = Pybind11Extension(
    "rangelib._core",
    ["ext/core.cpp", *library_sources()],
    include_dirs=[os.path.relpath(LIBRARY, HERE)],
    cxx_std=20,
    extra_compile_args=["-O3", "-DNDEBUG", "-Wall", "-Wextra", "-Wpedantic"],
)

setup(ext_modules=[core], cmdclass={"build_ext": build_ext})
