/*
 * Passes over the population blocks at the front of the input and hands every later line, with its
 * line number, to the sections.
 */
#include <rangelib/detail/TMPTokens.h>
#include <rangelib/detail/TSectionReader.h>

#include <string_view>

namespace rangelib::detail {

void TSectionReader::ReadToEnd(TLineReader& lines, int64_t steps, int64_t& number,
                               TResultSections& sections) {
    std::string_view line;
    bool blocks = true;  // still among the population blocks
    while (lines.Next(line)) {
        ++number;
        if (blocks && TMPTokens::Contains(line, "Pop.")) {
            for (int64_t k = 0; k < steps;) {
                if (!lines.Next(line)) return;
                ++number;
                if (line.size() >= 2) ++k;
            }
            continue;
        }
        // Never set back, so a later line holding "Pop." goes to the sections too.
        blocks = false;
        sections.AddSectionLine(line, number);
    }
}

}  // namespace rangelib::detail
