#pragma once

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>

#include "platform/core/geometry/orientation_predicates.h"
#include "platform/core/mesh/hybrid_solid.h"
#include "platform/core/mesh/hybrid_solid_builder.h"

namespace ostra::test {

inline std::map<CellType, index_t> counts_by_type(const SolidMesh<3>& solid) {
    std::map<CellType, index_t> counts;
    for (index_t p = 0; p < solid.nb_polyhedra(); ++p) ++counts[solid.polyhedron_type(p)];
    return counts;
}

// The solid's volume, each polyhedron expected positive.
inline double total_volume(const SolidMesh<3>& solid) {
    double volume = 0;
    for (index_t p = 0; p < solid.nb_polyhedra(); ++p) {
        EXPECT_GT(solid.polyhedron_volume(p), 0) << "polyhedron " << p;
        volume += solid.polyhedron_volume(p);
    }
    return volume;
}

// The unit cube as one hexahedron of an empty solid (vertices 0 to 7, the
// bottom facet 0 to 3 at z = 0); returns the hexahedron.
inline index_t create_unit_cube(HybridSolidBuilder<3>& builder) {
    for (const auto& xyz : std::array<std::array<double, 3>, 8>{{{0, 0, 0},
                                                                 {1, 0, 0},
                                                                 {1, 1, 0},
                                                                 {0, 1, 0},
                                                                 {0, 0, 1},
                                                                 {1, 0, 1},
                                                                 {1, 1, 1},
                                                                 {0, 1, 1}}}) {
        builder.create_point(Point<3>{xyz});
    }
    return builder.create_hexahedron({0, 1, 2, 3, 4, 5, 6, 7});
}

// Creates the tetrahedron with its last two vertices swapped when that orients it
// positively.
inline void create_positive_tetrahedron(const HybridSolid<3>& solid,
                                        HybridSolidBuilder<3>& builder,
                                        std::array<index_t, 4> t) {
    if (orient3d(solid.point(t[0]), solid.point(t[1]), solid.point(t[2]),
                 solid.point(t[3])) != Sign::positive) {
        std::swap(t[2], t[3]);
    }
    builder.create_tetrahedron(t);
}

// The unit cube of create_unit_cube over a pit of six tetrahedra: two on the bottom
// facet's diagonal 0-2 that reach down to vertex 8 only 0.05 below the facet's centre
// (too flat for a pyramid on their own), and four below them joining each side of the
// facet and vertex 8 to vertex 9, one unit deeper.
inline std::unique_ptr<HybridSolid<3>> hexahedron_over_pit() {
    auto solid = HybridSolid<3>::create();
    auto builder = HybridSolidBuilder<3>::create(*solid);
    create_unit_cube(*builder);
    builder->create_point(Point<3>{{0.5, 0.5, -0.05}});
    builder->create_point(Point<3>{{0.5, 0.5, -1.}});
    const auto create_positive = [&](const std::array<index_t, 4>& t) {
        create_positive_tetrahedron(*solid, *builder, t);
    };
    create_positive({0, 2, 1, 8});
    create_positive({0, 2, 3, 8});
    for (index_t side = 0; side < 4; ++side)
        create_positive({side, (side + 1) % 4, 8, 9});
    builder->compute_polyhedron_adjacencies();
    return solid;
}

}  // namespace ostra::test
