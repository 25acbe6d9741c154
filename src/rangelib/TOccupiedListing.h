#pragma once

#include <rangelib/TPatch.h>
#include <rangelib/TPatches.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rangelib {

// The listing of SiftOccupied: for every year of a collection's year list, one line holding the
// year, ":", and for each patch with an abundance above 0 in that year, in collection order, its
// x, y and abundance ("x,y,abundance "), then a line feed. Numbers read as printf's "%g" writes
// them.
//
// The year list, the patches and their locations are taken once, when the listing is made. The
// abundances are read a stretch of years at a time: each patch's values for the stretch are read
// in one pass along its series, and only those above 0 are kept, by year, so that a line costs
// about its occupied patches rather than a visit to every patch's series. The listing lends the
// collection, which must outlive it and stay unchanged while it is used.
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
    // The occupied patches of one year of the stretch: positions in collection order, ascending,
    // and their abundances.
    struct TOccupiedYear {
        std::vector<uint32_t> Positions;
        std::vector<double> Abundances;
        bool Complete = true;  // every patch holds the year
    };

    // Appends the "x,y," text of every patch, in collection order, and marks where each begins.
    void FormatCoordinates();
    // Copies the "x,y," text of patch i to `out` and returns the end of the copy.
    char* WriteCoordinates(char* out, std::size_t i) const;
    // Reads the stretch of `count` years from `first` out of every series.
    void LoadStretch(int64_t first, std::size_t count);
    // Adds what one series holds for the stretch.
    void AddSeries(const TPatch::TYearSeries& series, uint32_t position);

    std::vector<const TPatch*> InOrder;
    std::vector<int32_t> YearList;
    // The "x,y," text of every patch, formatted once for the whole run; patch i's text runs from
    // Starts[i] to Starts[i + 1].
    std::string CoordinateText;
    std::vector<std::size_t> Starts;
    // Room for the longest line the collection can give, so that formatting never checks space.
    std::vector<char> Buffer;
    // The loaded stretch: years StretchFirst + k for k below Stretch's size that is in use. Its
    // vectors are reused from one stretch to the next.
    int64_t StretchFirst = 0;
    std::size_t StretchCount = 0;
    std::vector<TOccupiedYear> Stretch;
};

}  // namespace rangelib
