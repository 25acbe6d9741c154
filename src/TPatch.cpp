#include "TPatch.h"

#include <algorithm>
#include <utility>

const double* TPatch::TYearSeries::Find(int32_t year) const {
    // The run holding the year is the last one that starts at or before it.
    auto next = std::upper_bound(Runs.begin(), Runs.end(), year,
                                 [](int32_t y, const TRun& run) { return y < run.FirstYear; });
    if (next == Runs.begin()) return nullptr;
    const std::size_t r = static_cast<std::size_t>(next - Runs.begin()) - 1;
    const int64_t index = int64_t{year} - Runs[r].FirstYear;
    if (index >= static_cast<int64_t>(RunEnd(r) - Runs[r].Offset)) return nullptr;
    return &Values[Runs[r].Offset + static_cast<std::size_t>(index)];
}

void TPatch::TYearSeries::Set(int32_t year, double value) {
    if (Runs.empty()) {
        Runs.push_back({year, 0});
        Values.push_back(value);
        return;
    }
    const int64_t last = LastYearOf(Runs.size() - 1);
    if (year == last + 1) {  // the usual case: the next year of the last run
        Values.push_back(value);
        return;
    }
    if (year > last) {
        Runs.push_back({year, Values.size()});
        Values.push_back(value);
        return;
    }
    if (const double* stored = Find(year)) {
        *const_cast<double*>(stored) = value;
        return;
    }
    InsertBetweenRuns(year, value);
}

// A year before the last stored one that the series lacks: it falls in a gap before some run,
// possibly touching the run before it, the run after it, or both.
void TPatch::TYearSeries::InsertBetweenRuns(int32_t year, double value) {
    const auto after =
        std::upper_bound(Runs.begin(), Runs.end(), year,
                         [](int32_t y, const TRun& run) { return y < run.FirstYear; });
    const std::size_t r = static_cast<std::size_t>(after - Runs.begin());
    const bool touchesPrevious = r > 0 && LastYearOf(r - 1) + 1 == year;
    const bool touchesNext = int64_t{year} + 1 == Runs[r].FirstYear;
    const std::size_t position = Runs[r].Offset;

    Values.insert(Values.begin() + static_cast<std::ptrdiff_t>(position), value);
    for (std::size_t i = r; i < Runs.size(); ++i) ++Runs[i].Offset;

    if (touchesPrevious && touchesNext) {
        Runs.erase(Runs.begin() + static_cast<std::ptrdiff_t>(r));  // the gap closes
    } else if (touchesNext) {
        Runs[r].FirstYear = year;
        Runs[r].Offset = position;
    } else if (!touchesPrevious) {
        Runs.insert(Runs.begin() + static_cast<std::ptrdiff_t>(r), TRun{year, position});
    }
    // Touching only the previous run: that run now ends at the shifted offset of run r.
}

TPatch::TPatch(std::string name, std::string label, double x, double y)
    : Name(std::move(name)), Label(std::move(label)), Coords(std::make_unique<TPoint>(x, y)) {}

void TPatch::SetYear(int32_t year, double abundance) {
    // The first year ever set fixes both bounds, whatever its value; later years widen them.
    // A patch without years keeps reporting 99999999 and 0.
    const bool first = Years.empty();
    Years.Set(year, abundance);
    if (first) {
        MinYear = MaxYear = year;
        return;
    }
    if (MaxYear < year) MaxYear = year;
    if (year < MinYear) MinYear = year;
}

double TPatch::GetYear(int32_t year) const {
    const double* value = Years.Find(year);
    if (value == nullptr) throw "Year does not exist";
    return *value;
}

std::vector<int32_t> TPatch::GetYearList() const {
    std::vector<int32_t> years;
    years.reserve(Years.size());
    Years.ForEach([&](int32_t year, double) { years.push_back(year); });
    return years;
}

TPatch* TPatch::ShallowClone() const {
    return new TPatch(Name, Label, GetX(), GetY());
}

TPatch* TPatch::Clone() const {
    std::unique_ptr<TPatch> copy(ShallowClone());
    copy->Years.Reserve(Years.size());
    DeepClone(copy.get());
    return copy.release();
}

void TPatch::DeepClone(TPatch* target) const {
    // Setting a patch's own values on itself changes nothing, and would write into the series
    // while walking it.
    if (target == nullptr || target == this) return;
    Years.ForEach([&](int32_t year, double abundance) { target->SetYear(year, abundance); });
}
