#pragma once

#include <rangelib/TCentroids.h>
#include <rangelib/TPatch.h>
#include <rangelib/TPatches.h>
#include <rangelib/TPoint.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace rangelib::detail {

// What the files that define TCentroidTools' members share: new and read centroid series, the
// patches and their locations in collection order, and the per-year sums.
class TCentroidToolsShared {
  public:
    TCentroidToolsShared() = delete;

    // An empty centroid series, owned until released to the caller.
    static std::unique_ptr<TCentroids> NewSeries();
    // The series' point in the year, owned; throws as TCentroids::GetCoords does.
    static std::unique_ptr<TPoint> PointOf(const TCentroids& series, int32_t year);
    static std::vector<const TPatch*> PatchesInOrder(const TPatches& patches);
    // The patches' locations as plain values, so that walks over many years need not follow each
    // patch's pointer to its point again and again.
    static std::vector<TPoint> LocationsOf(const std::vector<const TPatch*>& inOrder);
    // Where each entry ends up under a selection sort of the keys that exchanges position i with
    // the first strictly smallest key from i on: result[i] is the original index of the entry
    // left at i. The order of the patches along an axis (SortOnOrdinate) is this order of their
    // coordinates.
    static std::vector<std::size_t> SelectionSortOrder(std::vector<double> keys);

    // Per-year sums. Each sum adds what one patch contributes in one year; every caller feeds it
    // the patches in collection order, so a sum built for all years at once equals the one built
    // for a single year.

    struct TTotal {
        double Value = 0.0;
        void Add(double, double, double abundance) { Value += abundance; }
    };

    // The plain centroid counts only patches that hold individuals.
    struct TMeanSum {
        double X = 0.0;
        double Y = 0.0;
        int64_t Count = 0;
        void Add(double x, double y, double abundance) {
            if (!(abundance > 0)) return;
            X += x;
            Y += y;
            ++Count;
        }
        TPoint* Point() const {
            const double n = static_cast<double>(Count);
            return new TPoint(X / n, Y / n);
        }
    };

    struct TOccupiedCount {
        int64_t Value = 0;
        void Add(double, double, double abundance) {
            if (abundance > 0) ++Value;
        }
    };

    struct TWeightedSum {
        double X = 0.0;
        double Y = 0.0;
        double Weight = 0.0;
        void Add(double x, double y, double abundance) {
            X += x * abundance;
            Y += y * abundance;
            Weight += abundance;
        }
        TPoint* Point() const { return new TPoint(X / Weight, Y / Weight); }
    };

    template <typename Sum>
    static Sum SumOfYear(const TPatches& patches, int32_t year) {
        Sum sum;
        patches.ForEachPatch([&](const TPatch& patch) {
            if (const double* abundance = patch.Years.Find(year))
                sum.Add(patch.GetX(), patch.GetY(), *abundance);
        });
        return sum;
    }

    // One sum for each year of `years` (a contiguous list), from a single walk over every series
    // instead of one look-up per patch and year.
    template <typename Sum>
    static std::vector<Sum> SumsOfYears(const TPatches& patches,
                                        const std::vector<int32_t>& years) {
        std::vector<Sum> sums(years.size());
        if (years.empty()) return sums;
        const int64_t first = years.front();
        patches.ForEachPatch([&](const TPatch& patch) {
            patch.Years.ForEach([&](int32_t year, double abundance) {
                const int64_t position = int64_t{year} - first;
                if (position < 0 || position >= static_cast<int64_t>(sums.size())) return;
                sums[static_cast<std::size_t>(position)].Add(patch.GetX(), patch.GetY(), abundance);
            });
        });
        return sums;
    }
};

}  // namespace rangelib::detail
