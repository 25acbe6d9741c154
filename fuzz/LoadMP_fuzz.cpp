// Fuzz target: the stream form of TMPParser::LoadMP on arbitrary bytes. A load may fail only with
// the reader's own exceptions: a crash, a hang, a leak or a sanitizer report is a fault, and so
// is a loaded series that disagrees with itself.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <stdexcept>

#include "FuzzInput.h"
#include "TMPParser.h"
#include "TPatches.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const FuzzInput input = SplitFuzzInput(data, size);
    MemoryStreamBuffer buffer(input.Text);
    std::istream stream(&buffer);
    try {
        std::unique_ptr<TPatches> patches(TMPParser::LoadMP(stream, input.StartYear));
        if (!SeriesAreConsistent(*patches)) __builtin_trap();
    } catch (const char*) {
    } catch (const std::runtime_error&) {
    }
    return 0;
}
