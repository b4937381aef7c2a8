/*
 * Checks BijectiveMapping, which keeps one-to-one pairs in insertion order with lookups both ways;
 * mapping a pair first removes every pair that shares its input or its output.
 */
#include "platform/core/basic/bijective_mapping.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace ostra {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

TEST(BijectiveMapping, RemappingRemovesBothConflictingPairs) {
    BijectiveMapping<unsigned int, unsigned int> mapping;
    mapping.map(1u, 10u);
    mapping.map(2u, 20u);
    mapping.map(3u, 30u);
    // Conflicts with (1, 10) through its in and with (3, 30) through its out.
    mapping.map(1u, 30u);
    // Both sides list pairs in insertion order: (2, 20) stays first, the new (1, 30) goes last,
    // and 3 and 10 are gone.
    EXPECT_THAT(mapping.in_map(), ElementsAre(Pair(2u, 20u), Pair(1u, 30u)));
    EXPECT_THAT(mapping.out_map(), ElementsAre(Pair(20u, 2u), Pair(30u, 1u)));
    EXPECT_FALSE(mapping.has_mapping_input(3u));
    EXPECT_FALSE(mapping.has_mapping_output(10u));
    EXPECT_EQ(mapping.in_to_out(1u), 30u);
    EXPECT_EQ(mapping.out_to_in(30u), 1u);

    // The same pair again becomes the last one.
    mapping.map(2u, 20u);
    EXPECT_THAT(mapping.in_map(), ElementsAre(Pair(1u, 30u), Pair(2u, 20u)));
    EXPECT_EQ(mapping.size_in(), 2u);
    EXPECT_EQ(mapping.size_out(), 2u);
}

TEST(BijectiveMapping, RemapWithValuesReadFromItself) {
    BijectiveMapping<unsigned int, unsigned int> mapping;
    mapping.map(1u, 10u);
    mapping.map(2u, 20u);
    // The arguments are read before the call, so this maps 2 to 10, removing both (1, 10) and (2,
    // 20).
    mapping.map(mapping.out_to_in(20u), mapping.in_to_out(1u));
    EXPECT_THAT(mapping.in_map(), ElementsAre(Pair(2u, 10u)));
    EXPECT_THAT(mapping.out_map(), ElementsAre(Pair(10u, 2u)));
}

TEST(BijectiveMapping, EraseAndMissingLookups) {
    BijectiveMapping<unsigned int, unsigned int> mapping;
    mapping.map(1u, 10u);
    mapping.map(2u, 20u);
    // Erasing by output removes the pair from both sides; erasing the unknown input 7 does
    // nothing.
    mapping.erase_out(10u);
    mapping.erase_in(7u);
    EXPECT_THAT(mapping.in_map(), ElementsAre(Pair(2u, 20u)));
    // Lookups of removed keys throw std::out_of_range with the underlying linked_hash_map text.
    EXPECT_THAT([&] { (void)mapping.in_to_out(1u); },
                ThrowsMessage<std::out_of_range>(StrEq("absl::linked_hash_map::at")));
    EXPECT_THAT([&] { (void)mapping.out_to_in(10u); },
                ThrowsMessage<std::out_of_range>(StrEq("absl::linked_hash_map::at")));
}

}  // namespace
}  // namespace ostra
