#include "platform/background/background_brep_all_non_macro_vertex.h"

#include <gtest/gtest.h>

#include "platform/background/collapse_targets.h"
#include "platform/core/model/tetrahedral_box_model.h"

namespace ostra {
namespace {

TEST(BackgroundBRepAllNonMacroVertex, OffersTheVerticesStillInUseThatAreNotMacro) {
    auto model = create_tetrahedral_box_model({});
    BackgroundBRep background{model};
    BRepBuilder builder{model};
    BRepGeometricModifier modifier{model, builder};
    background.tag_macro_vertices(std::vector<index_t>{0, 1});
    // The centre of the 3 x 3 x 3 grid, collapsed away, stays bound to
    // isolated mesh vertices until a clean.
    const index_t centre = 13;
    const auto target =
        detail::border_constrained_collapse_targets(model, modifier, centre).front();
    modifier.collapse_edge(centre, target, detail::unique_vertex_point(model, target));

    std::vector<index_t> expected;
    for (index_t u = 2; u < model.nb_unique_vertices(); ++u) {
        if (u != centre) expected.push_back(u);
    }
    EXPECT_EQ(BackgroundBRepAllNonMacroVertex{background}.candidates(), expected);
}

}  // namespace
}  // namespace ostra
