#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace rangelib::apps {

// What the command-line tools share once their arguments are checked: reading the start year
// and turning every failure into a message on standard error and exit status 2.
class TToolRun {
  public:
    TToolRun() = delete;

    static constexpr int kDone = 0;
    static constexpr int kFailed = 2;

    // Reads the start year as strtoll reads it (leading white space, a sign, digits up to the first
    // other character; no digits read as 0), then runs `work` with it. Returns kDone, or
    // kFailed after writing the reason: a start year outside the 32-bit range, a look-up
    // failure (a C string), or any other exception.
    static int WithStartYear(const std::string& startYearText,
                             const std::function<void(int32_t startYear)>& work);
};

}  // namespace rangelib::apps
