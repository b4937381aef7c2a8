/*
 * Checks GenericMapping, a many-to-many relation that lists each side's partners in insertion
 * order and ignores duplicate pairs.
 */
#include "platform/core/basic/generic_mapping.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace ostra {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

TEST(GenericMapping, ManyToManyInInsertionOrder) {
    GenericMapping<unsigned int, std::string> mapping;
    mapping.map(2u, "B");
    mapping.map(0u, "A");
    mapping.map(2u, "A");
    // The repeated pair is not added again, so 2 still maps to "B" then "A".
    mapping.map(2u, "B");
    EXPECT_THAT(mapping.in_to_out(2u), ElementsAre("B", "A"));
    EXPECT_THAT(mapping.out_to_in("A"), ElementsAre(0u, 2u));
    // Keys keep their first insertion order: 2 before 0 on the input side, "B" before "A" on the
    // output side.
    EXPECT_THAT(mapping.in_map(),
                ElementsAre(Pair(2u, ElementsAre("B", "A")), Pair(0u, ElementsAre("A"))));
    EXPECT_THAT(mapping.out_map(),
                ElementsAre(Pair("B", ElementsAre(2u)), Pair("A", ElementsAre(0u, 2u))));
    EXPECT_EQ(mapping.size_in(), 2u);
    EXPECT_EQ(mapping.size_out(), 2u);
}

TEST(GenericMapping, EraseDetachesOtherSide) {
    GenericMapping<unsigned int, unsigned int> mapping;
    mapping.map(1u, 10u);
    mapping.map(1u, 11u);
    mapping.map(2u, 11u);
    // Erasing input 1 removes both its pairs; output 10 has no other input and disappears, while
    // 11 keeps 2.
    mapping.erase_in(1u);
    EXPECT_FALSE(mapping.has_mapping_input(1u));
    EXPECT_FALSE(mapping.has_mapping_output(10u));
    EXPECT_THAT(mapping.out_to_in(11u), ElementsAre(2u));
    // Removing the last pair empties both sides, and lookups of the erased keys then throw.
    mapping.erase_out(11u);
    EXPECT_EQ(mapping.size_in(), 0u);
    EXPECT_EQ(mapping.size_out(), 0u);
    EXPECT_THAT([&] { (void)mapping.in_to_out(1u); },
                ThrowsMessage<std::out_of_range>(StrEq("absl::linked_hash_map::at")));
    EXPECT_THAT([&] { (void)mapping.out_to_in(11u); },
                ThrowsMessage<std::out_of_range>(StrEq("absl::linked_hash_map::at")));
}

}  // namespace
}  // namespace ostra
