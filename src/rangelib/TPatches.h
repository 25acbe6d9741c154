#pragma once

#include <rangelib/TPatch.h>
#include <rangelib/TPoint.h>
#include <rangelib/TResultSections.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace rangelib {

// The patch collection of one model: patches keyed by name, in ascending byte order of the names
// (a name that is a prefix of another comes first), and the map resolution. The collection owns
// its patches.
class TPatches {
  public:
    TPatches() = default;
    TPatches(const TPatches&) = delete;
    TPatches& operator=(const TPatches&) = delete;

    // Takes over the patch and files it under its name. A patch it displaces is deleted; adding
    // the very patch already held changes nothing.
    void AddPatch(TPatch* patch);
    // Lends the patch of that name; throws "Patch does not exist" when there is none.
    TPatch* GetPatch(const std::string& name) const;
    bool PatchExists(const std::string& name) const { return Patches.contains(name); }
    std::vector<std::string> GetNames() const;
    int GetNumPatches() const { return static_cast<int>(Patches.size()); }
    // Each patch's abundance in the year, in collection order; throws "Year does not exist" as
    // soon as one patch lacks the year.
    std::vector<double> GetPatchSizes(int32_t year) const;
    // A new point for each patch's location, in collection order; the caller owns the points.
    std::vector<TPoint*> GetCoordinates() const;
    double GetResolution() const { return Resolution; }
    void SetResolution(double resolution) {
        Resolution = resolution;
        ResolutionGiven = true;
    }
    // Whether the resolution was ever set (a file's "km" line), rather than the default 1.0.
    bool HasResolution() const { return ResolutionGiven; }

    // The facts of the file's results header and the "Pop. ALL" block, as the reader keeps them,
    // and the sections after the blocks when the reading asked for them
    // (TMPParser::TReading::ReadSections; else they are not read); nullptr for a collection not
    // read from a file.
    const TResultSections* GetResults() const { return Results.get(); }
    // Takes over the record.
    void SetResults(TResultSections* results) { Results.reset(results); }

    // Calls visit(patch) for every patch in collection order.
    template <typename Visit>
    void ForEachPatch(Visit&& visit) const {
        for (const TPatch* patch : InOrder()) visit(*patch);
    }

  private:
    // The patches in collection order, as a flat array rebuilt after a change: walks over it
    // avoid chasing the map's nodes, which matters when a listing walks the whole collection
    // once per year. The rebuild happens inside const calls, so it is guarded: several threads
    // may read one collection at once (changing it still needs the caller's exclusive use).
    const std::vector<const TPatch*>& InOrder() const;

    // std::string compares its characters as unsigned bytes, which gives the collection order.
    std::map<std::string, std::unique_ptr<TPatch>> Patches;
    double Resolution = 1.0;
    bool ResolutionGiven = false;
    std::unique_ptr<TResultSections> Results;
    mutable std::mutex OrderedGuard;
    mutable std::vector<const TPatch*> Ordered;
    mutable bool OrderedValid = true;
};

}  // namespace rangelib
