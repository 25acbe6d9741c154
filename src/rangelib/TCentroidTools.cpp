// TCentroidTools is one class whose members are defined by family: the year list here, the
// per-year sums in TCentroidToolsSums.cpp, the edge subpopulations in TCentroidToolsEdges.cpp,
// smoothing in TCentroidToolsSmoothing.cpp, range shifts in TCentroidToolsShifts.cpp and
// minimum convex polygons in TCentroidToolsHulls.cpp. What they share is in
// detail/TCentroidToolsShared.h.

#include <rangelib/TCentroidTools.h>

#include <cstddef>

namespace rangelib {

std::vector<int32_t> TCentroidTools::MakeYearList(TPatches* patches) {
    bool any = false;
    int32_t first = 0;
    int32_t last = 0;
    patches->ForEachPatch([&](const TPatch& patch) {
        if (patch.Years.empty()) return;  // a patch without years spans nothing
        if (!any || patch.GetMinYear() < first) first = patch.GetMinYear();
        if (!any || patch.GetMaxYear() > last) last = patch.GetMaxYear();
        any = true;
    });
    std::vector<int32_t> years;
    if (!any) return years;
    years.reserve(static_cast<std::size_t>(int64_t{last} - first + 1));
    for (int64_t year = first; year <= last; ++year) years.push_back(static_cast<int32_t>(year));
    return years;
}

}  // namespace rangelib
