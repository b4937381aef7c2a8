/*
 * Tests that LinkedHashMap iterates in insertion order through erasures and reinsertions, that
 * insert and try_emplace leave an existing key's value alone while insert_or_assign and operator[]
 * replace it, that at() on a missing key throws out_of_range with the container's own message, and
 * that copies and moves carry separate contents. LinkedHashSet gets the same ordering check.
 */
#include "platform/core/basic/linked_hash_map.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/basic/linked_hash_set.h"

namespace ostra {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

using Map = LinkedHashMap<unsigned int, std::string>;

TEST(LinkedHashMap, IteratesInInsertionOrderThroughErasures) {
    Map map;
    for (const unsigned int key : {7u, 3u, 9u, 1u}) map.emplace(key, std::to_string(key));
    EXPECT_EQ(map.erase(3u), 1u);
    EXPECT_EQ(map.erase(3u), 0u);
    // After 3 and 7 are erased, writing map[3u] inserts 3 again at the back, so the order becomes
    // 9, 1, 3 and not 3's first slot.
    map.erase(map.find(7u));
    map[3u] = "again";
    EXPECT_FALSE(map.insert({9u, "ignored"}).second);
    EXPECT_FALSE(map.try_emplace(1u, "ignored").second);
    map.insert_or_assign(1u, "one");
    EXPECT_THAT(map, ElementsAre(Pair(9u, "9"), Pair(1u, "one"), Pair(3u, "again")));
    EXPECT_EQ(map.size(), 3u);
    EXPECT_TRUE(map.contains(9u));
    EXPECT_FALSE(map.contains(7u));
}

TEST(LinkedHashMap, AtOnMissingKeyThrowsContainerText) {
    Map map{{1u, "a"}};
    const Map& const_map = map;
    EXPECT_EQ(map.at(1u), "a");
    EXPECT_THAT([&] { (void)map.at(2u); },
                ThrowsMessage<std::out_of_range>(StrEq("absl::linked_hash_map::at")));
    EXPECT_THAT([&] { (void)const_map.at(2u); },
                ThrowsMessage<std::out_of_range>(StrEq("absl::linked_hash_map::at")));
}

TEST(LinkedHashMap, CopiesAndMovesKeepTheirOwnIndex) {
    Map original{{1u, "a"}, {2u, "b"}};
    Map copy = original;
    // Changes made to the source after copying must not show in the copy.
    original.erase(1u);
    original[2u] = "changed";
    EXPECT_THAT(copy, ElementsAre(Pair(1u, "a"), Pair(2u, "b")));
    copy.erase(2u);
    EXPECT_THAT(copy, ElementsAre(Pair(1u, "a")));

    Map moved = std::move(copy);
    moved[4u] = "d";
    EXPECT_EQ(moved.at(1u), "a");
    moved.erase(1u);
    EXPECT_THAT(moved, ElementsAre(Pair(4u, "d")));

    // Copy assignment replaces all of moved's entries; the find below checks that lookups reach
    // the new entries.
    moved = original;
    EXPECT_THAT(moved, ElementsAre(Pair(2u, "changed")));
    EXPECT_EQ(moved.find(2u)->second, "changed");
}

TEST(LinkedHashSet, InsertionOrderAndErase) {
    LinkedHashSet<std::string> set{"b", "a"};
    EXPECT_FALSE(set.insert("b").second);
    set.insert("c");
    // Erasing "a" and then inserting it again moves it behind "c".
    set.erase(std::string{"a"});
    set.insert("a");
    EXPECT_THAT(set, ElementsAre("b", "c", "a"));
    set.erase(set.find("c"));
    EXPECT_THAT(set, ElementsAre("b", "a"));
    EXPECT_TRUE(set.contains("a"));
}

}  // namespace
}  // namespace ostra
