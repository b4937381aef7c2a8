#include "brep/sampling/stray_vertex_collapse.h"

#include <gtest/gtest.h>

#include <limits>

#include "brep/ostra_hybrid_brep_library.h"
#include "platform/core/geometry/point_distance.h"
#include "platform/core/model/brep_builder.h"
#include "platform/core/model/brep_topology_check.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "platform/modification/brep_geometric_modifier.h"

namespace ostra {
namespace {

// A boundary triangle (a, b, c) split at v near a, then the triangle (v, a, b)
// split at w near the side a-b: collapsing v into a would fold (v, w, b) over,
// since the line from b through w separates v from a. Once w has gone into
// v, v can go into a.
class StrayVertexCollapseTest : public testing::Test {
protected:
    static void SetUpTestSuite() { OstraHybridBRepLibrary::initialize(); }

    StrayVertexCollapseTest()
        : model_(create_tetrahedral_box_model({.block_cells = {1, 1, 1}})),
          builder_(model_),
          modifier_(model_, builder_) {}

    // Makes v and w; w goes `lift` times its distance to v into the block,
    // off the flat surface.
    void split(double lift) {
        const auto& surface = *model_.surfaces().begin();
        const auto& mesh = surface.mesh();
        const auto unique = [&](index_t vertex) {
            return model_.unique_vertex({surface.component_id(), vertex});
        };
        std::array<Point<3>, 3> point;
        for (local_index_t k = 0; k < 3; ++k)
            point[k] = mesh.point(mesh.polygon_vertex({0, k}));
        a_ = unique(mesh.polygon_vertex({0, 0}));
        const auto b = unique(mesh.polygon_vertex({0, 1}));
        const auto v_point = point[0] * 0.6 + point[1] * 0.2 + point[2] * 0.2;
        v_ = modifier_.split_triangle(surface, 0, v_point).unique_vertex;
        const Point<3> centre{{0.5, 0.5, 0.5}};
        for (index_t t = 0; t < mesh.nb_polygons(); ++t) {
            if (!mesh.is_polygon_active(t)) continue;
            int found = 0;
            for (local_index_t k = 0; k < 3; ++k) {
                const auto u = unique(mesh.polygon_vertex({t, k}));
                found += u == v_ || u == a_ || u == b ? 1 : 0;
            }
            if (found != 3) continue;
            auto w_point = v_point * 0.1 + point[0] * 0.45 + point[1] * 0.45;
            const auto normal = mesh.polygon_normal(t).value();
            const double inward = Vector<3>{w_point, centre}.dot(normal) > 0 ? 1. : -1.;
            w_point = w_point +
                      normal * (inward * lift * point_point_distance(w_point, v_point));
            modifier_.split_triangle(surface, t, w_point);
            break;
        }
    }

    BRep model_;
    BRepBuilder builder_;
    BRepGeometricModifier modifier_;
    BijectiveMapping<index_t, index_t> no_element_vertices_;
    index_t a_{NO_ID};
    index_t v_{NO_ID};
};

constexpr double unchecked = std::numeric_limits<double>::infinity();

TEST_F(StrayVertexCollapseTest, NeighbourInTheWayIsClearedFirst) {
    split(0.);
    ASSERT_NE(v_, NO_ID);
    EXPECT_FALSE(internal::collapse_clearing_neighbours(modifier_, no_element_vertices_,
                                                        v_, {a_}, 0, unchecked));
    // On the flat surface the clearing keeps the shape at any allowance.
    EXPECT_TRUE(internal::collapse_clearing_neighbours(modifier_, no_element_vertices_,
                                                       v_, {a_}, 1, 0.));
    EXPECT_EQ(modifier_.updated_unique_vertex(v_), a_);
    modifier_.clean();
    EXPECT_TRUE(check_brep_topology(model_).empty());
}

// w a twentieth of its travel off the surface: it stays within a hundredth,
// and goes when unchecked.
TEST_F(StrayVertexCollapseTest, NeighbourOffTheSurfaceStaysWithinTheAllowance) {
    split(0.05);
    EXPECT_FALSE(internal::collapse_clearing_neighbours(modifier_, no_element_vertices_,
                                                        v_, {a_}, 3, 0.01));
    EXPECT_EQ(modifier_.updated_unique_vertex(v_), v_);
    EXPECT_TRUE(internal::collapse_clearing_neighbours(modifier_, no_element_vertices_,
                                                       v_, {a_}, 1, unchecked));
}

TEST_F(StrayVertexCollapseTest, ElementVerticesStay) {
    split(0.);
    // v stands for an element vertex: neither it nor its neighbours move.
    no_element_vertices_.map(0, v_);
    EXPECT_FALSE(internal::collapse_clearing_neighbours(modifier_, no_element_vertices_,
                                                        v_, {a_}, 3, unchecked));
    EXPECT_EQ(modifier_.updated_unique_vertex(v_), v_);
}

}  // namespace
}  // namespace ostra
