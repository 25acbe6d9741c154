// Points, patches, the patch collection and the year list of a collection.

#include <gtest/gtest.h>
#include <rangelib/TCentroidTools.h>
#include <rangelib/TPatch.h>
#include <rangelib/TPatches.h>
#include <rangelib/TPoint.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace rangelib;

namespace {

// GetYear throws a plain const char*, which a handler for std::exception would not catch. An empty
// result means that nothing was thrown.
std::string YearError(const TPatch& patch, int32_t year) {
    try {
        patch.GetYear(year);
    } catch (const char* message) {
        return message;
    }
    return "";
}

std::vector<int32_t> YearsOf(const TPatch& patch) {
    std::vector<int32_t> years;
    patch.Years.ForEach([&](int32_t year, double) { years.push_back(year); });
    return years;
}

}  // namespace

TEST(PointTest, DiffIsThisMinusOtherAndDistanceIsSymmetric) {
    TPoint a(5, 7), b(2, 10);
    std::unique_ptr<TPoint> d(a.Diff(&b));
    EXPECT_EQ(d->X(), 3);
    EXPECT_EQ(d->Y(), -3);
    TPoint o(0, 0), p(3, 4);
    EXPECT_EQ(o.Distance(&p), 5);
    EXPECT_EQ(p.Distance(&o), 5);
    std::unique_ptr<TPoint> c(p.Clone());
    EXPECT_NE(c.get(), &p);
    EXPECT_EQ(c->X(), 3);
    EXPECT_EQ(c->Y(), 4);
}

TEST(PatchTest, NewPatchHasNoYears) {
    TPatch patch("P1", "label", 10, 20);
    // A minimum above the maximum marks a patch without years. The 0 from GetMaxYear is no stored
    // year, so asking for year 0 throws.
    EXPECT_EQ(patch.GetMinYear(), 99999999);
    EXPECT_EQ(patch.GetMaxYear(), 0);
    EXPECT_EQ(YearError(patch, 0), "Year does not exist");
    EXPECT_EQ(patch.GetX(), 10);
    EXPECT_EQ(patch.GetY(), 20);
    EXPECT_EQ(patch.Label, "label");
}

TEST(PatchTest, SetYearOverwritesAndWidensBounds) {
    TPatch patch("P", "", 0, 0);
    patch.SetYear(2001, 5);
    patch.SetYear(1999, 7);
    EXPECT_EQ(patch.GetMinYear(), 1999);
    EXPECT_EQ(patch.GetMaxYear(), 2001);
    patch.SetYear(2001, 9);
    EXPECT_EQ(patch.GetYear(2001), 9);
    EXPECT_EQ(patch.Years.size(), 2u);
    // 2000 lies between the bounds 1999 and 2001 but was not set: being within the bounds does not
    // make a year present.
    EXPECT_EQ(YearError(patch, 2000), "Year does not exist");
    patch.SetYear(2000, 0);  // a stored 0 is a present value
    EXPECT_EQ(patch.GetYear(2000), 0);
}

// The first year ever set fixes both bounds, whatever its value.
TEST(PatchTest, FirstYearFixesBothBounds) {
    struct Case {
        std::vector<int32_t> years;
        int32_t min, max;
    };
    // Merely widening a new patch's bounds, 99999999 and 0, would go wrong here: -5 alone would
    // leave the maximum at 0, and 100000000 alone the minimum at 99999999.
    const Case cases[] = {
        {{-5}, -5, -5},     {{100000000}, 100000000, 100000000},
        {{-5, -3}, -5, -3}, {{INT32_MIN, INT32_MAX}, INT32_MIN, INT32_MAX},
        {{0}, 0, 0},        {{2010, 1990, 2000}, 1990, 2010},
    };
    for (const Case& c : cases) {
        TPatch patch("P", "", 0, 0);
        for (int32_t year : c.years) patch.SetYear(year, 1);
        EXPECT_EQ(patch.GetMinYear(), c.min) << c.years.front();
        EXPECT_EQ(patch.GetMaxYear(), c.max) << c.years.front();
    }
}

// The compact series behaves as an ordered map whatever order the years arrive in.
TEST(PatchTest, SeriesMatchesAnOrderedMap) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        TPatch patch("P", "", 0, 0);
        std::map<int32_t, double> expected;
        // At most 40 different years for 60 draws, so every round overwrites some year and checks
        // that the last value wins.
        const int span = 1 + static_cast<int>(random() % 40);
        // About a third of the rounds work next to INT32_MAX. The largest year drawn is base +
        // span - 1, one below the limit, so the sum does not overflow.
        const int32_t base = static_cast<int32_t>(random() % 3) == 0 ? INT32_MAX - span : -20;
        for (int i = 0; i < 60; ++i) {
            const int32_t year = base + static_cast<int32_t>(random() % span);
            const double value = static_cast<double>(random() % 1000);
            patch.SetYear(year, value);
            expected[year] = value;
        }
        std::vector<int32_t> expectedYears;
        for (const auto& [year, value] : expected) {
            expectedYears.push_back(year);
            ASSERT_EQ(patch.GetYear(year), value);
        }
        ASSERT_EQ(YearsOf(patch), expectedYears);
        ASSERT_EQ(patch.Years.size(), expected.size());
        // Counted in 64 bits because base + span + 2 can pass INT32_MAX. The two years on either
        // side of the range are probed as well, up to that limit, so misses outside the stored
        // years are tested along with gaps inside.
        for (int64_t wide = int64_t{base} - 2; wide < int64_t{base} + span + 2; ++wide) {
            if (wide > INT32_MAX) break;
            const auto year = static_cast<int32_t>(wide);
            ASSERT_EQ(patch.Years.Find(year) != nullptr, expected.count(year) == 1) << year;
        }
    }
}

TEST(PatchesTest, NamesFollowUnsignedByteOrder) {
    TPatches patches;
    // 0x80 sorts last only if bytes compare as unsigned; as a signed char it would be -128 and
    // come first. P10 stands before P2 because names are compared byte by byte, not as numbers.
    for (const char* name : {"b", "ab", "aB", "a", "B", "\x80x", "P2", "P10"})
        patches.AddPatch(new TPatch(name, "", 0, 0));
    const std::vector<std::string> expected = {"B", "P10", "P2", "a", "aB", "ab", "b", "\x80x"};
    EXPECT_EQ(patches.GetNames(), expected);
    EXPECT_EQ(patches.GetNumPatches(), 8);
}

// A displaced patch is deleted by the collection (the sanitizer run reports a leak otherwise);
// adding the very patch already held deletes nothing.
TEST(PatchesTest, AddPatchReplacesAndOwns) {
    TPatches patches;
    auto* first = new TPatch("A", "", 1, 1);
    patches.AddPatch(first);
    // Deleting the old entry without checking that it is the same pointer would leave the
    // collection holding a freed patch.
    patches.AddPatch(first);
    EXPECT_EQ(patches.GetPatch("A"), first);
    auto* second = new TPatch("A", "", 2, 2);
    // From here on first points to a deleted patch and must not be used.
    patches.AddPatch(second);
    EXPECT_EQ(patches.GetNumPatches(), 1);
    EXPECT_EQ(patches.GetPatch("A"), second);
    EXPECT_EQ(patches.GetPatch("A")->GetX(), 2);
}

TEST(PatchesTest, LookUpFailures) {
    TPatches patches;
    EXPECT_EQ(patches.GetResolution(), 1.0);
    EXPECT_TRUE(patches.GetNames().empty());
    // With no patch to ask for the year, the result is empty and nothing is thrown.
    EXPECT_TRUE(patches.GetPatchSizes(2000).empty());
    EXPECT_TRUE(patches.GetCoordinates().empty());
    try {
        patches.GetPatch("missing");
        FAIL() << "no exception";
    } catch (const char* message) {
        EXPECT_STREQ(message, "Patch does not exist");
    }
    // A failed look-up must not insert an entry, as operator[] of a std::map would.
    EXPECT_EQ(patches.GetNumPatches(), 0);

    auto* full = new TPatch("A", "", 0, 0);
    auto* partial = new TPatch("B", "", 0, 0);
    full->SetYear(2000, 1);
    full->SetYear(2001, 2);
    partial->SetYear(2000, 3);
    patches.AddPatch(full);
    patches.AddPatch(partial);
    EXPECT_EQ(patches.GetPatchSizes(2000), (std::vector<double>{1, 3}));
    // B has no value for 2001, and the call throws rather than return A's 2 alone.
    try {
        patches.GetPatchSizes(2001);
        FAIL() << "no exception";
    } catch (const char* message) {
        EXPECT_STREQ(message, "Year does not exist");
    }
}

TEST(PatchesTest, CoordinatesAreNewPointsInCollectionOrder) {
    TPatches patches;
    patches.AddPatch(new TPatch("b", "", 3, 4));
    patches.AddPatch(new TPatch("a", "", 1, 2));
    std::vector<TPoint*> first = patches.GetCoordinates();
    std::vector<TPoint*> second = patches.GetCoordinates();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0]->X(), 1);
    EXPECT_EQ(first[1]->Y(), 4);
    EXPECT_NE(first[0], second[0]);
    EXPECT_NE(first[0], patches.GetPatch("a")->Coords.get());
    // The points belong to the caller, who deletes both lists; the patch keeps its own point and
    // can still be read afterwards.
    for (TPoint* point : first) delete point;
    for (TPoint* point : second) delete point;
    EXPECT_EQ(patches.GetPatch("a")->GetX(), 1);
}

TEST(MakeYearListTest, SpansTheYearsOfPatchesThatHoldYears) {
    struct Case {
        const char* what;
        std::vector<std::vector<int32_t>> patchYears;  // the years set on each patch
        int32_t first, last;                           // the expected list; empty if last < first
    };
    // The list runs from the smallest to the largest year over the patches, gaps included: {2000,
    // 2005} and {1998, 2010} give the 13 years 1998 to 2010. Where no year is expected, first 1
    // and last 0 keep the loop below from adding one.
    const Case cases[] = {
        {"empty collection", {}, 1, 0},
        {"one patch without years", {{}}, 1, 0},
        {"no patch with years", {{}, {}}, 1, 0},
        {"two spans", {{2000, 2005}, {1998, 2010}}, 1998, 2010},
        {"a patch without years beside others", {{}, {1, 10}}, 1, 10},
        {"negative years", {{-3, -1}}, -3, -1},
        {"years above 99999999", {{100000000, 100000001}}, 100000000, 100000001},
    };
    for (const Case& c : cases) {
        TPatches patches;
        for (std::size_t i = 0; i < c.patchYears.size(); ++i) {
            // The index as name keeps the patches apart; with equal names one would displace the
            // other.
            auto* patch = new TPatch(std::to_string(i), "", 0, 0);
            for (int32_t year : c.patchYears[i]) patch->SetYear(year, 1);
            patches.AddPatch(patch);
        }
        std::vector<int32_t> expected;
        for (int32_t year = c.first; year <= c.last; ++year) expected.push_back(year);
        EXPECT_EQ(TCentroidTools::MakeYearList(&patches), expected) << c.what;
    }
}
