/*
 * Keeps a patch's yearly values in one flat array, plus a table of runs once the years have gaps.
 * Bulk writes try to fill or take over a block at once; what they and the inline Set cannot place
 * goes to SetElsewhere, which appends, overwrites or inserts. Size, FirstYear, NextYear,
 * Contiguous and Runs must agree after each write, because lookups and walks compute array
 * positions from them. The patch methods write the series first and then widen the year bounds,
 * having noted beforehand whether it was empty.
 */
#include <rangelib/TPatch.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace rangelib {

void TPatch::TYearSeries::SetRun(int32_t firstYear, const double* values, std::size_t count) {
    if (Size == 0 && count != 0 && count <= Capacity) {
        std::memcpy(Values.get(), values, count * sizeof(double));
        Size = count;
        FirstYear = firstYear;
        NextYear = int64_t{firstYear} + static_cast<int64_t>(count);
        return;
    }
    // The year is summed in 64 bits, so that adding k cannot overflow before the cast.
    for (std::size_t k = 0; k < count; ++k)
        Set(static_cast<int32_t>(int64_t{firstYear} + static_cast<int64_t>(k)), values[k]);
}

// Only ever grows: a count at or below Capacity changes nothing, and stored values survive the
// move.
void TPatch::TYearSeries::Reserve(std::size_t count) {
    if (count > Capacity) Reallocate(count);
}

void TPatch::TYearSeries::UseStorage(std::shared_ptr<double[]> storage, std::size_t count) {
    // Storage no larger than the present room is ignored, as is storage offered once values exist.
    if (Size != 0 || count <= Capacity) return;
    Values = std::move(storage);
    Capacity = count;
}

void TPatch::TYearSeries::AdoptRun(int32_t firstYear, std::shared_ptr<double[]> values,
                                   std::size_t count) {
    // A filled series must stay in one array, so it copies the values instead of taking over their
    // block.
    if (Size != 0 || count == 0) {
        SetRun(firstYear, values.get(), count);
        return;
    }
    Values = std::move(values);
    // Capacity equals Size here, so the next new year moves to a larger array instead of writing
    // past the block.
    Capacity = Size = count;
    FirstYear = firstYear;
    NextYear = int64_t{firstYear} + static_cast<int64_t>(count);
}

// Needs capacity >= Size. The allocation comes before any member changes, so if it throws the
// series is as it was.
void TPatch::TYearSeries::Reallocate(std::size_t capacity) {
    std::shared_ptr<double[]> fresh(new double[capacity]);
    if (Size != 0) std::memcpy(fresh.get(), Values.get(), Size * sizeof(double));
    Values = std::move(fresh);
    Capacity = capacity;
}

void TPatch::TYearSeries::MakeRoomForOneMore() {
    // Doubling (0, 4, 8, 16, ...) keeps the copying per appended value constant on average.
    if (Size == Capacity) Reallocate(std::max<std::size_t>(4, Capacity * 2));
}

// With 2000-2002 at offset 0 and 2010-2011 at offset 3, year 2011 gives run 1, index 1, slot 4;
// year 2005 gives run 0, index 5, which is past its 3 values, so nullptr.
const double* TPatch::TYearSeries::FindInRuns(int32_t year) const {
    // The run holding the year is the last one that starts at or before it.
    auto next = std::upper_bound(Runs.begin(), Runs.end(), year,
                                 [](int32_t y, const TRun& run) { return y < run.FirstYear; });
    if (next == Runs.begin()) return nullptr;
    const std::size_t r = static_cast<std::size_t>(next - Runs.begin()) - 1;
    const int64_t index = int64_t{year} - Runs[r].FirstYear;
    if (index >= static_cast<int64_t>(RunEnd(r) - Runs[r].Offset)) return nullptr;
    return &Values[Runs[r].Offset + static_cast<std::size_t>(index)];
}

void TPatch::TYearSeries::SetElsewhere(int32_t year, double value) {
    // Tested first because NextYear means nothing while the series is empty.
    if (Size == 0 || year >= NextYear) {
        Append(year, value);
        return;
    }
    if (const double* stored = Find(year)) {
        // Find returns a pointer to const, so the slot number is recovered from it to write
        // through Values.
        Values[static_cast<std::size_t>(stored - Values.get())] = value;
        return;
    }
    InsertBetweenRuns(year, value);
}

// A year after the last one: it continues the last run or, after a gap, begins a new one.
void TPatch::TYearSeries::Append(int32_t year, double value) {
    MakeRoomForOneMore();
    if (Size == 0) {
        FirstYear = year;
    } else if (year != NextYear) {
        // The first gap starts the table, and the run so far must enter it first: 2000-2002
        // followed by 2005 gives {2000, 0} and {2005, 3}.
        if (Contiguous) Runs.push_back({FirstYear, 0});
        Runs.push_back({year, Size});
        Contiguous = false;
    }
    Values[Size++] = value;
    NextYear = int64_t{year} + 1;
}

// A year before the last one that the series lacks: it falls in a gap before some run, or
// before the first year, possibly touching the run before it, the run after it, or both.
void TPatch::TYearSeries::InsertBetweenRuns(int32_t year, double value) {
    MakeRoomForOneMore();
    // A single run gets a table entry for the duration of the insertion, so that one path serves
    // both forms; the last lines drop it again if one run remains.
    if (Contiguous) Runs.push_back({FirstYear, 0});
    const auto after =
        std::upper_bound(Runs.begin(), Runs.end(), year,
                         [](int32_t y, const TRun& run) { return y < run.FirstYear; });
    // Run r exists: the year lies before NextYear and is not stored, so some run starts after it.
    const std::size_t r = static_cast<std::size_t>(after - Runs.begin());
    const bool touchesPrevious = r > 0 && LastYearOf(r - 1) + 1 == year;
    const bool touchesNext = int64_t{year} + 1 == Runs[r].FirstYear;
    const std::size_t position = Runs[r].Offset;

    std::memmove(&Values[position + 1], &Values[position], (Size - position) * sizeof(double));
    Values[position] = value;
    ++Size;
    // Moving these offsets also lengthens run r - 1 by one slot, since a run ends where the next
    // begins.
    for (std::size_t i = r; i < Runs.size(); ++i) ++Runs[i].Offset;

    // With 2000, 2001 and 2003 stored as {2000, 0} and {2003, 2}, adding 2002 touches both: run 1
    // is erased, one run of four values remains and the table is cleared.
    if (touchesPrevious && touchesNext) {
        Runs.erase(Runs.begin() + static_cast<std::ptrdiff_t>(r));  // the gap closes
    } else if (touchesNext) {
        // The new value becomes the run's first, so its offset goes back to the slot it had before
        // the shift.
        Runs[r].FirstYear = year;
        Runs[r].Offset = position;
    } else if (!touchesPrevious) {
        Runs.insert(Runs.begin() + static_cast<std::ptrdiff_t>(r), TRun{year, position});
    }
    // Touching only the previous run: that run now ends at the shifted offset of run r.

    FirstYear = Runs.front().FirstYear;
    // NextYear needs no update, as the inserted year lies before the last one.
    Contiguous = Runs.size() == 1;
    if (Contiguous) Runs.clear();
}

TPatch::TPatch(std::string name, std::string label, double x, double y)
    : Name(std::move(name)), Label(std::move(label)), Coords(std::make_unique<TPoint>(x, y)) {}

void TPatch::SetYears(int32_t firstYear, const double* abundances, std::size_t count) {
    // Without this, a count of 0 would put the last year at firstYear - 1 and still move the
    // bounds.
    if (count == 0) return;
    const bool first = Years.empty();
    Years.SetRun(firstYear, abundances, count);
    WidenBounds(first, firstYear, count);
}

void TPatch::AdoptYears(int32_t firstYear, std::shared_ptr<double[]> abundances,
                        std::size_t count) {
    if (count == 0) return;
    // Must be read before the write, after which the series is no longer empty.
    const bool first = Years.empty();
    Years.AdoptRun(firstYear, std::move(abundances), count);
    WidenBounds(first, firstYear, count);
}

void TPatch::WidenBounds(bool first, int32_t firstYear, std::size_t count) {
    const auto lastYear =
        static_cast<int32_t>(int64_t{firstYear} + static_cast<int64_t>(count) - 1);
    if (first) {
        MinYear = firstYear;
        MaxYear = lastYear;
        return;
    }
    if (MaxYear < lastYear) MaxYear = lastYear;
    if (firstYear < MinYear) MinYear = firstYear;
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
    // The owner frees the half-filled copy if an allocation throws below.
    std::unique_ptr<TPatch> copy(ShallowClone());
    // With room for everything, the ascending writes of DeepClone all append without moving the
    // array.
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

}  // namespace rangelib
