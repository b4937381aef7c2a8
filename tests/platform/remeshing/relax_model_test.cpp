/*
 * Tests relax_model, which brings a tetrahedral box model towards a constant metric target by
 * splits, collapses and moves while the BRep stays valid. The first test starts from a coarse
 * two-block grid and checks edge lengths, quality, volume, topology, corner positions, and that
 * surface vertices stay on the box faces or the interface. The second locks two unique vertices
 * under a target far above the edge length and checks that they survive the collapses unmoved.
 * Both build a ReferenceGeometry from the model before any change, with a BRepBuilder and a
 * BRepGeometricModifier over it.
 */
#include "platform/remeshing/relax_model.h"

#include <gtest/gtest.h>

#include "platform/background/collapse_targets.h"
#include "platform/core/model/brep_builder.h"
#include "platform/core/model/brep_topology_check.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "platform/remeshing/constant_metric.h"
#include "platform/remeshing/remesh_measures.h"
#include "tests/platform/core/model/model_checks.h"

namespace ostra {
namespace {

// Whether the point lies on the boundary of the box from the origin to `ends`.
bool is_on_box_boundary(const Point<3>& point, const std::array<double, 3>& ends) {
    // A point is on the boundary when any coordinate is within 1e-12 of 0 or of that axis's end.
    // For example, (4, 1.3, 0.7) with ends (4, 2, 3) matches on x.
    for (index_t axis = 0; axis < 3; ++axis) {
        if (std::fabs(point.value(axis)) < 1e-12 ||
            std::fabs(point.value(axis) - ends[axis]) < 1e-12) {
            return true;
        }
    }
    return false;
}

// A coarse grid of two blocks with an internal line, relaxed at a finer
// target: only splits, collapses and moves can bring it there.
TEST(RelaxModel, BringsEdgesToTheTargetAndKeepsTheModelAndItsFeatures) {
    TetrahedralBoxModelOptions box;
    box.nb_blocks = 2;
    box.internal_line = BoxInternalLine::along_z;
    box.block_cells = {2, 2, 3};
    auto model = create_tetrahedral_box_model(box);
    std::vector<Point<3>> corners;
    // Each corner's single mesh point is kept in iteration order, to be compared with the corners
    // in the same order afterwards.
    for (const auto& corner : model.corners()) corners.push_back(corner.mesh().point(0));
    // This volume is taken before relaxation and must hold to within 1e-9 afterwards.
    const double volume = measure_remesh(model, 1.).volume;
    const ConstantMetric<3> metric{0.45};
    // Built from the model as it is before any change.
    const ReferenceGeometry reference{model};
    {
        // The builder and modifier live only in this scope, so they are gone before the model is
        // measured and checked.
        BRepBuilder builder{model};
        BRepGeometricModifier modifier{model, builder};
        const auto statistics =
            relax_model(model, modifier, metric, reference, ModelRelaxerOptions{});
        EXPECT_GT(statistics.nb_splits, 0u);
        EXPECT_GT(statistics.nb_moves, 0u);
        modifier.clean();
    }
    const auto measures = measure_remesh(model, 0.45);
    EXPECT_GE(measures.edge_share_in_range, 0.9);
    EXPECT_GT(measures.min_quality, 0.2);
    EXPECT_EQ(measures.nb_inverted, 0u);
    EXPECT_NEAR(measures.volume, volume, 1e-9);
    EXPECT_EQ(check_brep_topology(model), std::vector<std::string>{});
    test::expect_unique_vertices_consistent(model);
    test::expect_unique_vertex_points_agree(model);
    index_t corner = 0;
    for (const auto& component : model.corners()) {
        EXPECT_EQ(component.mesh().point(0), corners[corner++]);
    }
    for (const auto& surface : model.surfaces()) {
        for (index_t v = 0; v < surface.mesh().nb_vertices(); ++v) {
            const auto& point = surface.mesh().point(v);
            // Two blocks of 2 unit cells along x meet at x = 2, so vertices of the interface
            // surface lie there rather than on the outer faces.
            const bool between_blocks = std::fabs(point.value(0) - 2.) < 1e-12;
            EXPECT_TRUE(is_on_box_boundary(point, {4., 2., 3.}) || between_blocks)
                << point.string();
        }
    }
}

// At a target far above the grid's edges every free vertex would go.
TEST(RelaxModel, LockedVerticesNeitherMoveNorVanish) {
    auto model = create_tetrahedral_box_model(TetrahedralBoxModelOptions{});
    const ConstantMetric<3> metric{3.};
    const ReferenceGeometry reference{model};
    BRepBuilder builder{model};
    BRepGeometricModifier modifier{model, builder};
    // The centre of the box and the centre of its face at z = 0.
    const std::array<index_t, 2> locked{13, 4};
    std::array<Point<3>, 2> points;
    for (std::size_t k = 0; k < locked.size(); ++k) {
        points[k] = detail::unique_vertex_point(model, locked[k]);
    }
    // The locks are set before relax_model, so they apply for the whole run.
    modifier.lock_unique_vertices(locked);
    const auto statistics =
        relax_model(model, modifier, metric, reference, ModelRelaxerOptions{});
    EXPECT_GT(statistics.nb_collapses, 0u);
    for (std::size_t k = 0; k < locked.size(); ++k) {
        // Getting back its own index means no collapse merged the vertex away. It must also still
        // have neighbours, so its star survived.
        EXPECT_EQ(modifier.updated_unique_vertex(locked[k]), locked[k]);
        EXPECT_EQ(detail::unique_vertex_point(model, locked[k]), points[k]);
        EXPECT_FALSE(
            detail::unique_vertex_neighbours(model, modifier, locked[k]).empty());
    }
}

}  // namespace
}  // namespace ostra
