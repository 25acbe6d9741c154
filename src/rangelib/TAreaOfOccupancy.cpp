#include <rangelib/TAreaOfOccupancy.h>
#include <rangelib/TPlatform.h>
#include <rangelib/detail/TThreadTeam.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace rangelib {

namespace {

// The fewest patches whose cells are numbered on several threads.
constexpr std::size_t kPointsPerThread = 4096;

}  // namespace

TAreaOfOccupancy::TCounter::TCounter(const TAreaOfOccupancy& area)
    : Bits((area.CellList.size() + 63) / 64, 0), AloneBits((area.Points + 63) / 64, 0) {}

TAreaOfOccupancy::TAreaOfOccupancy(const double* xs, const double* ys, std::size_t count,
                                   double cellSide)
    : Points(count), Side(cellSide) {
    if (!(cellSide > 0) || !std::isfinite(cellSide))
        throw std::invalid_argument("the cell side of the AOO grid must be a positive number");
    // Dense numbers are 32 bits wide, one per cell of every origin: at most 16 per patch.
    if (count > (std::size_t{UINT32_MAX} - 1) / kOrigins)
        throw std::length_error("too many patches for the AOO grid");

    // The cell of every patch at every origin; a patch with any index that is not finite lies in
    // no cell at all.
    std::vector<TCell> cells(count * kOrigins);
    std::vector<unsigned char> located(count, 1);
    for (int k = 0; k < kOrigins; ++k) {
        const double ox = OriginX(k);
        const double oy = OriginY(k);
        for (std::size_t p = 0; p < count; ++p) {
            TCell& cell = cells[p * kOrigins + static_cast<std::size_t>(k)];
            cell.I = std::floor((xs[p] - ox) / cellSide);
            cell.J = std::floor((ys[p] - oy) / cellSide);
            if (!std::isfinite(cell.I) || !std::isfinite(cell.J)) located[p] = 0;
        }
    }

    // Each origin's cells numbered densely (below); the origins are independent, so that
    // a large model numbers them on several threads.
    CellOf.assign(count * kOrigins, kNoCell);
    std::vector<std::vector<TCell>> perOrigin(kOrigins);
    const auto number = [&](int k) {
        const auto at = [&](std::size_t p) -> const TCell& {
            return cells[p * kOrigins + static_cast<std::size_t>(k)];
        };
        // The cells as 64-bit keys (i and j from their least values, 32 bits each) when their
        // spans fit, which is every real map; else compared as pairs of doubles.
        double lowI = 0, highI = 0, lowJ = 0, highJ = 0;
        bool any = false;
        for (std::size_t p = 0; p < count; ++p) {
            if (located[p] == 0) continue;
            const TCell& cell = at(p);
            if (!any || cell.I < lowI) lowI = cell.I;
            if (!any || cell.I > highI) highI = cell.I;
            if (!any || cell.J < lowJ) lowJ = cell.J;
            if (!any || cell.J > highJ) highJ = cell.J;
            any = true;
        }
        std::vector<std::pair<uint64_t, uint32_t>> keyed;
        keyed.reserve(count);
        if (highI - lowI < 4294967296.0 && highJ - lowJ < 4294967296.0) {
            for (std::size_t p = 0; p < count; ++p) {
                if (located[p] == 0) continue;
                const TCell& cell = at(p);
                const auto i = static_cast<uint64_t>(cell.I - lowI);
                const auto j = static_cast<uint64_t>(cell.J - lowJ);
                keyed.emplace_back(i << 32 | j, static_cast<uint32_t>(p));
            }
            std::sort(keyed.begin(), keyed.end());
        } else {
            for (std::size_t p = 0; p < count; ++p)
                if (located[p] != 0) keyed.emplace_back(0, static_cast<uint32_t>(p));
            std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
                const TCell& u = at(a.second);
                const TCell& v = at(b.second);
                return u.I < v.I || (u.I == v.I && u.J < v.J);
            });
        }
        // Dense numbers from 0 within the origin, in the order the patches first reach a cell
        // (collection order), so that a count walking the patches in that order marks nearby
        // numbers; offset once every origin is numbered.
        std::vector<uint32_t> group(count, kNoCell);
        uint32_t groups = 0;
        for (std::size_t n = 0; n < keyed.size(); ++n) {
            if (n > 0) {
                const TCell& cell = at(keyed[n].second);
                const TCell& before = at(keyed[n - 1].second);
                if (cell.I != before.I || cell.J != before.J) ++groups;
            }
            group[keyed[n].second] = groups;
        }
        std::vector<uint32_t> numberOf(keyed.empty() ? 0 : groups + 1, kNoCell);
        std::vector<TCell>& list = perOrigin[static_cast<std::size_t>(k)];
        for (std::size_t p = 0; p < count; ++p) {
            if (group[p] == kNoCell) continue;
            uint32_t& number = numberOf[group[p]];
            if (number == kNoCell) {
                number = static_cast<uint32_t>(list.size());
                list.push_back(at(p));
            }
            CellOf[p * kOrigins + static_cast<std::size_t>(k)] = number;
        }
    };
    const std::size_t threads =
        count < kPointsPerThread
            ? 1
            : std::min<std::size_t>(kOrigins, std::min(TPlatform::Cores(), 8u));
    detail::TThreadTeam::RunEach(threads, [&](std::size_t t) {
        for (int k = static_cast<int>(t); k < kOrigins; k += static_cast<int>(threads)) number(k);
    });
    Offsets.assign(kOrigins + 1, 0);
    for (int k = 0; k < kOrigins; ++k) {
        const std::vector<TCell>& list = perOrigin[static_cast<std::size_t>(k)];
        const auto offset = static_cast<uint32_t>(CellList.size());
        Offsets[static_cast<std::size_t>(k)] = offset;
        CellList.insert(CellList.end(), list.begin(), list.end());
        for (std::size_t p = 0; p < count; ++p) {
            uint32_t& cell = CellOf[p * kOrigins + static_cast<std::size_t>(k)];
            if (cell != kNoCell) cell += offset;
        }
    }
    Offsets[kOrigins] = static_cast<uint32_t>(CellList.size());

    // The patches that share no cell with another at any origin: each adds one cell to every
    // origin's count, which a count adds without marking their cells.
    std::vector<uint32_t> holders(CellList.size(), 0);
    for (const uint32_t cell : CellOf)
        if (cell != kNoCell) ++holders[cell];
    Alone.assign(count, 0);
    for (std::size_t p = 0; p < count; ++p) {
        if (located[p] == 0) continue;
        bool alone = true;
        for (int k = 0; k < kOrigins && alone; ++k)
            alone = holders[CellOf[p * kOrigins + static_cast<std::size_t>(k)]] == 1;
        Alone[p] = alone ? 1 : 0;
    }
}

TAreaOfOccupancy* TAreaOfOccupancy::OfPatches(TPatches* patches, const TMapFrame& frame,
                                              double cellSide) {
    std::vector<double> xs, ys;
    xs.reserve(static_cast<std::size_t>(patches->GetNumPatches()));
    ys.reserve(xs.capacity());
    patches->ForEachPatch([&](const TPatch& patch) {
        xs.push_back(frame.X(patch.GetX()));
        ys.push_back(frame.Y(patch.GetY()));
    });
    return new TAreaOfOccupancy(xs.data(), ys.data(), xs.size(), cellSide);
}

TAreaOfOccupancy::TCount TAreaOfOccupancy::Count(const std::size_t* points, std::size_t count,
                                                 TCounter& counter) const {
    TCount result;
    if (count == 0) return result;
    // One bit per cell of every origin, set as the patches reach their cells and cleared again
    // below, so that the next count starts from nothing without clearing every word.
    uint64_t* bits = counter.Bits.data();
    // A patch alone in its cells marks only its own bit, so that a position listed twice still
    // counts once.
    uint64_t* aloneBits = counter.AloneBits.data();
    int64_t counts[kOrigins] = {};
    int64_t alone = 0;
    std::size_t marked = 0;
    for (; marked < count; ++marked) {
        const std::size_t point = points[marked];
        const uint32_t* cells = &CellOf[point * kOrigins];
        if (cells[0] == kNoCell) {
            result.Located = false;
            break;
        }
        if (Alone[point] != 0) {
            uint64_t& word = aloneBits[point >> 6];
            const uint64_t bit = uint64_t{1} << (point & 63);
            alone += (word & bit) == 0;
            word |= bit;
            continue;
        }
        for (int k = 0; k < kOrigins; ++k) {
            uint64_t& word = bits[cells[k] >> 6];
            const uint64_t bit = uint64_t{1} << (cells[k] & 63);
            counts[k] += (word & bit) == 0;
            word |= bit;
        }
    }
    for (std::size_t n = 0; n < marked; ++n) {
        const std::size_t point = points[n];
        if (Alone[point] != 0) {
            aloneBits[point >> 6] = 0;
            continue;
        }
        const uint32_t* cells = &CellOf[point * kOrigins];
        for (int k = 0; k < kOrigins; ++k) bits[cells[k] >> 6] = 0;
    }
    if (!result.Located) return result;
    for (int64_t& cells : counts) cells += alone;
    result.Cells = counts[0];
    for (int k = 1; k < kOrigins; ++k) {
        if (counts[k] < result.Cells) {
            result.Cells = counts[k];
            result.Origin = k;
        }
    }
    return result;
}

double TAreaOfOccupancy::Area(const TCount& count) {
    if (!count.Located) return std::numeric_limits<double>::quiet_NaN();
    return kCellAreaKm2 * static_cast<double>(count.Cells);
}

std::vector<TAreaOfOccupancy::TCell> TAreaOfOccupancy::Cells(int origin, const std::size_t* points,
                                                             std::size_t count) const {
    if (origin < 0 || origin >= kOrigins) throw std::out_of_range("no such origin of the grid");
    std::vector<uint32_t> numbers;
    numbers.reserve(count);
    for (std::size_t n = 0; n < count; ++n) {
        const uint32_t number = CellOf[points[n] * kOrigins + static_cast<std::size_t>(origin)];
        if (number != kNoCell) numbers.push_back(number);
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::vector<TCell> cells;
    cells.reserve(numbers.size());
    for (const uint32_t number : numbers) cells.push_back(CellList[number]);
    std::sort(cells.begin(), cells.end(), [](const TCell& u, const TCell& v) {
        return u.I < v.I || (u.I == v.I && u.J < v.J);
    });
    return cells;
}

void TAreaOfOccupancy::CellBounds(int origin, const TCell& cell, double& x0, double& y0, double& x1,
                                  double& y1) const {
    const double ox = OriginX(origin);
    const double oy = OriginY(origin);
    x0 = ox + cell.I * Side;
    x1 = ox + (cell.I + 1) * Side;
    y0 = oy + cell.J * Side;
    y1 = oy + (cell.J + 1) * Side;
}

}  // namespace rangelib
