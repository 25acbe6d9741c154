/*
 * Cuts single lines into views of their tokens and converts these to numbers and names.
 */
#include <rangelib/detail/TMPTokens.h>

namespace rangelib::detail {

double TMPTokens::ReadResolution(std::string_view line) {
    const std::string_view run = NthToken(line, "km", 1);
    std::string_view last;
    std::size_t from = 0;
    // Each word replaces the one before, so "a b 2.5" yields 2.5.
    for (std::string_view word = NextToken(run, " ", from); !word.empty();
         word = NextToken(run, " ", from))
        last = word;
    return TNumberText::ParseDouble(last);
}

TMPTokens::TPatchFields TMPTokens::ReadPatchFields(std::string_view line) {
    std::size_t from = 0;
    // Each call moves `from` on, so these three must stay in field order.
    const std::string_view name = NextToken(line, ",", from);
    const std::string_view x = NextToken(line, ",", from);
    const std::string_view y = NextToken(line, ",", from);
    return {std::string(name), TNumberText::ParseDouble(x), TNumberText::ParseDouble(y)};
}

}  // namespace rangelib::detail
