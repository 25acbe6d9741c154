#include "TToolRun.h"

#include <rangelib/TErrorText.h>
#include <rangelib/detail/TNumberText.h>

#include <climits>
#include <cstdio>
#include <exception>

#include "TRemoveOnSignal.h"

namespace rangelib::apps {

int TToolRun::Catching(const std::function<int()>& work) {
    // A signal that ends the tool mid-way takes its temporary output files with it.
    TRemoveOnSignal::InstallHandler();
    try {
        return work();
    } catch (...) {
        const std::exception_ptr thrown = std::current_exception();
        try {
            std::fprintf(stderr, "%s\n", TErrorText::Describe(thrown).c_str());
        } catch (...) {  // not even the message could be made
            std::fputs("Out of memory\n", stderr);
        }
        return kFailed;
    }
}

int TToolRun::WithStartYear(const std::string& startYearText,
                            const std::function<void(int32_t startYear)>& work) {
    const long long startYear = TNumberText::ParseLong(startYearText);
    if (startYear < INT32_MIN || startYear > INT32_MAX) {
        std::fprintf(stderr,
                     "The start year %s lies outside the range of years, -2147483648 to "
                     "2147483647\n",
                     startYearText.c_str());
        return kFailed;
    }
    return Catching([&] {
        work(static_cast<int32_t>(startYear));
        return kDone;
    });
}

}  // namespace rangelib::apps
