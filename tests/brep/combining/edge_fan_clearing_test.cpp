/*
 * Tests the clearing of block vertices that block a surface edge swap. The fixture takes the first
 * pair of triangles sharing an edge on the face z = 0 of a one-cell tetrahedral box. It pulls the
 * shared edge's ends down, then splits the tetrahedron holding a point just beside that ridge to
 * add the vertex w. Each corner array lists the swapped edge's two ends first, then the third
 * vertex of each of its two triangles, and every call under test takes that order. The
 * element-vertex mapping starts empty; mapping a vertex into it keeps that vertex out of the fans
 * and out of relocation.
 */
#include "brep/combining/edge_fan_clearing.h"

#include <gtest/gtest.h>

#include "brep/ostra_hybrid_brep_library.h"
#include "platform/core/geometry/orientation_predicates.h"
#include "platform/core/model/brep_builder.h"
#include "platform/core/model/brep_topology_check.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "platform/modification/brep_geometric_modifier.h"
#include "platform/modification/surface_edge_swap.h"

namespace ostra {
namespace {

// A one-cell box whose face z = 0 is bent outwards along its diagonal p-q
// (p and q pulled below the face), with a block vertex w put between that
// ridge and the other diagonal r-s: swapping p-q for r-s would leave w
// outside the block.
class EdgeFanClearingTest : public testing::Test {
protected:
    // Library initialization runs once for the suite, before any fixture builds a model.
    static void SetUpTestSuite() { OstraHybridBRepLibrary::initialize(); }

    EdgeFanClearingTest()
        : model_(create_tetrahedral_box_model({.block_cells = {1, 1, 1}})),
          builder_(model_),
          modifier_(model_, builder_) {
        for (const auto& surface : model_.surfaces()) {
            const auto& mesh = surface.mesh();
            // The `!surface_` guards end both inner loops at the first match, so every later edge
            // and surface is skipped once one edge is chosen.
            for (index_t t = 0; t < mesh.nb_polygons() && !surface_; ++t) {
                for (local_index_t e = 0; e < 3 && !surface_; ++e) {
                    const auto other = mesh.polygon_adjacent_edge({t, e});
                    const auto [p, q] = mesh.polygon_edge_vertices({t, e});
                    // Only an edge with a neighbouring triangle can be swapped, and both its ends
                    // must lie at z = 0, on the bottom face.
                    if (!other || mesh.point(p).value(2) != 0. ||
                        mesh.point(q).value(2) != 0.) {
                        continue;
                    }
                    surface_ = &surface;
                    edge_ = {t, e};
                    const auto unique = [&](index_t v) {
                        return model_.unique_vertex({surface.component_id(), v});
                    };
                    // For edge e, running from vertex e to vertex e + 1, (e + 2) % 3 is the
                    // triangle's third vertex. For example, edge 1 joins vertices 1 and 2, and (1
                    // + 2) % 3 gives vertex 0.
                    corners_ = {unique(p), unique(q),
                                unique(mesh.polygon_vertex(
                                    {t, static_cast<local_index_t>((e + 2) % 3)})),
                                unique(mesh.polygon_vertex(
                                    {other->polygon, static_cast<local_index_t>(
                                                         (other->edge_id + 2) % 3)}))};
                }
            }
        }
        // Only the first two corners move, to 0.1 below the face, so the face folds outwards along
        // their edge.
        for (int k = 0; k < 2; ++k) {
            auto point = corner_point(k);
            point.set_value(2, -0.1);
            modifier_.move_unique_vertex(corners_[k], point);
        }
        // Off the diagonal plane x = y, which holds facets of the cell.
        const auto middle = (corner_point(0) + corner_point(1)) / 2.;
        // aside lies 5 % of the way from the midpoint of the lowered edge towards the third
        // corner. At z = -0.03, w sits between the ridge at -0.1 and the face's other diagonal at
        // 0.
        const auto aside = middle + Vector<3>{middle, corner_point(2)} * 0.05;
        const Point<3> w{{aside.value(0), aside.value(1), -0.03}};
        const auto& block = *model_.blocks().begin();
        const auto& solid = block.mesh();
        // A tetrahedron holds w when w has the same orientation as the opposite vertex for each of
        // its four facets. A zero orientation, with w on a facet, fails the check.
        for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
            const auto v = solid.polyhedron_vertices(t);
            const auto same_side = [&](int a, int b, int c, int d) {
                return orient3d(solid.point(v[a]), solid.point(v[b]), solid.point(v[c]),
                                w) == orient3d(solid.point(v[a]), solid.point(v[b]),
                                               solid.point(v[c]), solid.point(v[d]));
            };
            if (same_side(0, 1, 2, 3) && same_side(0, 1, 3, 2) && same_side(0, 2, 3, 1) &&
                same_side(1, 2, 3, 0)) {
                // If no tetrahedron holds w, w_ stays NO_ID and every test stops at its assertion.
                w_ = modifier_.split_tetrahedron(block, t, w).unique_vertex;
                break;
            }
        }
    }

    // Reads the corner from its first copy in the block mesh, so the moves made through the
    // modifier are seen.
    Point<3> corner_point(int k) const {
        return model_.block(model_.blocks().begin()->id())
            .mesh()
            .point(
                model_.component_mesh_vertices(corners_[k], model_.blocks().begin()->id())
                    .front());
    }

    BRep model_;
    BRepBuilder builder_;
    BRepGeometricModifier modifier_;
    // Empty unless a test maps a vertex into it.
    BijectiveMapping<index_t, index_t> element_vertices_;
    const Surface3D* surface_{nullptr};
    PolygonEdge edge_;
    std::array<index_t, 4> corners_{};
    index_t w_{NO_ID};
};

TEST_F(EdgeFanClearingTest, VertexUnderTheSwapIsMovedDeeper) {
    ASSERT_TRUE(surface_);
    ASSERT_NE(w_, NO_ID);
    // Before clearing, w makes the swap invalid.
    ASSERT_FALSE(is_swap_edge_valid(model_, *surface_, edge_));
    const auto fan = internal::free_fan_vertices(model_, element_vertices_, corners_);
    EXPECT_NE(std::find(fan.begin(), fan.end(), w_), fan.end());
    // Success must also leave the swap valid, as checked next.
    EXPECT_TRUE(internal::relocate_fan_vertex(modifier_, element_vertices_, *surface_,
                                              edge_, corners_));
    EXPECT_TRUE(is_swap_edge_valid(model_, *surface_, edge_));
}

TEST_F(EdgeFanClearingTest, ElementVerticesStay) {
    ASSERT_NE(w_, NO_ID);
    // With w mapped as an element vertex, the fan has no free vertex and relocation reports
    // failure.
    element_vertices_.map(0, w_);
    EXPECT_TRUE(internal::free_fan_vertices(model_, element_vertices_, corners_).empty());
    EXPECT_FALSE(internal::relocate_fan_vertex(modifier_, element_vertices_, *surface_,
                                               edge_, corners_));
}

// In a box of 2 x 2 x 1 cells, the tetrahedra around the diagonal of the
// bottom face from (0, 0, 0) to (1, 1, 0) reach the middle of the top face:
// the only vertex of their ring that lies on one surface and nothing else.
TEST(SurfaceFanVertices, OnlyVerticesOfOneSurfaceAndNoElementVertex) {
    OstraHybridBRepLibrary::initialize();
    const auto model = create_tetrahedral_box_model({.block_cells = {2, 2, 1}});
    const auto& block = *model.blocks().begin();
    // Points are matched exactly, and NO_ID is returned when none is equal.
    const auto unique_at = [&](const Point<3>& point) {
        const auto& mesh = block.mesh();
        for (index_t v = 0; v < mesh.nb_vertices(); ++v) {
            if (mesh.point(v) == point)
                return model.unique_vertex({block.component_id(), v});
        }
        return NO_ID;
    };
    const std::array<index_t, 4> corners{
        unique_at(Point<3>{{0., 0., 0.}}), unique_at(Point<3>{{1., 1., 0.}}),
        unique_at(Point<3>{{1., 0., 0.}}), unique_at(Point<3>{{0., 1., 0.}})};
    const auto top_middle = unique_at(Point<3>{{1., 1., 1.}});
    BijectiveMapping<index_t, index_t> element_vertices;
    // The top middle is the surface fan's only vertex, yet the free fan is empty.
    EXPECT_EQ(internal::surface_fan_vertices(model, element_vertices, corners),
              std::vector<index_t>{top_middle});
    EXPECT_TRUE(internal::free_fan_vertices(model, element_vertices, corners).empty());
    // Once mapped as an element vertex, the top middle leaves the surface fan too.
    element_vertices.map(0, top_middle);
    EXPECT_TRUE(internal::surface_fan_vertices(model, element_vertices, corners).empty());
}

}  // namespace
}  // namespace ostra
