// Fuzz target: the whole run of SiftOccupied on arbitrary bytes, in memory: the load, the year
// list, the locations and the abundances of every year, formatted as the tool writes them; and
// the same listing and the patches table formatted in runs of years on several threads, which
// must give the text (and the failure) of the serial formatting byte for byte.

#include <rangelib/TMPParser.h>
#include <rangelib/TOccupiedListing.h>
#include <rangelib/TOccupiedRows.h>
#include <rangelib/TOccupiedTable.h>
#include <rangelib/TPatches.h>
#include <rangelib/TTableWriter.h>

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>

#include "FuzzInput.h"

using namespace rangelib;

namespace {

// The listing written by TOccupiedListing::Write on `threads` threads, then the failure.
std::string WrittenListing(TPatches* patches, unsigned threads) {
    const TOccupiedListing listing(patches);
    std::string text;
    try {
        listing.Write([&](std::string_view piece) { text += piece; }, threads);
    } catch (const char* message) {
        text += std::string("[") + message + "]";
    }
    return text;
}

// The patches table through TOccupiedTable and TTableWriter, row by row, and through
// TOccupiedRows on one thread and on three: the same text.
void CompareTables(TPatches* patches) {
    for (const auto format :
         {TTableWriter::TFormat::CommaSeparated, TTableWriter::TFormat::TabSeparated}) {
        std::string serial;
        try {
            const TOccupiedTable table(patches, 1.0, "f.mp");
            TTableWriter writer(format);
            for (std::size_t row = 0; row < table.RowCount(); ++row) {
                writer.AddText("f.mp");
                table.AddRow(writer, row);
                writer.EndRow();
            }
            serial = writer.Text();
        } catch (const std::exception& error) {
            serial = std::string("[") + error.what() + "]";
        }
        for (const unsigned threads : {1u, 3u}) {
            std::string streamed;
            try {
                const TOccupiedRows rows(patches, TRangeSettings{}, format, "f.mp", {"f.mp"});
                rows.Write([&](std::string_view piece) { streamed += piece; }, threads);
            } catch (const std::exception& error) {
                streamed = std::string("[") + error.what() + "]";
            }
            if (streamed != serial) __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const FuzzInput input = SplitFuzzInput(data, size);
    MemoryStreamBuffer buffer(input.Text);
    std::istream stream(&buffer);
    std::unique_ptr<TPatches> patches;
    try {
        patches.reset(TMPParser::LoadMP(stream, input.StartYear));
    } catch (const char*) {
        return 0;
    } catch (const std::runtime_error&) {
        return 0;
    }
    // The serial listing, line by line as the tool wrote it before, then its failure.
    std::string listing;
    {
        TOccupiedListing lines(patches.get());
        try {
            for (const int32_t year : lines.Years()) listing += lines.Line(year);
        } catch (const char* message) {
            listing += std::string("[") + message + "]";
        }
    }
    // Every line ends in a line feed: a listing that does not is a formatting fault.
    if (!listing.empty() && listing.back() != '\n' && listing.back() != ']') __builtin_trap();
    for (const unsigned threads : {1u, 3u})
        if (WrittenListing(patches.get(), threads) != listing) __builtin_trap();
    CompareTables(patches.get());
    return 0;
}
