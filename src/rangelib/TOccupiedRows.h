#pragma once

#include <rangelib/TPatch.h>
#include <rangelib/TPatches.h>
#include <rangelib/TRangeTable.h>
#include <rangelib/TTableWriter.h>
#include <rangelib/detail/TOccupiedStretch.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rangelib {

// The rows of the occupied table (TOccupiedTable: year, patch, x, y, abundance, one row per year
// and patch with an abundance above 0) as the text that TTableWriter gives them, written as
// they are formatted rather than held: the table of a large model is cut into runs of years,
// formatted on every core and handed over in order, in a few buffers per thread. What does not
// change from year to year (a patch's name and coordinates, the fields before them) is formatted
// once, when the rows are made. The rows lend the collection, which must outlive them and stay
// unchanged while they are used.
class TOccupiedRows {
  public:
    // Refuses what TOccupiedTable refuses, naming `source`, and takes the frame of the settings
    // (TRangeTable::FrameFor) as it does. `leading` are fields written before each row's own
    // (the file a row comes from). Throws TTableWriter's std::invalid_argument, before any row
    // is written, when a field of some row cannot be written in the format.
    TOccupiedRows(TPatches* patches, const TRangeSettings& settings, TTableWriter::TFormat format,
                  std::string source = "", const std::vector<std::string>& leading = {});
    TOccupiedRows(const TOccupiedRows&) = delete;
    TOccupiedRows& operator=(const TOccupiedRows&) = delete;

    const std::vector<std::string>& Warnings() const { return WarningTexts; }

    // Every row, in the order of TOccupiedTable, handed to `write` in pieces of whole rows on the
    // calling thread: the text that AddText of each leading field and TOccupiedTable::AddRow then
    // EndRow give for each row in turn. Formatted on `threads` threads (0: one per core; 1: the
    // calling thread alone); an exception of `write` stops the formatting and is rethrown.
    void Write(const std::function<void(std::string_view)>& write, unsigned threads = 0) const;

    // Cells (patches times years) per run of years formatted at once.
    static constexpr std::size_t kRunCells = std::size_t{1} << 17;

  private:
    detail::TOccupiedStretch::TPatchList InOrder;
    int32_t FirstYear = 0;
    std::size_t YearCount = 0;
    // The leading fields and their separator, then the separator before the year.
    std::string Leading;
    // Patch i's ",name,x,y," (with the format's separator) at Fragments[Starts[i], Starts[i+1]).
    std::string Fragments;
    std::vector<std::size_t> Starts;
    std::size_t LongestFragment = 0;
    std::string_view RowEnd;
    std::vector<std::string> WarningTexts;
};

}  // namespace rangelib
