#pragma once

// How the fuzz targets, and the test that replays their findings, read one input: the first four
// bytes, when there are four, give the start year (little-endian, two's complement), so that the
// fuzzer reaches every year, those near the 32-bit limits included; the rest is the MP text.

#include <rangelib/TOccupiedListing.h>
#include <rangelib/TPatch.h>
#include <rangelib/TPatches.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace rangelib {

struct FuzzInput {
    int32_t StartYear = 0;
    std::string_view Text;
};

inline FuzzInput SplitFuzzInput(const uint8_t* data, std::size_t size) {
    FuzzInput input;
    const char* text = reinterpret_cast<const char*>(data);
    if (size < 4) {
        input.Text = std::string_view(text, size);
        return input;
    }
    const uint32_t bits = uint32_t{data[0]} | uint32_t{data[1]} << 8 | uint32_t{data[2]} << 16 |
                          uint32_t{data[3]} << 24;
    std::memcpy(&input.StartYear, &bits, sizeof bits);  // two's complement, without overflow
    input.Text = std::string_view(text + 4, size - 4);
    return input;
}

// The four bytes that SplitFuzzInput reads as the start year.
inline std::string StartYearBytes(int32_t year) {
    uint32_t bits;
    std::memcpy(&bits, &year, sizeof bits);
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return bytes;
}

// A read-only stream over bytes in memory, without the copy that std::istringstream makes.
class MemoryStreamBuffer : public std::streambuf {
  public:
    explicit MemoryStreamBuffer(std::string_view text) {
        char* begin = const_cast<char*>(text.data());  // only ever read
        setg(begin, begin, begin + text.size());
    }
};

// Whether every patch's series agrees with itself: its years ascend strictly, each is found,
// the bounds are the first and the last, and the loaded years are the run that a block gives.
inline bool SeriesAreConsistent(const TPatches& patches) {
    bool consistent = true;
    patches.ForEachPatch([&](const TPatch& patch) {
        const std::vector<int32_t> years = patch.GetYearList();
        if (years.size() != patch.Years.size()) consistent = false;
        for (std::size_t i = 0; i < years.size(); ++i) {
            if (i > 0 && int64_t{years[i]} != int64_t{years[i - 1]} + 1) consistent = false;
            if (!patch.HasYear(years[i])) consistent = false;
        }
        if (!years.empty() &&
            (patch.GetMinYear() != years.front() || patch.GetMaxYear() != years.back()))
            consistent = false;
    });
    return consistent;
}

// The listing as SiftOccupied writes it, into memory: every line, in year order. A year whose
// abundances cannot be fetched ends the listing with the exception, as it ends the tool.
inline std::string ListInMemory(TPatches* patches) {
    TOccupiedListing listing(patches);
    std::string text;
    for (const int32_t year : listing.Years()) text += listing.Line(year);
    return text;
}

}  // namespace rangelib
