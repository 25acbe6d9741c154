// Fuzz target: the stream form of TMPParser::LoadMP on arbitrary bytes. A load may fail only with
// the reader's own exceptions: a crash, a hang, a leak or a sanitizer report is a fault, and so
// is a loaded series that disagrees with itself. Each input is also read on two threads in small
// pieces: the collection, or the failure, must be exactly what the one-thread reader gives.

#include <rangelib/TMPParser.h>
#include <rangelib/TPatches.h>
#include <rangelib/TResultSections.h>
#include <rangelib/TRiskFigures.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzInput.h"

using namespace rangelib;

namespace {

template <typename Value>
void AppendBytes(std::string& out, const Value& value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof value);
}

// Every patch's name, location, year bounds and series, bit for bit; or the failure.
std::string Outcome(const FuzzInput& input, const TMPParser::TReading& reading) {
    MemoryStreamBuffer buffer(input.Text);
    std::istream stream(&buffer);
    try {
        std::unique_ptr<TPatches> patches(TMPParser::LoadMP(stream, input.StartYear, reading));
        if (!SeriesAreConsistent(*patches)) __builtin_trap();
        std::string text;
        AppendBytes(text, patches->GetResolution());
        patches->ForEachPatch([&](const TPatch& patch) {
            text += patch.Name;
            text += '\0';
            AppendBytes(text, patch.GetX());
            AppendBytes(text, patch.GetY());
            AppendBytes(text, patch.GetMinYear());
            AppendBytes(text, patch.GetMaxYear());
            patch.Years.ForEach([&](int32_t year, double value) {
                AppendBytes(text, year);
                AppendBytes(text, value);
            });
            if (patch.Spread) {
                for (const TPatch::TYearSeries* series :
                     {&patch.Spread->Sd, &patch.Spread->Min, &patch.Spread->Max})
                    series->ForEach([&](int32_t year, double value) {
                        AppendBytes(text, year);
                        AppendBytes(text, value);
                    });
            }
        });
        return text;
    } catch (const char* message) {
        return std::string("failed: ") + message;
    } catch (const std::runtime_error& error) {
        return std::string("failed: ") + error.what();
    }
}

}  // namespace

// The result sections and every table of the replications: they may fail only with the
// sections' own messages.
void ReadSections(const FuzzInput& input) {
    MemoryStreamBuffer buffer(input.Text);
    std::istream stream(&buffer);
    const std::unique_ptr<TResultSections> sections(TResultSections::Read(stream, input.StartYear));
    const std::vector<double> thresholds = {0, 1, 1e300};
    for (int table = 0; table < 4; ++table) {
        try {
            std::unique_ptr<TFigureTable> figures(
                table == 0   ? TRiskFigures::Summary(sections.get())
                : table == 1 ? TRiskFigures::RiskCurves(sections.get())
                : table == 2 ? TRiskFigures::RiskCurves(sections.get(), &thresholds)
                             : TRiskFigures::Crossings(sections.get()));
        } catch (const std::runtime_error&) {
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const FuzzInput input = SplitFuzzInput(data, size);
    // The load that keeps the spread of every value line, so that the spread is read too.
    TMPParser::TReading one{1, 1 << 20, 0};
    one.KeepSpread = true;
    const std::string outcome = Outcome(input, one);
    // Pieces of 1 to 64 bytes, so that short inputs are cut at many places; a sixteenth of a
    // long input, so that a thread is started no more than a few dozen times.
    TMPParser::TReading pieces{2, std::max<std::size_t>(1 + size % 64, size / 16), 0};
    pieces.KeepSpread = true;
    if (Outcome(input, pieces) != outcome) __builtin_trap();
    ReadSections(input);
    return 0;
}
