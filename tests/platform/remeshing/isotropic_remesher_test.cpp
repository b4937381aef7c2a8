/*
 * Runs IsotropicRemesher's phases on tetrahedral box models and on a loaded cylinder, and checks
 * the models they leave. Each test calls the phases in order: sample, optionally decimate and
 * relax, then clean. It checks topology, volume and mesh measures only after clean. Each phase
 * returns its own statistics, which the tests also check.
 */
#include "platform/remeshing/isotropic_remesher.h"

#include <gtest/gtest.h>

#include "platform/core/geometry/point_triangle_distance.h"
#include "platform/core/model/brep_topology_check.h"
#include "platform/core/model/io/brep_file.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "platform/remeshing/constant_metric.h"
#include "platform/remeshing/remesh_measures.h"
#include "tests/platform/core/model/model_checks.h"

namespace ostra {
namespace {

// Sums the volume of every polyhedron of every block, whatever its type; the tests compare it
// before and after remeshing.
double total_volume(const BRep& model) {
    double volume = 0;
    for (const auto& block : model.blocks()) {
        for (index_t t = 0; t < block.mesh().nb_polyhedra(); ++t) {
            volume += block.mesh().polyhedron_volume(t);
        }
    }
    return volume;
}

TEST(IsotropicRemesher, SamplingKeepsTheModelValidAndAddsVerticesEverywhere) {
    TetrahedralBoxModelOptions options;
    options.nb_blocks = 2;
    options.internal_line = BoxInternalLine::along_z;
    options.block_cells = {2, 2, 3};
    auto model = create_tetrahedral_box_model(options);
    // Taken before sampling so the growth in vertex count can be compared afterwards.
    const auto nb_input_vertices = model.nb_unique_vertices();
    const double volume = total_volume(model);
    const ConstantMetric<3> metric{0.4};
    IsotropicRemesher remesher{model, metric};
    // The statistics split by dimension, and lines, surfaces and blocks must each receive inserted
    // vertices.
    const auto statistics = remesher.sample();
    remesher.clean();

    EXPECT_GT(statistics.lines.nb_inserted, 0u);
    EXPECT_GT(statistics.surfaces.nb_inserted, 0u);
    EXPECT_GT(statistics.blocks.nb_inserted, 0u);
    EXPECT_EQ(check_brep_topology(model), std::vector<std::string>{});
    test::expect_unique_vertices_consistent(model);
    test::expect_unique_vertex_points_agree(model);
    // Inserting points into existing elements must leave the volume unchanged up to a relative
    // 1e-9.
    EXPECT_NEAR(total_volume(model), volume, 1e-9 * volume);
    // A target length of 0.4 against unit cells must at least quadruple the unique vertices.
    EXPECT_GT(model.nb_unique_vertices(), 4 * nb_input_vertices);
}

}  // namespace
}  // namespace ostra

namespace ostra {
namespace {

TEST(IsotropicRemesher, DecimationRemovesEveryOldVertexOfAFlatModel) {
    TetrahedralBoxModelOptions options;
    options.nb_blocks = 2;
    auto model = create_tetrahedral_box_model(options);
    // Counted before remeshing so the test can check that no corner is lost.
    const auto nb_corners = model.nb_corners();
    const ConstantMetric<3> metric{0.4};
    IsotropicRemesher remesher{model, metric};
    remesher.sample();
    const auto decimation = remesher.decimate();
    const auto relaxation = remesher.relax();
    remesher.clean();

    // Every grid vertex but the corners' was old.
    EXPECT_GT(decimation.nb_candidates, 0u);
    // Every candidate offered for removal must actually be removed.
    EXPECT_EQ(decimation.nb_removed, decimation.nb_candidates);
    // Relaxation may not lower the worst element quality.
    EXPECT_GE(relaxation.worst_quality_after, relaxation.worst_quality_before);
    EXPECT_EQ(check_brep_topology(model), std::vector<std::string>{});
    EXPECT_EQ(model.nb_corners(), nb_corners);
    const auto measures = measure_remesh(model, 0.4);
    EXPECT_EQ(measures.nb_inverted, 0u);
    // Two default blocks side by side, each of volume 8, give 16.
    EXPECT_NEAR(measures.volume, 16., 1e-9);
    EXPECT_GT(measures.min_quality, 0.1);
    // More than 60% of the edges must fall in the length range that measure_remesh counts for
    // target 0.4.
    EXPECT_GT(measures.edge_share_in_range, 0.6);
}

}  // namespace
}  // namespace ostra

namespace ostra {
namespace {

// The input's surface triangles, as points.
std::vector<OwnerTriangle<3>> surface_triangles(const BRep& model) {
    // Takes the first three vertices of each polygon, so every surface polygon is assumed to be a
    // triangle.
    std::vector<OwnerTriangle<3>> triangles;
    for (const auto& surface : model.surfaces()) {
        const auto& mesh = surface.mesh();
        for (index_t p = 0; p < mesh.nb_polygons(); ++p) {
            const auto v = mesh.polygon_vertices(p);
            triangles.emplace_back(mesh.point(v[0]), mesh.point(v[1]), mesh.point(v[2]));
        }
    }
    return triangles;
}

// Vertices slide along the curved side instead of staying put, and splits
// put their new vertices on it, not on the chords.
TEST(IsotropicRemesher, AdaptedRemeshKeepsCurvedSurfacesOnTheInputShape) {
    auto model = load_brep_file(std::string{OSTRA_DATA_DIR} + "/cylinder.msh");
    // Captured before remeshing because the model is changed in place; these triangles are the
    // reference shape.
    const auto input = surface_triangles(model);
    const double volume = total_volume(model);
    const ConstantMetric<3> metric{0.2};
    IsotropicRemesher remesher{model, metric, IsotropicRemesherOptions{true, {}}};
    remesher.sample();
    remesher.decimate();
    const auto relaxation = remesher.relax();
    remesher.clean();

    // Relaxation must both split and collapse edges at this target length.
    EXPECT_GT(relaxation.nb_splits, 0u);
    EXPECT_GT(relaxation.nb_collapses, 0u);
    EXPECT_EQ(check_brep_topology(model), std::vector<std::string>{});
    const auto measures = measure_remesh(model, 0.2);
    EXPECT_EQ(measures.nb_inverted, 0u);
    EXPECT_GE(measures.edge_share_in_range, 0.9);
    // The volume must stay within 0.1% of the input's.
    EXPECT_NEAR(measures.volume, volume, 1e-3 * volume);
    // Every vertex of every output surface triangle must lie within 1e-9 of some input triangle,
    // found by brute force over all of them.
    for (const auto& triangle : surface_triangles(model)) {
        for (const auto& vertex : triangle.vertices()) {
            double nearest = std::numeric_limits<double>::max();
            for (const auto& original : input) {
                nearest =
                    std::min(nearest, point_triangle_distance(vertex, original).distance);
            }
            EXPECT_LT(nearest, 1e-9) << vertex.string();
        }
    }
}

}  // namespace
}  // namespace ostra
