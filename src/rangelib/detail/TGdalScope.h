#pragma once

// Only a build with GDAL (RANGELIB_WITH_GDAL) compiles what this header declares.
#include <gdal_priv.h>

namespace rangelib::detail {

// What every use of GDAL in the project shares. While an object lives, GDAL's drivers are
// registered (once per process) and its errors are kept from its default handler, which would
// print them: the caller reads the last one back (CPLGetLastErrorMsg) as the reason of its own
// message. Datasets are owned through TDatasetCloser.
class TGdalScope {
  public:
    TGdalScope();
    ~TGdalScope();
    TGdalScope(const TGdalScope&) = delete;
    TGdalScope& operator=(const TGdalScope&) = delete;

    // The deleter of a std::unique_ptr<GDALDataset>: closing a dataset also writes what is
    // still buffered.
    struct TDatasetCloser {
        void operator()(GDALDataset* dataset) const;
    };
};

}  // namespace rangelib::detail
