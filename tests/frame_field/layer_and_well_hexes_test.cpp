#include <algorithm>

#include <gtest/gtest.h>

#include "frame_field/layer_hexes.h"
#include "frame_field/ostra_hybrid_frame_field_library.h"
#include "frame_field/well_hexes.h"
#include "platform/core/mesh/edged_curve.h"
#include "platform/core/mesh/edged_curve_builder.h"
#include "platform/core/mesh/hybrid_solid_builder.h"
#include "platform/core/mesh/point_set_builder.h"
#include "platform/core/model/brep_builder.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "platform/remeshing/constant_metric.h"

namespace ostra::detail {
namespace {

// Unit cubes with their corner 0 at the given points, welded where they
// share vertices, all mapped to `block`.
HexSet unit_cubes(const std::vector<Point3D>& origins, const uuid& block) {
    HexSet set{HybridSolid<3>::create(), {}};
    auto builder = HybridSolidBuilder<3>::create(*set.hexes);
    std::vector<Point3D> points;
    const auto vertex_at = [&](const Point3D& point) {
        for (index_t v = 0; v < points.size(); ++v) {
            if (points[v].inexact_equal(point)) return v;
        }
        points.push_back(point);
        return builder->create_point(point);
    };
    for (const auto& o : origins) {
        std::array<index_t, 8> vertices{};
        for (index_t i = 0; i < 8; ++i) {
            vertices[i] =
                vertex_at(o + Point3D{{i == 1 || i == 2 || i == 5 || i == 6 ? 1. : 0.,
                                       i == 2 || i == 3 || i == 6 || i == 7 ? 1. : 0.,
                                       i >= 4 ? 1. : 0.}});
        }
        set.hex_blocks.map(builder->create_hexahedron(vertices), block);
    }
    builder->compute_polyhedron_adjacencies();
    return set;
}

// The polyhedra across the facets of `polyhedron`, sorted.
std::vector<index_t> adjacent_polyhedra(const HybridSolid<3>& hexes, index_t polyhedron) {
    std::vector<index_t> adjacent;
    for (local_index_t f = 0; f < hexes.nb_polyhedron_facets(polyhedron); ++f) {
        if (const auto other = hexes.polyhedron_adjacent({polyhedron, f}))
            adjacent.push_back(*other);
    }
    std::sort(adjacent.begin(), adjacent.end());
    return adjacent;
}

class LayerAndWellHexesTest : public testing::Test {
protected:
    static void SetUpTestSuite() { OstraHybridFrameFieldLibrary::initialize(); }
};

// Two cubes one unit apart in a 1 x 1 x 3 block (unit frames): both facing
// facets see the other cube's vertices one size away; only the first builds
// the layer hexahedron between them. Outside the model, nothing is built.
TEST_F(LayerAndWellHexesTest, LayerHexahedronFillsAOneElementGapInsideTheModel) {
    auto brep = create_tetrahedral_box_model({{1, 1, 3}, 1, 1., BoxInternalLine::none});
    const FrameField field{brep};
    const NNSearch<3> vertex_search{field.solid().points()};
    const auto block = brep.blocks().begin()->id();
    for (const double shift : {0., 5.}) {
        auto set =
            unit_cubes({Point3D{{shift, 0., 0.}}, Point3D{{shift, 0., 2.}}}, block);
        add_layer_hexes(field, vertex_search, set);
        const auto& hexes = *set.hexes;
        if (shift != 0.) {
            EXPECT_EQ(hexes.nb_polyhedra(), 2u);
            continue;
        }
        ASSERT_EQ(hexes.nb_polyhedra(), 3u);
        EXPECT_TRUE(
            hexes.polyhedron_barycenter(2).inexact_equal(Point3D{{0.5, 0.5, 1.5}}));
        EXPECT_GT(hexes.polyhedron_volume(2), 0.);
        EXPECT_EQ(set.hex_blocks.in_to_out(2), std::vector<uuid>{block});
        // Both sides of both new faces know their neighbour.
        EXPECT_EQ(adjacent_polyhedra(hexes, 2), (std::vector<index_t>{0, 1}));
        EXPECT_EQ(adjacent_polyhedra(hexes, 0), std::vector<index_t>{2});
        EXPECT_EQ(adjacent_polyhedra(hexes, 1), std::vector<index_t>{2});
    }
}

// A gap of 1.35 sizes: the vertices beyond each facing facet lie 0.35 off
// the point one size away, which a reach of a fifth misses and one of half a
// size takes, building one hexahedron across the gap.
TEST_F(LayerAndWellHexesTest, OuterVertexReachWidensTheLayerSearch) {
    auto brep = create_tetrahedral_box_model({{1, 1, 4}, 1, 1., BoxInternalLine::none});
    const FrameField field{brep};
    const NNSearch<3> vertex_search{field.solid().points()};
    const auto block = brep.blocks().begin()->id();
    for (const auto& [reach, nb_hexes] :
         std::vector<std::pair<double, index_t>>{{0.2, 2}, {0.5, 3}}) {
        auto set = unit_cubes({Point3D{}, Point3D{{0., 0., 2.35}}}, block);
        add_layer_hexes(field, vertex_search, set, {reach});
        EXPECT_EQ(set.hexes->nb_polyhedra(), nb_hexes) << reach;
    }
}

// One well hexahedron per edge of the internal line, square cross-sections
// of side h centred on the line and normal to it.
TEST_F(LayerAndWellHexesTest, WellFollowsTheInternalLine) {
    auto brep =
        create_tetrahedral_box_model({{2, 2, 4}, 1, 1., BoxInternalLine::along_z});
    const FrameField field{brep};
    const auto& block = *brep.blocks().begin();
    const auto& line = *brep.internal_lines(block).begin();
    auto set = unit_cubes({Point3D{{0., 0., 0.}}}, block.id());
    const ConstantMetric<3> metric{0.5};
    const auto wells = add_well_hexes(field, metric, set);
    ASSERT_EQ(wells.size(), line.mesh().nb_edges());
    const auto& hexes = *set.hexes;
    for (const auto h : wells) {
        EXPECT_EQ(set.hex_blocks.in_to_out(h), std::vector<uuid>{block.id()});
        EXPECT_GT(hexes.polyhedron_volume(h), 0.);
        const auto centre = hexes.polyhedron_barycenter(h);
        EXPECT_NEAR(centre[0], 1., 1e-12);
        EXPECT_NEAR(centre[1], 1., 1e-12);
        for (local_index_t i = 0; i < 4; ++i) {
            const auto& a = hexes.point(hexes.polyhedron_vertex({h, i}));
            const auto& b = hexes.point(
                hexes.polyhedron_vertex({h, static_cast<local_index_t>((i + 1) % 4)}));
            EXPECT_NEAR(Vector3D(a, b).length(), 0.5, 1e-12);
            EXPECT_NEAR(b[2], a[2], 1e-12);
        }
    }
    EXPECT_FALSE(
        hexes.vertex_attribute_manager().attribute_exists("Blocks containing vertices"));
}

// A square loop with a corner at its first vertex, inside a 3 x 3 x 3 box:
// four hexahedra, the last one ending on the first square.
TEST_F(LayerAndWellHexesTest, WellAroundAClosedLineEndsOnItsFirstSquare) {
    auto brep = create_tetrahedral_box_model({{3, 3, 3}, 1, 1., BoxInternalLine::none});
    const FrameField field{brep};
    const auto& block = *brep.blocks().begin();
    BRepBuilder model_builder{brep};
    const ComponentID corner{Corner3D::component_type_static(),
                             model_builder.add_corner()};
    const ComponentID line{Line3D::component_type_static(), model_builder.add_line()};
    const std::array<Point3D, 4> loop{Point3D{{1., 1., 1.5}}, Point3D{{2., 1., 1.5}},
                                      Point3D{{2., 2., 1.5}}, Point3D{{1., 2., 1.5}}};
    auto line_builder = EdgedCurveBuilder<3>::create(
        model_builder.modifiable_line(line.id()).modifiable_mesh());
    auto corner_builder = PointSetBuilder<3>::create(
        model_builder.modifiable_corner(corner.id()).modifiable_mesh());
    const auto first_unique = model_builder.create_unique_vertices(4);
    for (index_t v = 0; v < 4; ++v) {
        line_builder->create_point(loop[v]);
        model_builder.set_unique_vertex({line, v}, first_unique + v);
    }
    for (index_t v = 0; v < 4; ++v) line_builder->create_edge(v, (v + 1) % 4);
    corner_builder->create_point(loop[0]);
    model_builder.set_unique_vertex({corner, 0}, first_unique);
    model_builder.add_boundary_relation(corner, line);
    model_builder.add_internal_relation(line, block.component_id());

    auto set = unit_cubes({Point3D{{0., 0., 0.}}}, block.id());
    const auto wells = add_well_hexes(field, ConstantMetric<3>{0.5}, set);
    ASSERT_EQ(wells.size(), 4u);
    const auto& hexes = *set.hexes;
    for (local_index_t i = 0; i < 4; ++i) {
        EXPECT_EQ(hexes.polyhedron_vertex({wells[3], static_cast<local_index_t>(4 + i)}),
                  hexes.polyhedron_vertex({wells[0], i}));
    }
    EXPECT_EQ(hexes.nb_vertices(), 8u + 4u * 4u);
}

}  // namespace
}  // namespace ostra::detail
