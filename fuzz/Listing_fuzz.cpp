// Fuzz target: the whole run of SiftOccupied on arbitrary bytes, in memory: the load, the year
// list, the locations and the abundances of every year, formatted as the tool writes them.

#include <rangelib/TMPParser.h>
#include <rangelib/TPatches.h>

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>

#include "FuzzInput.h"

using namespace rangelib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const FuzzInput input = SplitFuzzInput(data, size);
    MemoryStreamBuffer buffer(input.Text);
    std::istream stream(&buffer);
    try {
        std::unique_ptr<TPatches> patches(TMPParser::LoadMP(stream, input.StartYear));
        const std::string listing = ListInMemory(patches.get());
        // Every line ends in a line feed: a listing that does not is a formatting fault.
        if (!listing.empty() && listing.back() != '\n') __builtin_trap();
    } catch (const char*) {
    } catch (const std::runtime_error&) {
    }
    return 0;
}
