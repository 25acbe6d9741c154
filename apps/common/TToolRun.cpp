#include "TToolRun.h"

#include <rangelib/detail/TNumberText.h>

#include <climits>
#include <cstdio>
#include <exception>
#include <new>

namespace rangelib::apps {

namespace {

int Fail(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    return TToolRun::kFailed;
}

}  // namespace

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
    try {
        work(static_cast<int32_t>(startYear));
    } catch (const char* message) {
        return Fail(message);
    } catch (const std::bad_alloc&) {
        return Fail("Out of memory");
    } catch (const std::exception& error) {
        return Fail(error.what());
    }
    return kDone;
}

}  // namespace rangelib::apps
