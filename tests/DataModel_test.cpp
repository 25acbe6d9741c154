/*
 * Pins a fresh patch's year range, whose minimum starts above its maximum.
 */
#include <gtest/gtest.h>

#include "TPatch.h"

TEST(PatchTest, NewPatchHasNoYears) {
    TPatch patch("P1", "", 1, 2);
    EXPECT_EQ(patch.GetMinYear(), 99999999);
    EXPECT_EQ(patch.GetMaxYear(), 0);
}
