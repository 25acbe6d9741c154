/*
 * Registers GDAL's drivers once and pairs each push of the quiet error handler with a pop, so
 * scopes must end in reverse order.
 */
#ifdef RANGELIB_WITH_GDAL

#include <cpl_error.h>
#include <rangelib/detail/TGdalScope.h>

#include <mutex>

namespace rangelib::detail {

TGdalScope::TGdalScope() {
    static std::once_flag registered;
    std::call_once(registered, [] { GDALAllRegister(); });
    CPLPushErrorHandler(CPLQuietErrorHandler);
    // Keeps an earlier error from being read as this scope's.
    CPLErrorReset();
}

TGdalScope::~TGdalScope() {
    CPLPopErrorHandler();
}

void TGdalScope::TDatasetCloser::operator()(GDALDataset* dataset) const {
    GDALClose(dataset);
}

}  // namespace rangelib::detail

#endif
