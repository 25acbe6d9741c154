#include <rangelib/TCentroidTools.h>
#include <rangelib/TOccupiedListing.h>
#include <rangelib/TPoint.h>
#include <rangelib/detail/TNumberText.h>
#include <rangelib/detail/TOrderedText.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace rangelib {

using detail::TNumberText;
using detail::TOccupiedStretch;
using detail::TOrderedText;

TOccupiedListing::TOccupiedListing(TPatches* patches)
    : InOrder(*patches), YearList(TCentroidTools::MakeYearList(patches)), Stretch(&InOrder) {
    // Without a year there is no line to list: the patches of a file without results are not
    // formatted at all.
    if (!YearList.empty()) FormatCoordinates();
    Starts.push_back(CoordinateText.size());
    Buffer.resize(TNumberText::kMaxInteger + 2 + CoordinateText.size() +
                  (Starts.size() - 1) * (TNumberText::kMaxGeneral + 1));
}

void TOccupiedListing::FormatCoordinates() {
    Starts.reserve(InOrder.size() + 1);
    for (const TPatch* patch : InOrder.Patches()) {
        const std::size_t start = CoordinateText.size();
        Starts.push_back(start);
        TNumberText::AppendGeneral(CoordinateText, patch->GetX());
        CoordinateText += ',';
        TNumberText::AppendGeneral(CoordinateText, patch->GetY());
        CoordinateText += ',';
        LongestCoordinates = std::max(LongestCoordinates, CoordinateText.size() - start);
    }
}

char* TOccupiedListing::WriteCoordinates(char* out, std::size_t i) const {
    const std::size_t length = Starts[i + 1] - Starts[i];
    std::memcpy(out, CoordinateText.data() + Starts[i], length);
    return out + length;
}

std::size_t TOccupiedListing::LineRoom(const TOccupiedStretch::TYear& occupied) const {
    return TNumberText::kMaxInteger + 2 +
           occupied.Positions.size() * (LongestCoordinates + TNumberText::kMaxGeneral + 1);
}

char* TOccupiedListing::WriteLine(char* out, int32_t year,
                                  const TOccupiedStretch::TYear& occupied) const {
    // Checked before the line is begun, so that a failing year formats nothing.
    if (!occupied.Complete) throw "Year does not exist";
    out = TNumberText::WriteInteger(out, year);
    *out++ = ':';
    for (std::size_t j = 0; j < occupied.Positions.size(); ++j) {
        out = WriteCoordinates(out, occupied.Positions[j]);
        out = TNumberText::WriteGeneral(out, occupied.Abundances[j]);
        *out++ = ' ';
    }
    *out++ = '\n';
    return out;
}

std::string_view TOccupiedListing::Line(int32_t year) {
    if (!Stretch.Holds(year)) {
        // A stretch from this year to the end of the year list; a year outside the list alone.
        std::size_t count = 1;
        if (!YearList.empty() && year >= YearList.front() && year <= YearList.back()) {
            const auto left = static_cast<std::size_t>(int64_t{YearList.back()} - year + 1);
            count = std::min(left, TOccupiedStretch::YearsFor(InOrder.size()));
        }
        Stretch.Load(year, count);
    }
    const char* end = WriteLine(Buffer.data(), year, Stretch.Year(year));
    return std::string_view(Buffer.data(), static_cast<std::size_t>(end - Buffer.data()));
}

void TOccupiedListing::Write(const std::function<void(std::string_view)>& write,
                             unsigned threads) const {
    if (YearList.empty()) return;
    // The year list has no gaps: run r holds the years front + r * perRun on.
    const std::size_t years = YearList.size();
    const std::size_t perRun = TOccupiedStretch::RunYears(InOrder.size(), kRunCells);
    const std::size_t runs = (years + perRun - 1) / perRun;
    if (threads == 0) threads = TOrderedText::DefaultThreads();
    std::vector<TOccupiedStretch> stretches;
    stretches.reserve(std::min<std::size_t>(threads, runs));
    for (std::size_t t = 0; t < std::min<std::size_t>(threads, runs); ++t)
        stretches.emplace_back(&InOrder);
    TOrderedText::Run(
        runs, threads,
        [&](unsigned worker, std::size_t run, TOrderedText::TBuffer& text) {
            const int64_t first = int64_t{YearList.front()} + static_cast<int64_t>(run * perRun);
            const std::size_t count = std::min(perRun, years - run * perRun);
            TOccupiedStretch& stretch = stretches[worker];
            stretch.Load(first, count);
            // The run's room, taken at once from its occupied counts: a buffer grown line by
            // line would pass through copies of itself, each kept by the allocator.
            std::size_t room = 0;
            for (std::size_t k = 0; k < count; ++k)
                room += LineRoom(stretch.Year(first + static_cast<int64_t>(k)));
            char* out = text.Room(room);
            for (std::size_t k = 0; k < count; ++k) {
                const int64_t year = first + static_cast<int64_t>(k);
                const TOccupiedStretch::TYear& occupied = stretch.Year(year);
                out = WriteLine(out, static_cast<int32_t>(year), occupied);
                text.EndAt(out);
            }
        },
        write);
}

}  // namespace rangelib
