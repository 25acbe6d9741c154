// The listing of SiftOccupied, formatted in memory: the line of each year, which patches it
// lists, and how its numbers read.

#include <gtest/gtest.h>
#include <rangelib/TOccupiedListing.h>
#include <rangelib/TPatches.h>
#include <rangelib/detail/TNumberText.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "RangeTestSupport.h"

using rangelib::detail::TNumberText;

using namespace rangelib;

namespace {

using rangetest::PatchRow;

// Every line of the listing, or the look-up failure that ends it.
std::string Listing(const std::vector<PatchRow>& rows) {
    // Declared before the listing, so it is destroyed after it: the listing is built on a bare
    // pointer to this collection.
    const auto patches = rangetest::MakeCollection(rows);
    TOccupiedListing listing(patches.get());
    std::string text;
    try {
        // A line is appended only once Line has returned, so a year that throws adds nothing of
        // its own and the lines before it stay in the text.
        for (const int32_t year : listing.Years()) text += listing.Line(year);
    } catch (const char* message) {
        // The brackets set a failure apart from listing text, so one expected string can show both
        // the lines and how they ended.
        text += std::string("[") + message + "]";
    }
    return text;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(OccupiedListingTest, Lines) {
    struct Case {
        const char* what;
        std::vector<PatchRow> rows;
        std::string listing;
    };
    // Rows give a patch's name, x, y and abundance by year; an occupied patch prints as
    // x,y,abundance and a space. In the first case b has abundance 0 and drops out, leaving
    // 1.5,2,10 and 0.25,7,2.5 after 2000 and the colon.
    const Case cases[] = {
        {"two occupied patches, one empty",
         {{"a", 1.5, 2, {{2000, 10}}}, {"b", 3, 4, {{2000, 0}}}, {"c", 0.25, 7, {{2000, 2.5}}}},
         "2000:1.5,2,10 0.25,7,2.5 \n"},
        {"zero, negative, -0 and NaN abundances are not listed; 0.5 is",
         {{"a", 1, 1, {{1, 0}}},
          {"b", 2, 2, {{1, -3}}},
          {"c", 3, 3, {{1, -0.0}}},
          {"d", 4, 4, {{1, kNaN}}},
          {"e", 5, 5, {{1, 0.5}}}},
         "1:5,5,0.5 \n"},
        {"a year where nothing is occupied holds the year and the colon",
         {{"a", 1, 1, {{-1, 0}, {0, 7}}}},
         "-1:\n0:1,1,7 \n"},
        {"collection order: ascending bytes of the names",
         {{"P2", 2, 0, {{5, 1}}},
          {"P10", 10, 0, {{5, 1}}},
          {"a", 0, 1, {{5, 1}}},
          {"B", 0, 2, {{5, 1}}}},
         "5:0,2,1 10,0,1 2,0,1 0,1,1 \n"},
        {"numbers as %g writes them",
         {{"a", 100, 200, {{7, 1234567}}},
          {"b", 0.001, 1e-5, {{7, HUGE_VAL}}},
          {"c", -0.0, kNaN, {{7, 1e300}}}},
         "7:100,200,1.23457e+06 0.001,1e-05,inf -0,nan,1e+300 \n"},
        {"up to the largest year",
         {{"a", 1, 1, {{2147483646, 1}, {2147483647, 2}}},
          {"b", 2, 2, {{2147483646, 0}, {2147483647, 3}}}},
         "2147483646:1,1,1 \n2147483647:1,1,2 2,2,3 \n"},
        {"a year that a patch lacks ends the listing after the whole lines before it",
         {{"a", 1, 1, {{1, 1}, {2, 1}}}, {"b", 2, 2, {{1, 5}}}},
         "1:1,1,1 2,2,5 \n[Year does not exist]"},
        {"a patch without years fails the first year, before its line is begun",
         {{"a", 1, 1, {{3, 1}}}, {"b", 2, 2, {}}},
         "[Year does not exist]"},
        {"no patch holds a year", {{"a", 1, 1, {}}}, ""},
        {"no patch", {}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Listing(c.rows), c.listing) << c.what;
}

TEST(OccupiedListingTest, LineOfAYearOutsideTheList) {
    const auto empty = rangetest::MakeCollection({});
    TOccupiedListing none(empty.get());
    // With no patches there is none that could lack the year, so even a year outside the empty
    // list gives a bare line instead of a failure.
    EXPECT_EQ(none.Line(INT32_MIN), "-2147483648:\n");
    const auto patches = rangetest::MakeCollection({{"a", 1, 2, {{10, 4}}}});
    TOccupiedListing listing(patches.get());
    EXPECT_EQ(listing.Years(), std::vector<int32_t>{10});
    EXPECT_THROW(listing.Line(11), const char*);
    // Asked after the throw for year 11: a failed look-up must leave the listing able to give its
    // other lines.
    EXPECT_EQ(listing.Line(10), "10:1,2,4 \n");
}

namespace {

// The line of a year the plain way: every patch's abundance fetched for the year alone.
std::string ReferenceLine(const TPatches& patches, int32_t year) {
    const std::vector<double> sizes = patches.GetPatchSizes(year);
    std::string line;
    TNumberText::AppendInteger(line, year);
    line += ':';
    // Pairs each patch with its entry in sizes, which relies on GetPatchSizes and ForEachPatch
    // going through the patches in the same order. It advances before the early return, so a
    // skipped patch still uses up its entry.
    std::size_t i = 0;
    patches.ForEachPatch([&](const TPatch& patch) {
        const double size = sizes[i++];
        // Written as a negation so that NaN is skipped too: every comparison with NaN is false,
        // and size <= 0 would let it through.
        if (!(size > 0)) return;
        TNumberText::AppendGeneral(line, patch.GetX());
        line += ',';
        TNumberText::AppendGeneral(line, patch.GetY());
        line += ',';
        TNumberText::AppendGeneral(line, size);
        line += ' ';
    });
    line += '\n';
    return line;
}

// 3,000 patches over 450 years: the listing reads several stretches of years. Most series hold
// every year; some start late, end early or have a gap, so that some years fail.
std::unique_ptr<TPatches> MakeLargeCollection(bool complete) {
    // The fixed seed repeats the same draws on every run, so a mismatch can be reproduced.
    std::mt19937_64 random(14);
    std::uniform_int_distribution<int> kind(0, 99);
    auto patches = std::make_unique<TPatches>();
    for (int i = 0; i < 3000; ++i) {
        std::string name = "P";
        name += std::to_string(i);
        // Lays the patches on a grid 60 wide and 50 high. Both i % 60 and i / 60 are integer
        // operations done before the scaling, so patch 61 lies at column 1, row 1, which is
        // (9.975, 9.975).
        auto patch = std::make_unique<TPatch>(name, "", i % 60 * 9.975, i / 60 * 9.975);
        // Picks six of the 3,000 patches: 7, 507, 1007, 1507, 2007 and 2507.
        const bool cut = !complete && i % 500 == 7;
        for (int k = 0; k < 450; ++k) {
            // Leaves out 1900 to 1939, 2101 to 2129 and 2321 to 2349, so those years fail for the
            // whole collection while the years between them still give lines.
            if (cut && (k < 40 || (k > 200 && k < 230) || k > 420)) continue;
            const int draw = kind(random);
            // Of 100 equally likely draws, 0 to 89 give an empty patch, 90 and 91 give -1, 92
            // gives NaN, and 93 to 99 serve as the abundance themselves. About 7 in 100 entries
            // are therefore listed.
            const double abundance = draw < 90 ? 0.0 : draw < 92 ? -1.0 : draw < 93 ? kNaN : draw;
            patch->SetYear(1900 + k, abundance);
        }
        patches->AddPatch(patch.release());
    }
    return patches;
}

}  // namespace

// Every line, read in stretches, equals the line of the year fetched alone, in year order, in
// reverse order and for years outside the list; a year that a patch lacks fails alone.
TEST(OccupiedListingTest, StretchesOfYearsGiveTheLinesOfSingleYears) {
    for (const bool complete : {true, false}) {
        const auto patches = MakeLargeCollection(complete);
        TOccupiedListing listing(patches.get());
        // Holds for the cut collection too: years that six patches lack are still in the list and
        // fail only when their line is asked for.
        ASSERT_EQ(listing.Years().size(), 450u);
        std::vector<int32_t> years = listing.Years();
        std::vector<int32_t> reversed(years.rbegin(), years.rend());
        // One listing serves all three orders, so whatever it keeps from one pass is still there
        // in the next. The last order jumps between the years just outside the range, 1899 and
        // 2350, and its two ends.
        for (const auto& order : {years, reversed, std::vector<int32_t>{1899, 2350, 1900, 2349}}) {
            for (const int32_t year : order) {
                std::string expected;
                try {
                    expected = ReferenceLine(*patches, year);
                } catch (const char* message) {
                    // The message stands in for the line, so the comparison below also requires
                    // both ways to fail on the same years with the same text.
                    expected = message;
                }
                std::string line;
                try {
                    line = listing.Line(year);
                } catch (const char* message) {
                    line = message;
                }
                ASSERT_EQ(line, expected) << "year " << year << (complete ? "" : ", cut series");
            }
        }
    }
}
