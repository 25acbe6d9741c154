#include <rangelib/TCentroidTools.h>
#include <rangelib/TPlatform.h>
#include <rangelib/TPointTools.h>
#include <rangelib/TYearBlock.h>
#include <rangelib/detail/TAbundanceClasses.h>
#include <rangelib/detail/TCentroidToolsShared.h>
#include <rangelib/detail/TThreadTeam.h>
#include <rangelib/detail/TYearWalk.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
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

// How many parts a walk over `cells` abundances, cut along `units` (years or patches), takes:
// as many as there are cores for a large model (each part with storage of its own), one for a
// small one, where threads would cost more than they save.
std::size_t PartsFor(std::size_t cells, std::size_t units) {
    if (cells < kCellsPerPart) return 1;
    return std::min<std::size_t>({units, cells / kCellsPerPart, std::size_t{TPlatform::Cores()}});
}

// The extremes of the occupied abundances of the patches, which a map's classes span: one pass
// along each patch's series, in the order its values are stored, the patches cut in parts.
struct TExtremes {
    bool Occupied = false;  // some abundance is above 0
    bool Finite = false;    // some of those is finite: Smallest and Largest hold them
    double Smallest = 0;
    double Largest = 0;

    void Add(const TExtremes& other) {
        Occupied = Occupied || other.Occupied;
        if (!other.Finite) return;
        Smallest = Finite ? std::min(Smallest, other.Smallest) : other.Smallest;
        Largest = Finite ? std::max(Largest, other.Largest) : other.Largest;
        Finite = true;
    }
};

TExtremes ExtremesOf(const std::vector<const TPatch*>& patches, std::size_t cells) {
    const std::size_t parts = PartsFor(cells, patches.size());
    std::vector<TExtremes> found(parts);
    TThreadTeam::RunEach(parts, [&](std::size_t k) {
        // Without a branch on the values, so that the loop runs at the speed of memory: the
        // smallest starts above and the largest below every finite abundance above 0.
        bool occupied = false;
        double smallest = HUGE_VAL;
        double largest = 0;
        const std::size_t end = patches.size() * (k + 1) / parts;
        for (std::size_t i = patches.size() * k / parts; i < end; ++i)
            patches[i]->Years.ForEach([&](int32_t, double value) {
                const bool above = value > 0;
                const bool finite = above && value != HUGE_VAL;
                occupied = occupied | above;
                smallest = std::min(smallest, finite ? value : HUGE_VAL);
                largest = std::max(largest, finite ? value : 0.0);
            });
        found[k] = TExtremes{occupied, largest > 0, smallest, largest};
    });
    TExtremes all;
    for (const TExtremes& part : found) all.Add(part);
    return all;
}

}  // namespace

TYearWalk::TYearWalk(TPatches* patches, const TWanted& wanted)
    : YearList(TCentroidTools::MakeYearList(patches)) {
    // A table of only the year and the file's own statistics asks for no figure of the walk.
    const bool map = wanted.MapClasses > 0;
    const bool anyFigure = wanted.Totals || wanted.Occupied || wanted.Means || wanted.Weighted ||
                           wanted.Hulls || wanted.LowEdge || wanted.HighEdge || map ||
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
    const std::size_t cells = count * years;
    // The map's classes span the extremes of every year, which are found first.
    const std::size_t mapPatches = wanted.MapPositions != nullptr ? wanted.MapPatches : count;
    const std::size_t maskBytes = (mapPatches + 7) / 8;
    TAbundanceClasses classes(1, 0, 0);
    if (map) {
        MapList.resize(years);
        const TExtremes extremes = ExtremesOf(inOrder, cells);
        if (extremes.Occupied) {
            Smallest = extremes.Finite ? extremes.Smallest : HUGE_VAL;
            Largest = extremes.Finite ? extremes.Largest : HUGE_VAL;
        }
        classes = TAbundanceClasses(wanted.MapClasses, Smallest, Largest, true);
    }

    // The patches and their runs, shared by the blocks of every part.
    const TYearBlock::TPatchRuns runs(std::move(inOrder));
    // Walks the years from `first` on, `span` of them, writing each year's figures into its
    // entries: the years are independent, so that parts of the year list may be walked at once.
    // A part's scratch is kept to a byte per patch for the edges and one position per patch for
    // the occupied ones: a parallel walk holds one set per thread.
    const auto walkYears = [&](std::size_t first, std::size_t span) {
        // Per patch, by collection position: whether each edge takes of it this year (bit 1 the
        // low edge, bit 2 the high one), reset as the year's edge sums are formed. A patch gives
        // its edge its abundance, except the one that carries the edge past its share.
        std::vector<unsigned char> taken(edges ? count : 0, 0);
        std::vector<std::size_t> takenList;  // the marked positions, in the order marked
        // The collection positions of the year's occupied patches, ascending: the polygon's
        // points, the map's patches and the AOO count's.
        const bool gather = wanted.Hulls || aoo != nullptr;
        std::vector<std::size_t> positions(gather ? count : 0);
        std::optional<TAreaOfOccupancy::TCounter> counter;
        if (aoo != nullptr) counter.emplace(*aoo);

        TYearBlock block(&runs);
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
                // Then the occupied patches, gathered in place.
                std::size_t gathered = 0;
                if (gather) {
                    std::size_t* into = positions.data();
                    for (std::size_t i = 0; i < count; ++i) {
                        const double* held = column.Find(i);
                        if (held != nullptr && *held > 0) into[gathered++] = i;
                    }
                }
                bool finite = allFinite;
                if (wanted.Hulls && !allFinite) {
                    for (std::size_t k = 0; k < gathered; ++k)
                        finite = finite && std::isfinite(locations[positions[k]].X()) &&
                                 std::isfinite(locations[positions[k]].Y());
                }
                if (aoo != nullptr) {
                    AooList[y] = aoo->Count(positions.data(), gathered, *counter);
                    if (wanted.AooCells)
                        AooCellList[y] = aoo->Cells(AooList[y].Origin, positions.data(), gathered);
                }
                if (wanted.Totals) TotalList[y] = total;
                if (wanted.Occupied) OccupiedList[y] = occupiedCount;
                if (wanted.Means) {
                    const double n = static_cast<double>(occupiedCount);
                    MeanList[y] = TPoint(meanX / n, meanY / n);
                }
                if (wanted.Weighted) WeightedList[y] = weighted.Point();

                // The map's year: the mask, then a class per occupied patch, written in place.
                if (map) {
                    std::string& bytes = MapList[y];
                    bytes.assign(maskBytes + static_cast<std::size_t>(occupiedCount), '\0');
                    char* const mask = bytes.data();
                    char* next = mask + maskBytes;
                    const auto add = [&](std::size_t i, double abundance) {
                        const std::size_t at =
                            wanted.MapPositions != nullptr ? (*wanted.MapPositions)[i] : i;
                        mask[at / 8] = static_cast<char>(mask[at / 8] | (1 << (at % 8)));
                        *next++ = static_cast<char>(classes.Of(abundance));
                    };
                    // The gathered positions are the year's occupied patches, in collection
                    // order: a year with few of them is not scanned again.
                    if (gather) {
                        for (std::size_t k = 0; k < gathered; ++k)
                            add(positions[k], *column.Find(positions[k]));
                    } else {
                        for (std::size_t i = 0; i < count; ++i) {
                            const double* held = column.Find(i);
                            if (held != nullptr && *held > 0) add(i, *held);
                        }
                    }
                }

                if (wanted.Hulls) {
                    std::vector<TPoint*> points(gathered);
                    for (std::size_t k = 0; k < gathered; ++k) points[k] = &locations[positions[k]];
                    const TPointTools::TOwnedPoints hull(
                        TPointTools::FindConvexHull(std::move(points)));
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
                // Where an edge's walk gave less than the abundance: the patch and what it gave
                // (no patch: count).
                std::size_t partLow = count;
                std::size_t partHigh = count;
                double givenLow = 0.0;
                double givenHigh = 0.0;
                const auto walkEdge = [&](bool fromStart, unsigned char bit, std::size_t& part,
                                          double& given) {
                    double accumulated = 0.0;
                    for (std::size_t step = 0; step < count && target > accumulated; ++step) {
                        const std::size_t index = walk[fromStart ? step : count - 1 - step];
                        const double* held = column.Find(index);
                        if (held == nullptr) continue;
                        const double before = accumulated;
                        double abundance = *held;
                        accumulated += abundance;
                        const bool clipped = accumulated > target;
                        if (clipped) abundance = target - before;
                        // Taking nothing at a finite location adds 0 to each sum, which leaves
                        // it as it is (a sum that starts at +0 is never -0): such patches are
                        // not marked, so that an edge that passes many empty patches marks few.
                        if (abundance == 0 && allFinite) continue;
                        if (clipped) {
                            part = index;
                            given = abundance;
                        }
                        if (taken[index] == 0) takenList.push_back(index);
                        taken[index] = static_cast<unsigned char>(taken[index] | bit);
                    }
                };
                if (wanted.LowEdge) walkEdge(true, 1, partLow, givenLow);
                if (wanted.HighEdge) walkEdge(false, 2, partHigh, givenHigh);
                // The patches taken are summed in collection order, as the edge's own collection
                // would.
                // A few marked patches are sorted into that order; many are found by a scan.
                TWeightedSum low;
                TWeightedSum high;
                const auto add = [&](std::size_t i) {
                    const double abundance = *column.Find(i);
                    if ((taken[i] & 1) != 0)
                        low.Add(locations[i], i == partLow ? givenLow : abundance);
                    if ((taken[i] & 2) != 0)
                        high.Add(locations[i], i == partHigh ? givenHigh : abundance);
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
    // block of its own); a small one's in one.
    const std::size_t parts = PartsFor(cells, years);
    TThreadTeam::RunEach(parts, [&](std::size_t k) {
        const std::size_t begin = years * k / parts;
        const std::size_t end = years * (k + 1) / parts;
        walkYears(begin, end - begin);
    });
}

}  // namespace rangelib::detail
