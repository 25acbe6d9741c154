#include <rangelib/TCentroids.h>

#include <utility>

namespace rangelib {

TCentroids::TCentroids(std::string name) : Name(std::move(name)) {}

std::vector<int32_t> TCentroids::GetYearList() const {
    std::vector<int32_t> years;
    years.reserve(Points.size());
    for (const auto& entry : Points) years.push_back(entry.first);
    return years;
}

TPoint* TCentroids::GetCoords(int32_t year) const {
    const auto found = Points.find(year);
    if (found == Points.end()) throw "Year does not exist.";
    return found->second->Clone();
}

void TCentroids::SetCoords(int32_t year, TPoint* point) {
    // A missing point would leave a year that no read could serve; there is nothing to store.
    if (point == nullptr) return;
    auto found = Points.find(year);
    if (found == Points.end()) {
        std::unique_ptr<TPoint> owned(point);  // released again should the entry fail to fit
        Points.emplace(year, std::move(owned));
    } else if (found->second.get() != point) {
        found->second.reset(point);
    }
}

}  // namespace rangelib
