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

// A block whose boundary no surface holds in places (a gmsh file saved with
// the elements of its physical groups only) is open; an element model, which
// covers part of its input, may be.
TEST(BRepTopologyCheck, FindsABlockOpenWhereNoSurfaceHoldsItsBoundary) {
    auto brep = create_tetrahedral_box_model({});
    std::vector<const Surface3D*> surfaces;
    for (const auto& surface : brep.surfaces()) surfaces.push_back(&surface);
    BRepBuilder{brep}.remove_surface(*surfaces.back());
    EXPECT_THAT(check_brep_topology(brep),
                testing::ElementsAre(testing::HasSubstr(
                    "polyhedra have a facet on the block's boundary that lies on no "
                    "surface: the model is open there")));
    EXPECT_THAT(check_brep_topology(brep, TopologyCheckOptions::partial_cover()),
                testing::IsEmpty());
}

}  // namespace
}  // namespace ostra
