#include <rangelib/TFileError.h>
#include <rangelib/TGeoreference.h>
#include <rangelib/detail/TPlatform.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#ifdef RANGELIB_WITH_GDAL
#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <rangelib/detail/TGdalScope.h>
#endif

namespace rangelib {

namespace {

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

[[noreturn]] void Refuse(const std::string& path, const std::string& reason) {
    throw TFileError("The habitat raster " + Quoted(path) + " " + reason, 0, path);
}

void CheckCellLength(double cellLength) {
    if (!(cellLength > 0) || !std::isfinite(cellLength))
        throw std::invalid_argument("The cell length " + std::to_string(cellLength) +
                                    " is not a positive number");
}

#ifdef RANGELIB_WITH_GDAL

void ReadReferenceSystem(const OGRSpatialReference* srs, TGeoreference& georef) {
    if (srs == nullptr || srs->IsEmpty()) return;
    char* wkt = nullptr;
    const char* options[] = {"FORMAT=WKT2_2019", nullptr};
    if (srs->exportToWkt(&wkt, options) == OGRERR_NONE && wkt != nullptr) georef.Wkt = wkt;
    CPLFree(wkt);
    if (const char* name = srs->GetName()) georef.CrsName = name;
    const char* authority = srs->GetAuthorityName(nullptr);
    const char* code = srs->GetAuthorityCode(nullptr);
    if (authority != nullptr && code != nullptr)
        georef.CrsCode = std::string(authority) + ":" + code;
    if (srs->IsGeographic()) {
        georef.Kind = TGeoreference::TKind::Geographic;
        georef.UnitName = "degree";
        return;
    }
    const char* unit = nullptr;
    const double metres = srs->GetLinearUnits(&unit);
    georef.Kind = TGeoreference::TKind::Projected;
    georef.MetresPerUnit = metres > 0 && std::isfinite(metres) ? metres : 0.0;
    georef.UnitName = unit != nullptr ? unit : "";
}

#endif

}  // namespace

TGeoreference::TGeoreference(double left, double top, double cellSize, double cellLength)
    : Left(left), Top(top), CellSize(cellSize), CellLength(cellLength) {
    CheckCellLength(cellLength);
    if (!(cellSize > 0) || !std::isfinite(cellSize))
        throw std::invalid_argument("The cell size " + std::to_string(cellSize) +
                                    " is not a positive number");
    if (!std::isfinite(left) || !std::isfinite(top))
        throw std::invalid_argument("The raster's edges are not finite numbers");
}

bool TGeoreference::Available() {
#ifdef RANGELIB_WITH_GDAL
    return true;
#else
    return false;
#endif
}

std::string TGeoreference::CrsLabel() const {
    if (Kind == TKind::None) return "no reference system";
    std::string label = CrsName.empty() ? "unnamed reference system" : CrsName;
    if (!CrsCode.empty()) label += " (" + CrsCode + ")";
    return label;
}

TGeoreference* TGeoreference::Read(const std::string& path, double cellLength) {
    CheckCellLength(cellLength);
#ifndef RANGELIB_WITH_GDAL
    Refuse(path,
           "cannot be read: this build of rangelib has no GDAL (build it with "
           "RANGELIB_WITH_GDAL and Debian's libgdal-dev)");
#else
    // A file that cannot be opened at all gives the system's reason.
    if (std::FILE* file = TPlatform::OpenFile(path, "rb")) {
        std::fclose(file);
    } else {
        const int error = errno;
        throw TFileError(
            "The habitat raster " + Quoted(path) + " cannot be read: " + std::strerror(error),
            error, path);
    }
    const TGdalScope gdal;
    const std::unique_ptr<GDALDataset, TGdalScope::TDatasetCloser> dataset(
        GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR));
    if (!dataset) {
        const std::string reason = CPLGetLastErrorMsg();
        Refuse(path, "cannot be read" + (reason.empty() ? std::string() : ": " + reason));
    }
    double transform[6] = {0, 1, 0, 0, 0, 1};
    if (dataset->GetGeoTransform(transform) != CE_None)
        Refuse(path, "has no georeference (no geotransform)");
    for (double value : transform)
        if (!std::isfinite(value)) Refuse(path, "has a geotransform that is not finite");
    if (transform[2] != 0 || transform[4] != 0)
        Refuse(path, "is rotated: its rows do not run east");
    const double width = transform[1];
    const double height = -transform[5];
    if (!(width > 0)) Refuse(path, "has columns that run westward");
    if (!(height > 0))
        Refuse(path, "has rows that run northward (its first row is the south edge)");
    if (std::fabs(width - height) > 1e-9 * width)
        Refuse(path, "has cells that are not square (" + std::to_string(width) + " by " +
                         std::to_string(height) + ")");

    std::unique_ptr<TGeoreference> georef(
        new TGeoreference(transform[0], transform[3], width, cellLength));
    georef->Raster = path;
    ReadReferenceSystem(dataset->GetSpatialRef(), *georef);
    return georef.release();
#endif
}

}  // namespace rangelib
