/*
 * Writes the occupied table as text without holding its rows. The constructor checks the
 * collection and formats once whatever does not depend on the year: the leading fields and one
 * fragment per patch. Write then cuts the years into runs, loads each run's abundances into the
 * stretch of the worker that formats it, and joins leading text, year, fragment, abundance and row
 * end by copying bytes. The workers share the prepared texts, which Write only reads.
 */
#include <rangelib/TCentroidTools.h>
#include <rangelib/TOccupiedRows.h>
#include <rangelib/detail/TNumberText.h>
#include <rangelib/detail/TOccupiedStretch.h>
#include <rangelib/detail/TOrderedText.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace rangelib {

using detail::TNumberText;
using detail::TOccupiedStretch;
using detail::TOrderedText;

namespace {

// The text of the fields the writer holds, without the end of the row.
std::string FieldsText(TTableWriter& writer, std::string_view rowEnd) {
    // The row is ended so that the writer completes its text, then the row end is cut off again.
    // The text is copied before Clear, which leaves the writer ready for the next fields.
    writer.EndRow();
    std::string text(writer.Text().substr(0, writer.Text().size() - rowEnd.size()));
    writer.Clear();
    return text;
}

// Whether the patch has an abundance above 0 in some year of the count from `first`.
bool EverOccupied(const TPatch& patch, int32_t first, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        // The sum is taken in 64 bits, so a year near the top of the 32-bit range does not
        // overflow on the way. A missing year counts as not occupied.
        const double* value = patch.Years.Find(static_cast<int32_t>(first + int64_t(k)));
        if (value != nullptr && *value > 0) return true;
    }
    return false;
}

}  // namespace

// The comma expression runs CheckComplete before InOrder is built from the collection, so a
// refused collection gets no further. The body relies on at least one year, since it takes
// years.front().
TOccupiedRows::TOccupiedRows(TPatches* patches, const TRangeSettings& settings,
                             TTableWriter::TFormat format, std::string source,
                             const std::vector<std::string>& leading)
    : InOrder((TRangeTable::CheckComplete(patches, source), *patches)) {
    const TMapFrame frame = TRangeTable::FrameFor(*patches, settings, source, WarningTexts);
    const std::vector<int32_t> years = TCentroidTools::MakeYearList(patches);
    FirstYear = years.front();
    YearCount = years.size();
    RowEnd = format == TTableWriter::TFormat::CommaSeparated ? "\r\n" : "\n";

    // A field the format cannot hold fails the table as writing its first row would: only when
    // some row holds it, and here, before anything is written.
    std::exception_ptr refused;
    bool leadingRefused = false;
    TTableWriter writer(format);
    if (!leading.empty()) {
        try {
            for (const std::string& field : leading) writer.AddText(field);
            // An empty last field leaves a trailing separator: a single leading field "a" becomes
            // "a," in the comma-separated format, and the year can follow directly.
            writer.AddEmpty();  // the separator before the year
            Leading = FieldsText(writer, RowEnd);
        } catch (const std::invalid_argument&) {
            // The failure is kept rather than thrown, because it matters only if the table turns
            // out to have a row. The writer is replaced since it may still hold the fields added
            // before the refused one.
            refused = std::current_exception();
            leadingRefused = true;
            writer = TTableWriter(format);
        }
    }
    Starts.reserve(InOrder.size() + 1);
    bool anyOccupied = false;
    for (const TPatch* patch : InOrder.Patches()) {
        const std::size_t start = Fragments.size();
        Starts.push_back(start);
        try {
            // The empty fields at both ends give the separators around the fragment: name P1 at 3,
            // 4 becomes ",P1,3,4,", ready to stand between a year and an abundance.
            writer.AddEmpty();  // the separator after the year
            writer.AddText(patch->Name);
            writer.AddNumber(frame.X(patch->GetX()));
            writer.AddNumber(frame.Y(patch->GetY()));
            writer.AddEmpty();  // the separator before the abundance
            Fragments += FieldsText(writer, RowEnd);
        } catch (const std::invalid_argument&) {
            // A patch that is never occupied has no row, so its refused name does no harm. Its
            // fragment stays empty, and as its start is already recorded, the indices of later
            // patches still match.
            if (EverOccupied(*patch, FirstYear, YearCount))
                std::rethrow_exception(std::current_exception());
            writer = TTableWriter(format);
        }
        LongestFragment = std::max(LongestFragment, Fragments.size() - start);
        // The scan is needed only to decide about refused leading fields, and stops at the first
        // occupied patch.
        if (leadingRefused && !anyOccupied)
            anyOccupied = EverOccupied(*patch, FirstYear, YearCount);
    }
    // The closing entry lets the last patch's length be read as Starts[i + 1] - Starts[i] like the
    // others.
    Starts.push_back(Fragments.size());
    if (leadingRefused && anyOccupied) std::rethrow_exception(refused);
}

void TOccupiedRows::Write(const std::function<void(std::string_view)>& write,
                          unsigned threads) const {
    const std::size_t perRun = TOccupiedStretch::YearsFor(InOrder.size(), kRunCells);
    // Rounded up, so the last run may be shorter: 10 years at 4 per run make 3 runs, the third
    // starting 8 years after FirstYear and holding min(4, 10 - 8) = 2.
    const std::size_t runs = (YearCount + perRun - 1) / perRun;
    if (threads == 0) threads = TOrderedText::DefaultThreads();
    std::vector<TOccupiedStretch> stretches;
    stretches.reserve(std::min<std::size_t>(threads, runs));
    // One stretch per worker, as Load changes it; there are never more than there are runs to
    // share out.
    for (std::size_t t = 0; t < std::min<std::size_t>(threads, runs); ++t)
        stretches.emplace_back(&InOrder);
    // An upper bound for any row, so the copying below needs no space checks.
    const std::size_t longestRow = Leading.size() + TNumberText::kMaxInteger + LongestFragment +
                                   TNumberText::kMaxShortest + RowEnd.size();
    TOrderedText::Run(
        runs, threads,
        [&](unsigned worker, std::size_t run, TOrderedText::TBuffer& text) {
            const int64_t first = int64_t{FirstYear} + static_cast<int64_t>(run * perRun);
            const std::size_t count = std::min(perRun, YearCount - run * perRun);
            TOccupiedStretch& stretch = stretches[worker];
            stretch.Load(first, count);
            for (std::size_t k = 0; k < count; ++k) {
                const int64_t year = first + static_cast<int64_t>(k);
                char yearText[TNumberText::kMaxInteger];
                // The digits carry no terminator, so their length is kept; the year is formatted
                // once for all its rows.
                const std::size_t yearLength =
                    static_cast<std::size_t>(TNumberText::WriteInteger(yearText, year) - yearText);
                const TOccupiedStretch::TYear& occupied = stretch.Year(year);
                char* out = text.Room(occupied.Positions.size() * longestRow);
                for (std::size_t j = 0; j < occupied.Positions.size(); ++j) {
                    const std::size_t i = occupied.Positions[j];
                    std::memcpy(out, Leading.data(), Leading.size());
                    out += Leading.size();
                    std::memcpy(out, yearText, yearLength);
                    out += yearLength;
                    std::memcpy(out, Fragments.data() + Starts[i], Starts[i + 1] - Starts[i]);
                    out += Starts[i + 1] - Starts[i];
                    out = TNumberText::WriteShortest(out, occupied.Abundances[j]);
                    std::memcpy(out, RowEnd.data(), RowEnd.size());
                    out += RowEnd.size();
                }
                // Room was asked for the longest possible rows; this marks where the text really
                // ends.
                text.EndAt(out);
            }
        },
        write);
}

}  // namespace rangelib
