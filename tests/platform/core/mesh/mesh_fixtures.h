#pragma once

#include <array>
#include <memory>

#include "platform/core/mesh/hybrid_solid.h"
#include "platform/core/mesh/hybrid_solid_builder.h"
#include "platform/core/mesh/polygonal_surface.h"
#include "platform/core/mesh/polygonal_surface_builder.h"
#include "platform/core/mesh/tetrahedral_solid.h"
#include "platform/core/mesh/tetrahedral_solid_builder.h"

// Small meshes built in code for the mesh tests.
namespace ostra::test {

inline Point<3> point(double x, double y, double z) {
    return Point<3>{{x, y, z}};
}

// Two positive tetrahedra (0, 1, 2, 3) and (1, 2, 3, 4) sharing facet {1, 2, 3}.
inline std::unique_ptr<TetrahedralSolid<3>> two_tetrahedra() {
    auto solid = TetrahedralSolid<3>::create();
    auto builder = TetrahedralSolidBuilder<3>::create(*solid);
    for (const auto& p : {point(0, 0, 0), point(1, 0, 0), point(0, 1, 0), point(0, 0, 1),
                          point(1, 1, 1)}) {
        builder->create_point(p);
    }
    builder->create_tetrahedron({0, 1, 2, 3});
    builder->create_tetrahedron({1, 2, 3, 4});
    return solid;
}

// The unit cube (vertex x + 2y + 4z at (x, y, z)) cut into six positive
// tetrahedra around the diagonal 0-7; no adjacency computed.
inline std::unique_ptr<TetrahedralSolid<3>> cube_of_six_tetrahedra() {
    auto solid = TetrahedralSolid<3>::create();
    auto builder = TetrahedralSolidBuilder<3>::create(*solid);
    for (index_t v = 0; v < 8; ++v)
        builder->create_point(point(v & 1, (v >> 1) & 1, (v >> 2) & 1));
    // One tetrahedron per path 0 -> 7 along the axes, oriented positively.
    const std::array<std::array<index_t, 2>, 6> paths{
        {{1, 3}, {1, 5}, {2, 3}, {2, 6}, {4, 5}, {4, 6}}};
    for (const auto& path : paths) {
        std::array<index_t, 4> tetrahedron{0, path[0], path[1], 7};
        const Vector<3> a{solid->point(0), solid->point(tetrahedron[1])};
        const Vector<3> b{solid->point(0), solid->point(tetrahedron[2])};
        const Vector<3> c{solid->point(0), solid->point(7)};
        if (a.dot(b.cross(c)) < 0) std::swap(tetrahedron[1], tetrahedron[2]);
        builder->create_tetrahedron(tetrahedron);
    }
    return solid;
}

// A unit-cube hexahedron (0-7), a pyramid on its top face with apex 8, and a
// tetrahedron (4, 5, 8, 9) on the pyramid's side facet {4, 5, 8}; all
// positive, adjacencies computed.
inline std::unique_ptr<HybridSolid<3>> hexahedron_pyramid_tetrahedron() {
    auto solid = HybridSolid<3>::create();
    auto builder = HybridSolidBuilder<3>::create(*solid);
    for (const auto& p : {point(0, 0, 0), point(1, 0, 0), point(1, 1, 0), point(0, 1, 0),
                          point(0, 0, 1), point(1, 0, 1), point(1, 1, 1), point(0, 1, 1),
                          point(0.5, 0.5, 1.5), point(0.5, -0.5, 1.2)}) {
        builder->create_point(p);
    }
    builder->create_hexahedron({0, 1, 2, 3, 4, 5, 6, 7});
    builder->create_pyramid({4, 5, 6, 7, 8});
    builder->create_tetrahedron({4, 5, 8, 9});
    builder->compute_polyhedron_adjacencies();
    return solid;
}

// A unit quadrangle (0, 1, 2, 3) in the plane z = 0 and a triangle (1, 4, 2)
// beside it, both facing +z; no adjacency computed.
inline std::unique_ptr<PolygonalSurface<3>> quadrangle_and_triangle() {
    auto surface = PolygonalSurface<3>::create();
    auto builder = PolygonalSurfaceBuilder<3>::create(*surface);
    for (const auto& p : {point(0, 0, 0), point(1, 0, 0), point(1, 1, 0), point(0, 1, 0),
                          point(2, 0.5, 0)}) {
        builder->create_point(p);
    }
    builder->create_polygon(std::array<index_t, 4>{0, 1, 2, 3});
    builder->create_polygon(std::array<index_t, 3>{1, 4, 2});
    return surface;
}

// The polyhedron facets without an adjacent polyhedron.
inline index_t nb_border_facets(const SolidMesh<3>& solid) {
    index_t count = 0;
    for (index_t p = 0; p < solid.nb_polyhedra(); ++p) {
        for (local_index_t f = 0; f < solid.nb_polyhedron_facets(p); ++f) {
            count += solid.is_polyhedron_facet_on_border({p, f}) ? 1 : 0;
        }
    }
    return count;
}

}  // namespace ostra::test
