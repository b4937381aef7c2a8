#include "frame_field/smooth_vertex_vectors.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/basic/attribute_manager.h"
#include "platform/core/mesh/tetrahedral_solid.h"
#include "platform/core/mesh/tetrahedral_solid_builder.h"

namespace ostra {
namespace {

// One tetrahedron whose vertex 1 lies 1e-7 from vertex 0 (so it is ignored
// as a neighbour of 0), and a vertex 4 in no tetrahedron. Values: (1, 0, 0)
// at 0, (100, 100, 100) at 1, (0, 0, 0) at 2 and 3, (5, 5, 5) at 4.
class SmoothVertexVectorsTest : public testing::Test {
protected:
    SmoothVertexVectorsTest() : solid_(TetrahedralSolid<3>::create()) {
        auto builder = TetrahedralSolidBuilder<3>::create(*solid_);
        for (const auto& p :
             {Point<3>{{0, 0, 0}}, Point<3>{{1e-7, 0, 0}}, Point<3>{{0, 1, 0}},
              Point<3>{{0, 0, 1}}, Point<3>{{3, 3, 3}}}) {
            builder->create_point(p);
        }
        builder->create_tetrahedron({0, 1, 2, 3});
        values_ = solid_->vertex_attribute_manager()
                      .find_or_create_attribute<VariableAttribute>("values", Vector<3>{});
        values_->set_value(0, Vector<3>{{1, 0, 0}});
        values_->set_value(1, Vector<3>{{100, 100, 100}});
        values_->set_value(4, Vector<3>{{5, 5, 5}});
    }

    std::unique_ptr<TetrahedralSolid<3>> solid_;
    std::shared_ptr<VariableAttribute<Vector<3>>> values_;
};

TEST_F(SmoothVertexVectorsTest, BlendsWithTheInverseDistanceMeanOfTheOldValues) {
    smooth_vertex_vectors(*solid_, *values_, 0.5, std::vector<index_t>{0, 2, 4});
    // Neighbours 2 and 3 hold zero; 1 is too close to count.
    EXPECT_EQ(values_->value(0), (Vector<3>{{0.5, 0, 0}}));
    // Computed from the old value of 0, not the new one.
    const double d1 = std::sqrt(1 + 1e-14);
    const double weights = 1. + 1. / d1 + 1. / std::sqrt(2.);
    const auto expected =
        (Vector<3>{{1, 0, 0}} + Vector<3>{{100, 100, 100}} * (1. / d1)) * (0.5 / weights);
    for (local_index_t c = 0; c < 3; ++c)
        EXPECT_NEAR(values_->value(2)[c], expected[c], 1e-12);
    // No neighbour: unchanged; vertices not listed: unchanged.
    EXPECT_EQ(values_->value(4), (Vector<3>{{5, 5, 5}}));
    EXPECT_EQ(values_->value(1), (Vector<3>{{100, 100, 100}}));
}

}  // namespace
}  // namespace ostra
