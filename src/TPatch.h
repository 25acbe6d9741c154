#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TPoint.h"

// One habitat patch: its name, a label, its location and its abundance in each simulated year.
class TPatch {
  public:
    // The abundance series: an ordered map from year to abundance, stored compactly. Models
    // write a patch's years as one ascending run, so the values sit in one contiguous array and
    // a run table maps years to positions; a series of consecutive years costs 8 bytes a value
    // and is looked up without a search.
    class TYearSeries {
      public:
        std::size_t size() const { return Values.size(); }
        bool empty() const { return Values.empty(); }
        // The value stored for the year, or nullptr when the series has none.
        const double* Find(int32_t year) const;
        // Enters or overwrites the value of a year.
        void Set(int32_t year, double value);
        void Reserve(std::size_t count) { Values.reserve(count); }

        // Calls visit(year, value) for every entry in ascending year order.
        template <typename Visit>
        void ForEach(Visit&& visit) const {
            for (std::size_t r = 0; r < Runs.size(); ++r) {
                const std::size_t end = RunEnd(r);
                int32_t year = Runs[r].FirstYear;
                for (std::size_t i = Runs[r].Offset; i < end; ++i, ++year) visit(year, Values[i]);
            }
        }

      private:
        struct TRun {
            int32_t FirstYear;   // year of Values[Offset]
            std::size_t Offset;  // the run covers Values[Offset, RunEnd)
        };
        std::size_t RunEnd(std::size_t r) const {
            return r + 1 < Runs.size() ? Runs[r + 1].Offset : Values.size();
        }
        int64_t LastYearOf(std::size_t r) const {
            return int64_t{Runs[r].FirstYear} + static_cast<int64_t>(RunEnd(r) - Runs[r].Offset) -
                   1;
        }
        void InsertBetweenRuns(int32_t year, double value);

        std::vector<double> Values;
        std::vector<TRun> Runs;
    };

    TPatch(std::string name, std::string label, double x, double y);
    TPatch(const TPatch&) = delete;
    TPatch& operator=(const TPatch&) = delete;

    void SetYear(int32_t year, double abundance);
    // Throws "Year does not exist" when the series holds no value for the year.
    double GetYear(int32_t year) const;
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

    std::string Name;
    std::string Label;
    TYearSeries Years;
    int32_t MinYear = 99999999;
    int32_t MaxYear = 0;
    std::unique_ptr<TPoint> Coords;
};
