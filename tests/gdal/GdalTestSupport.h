#pragma once

// Rasters written by the tests with GDAL, and GeoPackages read back with it.

#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>

namespace gdaltest {

struct TDatasetCloser {
    void operator()(GDALDataset* dataset) const { GDALClose(dataset); }
};
using TDataset = std::unique_ptr<GDALDataset, TDatasetCloser>;

// A raster of 4 x 4 byte cells with the geotransform given (none when `transform` is null) and
// the reference system of `srs` ("EPSG:32633"; none when empty).
inline void WriteRaster(const std::string& path, const double* transform, const std::string& srs,
                        const char* driverName = "GTiff") {
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driverName);
    if (driver == nullptr) throw std::runtime_error(std::string("no GDAL driver ") + driverName);
    TDataset dataset(driver->Create(path.c_str(), 4, 4, 1, GDT_Byte, nullptr));
    if (!dataset) throw std::runtime_error("cannot write " + path);
    if (transform != nullptr) dataset->SetGeoTransform(const_cast<double*>(transform));
    if (!srs.empty()) {
        OGRSpatialReference reference;
        reference.SetFromUserInput(srs.c_str());
        dataset->SetSpatialRef(&reference);
    }
}

// A north-up raster with square cells: west edge `left`, north edge `top`, cell size `cell`.
inline void WriteGrid(const std::string& path, double left, double top, double cell,
                      const std::string& srs) {
    const std::array<double, 6> transform = {left, cell, 0, top, 0, -cell};
    WriteRaster(path, transform.data(), srs);
}

inline TDataset OpenVector(const std::string& path) {
    GDALAllRegister();
    return TDataset(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
}

}  // namespace gdaltest
