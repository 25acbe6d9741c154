/*
 * Reads a raster's geotransform and reference system through GDAL into plain facts and offers that
 * reader as a function table. Read opens the dataset within a TGdalScope, takes the transform and
 * lets ReadReferenceSystem fill in the rest. Parts wraps Read in a table that lasts as long as the
 * process, which the module's C entry point also hands out.
 */
#ifdef RANGELIB_WITH_GDAL

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <rangelib/detail/TGdalRaster.h>
#include <rangelib/detail/TGdalScope.h>

#include <cmath>
#include <exception>
#include <memory>

namespace rangelib::detail {

namespace {

void ReadReferenceSystem(const OGRSpatialReference* srs, TRasterFacts& facts) {
    // Without a reference system the facts stay as the caller set them.
    if (srs == nullptr || srs->IsEmpty()) return;
    char* wkt = nullptr;
    const char* options[] = {"FORMAT=WKT2_2019", nullptr};
    if (srs->exportToWkt(&wkt, options) == OGRERR_NONE && wkt != nullptr) facts.Wkt = wkt;
    // Freed whether or not the export worked, since GDAL may have allocated the text either way;
    // CPLFree accepts null.
    CPLFree(wkt);
    if (const char* name = srs->GetName()) facts.CrsName = name;
    const char* authority = srs->GetAuthorityName(nullptr);
    const char* code = srs->GetAuthorityCode(nullptr);
    // Both halves are needed: "EPSG" and "32633" give "EPSG:32633", while one alone leaves the
    // code unset.
    if (authority != nullptr && code != nullptr)
        facts.CrsCode = std::string(authority) + ":" + code;
    if (srs->IsGeographic()) {
        facts.Kind = TGeoreference::TKind::Geographic;
        facts.UnitName = "degree";
        return;
    }
    const char* unit = nullptr;
    const double metres = srs->GetLinearUnits(&unit);
    // Whatever is not geographic is filed as projected, and a unit factor that is not positive and
    // finite becomes 0.0.
    facts.Kind = TGeoreference::TKind::Projected;
    facts.MetresPerUnit = metres > 0 && std::isfinite(metres) ? metres : 0.0;
    facts.UnitName = unit != nullptr ? unit : "";
}

}  // namespace

bool TGdalRaster::Read(const char* path, TRasterFacts* facts, std::string* reason) {
    try {
        // Declared before the dataset and so destroyed after it: closing the dataset still runs
        // under the quiet error handler.
        const TGdalScope gdal;
        const std::unique_ptr<GDALDataset, TGdalScope::TDatasetCloser> dataset(
            GDALDataset::Open(path, GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR));
        if (!dataset) {
            *reason = CPLGetLastErrorMsg();
            return false;
        }
        // A raster without a transform is not a failure: the flag turns false and reading goes on.
        facts->HasTransform = dataset->GetGeoTransform(facts->Transform) == CE_None;
        ReadReferenceSystem(dataset->GetSpatialRef(), *facts);
        return true;
    } catch (const std::exception& error) {
        // Out of memory in GDAL or a string: no exception may cross the module's edge.
        try {
            *reason = error.what();
        } catch (...) {
        }
        return false;
    }
}

const TGdalParts* TGdalRaster::Parts() {
    static const TGdalParts parts = [] {
        TGdalParts table;
        table.ReadRaster = &TGdalRaster::Read;
        return table;
    }();
    return &parts;
}

}  // namespace rangelib::detail

#ifdef RANGELIB_GDAL_MODULE_ENTRY
extern "C" __attribute__((visibility("default"))) const rangelib::detail::TGdalParts*
rangelib_gdal_parts(int version) {
    return version == rangelib::detail::TGdalParts::kVersion
               ? rangelib::detail::TGdalRaster::Parts()
               : nullptr;
}
#endif

#endif
