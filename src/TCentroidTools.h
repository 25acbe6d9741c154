#pragma once

#include <cstdint>
#include <vector>

#include "TPatches.h"

// Range analysis of a patch collection: static operations that read their inputs and return new
// objects owned by the caller.
class TCentroidTools {
  public:
    TCentroidTools() = delete;

    // The contiguous, ascending years from the smallest first year to the largest last year of
    // the patches that hold years; empty when no patch holds one.
    static std::vector<int32_t> MakeYearList(TPatches* patches);
};
