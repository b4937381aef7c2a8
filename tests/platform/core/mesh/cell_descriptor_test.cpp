/*
 * Checks, for each of the four cell types, that the cell descriptor tables agree with the geometry
 * and with each other. A positively oriented reference cell is built into a one-cell hybrid solid.
 * Every facet normal must then point toward the cell barycenter, and the volume must match.
 * Separately, walking each facet's vertex cycle must use every descriptor edge exactly once in
 * each direction, which shows the facets are consistently oriented and the edge list is complete.
 * The parameterized suite runs both tests on every reference cell and names each run by its type.
 */
#include "platform/core/mesh/cell_descriptor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "platform/core/mesh/hybrid_solid.h"
#include "platform/core/mesh/hybrid_solid_builder.h"
#include "tests/platform/core/mesh/mesh_fixtures.h"

namespace ostra {
namespace {

using test::point;

// The expected volume is compared with the computed one to a tolerance of 1e-12.
struct ReferenceCell {
    CellType type;
    std::vector<Point<3>> points;
    double volume;
};

// Positively oriented cells, by the conventions the descriptors state.
std::vector<ReferenceCell> reference_cells() {
    // The volumes are 1/6 for the corner tetrahedron, 1/3 for a pyramid with a unit base and unit
    // height, half the cube for the prism, and 1 for the cube.
    return {
        {CellType::tetrahedron,
         {point(0, 0, 0), point(1, 0, 0), point(0, 1, 0), point(0, 0, 1)},
         1. / 6.},
        {CellType::pyramid,
         {point(0, 0, 0), point(1, 0, 0), point(1, 1, 0), point(0, 1, 0), point(0.5, 0.5, 1)},
         1. / 3.},
        {CellType::prism,
         {point(0, 0, 0), point(1, 0, 0), point(0, 1, 0), point(0, 0, 1), point(1, 0, 1),
          point(0, 1, 1)},
         0.5},
        {CellType::hexahedron,
         {point(0, 0, 0), point(1, 0, 0), point(1, 1, 0), point(0, 1, 0), point(0, 0, 1),
          point(1, 0, 1), point(1, 1, 1), point(0, 1, 1)},
         1.},
    };
}

std::unique_ptr<HybridSolid<3>> solid_of(const ReferenceCell& cell) {
    auto solid = HybridSolid<3>::create();
    auto builder = HybridSolidBuilder<3>::create(*solid);
    // The points are created in listed order, so their indices 0..n-1 match the vertex indices
    // passed to the cell constructors.
    for (const auto& p : cell.points) builder->create_point(p);
    switch (cell.type) {
    case CellType::tetrahedron: builder->create_tetrahedron({0, 1, 2, 3}); break;
    case CellType::pyramid: builder->create_pyramid({0, 1, 2, 3, 4}); break;
    case CellType::prism: builder->create_prism({0, 1, 2, 3, 4, 5}); break;
    case CellType::hexahedron: builder->create_hexahedron({0, 1, 2, 3, 4, 5, 6, 7}); break;
    }
    return solid;
}

class CellDescriptorTest : public testing::TestWithParam<ReferenceCell> {};

TEST_P(CellDescriptorTest, FacetNormalsPointIntoPositiveCellAndVolumeIsPositive) {
    const auto solid = solid_of(GetParam());
    const auto center = solid->polyhedron_barycenter(0);
    for (local_index_t facet = 0; facet < solid->nb_polyhedron_facets(0); ++facet) {
        const auto normal = solid->polyhedron_facet_normal({0, facet});
        ASSERT_TRUE(normal);
        // This vector runs from the facet barycenter to the cell barycenter, so a positive dot
        // product means the normal points into the cell.
        const Vector<3> inward{solid->polyhedron_facet_barycenter({0, facet}), center};
        EXPECT_GT(normal->dot(inward), 0.) << cell_type_name(GetParam().type) << " facet "
                                            << int{facet};
    }
    EXPECT_NEAR(solid->polyhedron_volume(0), GetParam().volume, 1e-12);
}

TEST_P(CellDescriptorTest, FacetEdgesAreTheCellEdgesTwiceInOppositeDirections) {
    const auto& descriptor = cell_descriptor(GetParam().type);
    // The keys are ordered (from, to) pairs, so the two directions of one edge are counted apart.
    std::map<std::array<local_index_t, 2>, int> directed_uses;
    for (local_index_t facet = 0; facet < descriptor.nb_facets; ++facet) {
        const auto size = descriptor.facet_sizes[facet];
        for (local_index_t i = 0; i < size; ++i) {
            // The modulo closes the cycle from the last facet vertex back to the first.
            ++directed_uses[{descriptor.facet_vertices[facet][i],
                             descriptor.facet_vertices[facet][(i + 1) % size]}];
        }
    }
    // For a tetrahedron, 4 triangles give 12 directed uses and 6 edges give 12 keys. Any extra or
    // repeated pair breaks the count or the checks below.
    ASSERT_EQ(directed_uses.size(), 2u * descriptor.nb_edges);
    for (local_index_t edge = 0; edge < descriptor.nb_edges; ++edge) {
        const auto [a, b] = descriptor.edge_vertices[edge];
        EXPECT_EQ((directed_uses[{a, b}]), 1);
        EXPECT_EQ((directed_uses[{b, a}]), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(AllCellTypes, CellDescriptorTest, testing::ValuesIn(reference_cells()),
                         [](const testing::TestParamInfo<ReferenceCell>& cell) {
                             // Names each instantiation by its cell type, so a failure names the
                             // cell type.
                             return std::string{cell_type_name(cell.param.type)};
                         });

}  // namespace
}  // namespace ostra
