#pragma once

#include <rangelib/TResultSections.h>
#include <rangelib/detail/TLineReader.h>

#include <cstdint>

namespace rangelib::detail {

// Reads what follows the "Pop. ALL" block as the result sections see it: population blocks are
// passed over as the MP file reader reads them (a header line holding "Pop.", then one line of at
// least two characters per time step), and every line after them goes to the record. The
// sections' own reading (TResultSections::Read) calls it at the first block's header; the MP file
// reader, asked for the sections, calls it where its population blocks end, so that they are not
// passed over a second time.
class TSectionReader {
  public:
    TSectionReader() = delete;

    // Reads from the reader's next line to the end of the input. `steps` is the number of lines
    // of the "Pop. ALL" block; `number` the file's line number of the line read last, counted on.
    // Does not finish the record.
    static void ReadToEnd(TLineReader& lines, int64_t steps, int64_t& number,
                          TResultSections& sections);
};

}  // namespace rangelib::detail
