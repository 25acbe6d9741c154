#pragma once

// Only a build with GDAL (RANGELIB_WITH_GDAL) compiles what this header declares: the library
// with GDAL linked in, the module rangelib-gdal.so, and RangeExport.
#include <rangelib/detail/TGdalModule.h>

#include <string>

namespace rangelib::detail {

// The GDAL side of the library's GDAL parts (TGdalModule): what GDAL reads of a raster.
class TGdalRaster {
  public:
    // The raster's geotransform (HasTransform false without one) and reference system; false
    // with GDAL's reason when GDAL cannot open it as a raster. Never throws.
    static bool Read(const char* path, TRasterFacts* facts, std::string* reason);
    // The table of the parts, for TGdalModule.
    static const TGdalParts* Parts();
};

}  // namespace rangelib::detail

// The module's one entry point (RANGELIB_GDAL_MODULE_ENTRY): its parts when `version` is the
// table layout it was built with, else null.
extern "C" const rangelib::detail::TGdalParts* rangelib_gdal_parts(int version);
