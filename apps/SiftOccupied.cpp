// SiftOccupied: lists, year by year, the patches of an MP file that hold individuals.
//
//   SiftOccupied metapopfile startyear
//
// Each line of the listing holds a year, ":", and for each occupied patch in the order of the
// patch names its x, y and abundance ("x,y,abundance ").

#include <rangelib/TMPParser.h>
#include <rangelib/TOccupiedListing.h>
#include <rangelib/TPatches.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "TToolPlatform.h"
#include "TToolRun.h"

using namespace rangelib;
using namespace rangelib::apps;

#ifndef RANGELIB_VERSION
#define RANGELIB_VERSION "unknown"
#endif

namespace {

constexpr const char* kUsage = "Usage: SiftOccupied metapopfile startyear";

// Exit statuses beside those of TToolRun.
constexpr int kListed = 0;
constexpr int kUsageError = 1;

void WriteOrThrow(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        throw std::runtime_error(std::string("Cannot write the listing: ") + std::strerror(errno));
}

void ListOccupied(const std::string& fileName, int32_t startYear) {
    const std::unique_ptr<TPatches> patches(TMPParser::LoadMP(fileName, startYear));
    const TOccupiedListing listing(patches.get());
    // Formatted on every core, written in year order as the runs of years are ready.
    listing.Write(WriteOrThrow);
}

int Run(int argc, char** argv) {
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
            std::printf("SiftOccupied %s\n", RANGELIB_VERSION);
            return kListed;
        }
    }
    if (argc != 3) {
        std::fprintf(stderr, "%s\n", kUsage);
        return kUsageError;
    }

    const std::string fileName = argv[1];
    return TToolRun::WithStartYear(argv[2],
                                   [&](int32_t startYear) { ListOccupied(fileName, startYear); });
}

}  // namespace

int main(int argc, char** argv) {
    TToolPlatform::PrepareTool(&argc, &argv);
    return TToolRun::Catching([&] { return Run(argc, argv); });
}
