// A program outside the project that uses rangelib as a user would: it writes the SiftOccupied
// listing of an MP file, which .ci/install.sh compares with the tool's, and checks that the
// library's per-year figures cover the same years.
//
//   consumer metapopfile startyear

#include <rangelib/TCentroidTools.h>
#include <rangelib/TMPParser.h>
#include <rangelib/TOccupiedListing.h>
#include <rangelib/TPatches.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string_view>
#include <vector>

using namespace rangelib;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Usage: consumer metapopfile startyear\n");
        return 1;
    }
    try {
        const std::unique_ptr<TPatches> patches(TMPParser::LoadMP(argv[1], std::atoi(argv[2])));
        TOccupiedListing listing(patches.get());
        for (const int32_t year : listing.Years()) {
            const std::string_view line = listing.Line(year);
            std::fwrite(line.data(), 1, line.size(), stdout);
        }
        const std::vector<double> areas = TCentroidTools::GetMCPAreas(patches.get());
        if (areas.size() != listing.Years().size()) {
            std::fprintf(stderr, "%zu areas for %zu years\n", areas.size(), listing.Years().size());
            return 3;
        }
    } catch (const char* message) {
        std::fprintf(stderr, "%s\n", message);
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
    return std::fflush(stdout) == 0 ? 0 : 2;
}
