/*
 * Turns a tool's work into an exit status and its failures into messages on standard error.
 * WithStartYear checks the year before anything runs, then passes the work to Catching. A refused
 * request is handled inside when a tool name is given; every other exception travels on to
 * Catching's own handler.
 */
#include "TToolRun.h"

#include <rangelib/TErrorText.h>
#include <rangelib/TRangeRequest.h>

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
        // Describing the failure builds a string, which can throw in its turn; the fallback is a
        // literal that needs no memory of its own.
        try {
            std::fprintf(stderr, "%s\n", TErrorText::Describe(thrown).c_str());
        } catch (...) {  // not even the message could be made
            std::fputs("Out of memory\n", stderr);
        }
        return kFailed;
    }
}

int TToolRun::WithStartYear(const std::string& startYearText,
                            const std::function<void(int32_t startYear)>& work,
                            const std::string& tool) {
    TRangeRequest request;
    const std::string refused = request.SetStartYear(startYearText);
    if (!refused.empty()) {
        std::fprintf(stderr, "%s\n", refused.c_str());
        return kFailed;
    }
    return Catching([&] {
        try {
            work(request.StartYear());
        } catch (const TRangeRequest::TRequestError& error) {
            // Rethrown as it is, to be written by Catching with status kFailed.
            if (tool.empty()) throw;
            std::fprintf(stderr, "%s: %s\nRun with --help for more information.\n", tool.c_str(),
                         error.what());
            return kBadOption;
        }
        return kDone;
    });
}

}  // namespace rangelib::apps
