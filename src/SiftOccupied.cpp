// SiftOccupied: lists, year by year, the patches of an MP file that hold individuals.
//
//   SiftOccupied metapopfile startyear
//
// Each line of the listing holds a year, ":", and for each occupied patch in the order of the
// patch names its x, y and abundance ("x,y,abundance ").

#include <algorithm>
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
#include <vector>

#include "TCentroidTools.h"
#include "TMPParser.h"
#include "TNumberText.h"
#include "TPatches.h"
#include "TPoint.h"

#ifndef SIFT_VERSION
#define SIFT_VERSION "unknown"
#endif

namespace {

constexpr const char* kUsage = "Usage: SiftOccupied metapopfile startyear";

// Exit statuses.
constexpr int kListed = 0;
constexpr int kUsageError = 1;
constexpr int kFailed = 2;

void WriteOrThrow(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        throw std::runtime_error(std::string("Cannot write the listing: ") + std::strerror(errno));
}

// The "x,y," text of every patch, formatted once for the whole run.
class CoordinateTexts {
  public:
    explicit CoordinateTexts(const std::vector<std::unique_ptr<TPoint>>& points) {
        Starts.reserve(points.size() + 1);
        for (const auto& point : points) {
            Starts.push_back(Text.size());
            TNumberText::AppendGeneral(Text, point->X());
            Text += ',';
            TNumberText::AppendGeneral(Text, point->Y());
            Text += ',';
        }
        Starts.push_back(Text.size());
    }

    std::size_t Count() const { return Starts.size() - 1; }
    std::size_t TotalLength() const { return Text.size(); }
    // Copies the text of patch i to `out` and returns the end of the copy.
    char* Write(char* out, std::size_t i) const {
        const std::size_t length = Starts[i + 1] - Starts[i];
        std::memcpy(out, Text.data() + Starts[i], length);
        return out + length;
    }

  private:
    std::string Text;
    std::vector<std::size_t> Starts;
};

// Builds the line of one year, "year:x,y,abundance x,y,abundance \n", listing the patches whose
// abundance is above 0, in a buffer sized once for the longest possible line.
class YearLine {
  public:
    explicit YearLine(const CoordinateTexts& coordinates)
        : Coordinates(coordinates),
          Buffer(TNumberText::kMaxInteger + 2 + coordinates.TotalLength() +
                 coordinates.Count() * (TNumberText::kMaxGeneral + 1)) {}

    std::string_view Format(int32_t year, const std::vector<double>& sizes) {
        char* out = TNumberText::WriteInteger(Buffer.data(), year);
        *out++ = ':';
        const std::size_t count = std::min(sizes.size(), Coordinates.Count());
        for (std::size_t i = 0; i < count; ++i) {
            if (!(sizes[i] > 0)) continue;  // zero, negative and NaN abundances are not listed
            out = Coordinates.Write(out, i);
            out = TNumberText::WriteGeneral(out, sizes[i]);
            *out++ = ' ';
        }
        *out++ = '\n';
        return std::string_view(Buffer.data(), static_cast<std::size_t>(out - Buffer.data()));
    }

  private:
    const CoordinateTexts& Coordinates;
    std::vector<char> Buffer;
};

void ListOccupied(const std::string& fileName, int32_t startYear) {
    const std::unique_ptr<TPatches> patches(TMPParser::LoadMP(fileName, startYear));
    const std::vector<int32_t> years = TCentroidTools::MakeYearList(patches.get());
    std::vector<std::unique_ptr<TPoint>> points;
    for (TPoint* point : patches->GetCoordinates()) points.emplace_back(point);
    const CoordinateTexts coordinates(points);
    YearLine line(coordinates);

    for (const int32_t year : years) {
        // Fetched before the line is begun, so that a failing year writes nothing.
        const std::vector<double> sizes = patches->GetPatchSizes(year);
        WriteOrThrow(line.Format(year, sizes));
    }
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
        return Fail(message);
    } catch (const std::bad_alloc&) {
        return Fail("Out of memory");
    } catch (const std::exception& error) {
        return Fail(error.what());
    }
    return kListed;
}
