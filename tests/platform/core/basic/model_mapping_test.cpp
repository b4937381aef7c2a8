/*
 * Tests ModelMapping as a table of uuid bijections keyed by type name: mapping_or_create makes a
 * mapping on first use, emplace refuses a name already present, and mapping throws for an unknown
 * type.
 */
#include "platform/core/basic/model_mapping.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/core/basic/bijective_mapping.h"
#include "platform/core/basic/uuid.h"

namespace ostra {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

TEST(ModelMapping, PerTypeMappingsOfUuids) {
    ModelMapping<BijectiveMapping<uuid, uuid>> mappings;
    // Default construction makes fresh ids, so input and element differ.
    const uuid input, element;
    mappings.mapping_or_create("Line").map(input, element);
    EXPECT_TRUE(mappings.has_mapping_type("Line"));
    EXPECT_EQ(mappings.mapping("Line").in_to_out(input), element);
    EXPECT_EQ(mappings.mapping_or_create("Line").size_in(), 1u);

    BijectiveMapping<uuid, uuid> corners;
    corners.map(element, input);
    EXPECT_TRUE(mappings.emplace("Corner", corners));
    // The name is already taken, so emplace returns false and the mapping filled from corners
    // stays.
    EXPECT_FALSE(mappings.emplace("Corner", {}));
    EXPECT_EQ(mappings.mapping("Corner").out_to_in(input), element);
    EXPECT_EQ(mappings.size(), 2u);

    const auto& const_mappings = mappings;
    EXPECT_THAT([&] { (void)const_mappings.mapping("Block"); },
                ThrowsMessage<std::out_of_range>(
                    StrEq("absl::container_internal::raw_hash_map<>::at")));
    // input is an output of the Corner mapping, not an input, so the lookup fails inside the
    // mapping itself and reports the linked hash map's message.
    EXPECT_THAT([&] { (void)const_mappings.mapping("Corner").in_to_out(input); },
                ThrowsMessage<std::out_of_range>(StrEq("absl::linked_hash_map::at")));
}

}  // namespace
}  // namespace ostra
