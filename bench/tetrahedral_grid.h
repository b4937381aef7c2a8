/*
 * Builds a test solid: an (n+1)^3 lattice of integer points, and in each unit cube six tetrahedra
 * that all share the cube's diagonal from corner 0 to corner 7.
 */
#pragma once

#include <array>
#include <memory>

#include "platform/core/mesh/tetrahedral_solid.h"
#include "platform/core/mesh/tetrahedral_solid_builder.h"

namespace ostra::bench {

// A grid of n^3 unit cubes, each cut into six tetrahedra around its diagonal.
inline std::unique_ptr<TetrahedralSolid<3>> tetrahedral_grid(index_t n) {
    auto solid = TetrahedralSolid<3>::create();
    auto builder = TetrahedralSolidBuilder<3>::create(*solid);
    // Vertices are numbered x fastest, then y, then z; for n = 2, vertex(1, 2, 0) = 1 + 3 * 2 = 7.
    const auto vertex = [n](index_t x, index_t y, index_t z) {
        return x + (n + 1) * (y + (n + 1) * z);
    };
    builder->create_vertices((n + 1) * (n + 1) * (n + 1));
    for (index_t z = 0; z <= n; ++z) {
        for (index_t y = 0; y <= n; ++y) {
            for (index_t x = 0; x <= n; ++x) {
                builder->set_point(vertex(x, y, z),
                                   Point<3>{{double(x), double(y), double(z)}});
            }
        }
    }
    // Each pair is the two corners that a path from corner 0 to corner 7 passes through, first
    // with one bit set and then with two; the six paths give six tetrahedra (0, a, b, 7) that fill
    // the cube.
    const std::array<std::array<index_t, 2>, 6> paths{
        {{1, 3}, {1, 5}, {2, 3}, {2, 6}, {4, 5}, {4, 6}}};
    for (index_t z = 0; z < n; ++z) {
        for (index_t y = 0; y < n; ++y) {
            for (index_t x = 0; x < n; ++x) {
                // Bit 0 of `bits` steps x, bit 1 steps y and bit 2 steps z, so corner 7 is (x+1,
                // y+1, z+1).
                const auto corner = [&](index_t bits) {
                    return vertex(x + (bits & 1), y + ((bits >> 1) & 1),
                                  z + ((bits >> 2) & 1));
                };
                for (const auto& path : paths) {
                    builder->create_tetrahedron(
                        {corner(0), corner(path[0]), corner(path[1]), corner(7)});
                }
            }
        }
    }
    return solid;
}

}  // namespace ostra::bench
