/*
 * Reads where a habitat raster lies through GDAL and keeps its left and top edges, its cell size
 * and the facts of its reference system. Read works through its checks before it builds anything:
 * the cell length, GDAL itself, opening the file, then the geotransform. Failures of the file or
 * raster leave as TFileError, and bad numbers passed in as std::invalid_argument. The constructor
 * checks its own numbers, so an object built directly obeys the same limits.
 */
#include <rangelib/TFileError.h>
#include <rangelib/TGeoreference.h>
#include <rangelib/TPlatform.h>
#include <rangelib/detail/TGdalModule.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace rangelib {

using detail::TGdalModule;
using detail::TGdalParts;
using detail::TRasterFacts;

namespace {

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// Passes 0 as the error number, because these refusals do not come from a failed system call.
[[noreturn]] void Refuse(const std::string& path, const std::string& reason) {
    throw TFileError("The habitat raster " + Quoted(path) + " " + reason, 0, path);
}

void CheckCellLength(double cellLength) {
    // Written as a negated comparison so that NaN is refused too; `cellLength <= 0` would let it
    // through.
    if (!(cellLength > 0) || !std::isfinite(cellLength))
        throw std::invalid_argument("The cell length " + std::to_string(cellLength) +
                                    " is not a positive number");
}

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
    std::string reason;
    return TGdalModule::Parts(&reason) != nullptr;
}

// A code is added in brackets even when the name is empty, so such a system can still be told
// apart.
std::string TGeoreference::CrsLabel() const {
    if (Kind == TKind::None) return "no reference system";
    std::string label = CrsName.empty() ? "unnamed reference system" : CrsName;
    if (!CrsCode.empty()) label += " (" + CrsCode + ")";
    return label;
}

TGeoreference* TGeoreference::Read(const std::string& path, double cellLength) {
    CheckCellLength(cellLength);
    // GDAL first (opened now, on first use): without it no raster can be read.
    std::string reason;
    const TGdalParts* gdal = TGdalModule::Parts(&reason);
    if (gdal == nullptr) Refuse(path, "cannot be read: " + reason);
    // A file that cannot be opened at all gives the system's reason.
    if (std::FILE* file = TPlatform::OpenFile(path, "rb")) {
        std::fclose(file);
    } else {
        // Copied at once, since building the message may itself change errno.
        const int error = errno;
        throw TFileError(
            "The habitat raster " + Quoted(path) + " cannot be read: " + std::strerror(error),
            error, path);
    }
    TRasterFacts facts;
    if (!gdal->ReadRaster(path.c_str(), &facts, &reason))
        Refuse(path, "cannot be read" + (reason.empty() ? std::string() : ": " + reason));
    if (!facts.HasTransform) Refuse(path, "has no georeference (no geotransform)");
    // GDAL's order: left edge, column width, row rotation, top edge, column rotation, row height.
    // The values 5000, 100, 0, 9000, 0, -100 mean left 5000, top 9000 and cells of 100 by 100.
    const double* transform = facts.Transform;
    for (int k = 0; k < 6; ++k)
        if (!std::isfinite(transform[k])) Refuse(path, "has a geotransform that is not finite");
    if (transform[2] != 0 || transform[4] != 0)
        Refuse(path, "is rotated: its rows do not run east");
    const double width = transform[1];
    // Rows that run southward have a negative step, so the sign is turned to get a positive
    // height.
    const double height = -transform[5];
    if (!(width > 0)) Refuse(path, "has columns that run westward");
    if (!(height > 0))
        Refuse(path, "has rows that run northward (its first row is the south edge)");
    // The tolerance is relative to the width, so rounding in the file is accepted: at a width of
    // 100 the sides may differ by 1e-7. From here on the width stands for both sides.
    if (std::fabs(width - height) > 1e-9 * width)
        Refuse(path, "has cells that are not square (" + std::to_string(width) + " by " +
                         std::to_string(height) + ")");

    // Held by a smart pointer until the fields are filled, so that a failed string copy does not
    // leak it; the caller owns the result.
    std::unique_ptr<TGeoreference> georef(
        new TGeoreference(transform[0], transform[3], width, cellLength));
    georef->Raster = path;
    georef->Kind = facts.Kind;
    georef->Wkt = std::move(facts.Wkt);
    georef->CrsName = std::move(facts.CrsName);
    georef->CrsCode = std::move(facts.CrsCode);
    georef->UnitName = std::move(facts.UnitName);
    georef->MetresPerUnit = facts.MetresPerUnit;
    return georef.release();
}

}  // namespace rangelib
