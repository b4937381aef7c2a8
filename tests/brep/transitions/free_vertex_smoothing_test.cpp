#include "brep/transitions/free_vertex_smoothing.h"

#include <gtest/gtest.h>

#include "brep/transitions/facet_orthogonality.h"
#include "platform/core/geometry/corner_jacobian.h"
#include "platform/core/geometry/point_distance.h"
#include "platform/core/mesh/cell_descriptor.h"
#include "tests/brep/hybrid_block_fixture.h"

namespace ostra {
namespace {

// A unit cube cut into twelve tetrahedra joined to a vertex near one face:
// the tetrahedra on that face are flat until the vertex moves toward the
// centre.
class FreeVertexSmoothingTest : public test::HybridBlockTest {
protected:
    static constexpr index_t CENTRE = 8;

    FreeVertexSmoothingTest() {
        std::vector<std::array<double, 3>> points;
        for (index_t corner = 0; corner < 8; ++corner) {
            points.push_back({static_cast<double>(corner & 1),
                              static_cast<double>((corner >> 1) & 1),
                              static_cast<double>((corner >> 2) & 1)});
        }
        points.push_back({0.5, 0.5, 0.02});
        std::vector<std::array<index_t, 4>> tetrahedra;
        for (const auto& face : std::array<std::array<index_t, 4>, 6>{{{0, 1, 3, 2},
                                                                       {4, 5, 7, 6},
                                                                       {0, 1, 5, 4},
                                                                       {2, 3, 7, 6},
                                                                       {0, 2, 6, 4},
                                                                       {1, 3, 7, 5}}}) {
            tetrahedra.push_back({face[0], face[1], face[2], CENTRE});
            tetrahedra.push_back({face[0], face[2], face[3], CENTRE});
        }
        build(points, tetrahedra);
        hold({0, 1, 2, 3, 4, 5, 6, 7});
    }
};

TEST_F(FreeVertexSmoothingTest, AFreeVertexMovesWhereItsWorstTetrahedronGetsBetter) {
    const auto before = worst_tetrahedron_quality();
    ASSERT_LT(before, 0.1);

    internal::smooth_free_vertices(model_, builder_, 0.3);

    EXPECT_GT(worst_tetrahedron_quality(), 0.3);
    EXPECT_LT(point_point_distance(mesh().point(CENTRE), Point<3>{{0.5, 0.5, 0.5}}),
              0.25);
    EXPECT_NEAR(volume(), 1., 1e-12);
}

TEST_F(FreeVertexSmoothingTest, AVertexOnACornerStays) {
    hold({CENTRE});
    const auto before = mesh().point(CENTRE);

    internal::smooth_free_vertices(model_, builder_, 0.3);

    EXPECT_EQ(mesh().point(CENTRE), before);
}

// A pyramid on the cube's bottom face with its apex low, and the four
// tetrahedra joining its apex to the cube's top face: raising the apex helps
// the pyramid until the top tetrahedra get worse.
using SmoothingTest = test::HybridBlockTest;

TEST_F(SmoothingTest, APyramidApexRises) {
    build({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 0.05}, {0.5, 0.5, 2}},
          {{0, 1, 4, 5}, {1, 2, 4, 5}, {2, 3, 4, 5}, {3, 0, 4, 5}}, {{0, 1, 2, 3, 4}});
    hold({0, 1, 2, 3, 5});
    ASSERT_EQ(mesh().polyhedron_type(4), CellType::pyramid);
    const auto volume_before = volume();

    internal::smooth_free_vertices(model_, builder_, 0.3);

    EXPECT_GT(mesh().point(4).value(2), 0.15);
    EXPECT_LT(mesh().point(4).value(2), 1.);
    EXPECT_NEAR(volume(), volume_before, 1e-12);
}

// A unit square cut into four triangles around a vertex near one side, each
// joined to a vertex above: the vertex slides in the square's plane toward
// its middle.
TEST_F(SmoothingTest, AVertexOfAPlanarSurfaceSlidesInItsPlane) {
    enum Vertex : index_t { a, b, c, d, side, top };
    build({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.03, 0}, {0.5, 0.5, 1}},
          {{a, b, side, top}, {b, c, side, top}, {c, d, side, top}, {d, a, side, top}});
    add_surface({{b, a, side}, {c, b, side}, {d, c, side}, {a, d, side}});
    hold({a, b, c, d, top});
    const auto before = worst_tetrahedron_quality();

    internal::smooth_free_vertices(model_, builder_, 0.3);

    EXPECT_GT(worst_tetrahedron_quality(), before + 0.1);
    EXPECT_EQ(mesh().point(side).value(2), 0.);
    EXPECT_GT(mesh().point(side).value(1), 0.2);
    EXPECT_NEAR(volume(), 1. / 3., 1e-12);
    const auto& surface = model_.surfaces().begin()->mesh();
    EXPECT_EQ(surface.point(2), mesh().point(side));
}

// A unit square's side a-b, a line through a vertex near a, with the
// square's three triangles around that vertex joined to a vertex above:
// with the model's shape as reference the vertex slides along its line,
// without it stays.
TEST_F(SmoothingTest, ALineVertexSlidesAlongItsLineOnlyWithAReference) {
    enum Vertex : index_t { a, b, c, d, on_line, top };
    build({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.05, 0, 0}, {0.5, 0.5, 1}},
          {{on_line, b, c, top}, {on_line, c, d, top}, {on_line, d, a, top}});
    add_surface({{c, b, on_line}, {d, c, on_line}, {a, d, on_line}});
    add_line({a, on_line, b});
    hold({a, b, c, d, top});
    const auto start = mesh().point(on_line);

    internal::smooth_free_vertices(model_, builder_, 0.3);
    EXPECT_EQ(mesh().point(on_line), start);

    const ReferenceGeometry reference{model_};
    internal::smooth_free_vertices(model_, builder_, 0.3, &reference);
    const auto& moved = mesh().point(on_line);
    EXPECT_GT(moved.value(0), 0.2);
    EXPECT_EQ(moved.value(1), 0.);
    EXPECT_EQ(moved.value(2), 0.);
}

// Two fair tetrahedra (quality 0.37) on the triangle a, b, c, their far
// vertices shifted opposite ways: the line joining their centres leans 72
// degrees from the triangle's normal. Only the top vertex is free.
class LeaningFacetSmoothingTest : public test::HybridBlockTest {
protected:
    enum Vertex : index_t { a, b, c, top, bottom };

    LeaningFacetSmoothingTest() {
        build({{0, 0, 0}, {1, 0, 0}, {0.5, 0.9, 0}, {1.1, 0.3, 0.2}, {-0.1, 0.3, -0.2}},
              {{a, b, c, top}, {a, b, c, bottom}});
        hold({a, b, c, bottom});
    }

    double lean() const {
        return internal::non_orthogonality(
            std::array{mesh().point(a), mesh().point(b), mesh().point(c)},
            internal::cell_centre(mesh(), 0), internal::cell_centre(mesh(), 1));
    }
};

TEST_F(LeaningFacetSmoothingTest, TheFreeVertexMovesForTheLeanOnlyWhenAsked) {
    ASSERT_GT(lean(), 70);
    const auto before = mesh().point(top);

    internal::smooth_free_vertices(model_, builder_, 0.3);
    EXPECT_EQ(mesh().point(top), before);

    internal::smooth_free_vertices(model_, builder_, 0.3, nullptr, 60);
    EXPECT_LT(lean(), 60);
    EXPECT_GT(worst_tetrahedron_quality(), 0.3);
}

// A unit cube's hexahedron with a pyramid on its top facet and a flat
// tetrahedron on the pyramid's side over the top edge 4-5, its far vertex
// nearly in the plane of that side: only the hexahedron's vertices 4 and 5
// can lift it.
class HexahedronVertexSmoothingTest : public test::HybridBlockTest {
protected:
    static constexpr index_t APEX = 8;
    static constexpr index_t FAR = 9;

    HexahedronVertexSmoothingTest() {
        // The unit cube's corners in hexahedron order, bottom then top.
        std::vector<std::array<double, 3>> points;
        for (index_t corner = 0; corner < 8; ++corner) {
            const auto side = corner % 4;
            points.push_back({side == 1 || side == 2 ? 1. : 0., side >= 2 ? 1. : 0.,
                              static_cast<double>(corner / 4)});
        }
        points.push_back({0.5, 0.5, 1.5});
        points.push_back({0.5, -0.32, 0.72});
        build(points, {{4, 5, APEX, FAR}}, {{4, 5, 6, 7, APEX}},
              {{0, 1, 2, 3, 4, 5, 6, 7}});
        hold({0, 1, 2, 3, 6, 7, APEX, FAR});
    }

    double hexahedron_jacobian() const {
        std::vector<Point<3>> corners;
        for (const auto vertex : mesh().polyhedron_vertices(HEXAHEDRON))
            corners.push_back(mesh().point(vertex));
        return smallest_corner_jacobian<std::array<std::array<local_index_t, 4>, 8>>(
                   corners, HEXAHEDRON_CORNER_TETRAHEDRA)
            .value_or(-1);
    }

    static constexpr index_t HEXAHEDRON = 2;
};

TEST_F(HexahedronVertexSmoothingTest, HexahedronVerticesMoveOnlyWhenAllowed) {
    ASSERT_EQ(mesh().polyhedron_type(HEXAHEDRON), CellType::hexahedron);
    const auto before = worst_tetrahedron_quality();
    ASSERT_LT(before, 0.1);

    internal::smooth_free_vertices(model_, builder_, 0.5);
    EXPECT_EQ(worst_tetrahedron_quality(), before);

    internal::smooth_free_vertices(
        model_, builder_,
        internal::FreeVertexSmoothingOptions{.max_quality = 0.5,
                                             .max_hexahedron_vertex_quality = 0.5,
                                             .min_hexahedron_jacobian = 0.7,
                                             .max_hexahedron_volume_loss = 1});
    EXPECT_GT(worst_tetrahedron_quality(), before + 0.1);
    EXPECT_GE(hexahedron_jacobian(), 0.7);
    EXPECT_EQ(mesh().point(0), Point<3>({0, 0, 0}));
}

TEST_F(HexahedronVertexSmoothingTest, TheHexahedraShrinkWithinTheirBudget) {
    const auto hexahedron_volume = mesh().polyhedron_volume(HEXAHEDRON);
    const auto block_volume = volume();

    internal::smooth_free_vertices(
        model_, builder_,
        internal::FreeVertexSmoothingOptions{.max_quality = 0.5,
                                             .max_hexahedron_vertex_quality = 0.5,
                                             .min_hexahedron_jacobian = 0.7,
                                             .max_hexahedron_volume_loss = 0.002});

    EXPECT_GE(mesh().polyhedron_volume(HEXAHEDRON),
              hexahedron_volume - 0.002 * block_volume - 1e-12);
    EXPECT_NEAR(volume(), block_volume, 1e-12);
}

}  // namespace
}  // namespace ostra
