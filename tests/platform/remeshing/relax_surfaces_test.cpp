#include "platform/remeshing/relax_surfaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "platform/background/collapse_targets.h"
#include "platform/core/model/brep_builder.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "platform/modification/brep_geometric_modifier.h"
#include "platform/remeshing/mesh_element_quality.h"

namespace ostra {
namespace {

// The box [0, 3]^3 of unit cells whose x = 3 face holds a flat triangle:
// its vertex (3, 1, 1) moved onto the middle of the opposite edge, a cell
// diagonal from (3, 0, 1) to (3, 1, 2), give or take `offset` towards where
// it was. The tetrahedron on that triangle is as flat.
struct FlatTriangleBox {
    explicit FlatTriangleBox(double offset)
        : model(create_tetrahedral_box_model({{3, 3, 3}, 1, 1., BoxInternalLine::none})),
          builder(model),
          modifier(model, builder) {
        const Point<3> from{{3., 1., 1.}};
        const auto middle = (Point<3>{{3., 0., 1.}} + Point<3>{{3., 1., 2.}}) / 2.;
        for (index_t unique = 0; unique < model.nb_unique_vertices(); ++unique) {
            if (detail::unique_vertex_point(model, unique) == from) {
                modifier.move_unique_vertex(unique, middle + (from - middle) * offset);
            }
        }
    }

    // The worst quality of the active surface triangles and of the active
    // tetrahedra.
    std::pair<double, double> worst_qualities() const {
        double triangles = std::numeric_limits<double>::max();
        for (const auto& surface : model.surfaces()) {
            const auto& mesh = surface.mesh();
            for (index_t p = 0; p < mesh.nb_polygons(); ++p) {
                if (!modifier.is_polygon_active(surface, p)) continue;
                triangles = std::min(
                    triangles, detail::triangle_quality(mesh, mesh.polygon_vertices(p)));
            }
        }
        double tetrahedra = std::numeric_limits<double>::max();
        for (const auto& block : model.blocks()) {
            for (index_t t = 0; t < block.mesh().nb_polyhedra(); ++t) {
                if (!modifier.is_tetrahedron_active(block, t)) continue;
                tetrahedra =
                    std::min(tetrahedra, detail::tetrahedron_quality(block.mesh(), t));
            }
        }
        return {triangles, tetrahedra};
    }

    BRep model;
    BRepBuilder builder;
    BRepGeometricModifier modifier;
};

// A surface triangle whose vertex lies on its opposite edge (up to rounding,
// or a hair off it) has no normal of its own: the edge must still be
// swapped, or the vertex slide in the plane, and the tetrahedron on it go.
TEST(SurfaceRelaxation, RemovesATriangleFlattenedOntoItsLongEdge) {
    for (const double offset : {0., 1e-15, 1e-12, 1e-8}) {
        for (const bool swap_edges : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << offset << (swap_edges ? " swaps" : " moves"));
            FlatTriangleBox box{offset};
            ASSERT_LT(box.worst_qualities().first, 1e-6);
            ASSERT_GE(box.worst_qualities().second, 0.);
            SurfaceRelaxerOptions<3> options;
            options.swap_edges = swap_edges;
            relax_surfaces(box.model, box.modifier, options);
            const auto [triangles, tetrahedra] = box.worst_qualities();
            EXPECT_GT(triangles, 0.3);
            EXPECT_GT(tetrahedra, 0.1);
        }
    }
}

}  // namespace
}  // namespace ostra
