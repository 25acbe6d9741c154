// Smoothing of centroid series and of plain value series.

#include <rangelib/TCentroidTools.h>
#include <rangelib/detail/TCentroidToolsShared.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace rangelib {

using detail::TCentroidToolsShared;

namespace {

using Shared = TCentroidToolsShared;

// ---------------------------------------------------------------------------------------------
// Smoothing.

struct TSeriesPoints {
    // Ascending, as GetYearList walks a map keyed by year.
    std::vector<int32_t> Years;
    std::vector<TPoint> Points;  // Points[k] is the point under Years[k]
};

// Copies each point out of the series once, so that overlapping windows can read it again without
// another look-up by year.
TSeriesPoints ReadSeries(const TCentroids& series) {
    TSeriesPoints read{series.GetYearList(), {}};
    read.Points.reserve(read.Years.size());
    for (int32_t year : read.Years) read.Points.push_back(*Shared::PointOf(series, year));
    return read;
}

// Calls fill(start) for every window start of a window of `window` entries over `count` entries.
template <typename Fill>
void ForEachWindow(std::size_t count, long window, Fill&& fill) {
    // Keeps the unsigned subtraction below from wrapping. A window below 1 or longer than the
    // series makes no call at all, so the callers return an empty result. A window of 3 over 5
    // entries gives the starts 0, 1 and 2.
    if (window < 1 || static_cast<unsigned long>(window) > count) return;
    const std::size_t last = count - static_cast<std::size_t>(window);
    for (std::size_t start = 0; start <= last; ++start) fill(start);
}

// Where a window's result is stored: the middle entry, the lower middle one for even windows.
std::size_t Half(long window) {
    // Windows of 3 and 4 both give 1, and a window of 5 gives 2. Callers use it only inside
    // ForEachWindow, where the window is at least 1.
    return static_cast<std::size_t>((window - 1) / 2);
}

// Ascending, with NaN after every number so that the order is a strict weak one.
bool NumbersThenNaN(double a, double b) {
    return a < b || (!std::isnan(a) && std::isnan(b));
}

// Reorders the caller's vector in place, and n must be below its size. With {7, NaN, 2} and n = 1
// the order is 2, 7, NaN, so 7 is returned.
double NthSmallest(std::vector<double>& values, std::size_t n) {
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n), values.end(),
                     NumbersThenNaN);
    return values[n];
}

}  // namespace

// Takes the medians of x and y separately, so a smoothed point need not be one of the series. The
// window counts entries, not calendar years, and years too near either end for a full window get
// no result: with 2000 to 2004 and a window of 3, only 2001 to 2003 are stored.
TCentroids* TCentroidTools::MedianSmoothing(TCentroids* series, long window) {
    auto smoothed = Shared::NewSeries();
    const TSeriesPoints read = ReadSeries(*series);
    std::vector<double> xs;
    std::vector<double> ys;
    ForEachWindow(read.Years.size(), window, [&](std::size_t start) {
        const auto begin = read.Points.begin() + static_cast<std::ptrdiff_t>(start);
        xs.clear();
        ys.clear();
        for (auto point = begin; point != begin + window; ++point) {
            xs.push_back(point->X());
            ys.push_back(point->Y());
        }
        const std::size_t half = Half(window);
        // Half serves twice, as the offset of the year and as the rank of the median. An even
        // window therefore takes the lower of its two middle values instead of their mean: a
        // window of 4 picks the second smallest.
        smoothed->SetCoords(read.Years[start + half],
                            new TPoint(NthSmallest(xs, half), NthSmallest(ys, half)));
    });
    return smoothed.release();
}

TCentroids* TCentroidTools::MovingAverage(TCentroids* series, long window) {
    auto smoothed = Shared::NewSeries();
    const TSeriesPoints read = ReadSeries(*series);
    const double width = static_cast<double>(window);
    // Each window is summed afresh, so a NaN touches only the windows that contain it and rounding
    // errors do not build up along the series. The division by width is reached only when the
    // window is at least 1.
    ForEachWindow(read.Years.size(), window, [&](std::size_t start) {
        double sx = 0.0;
        double sy = 0.0;
        for (std::size_t k = start; k < start + static_cast<std::size_t>(window); ++k) {
            sx += read.Points[k].X();
            sy += read.Points[k].Y();
        }
        smoothed->SetCoords(read.Years[start + Half(window)], new TPoint(sx / width, sy / width));
    });
    return smoothed.release();
}

TCentroids* TCentroidTools::ExponentialSmoothing(TCentroids* series, double alpha) {
    auto smoothed = Shared::NewSeries();
    const TSeriesPoints read = ReadSeries(*series);
    if (read.Years.empty()) return smoothed.release();
    // Each point is smoothed against the previous entry of the year list, however far back.
    TPoint previous = read.Points.front();
    // The series takes ownership of what it is given, so it gets a copy while `previous` stays
    // here for the next step.
    smoothed->SetCoords(read.Years.front(), previous.Clone());
    for (std::size_t k = 1; k < read.Years.size(); ++k) {
        const TPoint& point = read.Points[k];
        // Moves from the last smoothed point towards the new one by the fraction alpha. With alpha
        // 0.5, x values of 10, 20, 20 become 10, 15, 17.5. A NaN coordinate carries on into every
        // later point.
        previous = TPoint((point.X() - previous.X()) * alpha + previous.X(),
                          (point.Y() - previous.Y()) * alpha + previous.Y());
        smoothed->SetCoords(read.Years[k], previous.Clone());
    }
    return smoothed.release();
}

// Entry i averages the values from i to i + window - 1, so the result is shorter by window - 1 and
// is indexed by window start, not by the middle: {1, 2, 3, 4} with a window of 2 gives 1.5, 2.5,
// 3.5.
std::vector<double> TCentroidTools::MovingAverageSmoothing(std::vector<double> values,
                                                           long window) {
    std::vector<double> averages;
    const double width = static_cast<double>(window);
    ForEachWindow(values.size(), window, [&](std::size_t start) {
        double sum = 0.0;
        for (std::size_t k = start; k < start + static_cast<std::size_t>(window); ++k)
            sum += values[k];
        averages.push_back(sum / width);
    });
    return averages;
}

// Follows the same recurrence as the overload for centroids, but on plain values; the result has
// as many entries as the input.
std::vector<double> TCentroidTools::ExponentialSmoothing(std::vector<double> values, double alpha) {
    std::vector<double> smoothed;
    if (values.empty()) return smoothed;
    smoothed.reserve(values.size());
    smoothed.push_back(values.front());
    for (std::size_t i = 1; i < values.size(); ++i) {
        const double previous = smoothed.back();
        smoothed.push_back((values[i] - previous) * alpha + previous);
    }
    return smoothed;
}

}  // namespace rangelib
