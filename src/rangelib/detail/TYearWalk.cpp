#include <rangelib/TCentroidTools.h>
#include <rangelib/TPointTools.h>
#include <rangelib/TYearBlock.h>
#include <rangelib/detail/TCentroidToolsShared.h>
#include <rangelib/detail/TYearWalk.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace rangelib::detail {

namespace {

// A weighted centroid summed as TCentroidTools sums it: coordinates times abundance, in the
// order the patches are added.
struct TWeightedSum {
    double X = 0.0;
    double Y = 0.0;
    double Weight = 0.0;
    void Add(const TPoint& at, double abundance) {
        X += at.X() * abundance;
        Y += at.Y() * abundance;
        Weight += abundance;
    }
    TPoint Point() const { return TPoint(X / Weight, Y / Weight); }
};

// The walk order of the edges as collection positions: TCentroidTools::SortOnOrdinate's order,
// the selection-sort order of the patches' coordinates along the axis, here of their locations
// (the placed ones when the walk places the patches).
std::vector<std::size_t> EdgeOrder(const std::vector<TPoint>& locations, char axis) {
    std::vector<double> keys;
    keys.reserve(locations.size());
    for (const TPoint& at : locations) keys.push_back(axis == 'X' ? at.X() : at.Y());
    return TCentroidToolsShared::SelectionSortOrder(std::move(keys));
}

// The fewest abundances a part of a parallel walk covers.
constexpr std::size_t kCellsPerPart = std::size_t{1} << 19;

}  // namespace

TYearWalk::TYearWalk(TPatches* patches, const TWanted& wanted)
    : YearList(TCentroidTools::MakeYearList(patches)) {
    // A table of only the year and the file's own statistics asks for no figure of the walk.
    const bool anyFigure = wanted.Totals || wanted.Occupied || wanted.Means || wanted.Weighted ||
                           wanted.Hulls || wanted.LowEdge || wanted.HighEdge ||
                           wanted.Aoo != nullptr;
    if (YearList.empty() || !anyFigure) return;
    std::vector<const TPatch*> inOrder;
    // Every figure is computed on the patches' locations in the frame.
    const TMapFrame unplaced;
    const TMapFrame& frame = wanted.Frame != nullptr ? *wanted.Frame : unplaced;
    std::vector<TPoint> locations;
    inOrder.reserve(static_cast<std::size_t>(patches->GetNumPatches()));
    locations.reserve(inOrder.capacity());
    bool allFinite = true;
    patches->ForEachPatch([&](const TPatch& patch) {
        inOrder.push_back(&patch);
        const TPoint& at =
            locations.emplace_back(frame.PlaceX(patch.GetX()), frame.PlaceY(patch.GetY()));
        allFinite = allFinite && std::isfinite(at.X()) && std::isfinite(at.Y());
    });
    const std::size_t count = inOrder.size();
    const bool edges = wanted.LowEdge || wanted.HighEdge;
    const std::vector<std::size_t> walk =
        edges ? EdgeOrder(locations, wanted.Axis) : std::vector<std::size_t>{};

    const std::size_t years = YearList.size();
    if (wanted.Totals) TotalList.resize(years);
    if (wanted.Occupied) OccupiedList.resize(years);
    if (wanted.Means) MeanList.resize(years, TPoint(0, 0));
    if (wanted.Weighted) WeightedList.resize(years, TPoint(0, 0));
    if (wanted.LowEdge) LowEdgeList.resize(years, TPoint(0, 0));
    if (wanted.HighEdge) HighEdgeList.resize(years, TPoint(0, 0));
    if (wanted.Hulls) {
        AreaList.resize(years);
        CornerList.resize(years);
    }
    const TAreaOfOccupancy* aoo = wanted.Aoo;
    if (aoo != nullptr) {
        if (aoo->PointCount() != count)
            throw std::invalid_argument("the AOO grid was made for another collection");
        AooList.resize(years);
        if (wanted.AooCells) AooCellList.resize(years);
    }

    // Walks the years from `first` on, `span` of them, writing each year's figures into its
    // entries: the years are independent, so that parts of the year list may be walked at once.
    const auto walkYears = [&](std::size_t first, std::size_t span) {
        // Per patch, by collection position: what each edge takes of it this year (bit 1 the low
        // edge, bit 2 the high one), reset as the year's edge sums are formed.
        std::vector<unsigned char> taken(edges ? count : 0, 0);
        std::vector<double> givenLow(wanted.LowEdge ? count : 0, 0.0);
        std::vector<double> givenHigh(wanted.HighEdge ? count : 0, 0.0);
        std::vector<std::size_t> takenList;  // the marked positions, in the order marked
        std::vector<TPoint*> occupied(wanted.Hulls ? count : 0);
        // The positions of the year's occupied patches, and the marks the AOO count writes.
        std::vector<std::size_t> positions(aoo != nullptr ? count : 0);
        std::optional<TAreaOfOccupancy::TCounter> counter;
        if (aoo != nullptr) counter.emplace(*aoo);

        TYearBlock block(inOrder);
        block.ForEachYear(
            YearList[first], span, [&](std::size_t offset, const TYearBlock::TColumn& column) {
                const std::size_t y = first + offset;
                double total = 0.0;
                int64_t occupiedCount = 0;
                double meanX = 0.0;
                double meanY = 0.0;
                TWeightedSum weighted;
                // The sums first, in a loop without calls, so that they stay in registers.
                for (std::size_t i = 0; i < count; ++i) {
                    const double* held = column.Find(i);
                    if (held == nullptr) continue;
                    const double abundance = *held;
                    const TPoint& at = locations[i];
                    total += abundance;
                    weighted.Add(at, abundance);
                    if (!(abundance > 0)) continue;
                    ++occupiedCount;
                    meanX += at.X();
                    meanY += at.Y();
                }
                // Then the occupied points of the polygon, gathered in place.
                std::size_t gathered = 0;
                bool finite = allFinite;
                if (wanted.Hulls) {
                    TPoint** into = occupied.data();
                    for (std::size_t i = 0; i < count; ++i) {
                        const double* held = column.Find(i);
                        if (held == nullptr || !(*held > 0)) continue;
                        into[gathered++] = &locations[i];
                    }
                    if (!allFinite) {
                        finite = true;
                        for (std::size_t k = 0; k < gathered; ++k)
                            finite = finite && std::isfinite(into[k]->X()) &&
                                     std::isfinite(into[k]->Y());
                    }
                }
                if (aoo != nullptr) {
                    std::size_t held = 0;
                    std::size_t* into = positions.data();
                    for (std::size_t i = 0; i < count; ++i) {
                        const double* abundance = column.Find(i);
                        if (abundance != nullptr && *abundance > 0) into[held++] = i;
                    }
                    AooList[y] = aoo->Count(into, held, *counter);
                    if (wanted.AooCells) AooCellList[y] = aoo->Cells(AooList[y].Origin, into, held);
                }
                if (wanted.Totals) TotalList[y] = total;
                if (wanted.Occupied) OccupiedList[y] = occupiedCount;
                if (wanted.Means) {
                    const double n = static_cast<double>(occupiedCount);
                    MeanList[y] = TPoint(meanX / n, meanY / n);
                }
                if (wanted.Weighted) WeightedList[y] = weighted.Point();

                if (wanted.Hulls) {
                    const TPointTools::TOwnedPoints hull(TPointTools::FindConvexHull(
                        std::vector<TPoint*>(occupied.begin(), occupied.begin() + gathered)));
                    AreaList[y] =
                        hull.Get().empty() ? 0.0 : TPointTools::FindConvexPolygonArea(hull.Get());
                    std::vector<double>& corners = CornerList[y];
                    if (finite) {
                        corners.reserve(2 * hull.Get().size());
                        for (const TPoint* corner : hull.Get()) {
                            corners.push_back(corner->X());
                            corners.push_back(corner->Y());
                        }
                    }
                }

                if (!edges) return;
                // Each edge walks the order from its end until it holds its share of the year's
                // total; the patch that carries it past the share gives only what was still
                // lacking.
                const double target = total * wanted.Proportion;
                const auto walkEdge = [&](bool fromStart, unsigned char bit,
                                          std::vector<double>& given) {
                    double accumulated = 0.0;
                    for (std::size_t step = 0; step < count && target > accumulated; ++step) {
                        const std::size_t index = walk[fromStart ? step : count - 1 - step];
                        const double* held = column.Find(index);
                        if (held == nullptr) continue;
                        const double before = accumulated;
                        double abundance = *held;
                        accumulated += abundance;
                        if (accumulated > target) abundance = target - before;
                        // Taking nothing at a finite location adds 0 to each sum, which leaves
                        // it as it is (a sum that starts at +0 is never -0): such patches are
                        // not marked, so that an edge that passes many empty patches marks few.
                        if (abundance == 0 && allFinite) continue;
                        given[index] = abundance;
                        if (taken[index] == 0) takenList.push_back(index);
                        taken[index] = static_cast<unsigned char>(taken[index] | bit);
                    }
                };
                if (wanted.LowEdge) walkEdge(true, 1, givenLow);
                if (wanted.HighEdge) walkEdge(false, 2, givenHigh);
                // The patches taken are summed in collection order, as the edge's own collection
                // would.
                // A few marked patches are sorted into that order; many are found by a scan.
                TWeightedSum low;
                TWeightedSum high;
                const auto add = [&](std::size_t i) {
                    if ((taken[i] & 1) != 0) low.Add(locations[i], givenLow[i]);
                    if ((taken[i] & 2) != 0) high.Add(locations[i], givenHigh[i]);
                    taken[i] = 0;
                };
                if (takenList.size() * 16 < count) {
                    std::sort(takenList.begin(), takenList.end());
                    for (const std::size_t i : takenList) add(i);
                } else {
                    for (std::size_t i = 0; i < count; ++i)
                        if (taken[i] != 0) add(i);
                }
                takenList.clear();
                if (wanted.LowEdge) LowEdgeList[y] = low.Point();
                if (wanted.HighEdge) HighEdgeList[y] = high.Point();
            });
    };

    // A large model's years are walked in as many parts as there are cores (each part with a
    // block of its own); a small one's in one, where threads would cost more than they save.
    const std::size_t cells = count * years;
    const std::size_t parts =
        cells < kCellsPerPart
            ? 1
            : std::min<std::size_t>({years, cells / kCellsPerPart,
                                     std::clamp(std::thread::hardware_concurrency(), 1u, 8u)});
    if (parts <= 1) {
        walkYears(0, years);
        return;
    }
    std::vector<std::thread> threads;
    std::vector<std::exception_ptr> failures(parts);
    threads.reserve(parts - 1);
    const auto part = [&](std::size_t k) {
        const std::size_t begin = years * k / parts;
        const std::size_t end = years * (k + 1) / parts;
        try {
            walkYears(begin, end - begin);
        } catch (...) {
            failures[k] = std::current_exception();
        }
    };
    try {
        for (std::size_t k = 1; k < parts; ++k) threads.emplace_back(part, k);
    } catch (...) {
        for (std::thread& thread : threads) thread.join();
        throw;
    }
    part(0);
    for (std::thread& thread : threads) thread.join();
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

}  // namespace rangelib::detail
