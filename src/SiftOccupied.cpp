// SiftOccupied: lists, year by year, the patches of an MP file that hold individuals.
//
//   SiftOccupied metapopfile startyear
//
// Each line of the listing holds a year, ":", and for each occupied patch in the order of the
// patch names its x, y and abundance ("x,y,abundance ").

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "TMPParser.h"
#include "TNumberText.h"
#include "TOccupiedListing.h"
#include "TPatches.h"

#ifndef SIFT_VERSION
#define SIFT_VERSION "unknown"
#endif

namespace {

constexpr const char* kUsage = "Usage: SiftOccupied metapopfile startyear";

// Exit statuses.
constexpr int kListed = 0;
constexpr int kUsageError = 1;
constexpr int kFailed = 2;

// Flushing after each text makes a failure such as a full disk show up here, while errno still
// tells the cause. Left to the flush at exit, it would go unreported and the run would end with
// status 0.
void WriteOrThrow(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        throw std::runtime_error(std::string("Cannot write the listing: ") + std::strerror(errno));
}

void ListOccupied(const std::string& fileName, int32_t startYear) {
    const std::unique_ptr<TPatches> patches(TMPParser::LoadMP(fileName, startYear));
    TOccupiedListing listing(patches.get());
    // The view from Line points into the listing's own buffer and lasts only until the next call,
    // so each line is written out before the next is made. If some patch lacks a year, Line throws
    // after the earlier years have already been output.
    for (const int32_t year : listing.Years()) WriteOrThrow(listing.Line(year));
}

int Fail(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    return kFailed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2) {
        const std::string_view option = argv[1];
        if (option == "--help" || option == "-h") {
            std::printf(
                "%s\nLists, for every simulated year of an MP file, the coordinates and "
                "abundance of each occupied patch.\n",
                kUsage);
            return kListed;
        }
        if (option == "--version") {
            std::printf("SiftOccupied %s\n", SIFT_VERSION);
            return kListed;
        }
    }
    if (argc != 3) {
        std::fprintf(stderr, "%s\n", kUsage);
        return kUsageError;
    }

    const std::string fileName = argv[1];
    const long startYear = TNumberText::ParseLong(argv[2]);
    // Both bounds are accepted: with a 64-bit long, 2147483647 passes, while 2147483648 ends here
    // instead of changing value in the cast below.
    if (startYear < INT32_MIN || startYear > INT32_MAX) {
        std::fprintf(stderr,
                     "The start year %s lies outside the range of years, -2147483648 to "
                     "2147483647\n",
                     argv[2]);
        return kFailed;
    }

    try {
        ListOccupied(fileName, static_cast<int32_t>(startYear));
    } catch (const char* message) {
        // TPatch::GetYear throws a bare string literal, which the std::exception handler would not
        // catch.
        return Fail(message);
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so its handler has to come before the general one
        // to be reached.
        return Fail("Out of memory");
    } catch (const std::exception& error) {
        return Fail(error.what());
    }
    return kListed;
}
