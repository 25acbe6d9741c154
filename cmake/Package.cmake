# Packages made with cpack from a build folder: `cpack -G DEB` (a Debian package of the tools,
# their manual pages, the library and its development files, installed under /usr),
# `cpack -G TGZ`, or `cpack -G ZIP` in a Windows cross build.
set(CPACK_PACKAGE_NAME rangelib)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "rangelib developers")
set(RANGELIB_PACKAGE_MAINTAINER "rangelib developers <maintainers@rangelib.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${RANGELIB_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "range analysis of metapopulation model files: SiftOccupied, RangeMetrics")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "SiftOccupied lists, year by year, the patches of an MP file that hold individuals; "
    "RangeMetrics writes per-year range statistics (totals, centroids, range edges, shifts, "
    "minimum convex polygon areas) as a CSV or TSV table. Also the static C++ library behind "
    "them, its headers, a CMake package and a pkg-config file.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
if(NOT CPACK_GENERATOR)
  if(WIN32)
    set(CPACK_GENERATOR ZIP)
  else()
    set(CPACK_GENERATOR TGZ)
  endif()
endif()
include(CPack)
