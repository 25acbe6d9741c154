#pragma once

#include <rangelib/TPatch.h>
#include <rangelib/TPatches.h>
#include <rangelib/detail/TOccupiedStretch.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rangelib {

// The listing of SiftOccupied: for every year of a collection's year list, one line holding the
// year, ":", and for each patch with an abundance above 0 in that year, in collection order, its
// x, y and abundance ("x,y,abundance "), then a line feed. Numbers read as printf's "%g" writes
// them.
//
// The year list, the patches and their locations are taken once, when the listing is made, and
// the "x,y," text of every patch is formatted then, once for the whole run. The abundances are
// read a stretch of years at a time (TOccupiedStretch), so that a line costs about its occupied
// patches rather than a visit to every patch's series. The listing lends the collection, which
// must outlive it and stay unchanged while it is used.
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

    // The whole listing, the lines of every year of Years() in order, handed to `write` in pieces
    // of whole lines on the calling thread: the text, and the failure at the first year some
    // patch lacks (after the lines before it), that calling Line for each year in turn gives.
    // The lines are formatted on `threads` threads (0: one per core; 1: the calling thread
    // alone), runs of years at once, in a few buffers per thread (TOrderedText). Does not touch
    // what Line keeps, and may run on several listings of one collection at once.
    void Write(const std::function<void(std::string_view)>& write, unsigned threads = 0) const;

    // Cells (patches times years) per run of years that Write formats at once: the buffers of
    // a run hold about 12 bytes per occupied cell.
    static constexpr std::size_t kRunCells = std::size_t{1} << 17;

  private:
    // Appends the "x,y," text of every patch, in collection order, and marks where each begins.
    void FormatCoordinates();
    // Copies the "x,y," text of patch i to `out` and returns the end of the copy.
    char* WriteCoordinates(char* out, std::size_t i) const;
    // The longest line the year can give, and its line written at `out` (which has that room);
    // returns the end of the line. Throws "Year does not exist" before anything is written when
    // some patch lacks the year.
    std::size_t LineRoom(const detail::TOccupiedStretch::TYear& occupied) const;
    char* WriteLine(char* out, int32_t year, const detail::TOccupiedStretch::TYear& occupied) const;

    detail::TOccupiedStretch::TPatchList InOrder;
    std::vector<int32_t> YearList;
    // The "x,y," text of every patch, formatted once for the whole run; patch i's text runs from
    // Starts[i] to Starts[i + 1].
    std::string CoordinateText;
    std::vector<std::size_t> Starts;
    std::size_t LongestCoordinates = 0;
    // Room for the longest line the collection can give, so that formatting never checks space.
    std::vector<char> Buffer;
    // The stretch of years that Line reads from.
    detail::TOccupiedStretch Stretch;
};

}  // namespace rangelib
