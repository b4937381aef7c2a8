#include "platform/remeshing/chord_balancing.h"

#include <gtest/gtest.h>

#include "platform/background/collapse_targets.h"
#include "platform/core/model/brep_topology_check.h"
#include "platform/core/model/io/brep_file.h"
#include "platform/remeshing/constant_metric.h"
#include "platform/remeshing/isotropic_remesher.h"
#include "platform/remeshing/mesh_element_quality.h"
#include "platform/remeshing/remesh_measures.h"

namespace ostra {
namespace {

// Whether the unique vertex lies on a surface and on no line or corner.
bool is_surface_only(const BRep& model, index_t unique_vertex) {
    bool on_surface = false;
    for (const auto& vertex : model.component_mesh_vertices(unique_vertex)) {
        const auto type = vertex.component_id.type();
        if (type == ComponentType::corner() || type == ComponentType::line())
            return false;
        on_surface = on_surface || type == ComponentType::surface();
    }
    return on_surface;
}

// A cylinder (radius 0.5, caps at z = 0 and 2, a sixteen-sided input)
// remeshed at about twice its input's edges: the side's chords cut off a
// hundredth of the volume, and balancing them gives most of it back (all
// of it but what the input's own facets hide) while the caps stay in
// their planes.
// The cylinder remeshed at `size` without balancing its chords.
void remesh_without_balancing(BRep& model, double size) {
    auto options = IsotropicRemesherOptions::best();
    options.balance_chords = false;
    const ConstantMetric<3> metric{size};
    IsotropicRemesher remesher{model, metric, options};
    remesher.sample();
    remesher.decimate();
    remesher.relax();
    remesher.clean();
}

// The quality of every tetrahedron, block by block.
std::vector<double> tetrahedron_qualities(const BRep& model) {
    std::vector<double> qualities;
    for (const auto& block : model.blocks()) {
        const auto& mesh = block.mesh();
        for (index_t polyhedron = 0; polyhedron < mesh.nb_polyhedra(); ++polyhedron) {
            if (mesh.polyhedron_type(polyhedron) == CellType::tetrahedron)
                qualities.push_back(detail::tetrahedron_quality(mesh, polyhedron));
        }
    }
    return qualities;
}

TEST(ChordBalancing, ACoarsenedCylinderGetsItsVolumeBackAndKeepsItsCaps) {
    auto model = load_brep_file(std::string{OSTRA_DATA_DIR} + "/cylinder.msh");
    const double size = 0.35;
    const double volume = measure_remesh(model, size).volume;
    const ReferenceGeometry reference{model};
    remesh_without_balancing(model, size);
    const auto chords = measure_remesh(model, size);
    ASSERT_LT(chords.volume, volume * (1. - 5e-3));

    std::vector<Point<3>> points;
    for (index_t v = 0; v < model.nb_unique_vertices(); ++v)
        points.push_back(detail::unique_vertex_point(model, v));
    BRepBuilder builder{model};
    const auto statistics = balance_chords(model, builder, reference, {});

    EXPECT_GT(statistics.nb_moved, 0u);
    const auto balanced = measure_remesh(model, size);
    EXPECT_NEAR(balanced.volume, volume, 0.5 * (volume - chords.volume));
    EXPECT_EQ(balanced.nb_inverted, 0u);
    EXPECT_GE(balanced.min_quality, 0.9 * chords.min_quality);
    EXPECT_EQ(check_brep_topology(model), std::vector<std::string>{});
    for (index_t v = 0; v < model.nb_unique_vertices(); ++v) {
        const auto& point = detail::unique_vertex_point(model, v);
        const auto on_cap = points[v].value(2) == 0. || points[v].value(2) == 2.;
        if (on_cap) {
            EXPECT_NEAR(point.value(2), points[v].value(2), 1e-12) << v;
        }
        if (on_cap && is_surface_only(model, v)) {
            EXPECT_EQ(point, points[v]) << v;
        }
    }
}

// Moves that each keep nine tenths of the worst cell's quality compound
// over the rounds; with a floor, no tetrahedron is taken below it, lower
// than it stood, and the volume still comes back.
TEST(ChordBalancing, KeepsTetrahedraAboveTheFloor) {
    const double size = 0.35;
    const ChordBalancingOptions rounds{.nb_rounds = 8};
    auto floored = rounds;
    floored.min_tetrahedron_quality = 0.5;
    std::vector<std::size_t> nb_below;
    for (const auto& options : {rounds, floored}) {
        auto model = load_brep_file(std::string{OSTRA_DATA_DIR} + "/cylinder.msh");
        const double volume = measure_remesh(model, size).volume;
        const ReferenceGeometry reference{model};
        remesh_without_balancing(model, size);
        const auto chords = measure_remesh(model, size);
        const auto before = tetrahedron_qualities(model);
        BRepBuilder builder{model};
        balance_chords(model, builder, reference, options);
        const auto after = tetrahedron_qualities(model);
        ASSERT_EQ(after.size(), before.size());
        std::size_t count = 0;
        for (std::size_t t = 0; t < before.size(); ++t) {
            if (after[t] < std::min(before[t], floored.min_tetrahedron_quality)) ++count;
        }
        nb_below.push_back(count);
        EXPECT_NEAR(measure_remesh(model, size).volume, volume,
                    0.5 * (volume - chords.volume));
    }
    EXPECT_GT(nb_below[0], 0u);
    EXPECT_EQ(nb_below[1], 0u);
}

}  // namespace
}  // namespace ostra
