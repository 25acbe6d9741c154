#pragma once

#include <rangelib/TGeoreference.h>

#include <string>

namespace rangelib::detail {

// What GDAL tells of a raster, before the library checks it (TGeoreference::Read).
struct TRasterFacts {
    bool HasTransform = false;
    double Transform[6] = {0, 1, 0, 0, 0, 1};
    TGeoreference::TKind Kind = TGeoreference::TKind::None;
    std::string Wkt;
    std::string CrsName;
    std::string CrsCode;
    std::string UnitName;
    double MetresPerUnit = 0.0;
};

// The parts of the library that call GDAL, as a table of functions. None of them throws: a
// failure returns false with GDAL's reason.
struct TGdalParts {
    // The layout of this table; the module and the library must agree on it.
    static constexpr int kVersion = 1;
    int Version = kVersion;
    // Opens the raster at `path` and reads its geotransform and reference system.
    bool (*ReadRaster)(const char* path, TRasterFacts* facts, std::string* reason) = nullptr;
};

// Where the library finds its GDAL parts. A build with GDAL linked in (RANGELIB_WITH_GDAL: the
// Python and R packages, the module itself) has them at hand. The CMake build of the tools
// (RANGELIB_GDAL_MODULE) keeps GDAL out of the programs, so that they start without loading it:
// the parts live in a small module, rangelib-gdal.so, which links GDAL and is opened on first use
// (--georef). It is looked for beside the running program, then in the install's library folder
// as seen from there (bin/../lib/rangelib), then in the library folder of the install prefix the
// build was configured with.
class TGdalModule {
  public:
    // The GDAL parts, opened on the first call (thread-safe); null with the reason (a sentence
    // part: "this build of rangelib has no GDAL ...", "rangelib's GDAL module ... was not found")
    // when there are none.
    static const TGdalParts* Parts(std::string* reason);
    // A program that links the GDAL parts itself (RangeExport, which writes with GDAL) hands
    // them over, and no module is opened.
    static void UseLinked(const TGdalParts* parts);
    // The module's file name, and the folders it is looked for in, in order.
    static const char* FileName();
    static std::string SearchPath();
};

}  // namespace rangelib::detail
