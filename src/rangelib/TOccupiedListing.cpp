#include <rangelib/TCentroidTools.h>
#include <rangelib/TOccupiedListing.h>
#include <rangelib/TPoint.h>
#include <rangelib/detail/TNumberText.h>
#include <rangelib/detail/TYearBlock.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace rangelib {

namespace {

// Abundances read per stretch, about: the kept ones of a dense stretch stay within a few MB. A
// stretch also holds a little for each of its years, which few patches with many years would
// multiply: no more years than kStretchYears.
constexpr std::size_t kStretchCells = std::size_t{1} << 19;
constexpr std::size_t kStretchYears = 1024;

}  // namespace

TOccupiedListing::TOccupiedListing(TPatches* patches)
    : YearList(TCentroidTools::MakeYearList(patches)) {
    InOrder.reserve(static_cast<std::size_t>(patches->GetNumPatches()));
    patches->ForEachPatch([&](const TPatch& patch) { InOrder.push_back(&patch); });
    // Without a year there is no line to list: the patches of a file without results are not
    // formatted at all.
    if (!YearList.empty()) FormatCoordinates();
    Starts.push_back(CoordinateText.size());
    Buffer.resize(TNumberText::kMaxInteger + 2 + CoordinateText.size() +
                  (Starts.size() - 1) * (TNumberText::kMaxGeneral + 1));
}

void TOccupiedListing::FormatCoordinates() {
    Starts.reserve(InOrder.size() + 1);
    for (const TPatch* patch : InOrder) {
        Starts.push_back(CoordinateText.size());
        TNumberText::AppendGeneral(CoordinateText, patch->GetX());
        CoordinateText += ',';
        TNumberText::AppendGeneral(CoordinateText, patch->GetY());
        CoordinateText += ',';
    }
}

char* TOccupiedListing::WriteCoordinates(char* out, std::size_t i) const {
    const std::size_t length = Starts[i + 1] - Starts[i];
    std::memcpy(out, CoordinateText.data() + Starts[i], length);
    return out + length;
}

void TOccupiedListing::AddSeries(const TPatch::TYearSeries& series, uint32_t position) {
    const int64_t last = StretchFirst + static_cast<int64_t>(StretchCount) - 1;
    const double* begin = series.Find(static_cast<int32_t>(StretchFirst));
    const double* end = series.Find(static_cast<int32_t>(last));
    // Values ascend by year, one per year: both ends held and count - 1 values apart means every
    // year between is held, in order. Otherwise each year is looked up.
    const bool whole = begin != nullptr && end != nullptr &&
                       end - begin == static_cast<std::ptrdiff_t>(StretchCount) - 1;
    for (std::size_t k = 0; k < StretchCount; ++k) {
        const double* value =
            whole ? begin + k : series.Find(static_cast<int32_t>(StretchFirst + int64_t(k)));
        TOccupiedYear& year = Stretch[k];
        if (value == nullptr) {
            year.Complete = false;
        } else if (*value > 0) {  // zero, negative and NaN abundances are not listed
            year.Positions.push_back(position);
            year.Abundances.push_back(*value);
        }
    }
}

void TOccupiedListing::LoadStretch(int64_t first, std::size_t count) {
    StretchFirst = first;
    StretchCount = count;
    if (Stretch.size() < count) Stretch.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        Stretch[k].Positions.clear();
        Stretch[k].Abundances.clear();
        Stretch[k].Complete = true;
    }
    for (std::size_t i = 0; i < InOrder.size(); ++i) {
        if (i + TYearBlock::kFetchAhead < InOrder.size())
            TYearBlock::FetchStretch(InOrder[i + TYearBlock::kFetchAhead]->Years, first, count);
        AddSeries(InOrder[i]->Years, static_cast<uint32_t>(i));
    }
}

std::string_view TOccupiedListing::Line(int32_t year) {
    const int64_t offset = int64_t{year} - StretchFirst;
    if (StretchCount == 0 || offset < 0 || offset >= static_cast<int64_t>(StretchCount)) {
        // A stretch from this year to the end of the year list; a year outside the list alone.
        std::size_t count = 1;
        if (!YearList.empty() && year >= YearList.front() && year <= YearList.back()) {
            const auto left = static_cast<std::size_t>(int64_t{YearList.back()} - year + 1);
            const std::size_t fits =
                std::max<std::size_t>(1, kStretchCells / std::max<std::size_t>(1, InOrder.size()));
            count = std::min({left, fits, kStretchYears});
        }
        LoadStretch(year, count);
    }
    const TOccupiedYear& occupied = Stretch[static_cast<std::size_t>(int64_t{year} - StretchFirst)];
    // Checked before the line is begun, so that a failing year formats nothing.
    if (!occupied.Complete) throw "Year does not exist";
    char* out = TNumberText::WriteInteger(Buffer.data(), year);
    *out++ = ':';
    for (std::size_t j = 0; j < occupied.Positions.size(); ++j) {
        out = WriteCoordinates(out, occupied.Positions[j]);
        out = TNumberText::WriteGeneral(out, occupied.Abundances[j]);
        *out++ = ' ';
    }
    *out++ = '\n';
    return std::string_view(Buffer.data(), static_cast<std::size_t>(out - Buffer.data()));
}

}  // namespace rangelib
