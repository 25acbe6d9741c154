/*
 * Checks how patches copy themselves and answer queries about their years, and how a collection
 * looks up a patch by name. The tests build small patches with SetYear, copy or merge them, then
 * compare the whole series as year and value pairs along with the year bounds. Three kinds of copy
 * are told apart: one without the series, one with it, and a merge into an existing patch.
 */
#include <gtest/gtest.h>
#include <rangelib/TPatch.h>
#include <rangelib/TPatches.h>

#include <memory>
#include <vector>

#include "RangeTestSupport.h"

using namespace rangelib;

using namespace rangetest;

namespace {

// Pairs come in GetYearList's order, so comparing two results checks years, values and order at
// once. GetYear throws for an absent year, but here it is asked only for listed ones.
std::vector<std::pair<int32_t, double>> Entries(const TPatch& patch) {
    std::vector<std::pair<int32_t, double>> entries;
    for (int32_t year : patch.GetYearList()) entries.emplace_back(year, patch.GetYear(year));
    return entries;
}

using Entry = std::pair<int32_t, double>;

}  // namespace

// A stored 0 still makes the year present. The list is read after asking for 2004, so a look-up
// that inserted the missing year would show.
TEST(PatchQueries, HasYearCountsZeroAsPresentAndAddsNothing) {
    TPatch patch("P1", "", 0, 0);
    EXPECT_FALSE(patch.HasYear(2005));
    patch.SetYear(2005, 0);
    EXPECT_TRUE(patch.HasYear(2005));
    EXPECT_FALSE(patch.HasYear(2004));
    EXPECT_EQ(patch.GetYearList(), std::vector<int32_t>{2005});
}

TEST(PatchQueries, YearListIsAscendingAndKeepsGaps) {
    TPatch patch("P1", "", 0, 0);
    EXPECT_TRUE(patch.GetYearList().empty());
    for (int32_t year : {2003, 2001, 2002, 2007, -4}) patch.SetYear(year, 1);
    EXPECT_EQ(patch.GetYearList(), (std::vector<int32_t>{-4, 2001, 2002, 2003, 2007}));
}

TEST(PatchCopies, ShallowCloneKeepsIdentityAndDropsTheSeries) {
    TPatch source("P1", "label", 10, 20);
    for (int32_t year = 2000; year <= 2010; ++year) source.SetYear(year, year);
    const std::unique_ptr<TPatch> copy(source.ShallowClone());
    EXPECT_EQ(copy->Name, "P1");
    EXPECT_EQ(copy->Label, "label");
    EXPECT_EQ(copy->GetX(), 10);
    EXPECT_EQ(copy->GetY(), 20);
    EXPECT_NE(copy->Coords.get(), source.Coords.get());
    EXPECT_TRUE(copy->GetYearList().empty());
    // Without years the minimum lies above the maximum, so a loop from one to the other runs zero
    // times.
    EXPECT_EQ(copy->GetMinYear(), 99999999);
    EXPECT_EQ(copy->GetMaxYear(), 0);
    EXPECT_EQ(ThrownMessage([&] { copy->GetYear(2000); }), "Year does not exist");
}

TEST(PatchCopies, CloneCopiesTheSeriesAndItsBounds) {
    TPatch source("P1", "label", 1, 2);
    // The later year is set first, so the bounds must come from comparing years, not from
    // insertion order.
    source.SetYear(2003, 4.5);
    source.SetYear(1999, -1);
    const std::unique_ptr<TPatch> copy(source.Clone());
    EXPECT_EQ(Entries(*copy), (std::vector<Entry>{{1999, -1}, {2003, 4.5}}));
    EXPECT_EQ(copy->GetMinYear(), 1999);
    EXPECT_EQ(copy->GetMaxYear(), 2003);
    EXPECT_EQ(copy->Label, "label");
}

TEST(PatchCopies, CopiesOutliveAndIgnoreTheirSource) {
    auto source = std::make_unique<TPatch>("P1", "label", 3, 4);
    source->SetYear(2000, 7);
    const std::unique_ptr<TPatch> shallow(source->ShallowClone());
    const std::unique_ptr<TPatch> full(source->Clone());

    full->SetYear(2000, 1);
    full->SetYear(2001, 2);
    shallow->SetYear(1990, 5);
    EXPECT_EQ(Entries(*source), (std::vector<Entry>{{2000, 7}}));
    EXPECT_EQ(source->GetMinYear(), 2000);

    // From here the copies must stand on their own: a name, coordinate or series borrowed from the
    // source would now dangle.
    source.reset();
    EXPECT_EQ(full->Name, "P1");
    EXPECT_EQ(full->Label, "label");
    EXPECT_EQ(full->GetX(), 3);
    EXPECT_EQ(shallow->GetY(), 4);
    EXPECT_EQ(Entries(*full), (std::vector<Entry>{{2000, 1}, {2001, 2}}));
}

TEST(PatchCopies, DeepCloneMergesIntoTheTarget) {
    TPatch source("S", "s", 0, 0);
    source.SetYear(2000, 5);
    source.SetYear(2001, 6);
    TPatch target("T", "t", 8, 9);
    target.SetYear(1990, 3);
    target.SetYear(2000, 1);

    // The source wins where both have a year: 2000 goes from 1 to 5, while 1990 stays and 2001 is
    // added. The bounds must span both series, 1990 to 2001.
    source.DeepClone(&target);
    EXPECT_EQ(Entries(target), (std::vector<Entry>{{1990, 3}, {2000, 5}, {2001, 6}}));
    EXPECT_EQ(target.GetMinYear(), 1990);
    EXPECT_EQ(target.GetMaxYear(), 2001);
    EXPECT_EQ(target.Name, "T");
    EXPECT_EQ(target.Label, "t");
    EXPECT_EQ(target.GetX(), 8);
    EXPECT_EQ(Entries(source), (std::vector<Entry>{{2000, 5}, {2001, 6}}));
}

TEST(PatchCopies, DeepCloneFromNothingOrIntoItselfChangesNothing) {
    TPatch target("T", "", 0, 0);
    target.SetYear(1990, 3);
    target.SetYear(1995, 4);
    TPatch empty("E", "", 0, 0);
    // The empty patch's bounds, 99999999 and 0, must not leak into the target's 1990 and 1995.
    empty.DeepClone(&target);
    target.DeepClone(&target);
    EXPECT_EQ(Entries(target), (std::vector<Entry>{{1990, 3}, {1995, 4}}));
    EXPECT_EQ(target.GetMinYear(), 1990);
    EXPECT_EQ(target.GetMaxYear(), 1995);
}

TEST(CollectionQueries, PatchExistsIsAnExactLookUp) {
    const auto patches = MakeCollection({{"a", 0, 0, {}}, {"ab", 0, 0, {}}});
    EXPECT_TRUE(patches->PatchExists("a"));
    EXPECT_TRUE(patches->PatchExists("ab"));
    EXPECT_FALSE(patches->PatchExists("A"));
    EXPECT_FALSE(patches->PatchExists("b"));
    EXPECT_FALSE(patches->PatchExists(""));
    // Failed look-ups must not add patches.
    EXPECT_EQ(patches->GetNumPatches(), 2);
}
