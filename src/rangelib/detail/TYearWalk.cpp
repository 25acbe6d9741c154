#include <rangelib/TCentroidTools.h>
#include <rangelib/TPointTools.h>
#include <rangelib/detail/TYearBlock.h>
#include <rangelib/detail/TYearWalk.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace rangelib {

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

// The walk order of the edges as collection positions: TCentroidTools::SortOnOrdinate's order
// of names, each name found among the collection's (which are ascending and distinct).
std::vector<std::size_t> EdgeOrder(TPatches* patches, char axis) {
    const std::vector<std::string> names = patches->GetNames();
    std::vector<std::size_t> order;
    order.reserve(names.size());
    for (const std::string& name : TCentroidTools::SortOnOrdinate(patches, axis))
        order.push_back(static_cast<std::size_t>(
            std::lower_bound(names.begin(), names.end(), name) - names.begin()));
    return order;
}

}  // namespace

TYearWalk::TYearWalk(TPatches* patches, const TWanted& wanted)
    : YearList(TCentroidTools::MakeYearList(patches)) {
    if (YearList.empty()) return;
    std::vector<const TPatch*> inOrder;
    std::vector<TPoint> locations;
    inOrder.reserve(static_cast<std::size_t>(patches->GetNumPatches()));
    locations.reserve(inOrder.capacity());
    bool allFinite = true;
    patches->ForEachPatch([&](const TPatch& patch) {
        inOrder.push_back(&patch);
        locations.emplace_back(patch.GetX(), patch.GetY());
        allFinite = allFinite && std::isfinite(patch.GetX()) && std::isfinite(patch.GetY());
    });
    const std::size_t count = inOrder.size();
    const bool edges = wanted.LowEdge || wanted.HighEdge;
    const std::vector<std::size_t> walk =
        edges ? EdgeOrder(patches, wanted.Axis) : std::vector<std::size_t>{};

    const std::size_t years = YearList.size();
    if (wanted.Totals) TotalList.reserve(years);
    if (wanted.Occupied) OccupiedList.reserve(years);
    if (wanted.Means) MeanList.reserve(years);
    if (wanted.Weighted) WeightedList.reserve(years);
    if (wanted.LowEdge) LowEdgeList.reserve(years);
    if (wanted.HighEdge) HighEdgeList.reserve(years);
    if (wanted.Hulls) {
        AreaList.reserve(years);
        CornerList.reserve(years);
    }

    // Per patch, by collection position: what each edge takes of it this year (bit 1 the low
    // edge, bit 2 the high one), reset as the year's edge sums are formed.
    std::vector<unsigned char> taken(edges ? count : 0, 0);
    std::vector<double> givenLow(wanted.LowEdge ? count : 0, 0.0);
    std::vector<double> givenHigh(wanted.HighEdge ? count : 0, 0.0);
    std::vector<TPoint*> occupied;
    if (wanted.Hulls) occupied.reserve(count);

    TYearBlock block(inOrder);
    block.ForEachYear(YearList.front(), years, [&](std::size_t, const TYearBlock::TColumn& column) {
        double total = 0.0;
        int64_t occupiedCount = 0;
        double meanX = 0.0;
        double meanY = 0.0;
        TWeightedSum weighted;
        bool finite = allFinite;
        occupied.clear();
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
            if (wanted.Hulls) {
                occupied.push_back(&locations[i]);
                if (!allFinite && !(std::isfinite(at.X()) && std::isfinite(at.Y()))) finite = false;
            }
        }
        if (wanted.Totals) TotalList.push_back(total);
        if (wanted.Occupied) OccupiedList.push_back(occupiedCount);
        if (wanted.Means) {
            const double n = static_cast<double>(occupiedCount);
            MeanList.emplace_back(meanX / n, meanY / n);
        }
        if (wanted.Weighted) WeightedList.push_back(weighted.Point());

        if (wanted.Hulls) {
            const TPointTools::TOwnedPoints hull(TPointTools::FindConvexHull(occupied));
            AreaList.push_back(hull.Get().empty() ? 0.0
                                                  : TPointTools::FindConvexPolygonArea(hull.Get()));
            std::vector<double>& corners = CornerList.emplace_back();
            if (finite) {
                corners.reserve(2 * hull.Get().size());
                for (const TPoint* corner : hull.Get()) {
                    corners.push_back(corner->X());
                    corners.push_back(corner->Y());
                }
            }
        }

        if (!edges) return;
        // Each edge walks the order from its end until it holds its share of the year's total;
        // the patch that carries it past the share gives only what was still lacking.
        const double target = total * wanted.Proportion;
        const auto walkEdge = [&](bool fromStart, unsigned char bit, std::vector<double>& given) {
            double accumulated = 0.0;
            for (std::size_t step = 0; step < count && target > accumulated; ++step) {
                const std::size_t index = walk[fromStart ? step : count - 1 - step];
                const double* held = column.Find(index);
                if (held == nullptr) continue;
                const double before = accumulated;
                double abundance = *held;
                accumulated += abundance;
                if (accumulated > target) abundance = target - before;
                given[index] = abundance;
                taken[index] = static_cast<unsigned char>(taken[index] | bit);
            }
        };
        if (wanted.LowEdge) walkEdge(true, 1, givenLow);
        if (wanted.HighEdge) walkEdge(false, 2, givenHigh);
        // The patches taken are summed in collection order, as the edge's own collection would.
        TWeightedSum low;
        TWeightedSum high;
        for (std::size_t i = 0; i < count; ++i) {
            if (taken[i] == 0) continue;
            if ((taken[i] & 1) != 0) low.Add(locations[i], givenLow[i]);
            if ((taken[i] & 2) != 0) high.Add(locations[i], givenHigh[i]);
            taken[i] = 0;
        }
        if (wanted.LowEdge) LowEdgeList.push_back(low.Point());
        if (wanted.HighEdge) HighEdgeList.push_back(high.Point());
    });
}

}  // namespace rangelib
