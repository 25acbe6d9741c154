#include <rangelib/TAreaOfOccupancy.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace rangelib {

TAreaOfOccupancy::TCounter::TCounter(const TAreaOfOccupancy& area)
    : Stamps(area.CellList.size(), 0) {}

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

    // Each origin's cells numbered in the order of (i, j), the numbers of origin k starting at
    // Offsets[k].
    CellOf.assign(count * kOrigins, kNoCell);
    Offsets.assign(kOrigins + 1, 0);
    std::vector<std::size_t> order;
    order.reserve(count);
    for (int k = 0; k < kOrigins; ++k) {
        const auto at = [&](std::size_t p) -> const TCell& {
            return cells[p * kOrigins + static_cast<std::size_t>(k)];
        };
        order.clear();
        for (std::size_t p = 0; p < count; ++p)
            if (located[p] != 0) order.push_back(p);
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const TCell& u = at(a);
            const TCell& v = at(b);
            return u.I < v.I || (u.I == v.I && u.J < v.J);
        });
        Offsets[static_cast<std::size_t>(k)] = static_cast<uint32_t>(CellList.size());
        for (std::size_t n = 0; n < order.size(); ++n) {
            const TCell& cell = at(order[n]);
            if (n == 0 || cell.I != CellList.back().I || cell.J != CellList.back().J)
                CellList.push_back(cell);
            CellOf[order[n] * kOrigins + static_cast<std::size_t>(k)] =
                static_cast<uint32_t>(CellList.size() - 1);
        }
    }
    Offsets[kOrigins] = static_cast<uint32_t>(CellList.size());
}

TAreaOfOccupancy::TCount TAreaOfOccupancy::Count(const std::size_t* points, std::size_t count,
                                                 TCounter& counter) const {
    TCount result;
    if (count == 0) return result;
    // A fresh mark for this count; when the marks run out, every stamp is cleared once.
    if (++counter.Stamp == 0) {
        std::fill(counter.Stamps.begin(), counter.Stamps.end(), 0);
        counter.Stamp = 1;
    }
    const uint32_t stamp = counter.Stamp;
    uint32_t* stamps = counter.Stamps.data();
    int64_t counts[kOrigins] = {};
    for (std::size_t n = 0; n < count; ++n) {
        const uint32_t* cells = &CellOf[points[n] * kOrigins];
        if (cells[0] == kNoCell) {
            result.Located = false;
            return result;
        }
        for (int k = 0; k < kOrigins; ++k) {
            uint32_t& mark = stamps[cells[k]];
            counts[k] += mark != stamp;
            mark = stamp;
        }
    }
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
    // The numbers follow the cells' order (i, then j).
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::vector<TCell> cells;
    cells.reserve(numbers.size());
    for (const uint32_t number : numbers) cells.push_back(CellList[number]);
    return cells;
}

void TAreaOfOccupancy::CellBounds(int origin, const TCell& cell, double& x0, double& y0,
                                  double& x1, double& y1) const {
    const double ox = OriginX(origin);
    const double oy = OriginY(origin);
    x0 = ox + cell.I * Side;
    x1 = ox + (cell.I + 1) * Side;
    y0 = oy + cell.J * Side;
    y1 = oy + (cell.J + 1) * Side;
}

}  // namespace rangelib
