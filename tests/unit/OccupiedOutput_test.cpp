// The listing and the patches table formatted on several threads and written in order: the
// ordered pool of buffers (TOrderedText), TOccupiedListing::Write against the lines one at a
// time, and TOccupiedRows against TOccupiedTable's rows through TTableWriter, on one thread and
// on many.

#include <gtest/gtest.h>
#include <rangelib/TOccupiedListing.h>
#include <rangelib/TOccupiedRows.h>
#include <rangelib/TOccupiedTable.h>
#include <rangelib/TPatches.h>
#include <rangelib/detail/TOrderedText.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "RangeTestSupport.h"

using rangelib::detail::TOrderedText;

using namespace rangelib;

namespace {

const unsigned kThreadCounts[] = {1, 2, 7, 0};

// A collection of `count` patches over `years` years from 1900: a tenth of the patch-years hold
// individuals (some -1 or NaN, which are not occupied). With `cutEvery`, every such patch lacks
// the years 1960 to 1969, so that the listing fails at 1960.
std::unique_ptr<TPatches> MakeModel(int count, int years, int cutEvery = 0,
                                    const std::vector<std::string>& names = {}) {
    std::mt19937_64 random(27);
    std::uniform_int_distribution<int> draw(0, 99);
    auto patches = std::make_unique<TPatches>();
    for (int i = 0; i < count; ++i) {
        std::string name = "P";
        name += std::to_string(i);
        if (static_cast<std::size_t>(i) < names.size()) name = names[static_cast<std::size_t>(i)];
        auto patch = std::make_unique<TPatch>(name, "", i % 97 * 1.25, i / 97 * 0.1);
        for (int k = 0; k < years; ++k) {
            if (cutEvery != 0 && i % cutEvery == 3 && k >= 60 && k < 70) continue;
            const int d = draw(random);
            const double value = d < 90   ? 0.0
                                 : d < 91 ? -1.0
                                 : d < 92 ? std::numeric_limits<double>::quiet_NaN()
                                          : d * 1.5;
            patch->SetYear(1900 + k, value);
        }
        patches->AddPatch(patch.release());
    }
    return patches;
}

// What the writes received, then the failure that ended them.
struct TWritten {
    std::string Text;
    std::string Failure;
    bool operator==(const TWritten&) const = default;
};

template <typename Write>
TWritten Collect(Write&& write) {
    TWritten written;
    try {
        write([&](std::string_view text) { written.Text += text; });
    } catch (const char* message) {
        written.Failure = message;
    } catch (const std::exception& error) {
        written.Failure = error.what();
    }
    return written;
}

// The message of what an operation throws, or "" when it returns.
template <typename Operation>
std::string Thrown(Operation&& operation) {
    try {
        operation();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

}  // namespace

TEST(OrderedText, WritesEveryPieceInOrderWithinTheBuffers) {
    for (const unsigned threads : kThreadCounts) {
        std::atomic<int> formatting{0};
        std::atomic<int> mostAtOnce{0};
        std::string text;
        std::size_t pieces = 0;
        TOrderedText::Run(
            500, threads,
            [&](unsigned, std::size_t piece, TOrderedText::TBuffer& buffer) {
                const int now = ++formatting;
                for (int seen = mostAtOnce;
                     now > seen && !mostAtOnce.compare_exchange_weak(seen, now);) {
                }
                // Pieces of unequal length and cost, some empty.
                buffer.Append(std::string(piece % 7 * 1000, static_cast<char>('a' + piece % 26)));
                buffer.Append(std::to_string(piece) + ";");
                --formatting;
            },
            [&](std::string_view piece) {
                text += piece;
                ++pieces;
            });
        std::string expected;
        for (std::size_t piece = 0; piece < 500; ++piece)
            expected += std::string(piece % 7 * 1000, static_cast<char>('a' + piece % 26)) +
                        std::to_string(piece) + ";";
        EXPECT_EQ(pieces, 500u) << threads;
        EXPECT_EQ(text, expected) << threads;
        const unsigned most = threads == 0 ? TOrderedText::DefaultThreads() : threads;
        EXPECT_LE(mostAtOnce.load(), static_cast<int>(most)) << threads;
    }
}

// With a writer slower than the formatting, the pieces begun and not yet written stay within
// the byte bound (once the mean piece is known), down to the one piece the writer waits for,
// and the text is whole and in order.
TEST(OrderedText, KeepsTheTextInFlightWithinTheBound) {
    constexpr std::size_t kPiece = 1000;
    constexpr std::size_t kPieces = 300;
    constexpr unsigned kThreads = 8;
    for (const std::size_t bound : {std::size_t{0}, 4 * kPiece}) {
        std::mutex mutex;
        std::size_t begun = 0;
        std::size_t written = 0;
        std::size_t mostInFlight = 0;
        std::string text;
        TOrderedText::Run(
            kPieces, kThreads,
            [&](unsigned, std::size_t piece, TOrderedText::TBuffer& buffer) {
                {
                    const std::lock_guard<std::mutex> lock(mutex);
                    ++begun;
                    if (piece >= 2 * kThreads)
                        mostInFlight = std::max(mostInFlight, begun - written);
                }
                buffer.Append(std::string(kPiece, static_cast<char>('a' + piece % 26)));
            },
            [&](std::string_view piece) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                text += piece;
                const std::lock_guard<std::mutex> lock(mutex);
                ++written;
            },
            bound);
        std::string expected;
        for (std::size_t piece = 0; piece < kPieces; ++piece)
            expected += std::string(kPiece, static_cast<char>('a' + piece % 26));
        EXPECT_TRUE(text == expected) << bound;
        EXPECT_LE(mostInFlight, std::max<std::size_t>(1, bound / kPiece)) << bound;
        EXPECT_GE(mostInFlight, 1u) << bound;
    }
}

// A format that throws has its text so far written, the pieces after it not; a write that
// throws stops the run. Either way every thread is joined before Run returns.
TEST(OrderedText, FailuresEndTheTextWhereOneThreadWouldEndIt) {
    const auto format = [](unsigned, std::size_t piece, TOrderedText::TBuffer& buffer) {
        buffer.Append("<");
        buffer.Append(std::to_string(piece));
        if (piece == 37) throw std::runtime_error("piece 37 fails");
        buffer.Append(">");
    };
    std::string expected;
    for (int piece = 0; piece < 37; ++piece) {
        expected += '<';
        expected += std::to_string(piece) + ">";
    }
    expected += "<37";
    for (const unsigned threads : kThreadCounts) {
        const TWritten formatFails = Collect([&](const TOrderedText::TWrite& write) {
            TOrderedText::Run(200, threads, format, write);
        });
        EXPECT_EQ(formatFails, (TWritten{expected, "piece 37 fails"})) << threads;

        std::size_t writes = 0;
        const TWritten writeFails = Collect([&](const TOrderedText::TWrite& write) {
            TOrderedText::Run(
                200, threads,
                [](unsigned, std::size_t piece, TOrderedText::TBuffer& buffer) {
                    buffer.Append(std::to_string(piece) + ",");
                },
                [&](std::string_view text) {
                    if (++writes == 11) throw std::runtime_error("disk full");
                    write(text);
                });
        });
        std::string ten;
        for (int piece = 0; piece < 10; ++piece) ten += std::to_string(piece) + ",";
        EXPECT_EQ(writeFails, (TWritten{ten, "disk full"})) << threads;
    }
}

// The whole listing written in runs of years on any number of threads is the lines of Line, one
// year after the other, the failure at the first year a patch lacks included.
TEST(OccupiedListingWrite, GivesTheLinesOfLineOnAnyNumberOfThreads) {
    struct TCase {
        const char* What;
        int Patches;
        int Years;
        int CutEvery;
    };
    const TCase cases[] = {
        {"many runs of years", 3000, 300, 0},
        {"a run of one year each", TOccupiedListing::kRunCells + 5, 3, 0},
        {"more threads than runs", 10, 20, 0},
        {"a year some patches lack", 2000, 200, 700},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const auto patches = MakeModel(c.Patches, c.Years, c.CutEvery);
        const TWritten lines = Collect([&](const TOrderedText::TWrite& write) {
            TOccupiedListing listing(patches.get());
            for (const int32_t year : listing.Years()) write(listing.Line(year));
        });
        EXPECT_EQ(lines.Failure, c.CutEvery != 0 ? "Year does not exist" : "");
        for (const unsigned threads : kThreadCounts) {
            const TOccupiedListing listing(patches.get());
            EXPECT_EQ(
                Collect([&](const TOrderedText::TWrite& write) { listing.Write(write, threads); }),
                lines)
                << threads << " threads";
        }
    }
    // A collection without years lists nothing.
    const auto empty = MakeModel(5, 0);
    const TOccupiedListing none(empty.get());
    EXPECT_EQ(Collect([&](const TOrderedText::TWrite& write) { none.Write(write, 4); }),
              TWritten{});
}

// The rows streamed are TOccupiedTable's rows through TTableWriter, with the leading field of a
// table of several files, names that need quotes, both formats, on any number of threads.
TEST(OccupiedRows, AreTheRowsOfTheOccupiedTable) {
    const std::vector<std::string> names = {"plain", "with,comma", "with \"quotes\"", "",
                                            "line\nbreak"};
    TRangeSettings scaled;
    scaled.Scale = 0.3;
    for (const auto format :
         {TTableWriter::TFormat::CommaSeparated, TTableWriter::TFormat::TabSeparated}) {
        for (const std::vector<std::string>& leading :
             {std::vector<std::string>{}, std::vector<std::string>{"dir/a,b.mp"}}) {
            const bool tabs = format == TTableWriter::TFormat::TabSeparated;
            auto model = tabs ? MakeModel(2500, 160) : MakeModel(2500, 160, 0, names);
            const TOccupiedTable table(model.get(), scaled, "m.mp");
            TTableWriter writer(format);
            for (std::size_t row = 0; row < table.RowCount(); ++row) {
                for (const std::string& field : leading) writer.AddText(field);
                table.AddRow(writer, row);
                writer.EndRow();
            }
            for (const unsigned threads : kThreadCounts) {
                const TOccupiedRows rows(model.get(), scaled, format, "m.mp", leading);
                const TWritten written =
                    Collect([&](const TOrderedText::TWrite& write) { rows.Write(write, threads); });
                EXPECT_EQ(written, (TWritten{std::string(writer.Text()), ""}))
                    << threads << " threads, tabs " << tabs << ", leading " << leading.size();
            }
        }
    }
}

// A field that tab-separated values cannot hold fails the rows before any is written, but only
// when some row would hold it, as writing the table row by row does.
TEST(OccupiedRows, RefuseAFieldTheFormatCannotHoldOnlyWhenARowHoldsIt) {
    const auto tsv = TTableWriter::TFormat::TabSeparated;
    const std::string refusal = "A tab-separated field cannot hold a tab or a line break";
    // A model whose patch "a\tb" holds `value` in 1917 and 0 in every other year.
    const auto withTab = [](double value) {
        auto model = MakeModel(20, 30);
        auto patch = std::make_unique<TPatch>("a\tb", "", 1, 2);
        for (int k = 0; k < 30; ++k) patch->SetYear(1900 + k, k == 17 ? value : 0.0);
        model->AddPatch(patch.release());
        return model;
    };
    const auto never = withTab(0);
    const auto once = withTab(4);
    EXPECT_EQ(Thrown([&] { TOccupiedRows(never.get(), TRangeSettings{}, tsv, "m.mp"); }), "");
    EXPECT_EQ(Thrown([&] { TOccupiedRows(once.get(), TRangeSettings{}, tsv, "m.mp"); }), refusal);
    EXPECT_EQ(
        Thrown([&] { TOccupiedRows(never.get(), TRangeSettings{}, tsv, "m.mp", {"a\tb.mp"}); }),
        refusal);
    // Refused as TOccupiedTable refuses: a patch lacking a year.
    const auto cut = MakeModel(20, 100, 7);
    const std::string incomplete = Thrown([&] { TOccupiedTable(cut.get(), 1.0, "c.mp"); });
    EXPECT_NE(incomplete, "");
    EXPECT_EQ(Thrown([&] { TOccupiedRows(cut.get(), TRangeSettings{}, tsv, "c.mp"); }), incomplete);
}
