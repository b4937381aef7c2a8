/*
 * Checks that macro-vertex tags sit on unique vertex indices: untagged vertices and NO_ID read
 * false, tagging an index past the last unique vertex throws, and renumbering carries each tag
 * through the old-to-new table.
 */
#include "platform/background/background_brep.h"

#include <gtest/gtest.h>

#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/model/tetrahedral_box_model.h"

namespace ostra {
namespace {

TEST(BackgroundBRep, MacroVerticesFollowTagsAndRenumberings) {
    auto model = create_tetrahedral_box_model({});
    BackgroundBRep background{model};
    const auto nb_unique = model.nb_unique_vertices();
    EXPECT_FALSE(background.is_macro_vertex(0));
    EXPECT_FALSE(background.is_macro_vertex(NO_ID));
    background.tag_macro_vertices(std::vector<index_t>{1, 5});
    EXPECT_TRUE(background.is_macro_vertex(1));
    EXPECT_TRUE(background.is_macro_vertex(5));
    EXPECT_FALSE(background.is_macro_vertex(2));
    EXPECT_THROW(background.tag_macro_vertices(std::vector<index_t>{nb_unique}),
                 OpenOstraException);

    // Vertex 1 removed, the others shifted down by one.
    std::vector<index_t> old_to_new(nb_unique);
    // Old index u above 1 becomes u - 1, so the tag on 5 moves to 4; old 1 maps to NO_ID and its
    // tag is dropped.
    for (index_t u = 0; u < nb_unique; ++u) old_to_new[u] = u < 1 ? u : u - 1;
    old_to_new[1] = NO_ID;
    background.renumber_macro_vertices(old_to_new);
    EXPECT_TRUE(background.is_macro_vertex(4));
    EXPECT_FALSE(background.is_macro_vertex(0));
    EXPECT_FALSE(background.is_macro_vertex(5));
}

}  // namespace
}  // namespace ostra
