#pragma once

// The tools as the tests start them (their output gathered, a failure to start failing the
// test) and the small models in tests/fixtures that many tests read.

#include <string>
#include <vector>

#include "RunProgram.h"

namespace toolfixtures {

inline const std::string kFourPatches = std::string(RANGELIB_FIXTURES) + "/four_patches.mp";

// The scenario models of one landscape that the comparison tests read.
inline const std::string kScenarios = std::string(RANGELIB_FIXTURES) + "/scenarios/";
inline const std::string kBase = kScenarios + "base.mp";
inline const std::string kWarmer = kScenarios + "warmer.mp";
inline const std::string kDry = kScenarios + "dry.mp";
inline const std::string kLonger = kScenarios + "longer.mp";

inline runprogram::TRun RangeMetrics(const std::vector<std::string>& args) {
    return runprogram::RunOrFail(RANGELIB_RANGEMETRICS, args);
}

inline runprogram::TRun RangeReport(const std::vector<std::string>& args) {
    return runprogram::RunOrFail(RANGELIB_RANGEREPORT, args);
}

}  // namespace toolfixtures
