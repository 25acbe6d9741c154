#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "TPatches.h"

// The listing of SiftOccupied: for every year of a collection's year list, one line holding the
// year, ":", and for each patch with an abundance above 0 in that year, in collection order, its
// x, y and abundance ("x,y,abundance "), then a line feed. Numbers read as printf's "%g" writes
// them.
//
// The year list and the patch locations are taken once, when the listing is made; each line asks
// the collection for the abundances of its year anew. The listing lends the collection, which
// must outlive it.
class TOccupiedListing {
  public:
    explicit TOccupiedListing(TPatches* patches);
    TOccupiedListing(const TOccupiedListing&) = delete;
    TOccupiedListing& operator=(const TOccupiedListing&) = delete;

    // The years to list, ascending and without gaps; empty when no patch holds a year.
    const std::vector<int32_t>& Years() const { return YearList; }
    // The whole line of the year, valid until the next call. Throws "Year does not exist" before
    // anything is formatted when some patch lacks the year.
    std::string_view Line(int32_t year);

  private:
    // Appends the "x,y," text of every patch, in collection order, and marks where each begins.
    void FormatCoordinates();
    // Copies the "x,y," text of patch i to `out` and returns the end of the copy.
    char* WriteCoordinates(char* out, std::size_t i) const;

    TPatches* Patches;
    std::vector<int32_t> YearList;
    // The "x,y," text of every patch, formatted once for the whole run; patch i's text runs from
    // Starts[i] to Starts[i + 1].
    std::string CoordinateText;
    std::vector<std::size_t> Starts;
    // Room for the longest line the collection can give, so that formatting never checks space.
    std::vector<char> Buffer;
};
