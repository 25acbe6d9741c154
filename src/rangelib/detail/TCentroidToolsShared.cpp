/*
 * Helpers for centroid work that create and read a centroid series, and flatten a patch collection
 * into a list whose positions also index the patches' locations.
 */
#include <rangelib/detail/TCentroidToolsShared.h>

namespace rangelib::detail {

std::unique_ptr<TCentroids> TCentroidToolsShared::NewSeries() {
    return std::make_unique<TCentroids>("");
}

std::unique_ptr<TPoint> TCentroidToolsShared::PointOf(const TCentroids& series, int32_t year) {
    // The returned pointer takes ownership of what GetCoords hands back and deletes it.
    return std::unique_ptr<TPoint>(series.GetCoords(year));
}

std::vector<const TPatch*> TCentroidToolsShared::PatchesInOrder(const TPatches& patches) {
    std::vector<const TPatch*> inOrder;
    inOrder.reserve(static_cast<std::size_t>(patches.GetNumPatches()));
    // Only addresses are kept, so the list must not outlive the collection's patches.
    patches.ForEachPatch([&](const TPatch& patch) { inOrder.push_back(&patch); });
    return inOrder;
}

std::vector<TPoint> TCentroidToolsShared::LocationsOf(const std::vector<const TPatch*>& inOrder) {
    std::vector<TPoint> locations;
    locations.reserve(inOrder.size());
    // Entry i belongs to inOrder[i], so skipping a patch would shift every later location.
    for (const TPatch* patch : inOrder) locations.emplace_back(patch->GetX(), patch->GetY());
    return locations;
}

}  // namespace rangelib::detail
