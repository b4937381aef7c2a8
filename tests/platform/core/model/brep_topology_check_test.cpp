#include "platform/core/model/brep_topology_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/mesh/surface_mesh_builder.h"
#include "platform/core/model/brep_builder.h"
#include "platform/core/model/tetrahedral_box_model.h"

namespace ostra {
namespace {

BRep two_block_box() {
    TetrahedralBoxModelOptions options;
    options.nb_blocks = 2;
    return create_tetrahedral_box_model(options);
}

TEST(BRepTopologyCheck, GeneratedModelHasNoProblem) {
    EXPECT_THAT(check_brep_topology(two_block_box()), testing::IsEmpty());
}

// Each defect is found, named and counted.
TEST(BRepTopologyCheck, ReportsEachDefect) {
    auto brep = two_block_box();
    BRepBuilder builder{brep};
    const auto& surface = *brep.surfaces().begin();
    auto mesh_builder = SurfaceMeshBuilder<3>::create(
        builder.modifiable_surface(surface.id()).modifiable_mesh());
    // An unbound vertex, in a triangle that is no block facet.
    const auto extra = mesh_builder->create_point(Point3D{{0., 0.5, 0.5}});
    mesh_builder->create_polygon(std::vector<index_t>{0, 1, extra});
    builder.create_unique_vertex();
    builder.add_block();

    const auto problems = check_brep_topology(brep);
    const auto surface_name = surface.component_id().string();
    EXPECT_THAT(problems, testing::Contains(testing::AllOf(
                              testing::HasSubstr(surface_name),
                              testing::HasSubstr("1 mesh vertices have no unique vertex"))));
    EXPECT_THAT(problems, testing::Contains(testing::AllOf(
                              testing::HasSubstr(surface_name),
                              testing::HasSubstr("1 polygons are not facets of Block"))));
    EXPECT_THAT(problems, testing::Contains(testing::HasSubstr("has an empty mesh")));
    EXPECT_THAT(problems, testing::Contains("1 unique vertices belong to no component"));
}

}  // namespace
}  // namespace ostra
