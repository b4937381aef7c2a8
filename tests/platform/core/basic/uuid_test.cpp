/*
 * Tests uuid: default construction makes a fresh id, text and byte forms round-trip, derived()
 * maps each id to a fixed other id, malformed text throws OpenOstraException with a fixed message,
 * ordering and hashing agree with equality, and ids made on several threads are all distinct.
 */
#include "platform/core/basic/uuid.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "absl/container/flat_hash_set.h"
#include "platform/core/basic/open_ostra_exception.h"

namespace ostra {

TEST(Uuid, TextRoundTripAndForm) {
    const uuid id;
    const std::string text = id.string();
    // Lowercase 8-4-4-4-12 text with version digit 4 and a variant digit of 8, 9, a or b.
    EXPECT_THAT(
        text, ::testing::MatchesRegex(
                  "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
    EXPECT_EQ(uuid{text}, id);
    EXPECT_EQ(uuid{id.bytes()}, id);

    // Uppercase is accepted and printed as lowercase; bytes follow the text order, so the first is
    // 0x0F and the last 0x0E.
    const uuid upper{"0F8FAD5B-D9CB-469F-A165-70867728950E"};
    EXPECT_EQ(upper.string(), "0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(upper.bytes()[0], 0x0F);
    EXPECT_EQ(upper.bytes()[15], 0x0E);
}

// A derived identifier depends on its source alone, every bit of it: ids
// differing in one bit derive ids differing in about half of theirs.
TEST(Uuid, DerivedIdsAreFixedPerSourceAndSpread) {
    const uuid source{"0f8fad5b-d9cb-469f-a165-70867728950e"};
    const auto derived = source.derived();
    EXPECT_EQ(source.derived(), derived);
    EXPECT_NE(derived, source);
    // A derived id carries version digit 8, unlike the 4 of fresh ids.
    EXPECT_THAT(
        derived.string(),
        ::testing::MatchesRegex(
            "[0-9a-f]{8}-[0-9a-f]{4}-8[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
    // Flips each of the 128 source bits in turn; every flip must change more than 30 bits of the
    // derived id.
    for (std::size_t bit = 0; bit < 8 * uuid::nb_bytes; ++bit) {
        auto bytes = source.bytes();
        bytes[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        const auto other = uuid{bytes}.derived();
        int nb_differing = 0;
        for (std::size_t byte = 0; byte < uuid::nb_bytes; ++byte)
            nb_differing += std::popcount(
                static_cast<unsigned>(other.bytes()[byte] ^ derived.bytes()[byte]));
        EXPECT_GT(nb_differing, 30) << bit;
    }
}

TEST(Uuid, BadTextThrows) {
    // Empty, one digit short, one digit long, misplaced hyphen, non-hexadecimal digit, spaces for
    // hyphens, and a brace in place of a digit.
    for (const std::string text :
         {"", "0f8fad5b-d9cb-469f-a165-70867728950",
          "0f8fad5b-d9cb-469f-a165-70867728950e0", "0f8fad5bd-9cb-469f-a165-70867728950e",
          "0f8fad5b-d9cb-469f-a165-70867728950g", "0f8fad5b d9cb 469f a165 70867728950e",
          "{f8fad5b-d9cb-469f-a165-70867728950e"}) {
        try {
            // Any other exception type escapes the catch and fails the test.
            uuid{text};
            ADD_FAILURE() << "accepted \"" << text << "\"";
        } catch (const OpenOstraException& error) {
            EXPECT_EQ(std::string{error.what()},
                      "[uuid] Cannot read \"" + text +
                          "\" as a uuid: expected 8-4-4-4-12 hexadecimal digits");
        }
    }
}

TEST(Uuid, OrderAndHashAgreeWithEquality) {
    // These differ only in the last byte, which decides the order.
    const uuid low{"00000000-0000-4000-8000-000000000001"};
    const uuid high{"00000000-0000-4000-8000-000000000002"};
    EXPECT_LT(low, high);
    EXPECT_NE(low, high);

    // The third element equals low, so both sets, one per hasher, hold two ids.
    absl::flat_hash_set<uuid> absl_set{low, high, uuid{low.string()}};
    std::unordered_set<uuid> std_set{low, high, uuid{low.string()}};
    EXPECT_EQ(absl_set.size(), 2u);
    EXPECT_EQ(std_set.size(), 2u);
    EXPECT_TRUE(std_set.contains(uuid{high.string()}));
}

TEST(Uuid, FreshIdsAreDistinctAcrossThreads) {
    constexpr int nb_threads = 4, nb_ids = 2000;
    std::vector<std::vector<uuid>> ids(nb_threads);
    std::vector<std::thread> threads;
    for (auto& thread_ids : ids) {
        // Each thread fills only its own vector, so no locking is needed; each emplace_back
        // default-constructs a fresh id.
        threads.emplace_back([&thread_ids] {
            for (int i = 0; i < nb_ids; ++i) thread_ids.emplace_back();
        });
    }
    for (auto& thread : threads) thread.join();
    absl::flat_hash_set<uuid> all;
    for (const auto& thread_ids : ids) all.insert(thread_ids.begin(), thread_ids.end());
    // 4 × 2000 = 8000 ids, with no duplicate between or within threads.
    EXPECT_EQ(all.size(), std::size_t{nb_threads * nb_ids});
}

}  // namespace ostra
