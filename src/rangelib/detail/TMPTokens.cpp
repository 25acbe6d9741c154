#include <rangelib/detail/TMPTokens.h>

#include <limits>

namespace rangelib {

double TMPTokens::ReadResolution(std::string_view line) {
    const std::string_view run = NthToken(line, "km", 1);
    std::string_view last;
    std::size_t from = 0;
    for (std::string_view word = NextToken(run, " ", from); !word.empty();
         word = NextToken(run, " ", from))
        last = word;
    return TNumberText::ParseDouble(last);
}

TMPTokens::TPatchFields TMPTokens::ReadPatchFields(std::string_view line) {
    std::size_t from = 0;
    const std::string_view name = NextToken(line, ",", from);
    const std::string_view x = NextToken(line, ",", from);
    const std::string_view y = NextToken(line, ",", from);
    return {std::string(name), TNumberText::ParseDouble(x), TNumberText::ParseDouble(y)};
}

void TMPTokens::ReadSpread(std::string_view line, double* out) {
    std::size_t from = 0;
    NextToken(line, " ", from);  // the mean
    for (int i = 0; i < 3; ++i) {
        const std::string_view token = NextToken(line, " ", from);
        out[i] = token.empty() ? std::numeric_limits<double>::quiet_NaN()
                               : TNumberText::ParseDouble(token);
    }
}

}  // namespace rangelib
