// Fuzz target: the stream form of TMPParser::LoadMP on arbitrary bytes. A load may fail only with
// the reader's own exceptions: a crash, a hang, a leak or a sanitizer report is a fault, and so
// is a loaded series that disagrees with itself. Each input is also read on two threads in small
// pieces: the collection and the sections read with it, or the failure, must be exactly what the
// one-thread reader gives; and without the sections, the collection must be the same.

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

// The record's sections: each one's state, and its numbers or its message.
std::string SectionsText(const TResultSections& sections) {
    std::string text;
    AppendBytes(text, sections.TimeSteps());
    using TSection = TResultSections::TSection;
    for (const TSection section : {TSection::Thresholds, TSection::Total, TSection::Occupancy,
                                   TSection::Distributions, TSection::Crossings}) {
        AppendBytes(text, sections.State(section));
        try {
            if (section == TSection::Thresholds && sections.Thresholds()) {
                AppendBytes(text, sections.Thresholds()->QuasiExtinction);
                AppendBytes(text, sections.Thresholds()->Explosion);
                AppendBytes(text, sections.Thresholds()->Interval);
            }
            const TResultSections::TStatistics* statistics =
                section == TSection::Total       ? sections.Total()
                : section == TSection::Occupancy ? sections.Occupancy()
                                                 : nullptr;
            if (statistics)
                for (const auto* values :
                     {&statistics->Mean, &statistics->Sd, &statistics->Min, &statistics->Max})
                    for (const double value : *values) AppendBytes(text, value);
            if (section == TSection::Distributions && sections.Distributions())
                for (const double value : sections.Distributions()->Finals)
                    AppendBytes(text, value);
            if (section == TSection::Crossings && sections.Crossings())
                for (const int64_t count : sections.Crossings()->Explosion)
                    AppendBytes(text, count);
        } catch (const std::runtime_error& error) {
            text += error.what();
        }
    }
    return text;
}

// Every patch's name, location, year bounds and series, bit for bit, and with ReadSections the
// sections read with them; or the failure.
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
        if (reading.ReadSections) text += '\1' + SectionsText(*patches->GetResults());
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
    // The load that keeps the spread of every value line and reads the sections after the
    // blocks, so that the spread and the sections are read too; the collection is the one read
    // without them.
    TMPParser::TReading one{1, 1 << 20, 0};
    one.KeepSpread = true;
    one.ReadSections = true;
    const std::string outcome = Outcome(input, one);
    TMPParser::TReading plain{1, 1 << 20, 0};
    plain.KeepSpread = true;
    const std::string collection = Outcome(input, plain);
    if (outcome.compare(0, collection.size(), collection) != 0 ||
        (outcome.size() != collection.size() && outcome[collection.size()] != '\1'))
        __builtin_trap();
    // Pieces of 1 to 64 bytes, so that short inputs are cut at many places; a sixteenth of a
    // long input, so that a thread is started no more than a few dozen times.
    TMPParser::TReading pieces{2, std::max<std::size_t>(1 + size % 64, size / 16), 0};
    pieces.KeepSpread = true;
    pieces.ReadSections = true;
    if (Outcome(input, pieces) != outcome) __builtin_trap();
    ReadSections(input);
    return 0;
}
