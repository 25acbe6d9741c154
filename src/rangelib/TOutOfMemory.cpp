/*
 * Composes the message of a failed read for lack of memory, with the amount needed in decimal
 * units; an amount of 0 is left out of the message.
 */
#include <rangelib/TOutOfMemory.h>

#include <cmath>
#include <cstdio>
#include <iterator>

namespace rangelib {

namespace {

std::string MessageOf(const std::string& source, std::size_t neededBytes) {
    std::string message = source + ": not enough memory to read the file";
    if (neededBytes != 0) message += " (it needs about " + TOutOfMemory::Amount(neededBytes) + ")";
    return message;
}

}  // namespace

TOutOfMemory::TOutOfMemory(const std::string& source, const std::string& fileName,
                           std::size_t neededBytes)
    : Message(MessageOf(source, neededBytes)),
      Name(std::make_shared<const std::string>(fileName)),
      Needed(neededBytes) {}

std::string TOutOfMemory::Amount(std::size_t bytes) {
    // Small counts are given exactly, which also keeps 0 away from the logarithm.
    if (bytes < 1000) return std::to_string(bytes) + " bytes";
    // Rounded to two significant figures first, so that 999,999 bytes reads "1.0 MB".
    const double exact = static_cast<double>(bytes);
    // The place value of the second digit: for 1,234,567 it is 100,000, so the value rounds to
    // 1,200,000, or 1200 kB, and the loop makes it "1.2 MB".
    const double figure = std::pow(10.0, std::floor(std::log10(exact)) - 1);
    double value = std::round(exact / figure) * figure / 1000;
    static const char* const kUnits[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    std::size_t unit = 0;
    // The second condition keeps the index inside kUnits.
    while (value >= 1000 && unit + 1 < std::size(kUnits)) {
        value /= 1000;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, value < 10 ? "%.1f %s" : "%.0f %s", value, kUnits[unit]);
    return text;
}

}  // namespace rangelib
