/*
 * Tests SmallSet with an inline capacity of 2: insertion order is kept past that capacity, insert
 * and erase report whether they changed the set, and equality ignores order.
 */
#include "platform/core/basic/small_set.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ostra {

using ::testing::ElementsAre;

TEST(SmallSet, InsertIfAbsentKeepsOrderBeyondInlineCapacity) {
    SmallSet<int, 2> set;
    EXPECT_TRUE(set.insert(5));
    EXPECT_TRUE(set.insert(1));
    EXPECT_FALSE(set.insert(5));
    // The third element goes past the inline capacity and must still land at the back.
    EXPECT_TRUE(set.insert(9));
    EXPECT_THAT(set, ElementsAre(5, 1, 9));
    EXPECT_TRUE(set.erase(1));
    EXPECT_FALSE(set.erase(1));
    EXPECT_THAT(set, ElementsAre(5, 9));
    EXPECT_TRUE(set.contains(9));
    EXPECT_FALSE(set.contains(1));
    EXPECT_EQ(set, (SmallSet<int, 2>{9, 5}));
    EXPECT_NE(set, (SmallSet<int, 2>{9}));
}

}  // namespace ostra
