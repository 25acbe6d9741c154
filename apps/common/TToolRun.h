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
    // A bad option or option value: the tools that take options say so with this status.
    static constexpr int kBadOption = 1;
    static constexpr int kFailed = 2;

    // Runs `work` and returns its status; an exception that leaves it, of whatever type, is
    // written as the library describes it (TErrorText: an unknown one as an internal error) and
    // gives kFailed. Every tool's main runs in here, so that no exception ends a tool without
    // its message; it also installs the handler that removes the temporary output files when a
    // signal ends the tool (TRemoveOnSignal).
    static int Catching(const std::function<int()>& work);

    // Reads the start year as strtoll reads it (leading white space, a sign, digits up to the first
    // other character; no digits read as 0), then runs `work` with it. Returns kDone, or
    // kFailed after writing the reason: a start year outside the 32-bit range, or any exception
    // as Catching writes it.
    //
    // With `tool`, a request the library refuses only once its raster is read (the Red List
    // figures on a raster without km: TRangeRequest::TRequestError) is a bad option: it gives
    // kBadOption, written as CLI11's refusals are ("<tool>: <reason>", then the --help line).
    static int WithStartYear(const std::string& startYearText,
                             const std::function<void(int32_t startYear)>& work,
                             const std::string& tool = {});
};

}  // namespace rangelib::apps
