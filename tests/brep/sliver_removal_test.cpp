#include "brep/sliver_removal.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/geometry/orientation_predicates.h"
#include "platform/core/mesh/edged_curve_builder.h"
#include "platform/core/mesh/hybrid_solid_builder.h"
#include "platform/remeshing/mesh_element_quality.h"

namespace ostra {
namespace {

// A block of the given tetrahedra (each put in positive order), its unique
// vertices numbered as its mesh vertices.
class SliverRemovalBlock : public testing::Test {
protected:
    template <std::size_t NbPoints, std::size_t NbTetrahedra>
    void build(const std::array<std::array<double, 3>, NbPoints>& points,
               std::array<std::array<index_t, 4>, NbTetrahedra> tetrahedra) {
        auto solid = HybridSolid<3>::create();
        auto mesh_builder = HybridSolidBuilder<3>::create(*solid);
        for (const auto& xyz : points) mesh_builder->create_point(Point<3>{xyz});
        for (auto& tetrahedron : tetrahedra) {
            if (orient3d(solid->point(tetrahedron[0]), solid->point(tetrahedron[1]),
                         solid->point(tetrahedron[2]),
                         solid->point(tetrahedron[3])) != Sign::positive) {
                std::swap(tetrahedron[0], tetrahedron[1]);
            }
            mesh_builder->create_tetrahedron(tetrahedron);
        }
        mesh_builder->compute_polyhedron_adjacencies();
        block_ = builder_.add_block(HybridSolid<3>::type_name_static());
        builder_.update_block_mesh(model_.block(block_), std::move(solid));
        const auto& block = model_.block(block_);
        builder_.create_unique_vertices(NbPoints);
        for (index_t v = 0; v < NbPoints; ++v)
            builder_.set_unique_vertex({block.component_id(), v}, v);
    }

    const SolidMesh<3>& mesh() const { return model_.block(block_).mesh(); }

    double worst_quality() const {
        double worst = 1;
        for (index_t tetrahedron = 0; tetrahedron < mesh().nb_polyhedra();
             ++tetrahedron) {
            worst = std::min(worst, detail::tetrahedron_quality(mesh(), tetrahedron));
        }
        return worst;
    }

    double volume() const {
        double total = 0;
        for (index_t polyhedron = 0; polyhedron < mesh().nb_polyhedra(); ++polyhedron) {
            EXPECT_GT(mesh().polyhedron_volume(polyhedron), 0);
            total += mesh().polyhedron_volume(polyhedron);
        }
        return total;
    }

    BRep model_;
    BRepBuilder builder_{model_};
    uuid block_;
};

// A unit square p, q, s, t (t raised by a thousandth) made a flat
// tetrahedron, two tetrahedra above it on its diagonal q-t, two below on its
// diagonal p-s: removing either diagonal leaves four good tetrahedra.
class SliverRemovalTest : public SliverRemovalBlock {
protected:
    enum Vertex : index_t { p, q, s, t, above, below };

    SliverRemovalTest() {
        build<6, 5>({{{0, 0, 0},
                      {1, 0, 0},
                      {1, 1, 0},
                      {0, 1, 1e-3},
                      {0.5, 0.5, 1},
                      {0.5, 0.5, -1}}},
                    {{{p, q, s, t},
                      {p, q, t, above},
                      {q, s, t, above},
                      {p, q, s, below},
                      {p, s, t, below}}});
    }
};

TEST_F(SliverRemovalTest, RemovesTheEdgeUnderAFlatTetrahedron) {
    ASSERT_LT(worst_quality(), 0.01);
    const auto volume_before = volume();

    internal::remove_slivers(model_, builder_, 0.1);

    EXPECT_EQ(mesh().nb_polyhedra(), 4u);
    EXPECT_GT(worst_quality(), 0.3);
    EXPECT_NEAR(volume(), volume_before, 1e-12);
}

TEST_F(SliverRemovalTest, KeepsAnEdgeOnALine) {
    auto curve = EdgedCurve<3>::create();
    {
        auto curve_builder = EdgedCurveBuilder<3>::create(*curve);
        curve_builder->create_point(mesh().point(p));
        curve_builder->create_point(mesh().point(s));
        curve_builder->create_edge(0, 1);
    }
    const auto line = builder_.add_line();
    builder_.update_line_mesh(model_.line(line), std::move(curve));
    builder_.set_unique_vertex({model_.line(line).component_id(), 0}, p);
    builder_.set_unique_vertex({model_.line(line).component_id(), 1}, s);

    internal::remove_slivers(model_, builder_, 0.1);

    EXPECT_EQ(mesh().nb_polyhedra(), 4u);
    EXPECT_TRUE(mesh().polyhedron_facet_edge_from_vertices({p, s}).has_value());
    EXPECT_FALSE(mesh().polyhedron_facet_edge_from_vertices({q, t}).has_value());
}

// A cap a thousandth above the middle of triangle (a, b, c) on a
// tetrahedron below it: no edge has a closed ring, but flipping the facet
// between them leaves three good tetrahedra around the edge top-bottom.
TEST_F(SliverRemovalBlock, FlipsTheFacetUnderACap) {
    enum Vertex : index_t { a, b, c, top, bottom };
    build<5, 2>({{{0, 0, 0}, {1, 0, 0}, {0.5, 0.9, 0}, {0.5, 0.3, 1e-3}, {0.5, 0.3, -1}}},
                {{{a, b, c, top}, {a, b, c, bottom}}});
    ASSERT_LT(worst_quality(), 0.01);
    const auto volume_before = volume();

    internal::remove_slivers(model_, builder_, 0.1);

    EXPECT_EQ(mesh().nb_polyhedra(), 3u);
    EXPECT_GT(worst_quality(), 0.1);
    EXPECT_NEAR(volume(), volume_before, 1e-12);
}

}  // namespace
}  // namespace ostra
