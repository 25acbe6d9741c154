#pragma once

#include <rangelib/TPatch.h>
#include <rangelib/TPatches.h>

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace rangelib {

// Reads an MP file: the map resolution from the first line holding "km", one patch per line of
// the population list, and the abundance of every patch at every time step of the results
// section, stored under the year start year + step.
//
// Look-up failures are thrown as the C strings "Patch does not exist"; a file that cannot be
// opened or read as a TFileError (a std::runtime_error that also carries the system's error
// number); a file whose values do not fit in the memory to be had, or that finds no thread to be
// read with, as TOutOfMemory (a std::bad_alloc naming the file and about how much it needs);
// input that ends inside the results section, and years beyond the 32-bit range, as
// std::runtime_error with a message that says what went wrong.
//
// A large results section is parsed on several threads (see TReading); the collection, and the
// failure of a file that has several faults, are those of reading it line by line on one.
class TMPParser {
  public:
    TMPParser() = delete;

    // How the results section is read. Once at least ParallelFrom bytes of it are waiting, it is
    // read in rounds of Threads pieces of about PieceBytes each, parsed at once; a shorter one,
    // or any with one thread, is read line by line.
    struct TReading {
        unsigned Threads = 0;  // 0: one per processor core
        std::size_t PieceBytes = std::size_t{256} << 10;
        std::size_t ParallelFrom = std::size_t{2} << 20;
        // Keep the standard deviation, minimum and maximum of every value line as well
        // (TPatch::Spread); 24 bytes more per patch-year.
        bool KeepSpread = false;
        // Read the result sections after the population blocks too, from where the blocks end,
        // into the collection's results (TPatches::GetResults): the same record as
        // TResultSections::Read gives, from the one reading of the file.
        bool ReadSections = false;
    };

    // Appends every maximal run of characters free of the delimiter characters.
    static void Tokenize(const std::string& str, std::vector<std::string>& tokens,
                         const std::string& delimiters);
    // A new patch from a population-list line: name, x and y are its first three
    // comma-separated fields.
    static TPatch* ParsePatchLine(std::string line);
    static TPatches* LoadMP(std::istream& input, int32_t startYear);
    static TPatches* LoadMP(std::string fileName, int32_t startYear);
    static TPatches* LoadMP(std::istream& input, int32_t startYear, const TReading& reading);
    static TPatches* LoadMP(std::string fileName, int32_t startYear, const TReading& reading);
};

}  // namespace rangelib
