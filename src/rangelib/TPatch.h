#pragma once

#include <rangelib/TPoint.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rangelib {

// One habitat patch: its name, a label, its location and its abundance in each simulated year.
class TPatch {
  public:
    // The abundance series: an ordered map from year to abundance, stored compactly. Models
    // write a patch's years as one ascending run, so the values sit in one contiguous array and
    // a run table maps years to positions; a series of consecutive years costs 8 bytes a value
    // and is looked up without a search.
    class TYearSeries {
      public:
        TYearSeries() = default;
        TYearSeries(const TYearSeries&) = delete;
        TYearSeries& operator=(const TYearSeries&) = delete;

        std::size_t size() const { return Size; }
        bool empty() const { return Size == 0; }
        // The value stored for the year, or nullptr when the series has none.
        const double* Find(int32_t year) const {
            if (Contiguous) {  // consecutive years: the position follows from the year
                const auto index = static_cast<uint64_t>(int64_t{year} - FirstYear);
                return index < Size ? &Values[index] : nullptr;
            }
            return FindInRuns(year);
        }
        // Enters or overwrites the value of a year.
        void Set(int32_t year, double value) {
            if (Size != 0 && int64_t{year} == NextYear && Size < Capacity) {  // the usual case
                Values[Size++] = value;
                ++NextYear;
                return;
            }
            SetElsewhere(year, value);
        }
        // Sets count values for the consecutive years from firstYear on, as Set would one by
        // one; into an empty series with room for them, at once.
        void SetRun(int32_t firstYear, const double* values, std::size_t count);
        // Makes room for `count` values in all.
        void Reserve(std::size_t count);
        // Lets an empty series keep its values in `storage`, room for `count` values that
        // nothing else uses: a reader hands out slices of one large block this way.
        void UseStorage(std::shared_ptr<double[]> storage, std::size_t count);
        // Takes the `count` values in `values` as the years from firstYear on, as SetRun would;
        // an empty series keeps them where they are, without a copy, and nothing else may
        // write them then: a reader that parsed them into storage of its own hands them over.
        void AdoptRun(int32_t firstYear, std::shared_ptr<double[]> values, std::size_t count);

        // Calls visit(year, value) for every entry in ascending year order.
        template <typename Visit>
        void ForEach(Visit&& visit) const {
            if (Contiguous) {
                VisitRun(FirstYear, 0, Size, visit);
                return;
            }
            for (std::size_t r = 0; r < Runs.size(); ++r)
                VisitRun(Runs[r].FirstYear, Runs[r].Offset, RunEnd(r), visit);
        }

      private:
        // A stretch of consecutive years; the run table is kept only once there are gaps.
        struct TRun {
            int32_t FirstYear;   // year of Values[Offset]
            std::size_t Offset;  // the run covers Values[Offset, RunEnd)
        };
        std::size_t RunEnd(std::size_t r) const {
            return r + 1 < Runs.size() ? Runs[r + 1].Offset : Size;
        }
        int64_t LastYearOf(std::size_t r) const {
            return int64_t{Runs[r].FirstYear} + static_cast<int64_t>(RunEnd(r) - Runs[r].Offset) -
                   1;
        }
        // Years are counted in 64 bits: a run may end at the largest year.
        template <typename Visit>
        void VisitRun(int32_t firstYear, std::size_t begin, std::size_t end, Visit& visit) const {
            int64_t year = firstYear;
            for (std::size_t i = begin; i < end; ++i, ++year)
                visit(static_cast<int32_t>(year), Values[i]);
        }
        const double* FindInRuns(int32_t year) const;
        void SetElsewhere(int32_t year, double value);
        void Append(int32_t year, double value);
        void InsertBetweenRuns(int32_t year, double value);
        void MakeRoomForOneMore();
        void Reallocate(std::size_t capacity);

        std::shared_ptr<double[]> Values;  // Size values in room for Capacity
        std::size_t Size = 0;
        std::size_t Capacity = 0;
        int64_t NextYear = 0;  // the year after the last stored one
        int32_t FirstYear = 0;
        bool Contiguous = true;  // one run from FirstYear: Runs is empty
        std::vector<TRun> Runs;  // all runs, when there is more than one
    };

    TPatch(std::string name, std::string label, double x, double y);
    TPatch(const TPatch&) = delete;
    TPatch& operator=(const TPatch&) = delete;

    // Enters or overwrites the abundance of a year. The first year ever set fixes both bounds,
    // whatever its value; later years widen them. A patch without years keeps reporting
    // 99999999 and 0.
    void SetYear(int32_t year, double abundance) {
        const bool first = Years.empty();
        Years.Set(year, abundance);
        if (first) {
            MinYear = MaxYear = year;
            return;
        }
        if (MaxYear < year) MaxYear = year;
        if (year < MinYear) MinYear = year;
    }
    // Sets the abundances of `count` consecutive years from firstYear on, as SetYear would one
    // by one; the last year must not lie beyond the largest year.
    void SetYears(int32_t firstYear, const double* abundances, std::size_t count);
    // As SetYears, for the `count` values in `abundances`; a patch without years keeps them
    // where they are, without a copy (TYearSeries::AdoptRun): a reader hands over storage it
    // fills itself.
    void AdoptYears(int32_t firstYear, std::shared_ptr<double[]> abundances, std::size_t count);
    // Throws "Year does not exist" when the series holds no value for the year.
    double GetYear(int32_t year) const {
        const double* value = Years.Find(year);
        if (value == nullptr) throw "Year does not exist";
        return *value;
    }
    bool HasYear(int32_t year) const { return Years.Find(year) != nullptr; }
    // The years of the series, ascending; gaps stay gaps.
    std::vector<int32_t> GetYearList() const;
    int32_t GetMinYear() const { return MinYear; }
    int32_t GetMaxYear() const { return MaxYear; }
    double GetX() const { return Coords->X(); }
    double GetY() const { return Coords->Y(); }

    // A new patch with this name, label and location and no years; the caller owns it.
    TPatch* ShallowClone() const;
    // A new patch with this name, label, location and series; the caller owns it.
    TPatch* Clone() const;
    // Sets every year of this series on the target, which keeps its other years, name and place.
    void DeepClone(TPatch* target) const;

    // The standard deviation, minimum and maximum of the abundance across the replications, by
    // year, beside the mean in Years; kept only when the reader is asked to
    // (TMPParser::TReading::KeepSpread), NaN for a value line with fewer numbers. The clones
    // leave it out.
    struct TSpread {
        TYearSeries Sd;
        TYearSeries Min;
        TYearSeries Max;
    };

    std::string Name;
    std::string Label;
    TYearSeries Years;
    std::unique_ptr<TSpread> Spread;  // nullptr unless kept
    int32_t MinYear = 99999999;
    int32_t MaxYear = 0;
    std::unique_ptr<TPoint> Coords;

  private:
    // MinYear and MaxYear once `count` years from firstYear on are set; `first`: none was.
    void WidenBounds(bool first, int32_t firstYear, std::size_t count);
};

}  // namespace rangelib
