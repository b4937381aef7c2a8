#include "frame_field/long_edge_refinement.h"

#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "frame_field/ostra_hybrid_frame_field_library.h"
#include "platform/core/geometry/vector.h"
#include "platform/core/model/brep_topology_check.h"
#include "platform/core/model/tetrahedral_box_model.h"

namespace ostra {
namespace {

std::vector<uuid> component_ids(const BRep& model) {
    std::vector<uuid> ids;
    for (const auto& corner : model.corners()) ids.push_back(corner.id());
    for (const auto& line : model.lines()) ids.push_back(line.id());
    for (const auto& surface : model.surfaces()) ids.push_back(surface.id());
    for (const auto& block : model.blocks()) ids.push_back(block.id());
    return ids;
}

// Two unit-cell boxes sharing a surface, split down to edges of 0.6: the
// same components, still a valid model (the shared surface and the lines
// split with the blocks), each block's volume kept, and no edge of a block
// or a line left longer.
TEST(LongEdgeRefinementTest, SplitsBlocksThroughTheirFeatures) {
    OstraHybridFrameFieldLibrary::initialize();
    auto model = create_tetrahedral_box_model({{2, 2, 2}, 2, 1., BoxInternalLine::none});
    const auto ids = component_ids(model);
    index_t nb_tetrahedra = 0;
    for (const auto& block : model.blocks()) nb_tetrahedra += block.mesh().nb_polyhedra();

    refine_long_edges(model, 0.6);

    EXPECT_EQ(component_ids(model), ids);
    EXPECT_THAT(check_brep_topology(model), testing::IsEmpty());
    index_t nb_refined = 0;
    for (const auto& block : model.blocks()) {
        const auto& mesh = block.mesh();
        nb_refined += mesh.nb_polyhedra();
        double volume = 0;
        for (index_t t = 0; t < mesh.nb_polyhedra(); ++t) {
            volume += mesh.polyhedron_volume(t);
            for (const auto& [a, b] : mesh.polyhedron_edges_vertices(t))
                EXPECT_LE(Vector<3>(mesh.point(a), mesh.point(b)).length(), 0.6);
        }
        EXPECT_NEAR(volume, 8., 1e-12);
    }
    EXPECT_GT(nb_refined, 8 * nb_tetrahedra);
    for (const auto& line : model.lines()) {
        const auto& mesh = line.mesh();
        for (index_t e = 0; e < mesh.nb_edges(); ++e) {
            const auto [a, b] = mesh.edge_vertices(e);
            EXPECT_LE(Vector<3>(mesh.point(a), mesh.point(b)).length(), 0.6);
        }
    }
}

}  // namespace
}  // namespace ostra
