/*
 * Builds a HexSet of separate hexahedra for tests, as extraction makes them. Each HexShape's
 * corner 0 and three edge vectors give eight corners. Every hexahedron gets eight new points of
 * its own, so no two hexahedra share a vertex, and every hexahedron is mapped to the one given
 * block.
 */
#pragma once

#include <array>
#include <vector>

#include "frame_field/hex_set.h"
#include "platform/core/mesh/hybrid_solid_builder.h"

namespace ostra::detail {

// Hexahedra with their own vertices, as extraction makes them: each given by
// its corner 0 and three edge vectors.
struct HexShape {
    Point3D origin;
    // By default the three edge vectors make an axis-aligned unit cube at origin.
    Vector3D x{{1., 0., 0.}}, y{{0., 1., 0.}}, z{{0., 0., 1.}};
};

inline HexSet hex_set(const std::vector<HexShape>& shapes, const uuid& block) {
    HexSet set{HybridSolid<3>::create(), {}};
    auto builder = HybridSolidBuilder<3>::create(*set.hexes);
    for (const auto& shape : shapes) {
        const auto& o = shape.origin;
        // Corners 0 to 3 go round the face spanned by x and y, and corners 4 to 7 repeat them
        // shifted by z.
        const std::array<Point3D, 8> points{o,
                                            o + shape.x,
                                            o + shape.x + shape.y,
                                            o + shape.y,
                                            o + shape.z,
                                            o + shape.x + shape.z,
                                            o + shape.x + shape.y + shape.z,
                                            o + shape.y + shape.z};
        std::array<index_t, 8> vertices{};
        // Points are never reused, so cubes at (0,0,0) and (1,0,0) still make 16 vertices.
        for (index_t i = 0; i < 8; ++i) vertices[i] = builder->create_point(points[i]);
        set.hex_blocks.map(builder->create_hexahedron(vertices), block);
    }
    return set;
}

}  // namespace ostra::detail
