/*
 * Files patches in a map by name and serves ordered walks from a flat list of pointers derived
 * from it. AddPatch marks the list stale, and the next InOrder call rebuilds it under the lock.
 */
#include <rangelib/TPatches.h>

namespace rangelib {

void TPatches::AddPatch(TPatch* patch) {
    std::unique_ptr<TPatch>& slot = Patches[patch->Name];
    // Resetting the slot to the pointer it already holds would delete the patch and keep a
    // dangling pointer.
    if (slot.get() == patch) return;
    slot.reset(patch);
    const std::lock_guard<std::mutex> guard(OrderedGuard);
    // The list may still point to the patch just deleted, so it must not be used again before a
    // rebuild.
    OrderedValid = false;
}

const std::vector<const TPatch*>& TPatches::InOrder() const {
    const std::lock_guard<std::mutex> guard(OrderedGuard);
    if (!OrderedValid) {
        Ordered.clear();
        Ordered.reserve(Patches.size());
        for (const auto& entry : Patches) Ordered.push_back(entry.second.get());
        OrderedValid = true;
    }
    // The reference is used after the lock is released; it holds until a patch is added and the
    // list rebuilt.
    return Ordered;
}

TPatch* TPatches::GetPatch(const std::string& name) const {
    const auto found = Patches.find(name);
    if (found == Patches.end()) throw "Patch does not exist";
    return found->second.get();
}

std::vector<std::string> TPatches::GetNames() const {
    std::vector<std::string> names;
    names.reserve(Patches.size());
    for (const auto& entry : Patches) names.push_back(entry.first);
    return names;
}

std::vector<double> TPatches::GetPatchSizes(int32_t year) const {
    std::vector<double> sizes;
    sizes.reserve(Patches.size());
    for (const TPatch* patch : InOrder()) sizes.push_back(patch->GetYear(year));
    return sizes;
}

std::vector<TPoint*> TPatches::GetCoordinates() const {
    // Held in owners until the end, so that a failed allocation leaks nothing.
    std::vector<std::unique_ptr<TPoint>> owned;
    owned.reserve(Patches.size());
    for (const TPatch* patch : InOrder()) owned.emplace_back(patch->Coords->Clone());
    std::vector<TPoint*> points;
    points.reserve(owned.size());
    // The reserve above means push_back cannot throw between releasing a point and storing it.
    for (auto& point : owned) points.push_back(point.release());
    return points;
}

}  // namespace rangelib
