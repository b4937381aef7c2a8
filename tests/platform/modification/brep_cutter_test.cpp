/*
 * Tests BRepCutter's swap_along_path and swap_along_patch. They try to turn a segment between two
 * block mesh vertices into an edge, or a triangle into a facet, of the tetrahedral mesh, and
 * report what they made in a result that tests true on success. Most tests use a one-block 5 by 5
 * by 5 box jittered with a fixed seed and pick grid vertices strictly inside it at most two grid
 * steps apart. They then check that the active mesh still conforms and keeps its volume to 1e-9.
 * Recoveries run either one after another on one cutter, each starting from the earlier flips, or
 * each in a fresh model.
 */
#include "platform/modification/brep_cutter.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/modification/tetrahedral_crossings.h"
#include "tests/platform/modification/jittered_box_model.h"
#include "tests/platform/modification/modification_checks.h"

namespace ostra {
namespace {

// Grid points of a box model by their unique vertex (x fastest).
struct Grid {
    index_t nx;
    index_t ny;
    // Splits a unique vertex index with x fastest: for nx = ny = 5, index 43 gives 43 % 6 = 1, 43
    // / 6 % 6 = 1 and 43 / 36 = 1, the point (1, 1, 1).
    std::array<index_t, 3> at(index_t unique) const {
        return {unique % (nx + 1), (unique / (nx + 1)) % (ny + 1),
                unique / ((nx + 1) * (ny + 1))};
    }
};

// Euclidean distance in grid steps. A limit of 2 admits offsets such as (1, 0, 0), (1, 1, 1) at
// about 1.73 and (2, 0, 0), and excludes (2, 1, 0) at about 2.24.
double grid_distance(const Grid& grid, index_t u, index_t v) {
    const auto a = grid.at(u);
    const auto b = grid.at(v);
    double sum = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
        sum += d * d;
    }
    return std::sqrt(sum);
}

class BRepCutterTest : public testing::Test {
protected:
    static constexpr index_t CELLS = 5;

    // Members are built in declaration order, so the cutter is made over the model and builder
    // above it, and block_ refers to the model's first block. RegularBoxCutterTest passes a jitter
    // of 0.
    explicit BRepCutterTest(double jitter = 0.1)
        : model_(test::create_jittered_box_model(
              {{CELLS, CELLS, CELLS}, 1, 1., BoxInternalLine::none}, jitter, 13)),
          builder_(model_),
          cutter_(model_, builder_),
          block_(*model_.blocks().begin()) {}

    // Takes the first block vertex bound to the unique vertex.
    index_t vertex(index_t unique) const {
        return model_.component_mesh_vertices(unique, block_.id()).front();
    }
    // The unique vertices strictly inside the box.
    std::vector<index_t> inner_vertices() const {
        std::vector<index_t> result;
        for (index_t u = 0; u < model_.nb_unique_vertices(); ++u) {
            const auto p = grid_.at(u);
            if (std::all_of(p.begin(), p.end(),
                            [](index_t c) { return c > 0 && c < CELLS; })) {
                result.push_back(u);
            }
        }
        return result;
    }
    BRep model_;
    BRepBuilder builder_;
    BRepCutter cutter_;
    const Block3D& block_;
    Grid grid_{CELLS, CELLS};
};

// Each pair in a fresh box: the recoveries of a pair's edge do not start
// from the flips made for other pairs.
TEST(BRepCutterRateTest, RecoversNearlyEveryEdgeOfVerticesAtMostTwoEdgeLengthsApart) {
    constexpr index_t cells = 5;
    const TetrahedralBoxModelOptions options{
        {cells, cells, cells}, 1, 1., BoxInternalLine::none};
    const Grid grid{cells, cells};
    // 6 * 6 * 6 = 216 grid points for 5 cells a side.
    const auto nb_unique_vertices = (cells + 1) * (cells + 1) * (cells + 1);
    const auto is_inner = [&grid](index_t u) {
        const auto p = grid.at(u);
        return std::all_of(p.begin(), p.end(),
                           [](index_t c) { return c > 0 && c < cells; });
    };
    index_t nb_tried = 0;
    index_t nb_recovered = 0;
    for (index_t u = 0; u < nb_unique_vertices; ++u) {
        for (index_t v = u + 1; v < nb_unique_vertices; ++v) {
            if (!is_inner(u) || !is_inner(v) || grid_distance(grid, u, v) > 2.) continue;
            auto model = test::create_jittered_box_model(options, 0.1, 13);
            BRepBuilder builder{model};
            BRepCutter cutter{model, builder};
            const auto& block = *model.blocks().begin();
            const auto p = model.component_mesh_vertices(u, block.id()).front();
            const auto q = model.component_mesh_vertices(v, block.id()).front();
            // Pairs that are already an edge need no recovery and are not counted.
            if (detail::BlockFlips{model, block}.tetrahedron_with_edge(p, q)) continue;
            ++nb_tried;
            const auto volume = test::active_volume(model, cutter);
            const auto info = cutter.swap_along_path(block, p, q);
            if (info) {
                ++nb_recovered;
                ASSERT_EQ(info.edges.size(), 1u);
                // A recovered edge is reported as a single facet edge whose vertices are p then q.
                EXPECT_EQ(block.mesh().polyhedron_facet_edge_vertices(info.edges.front()),
                          (std::array<index_t, 2>{p, q}));
            }
            // The check does not depend on info: the mesh must stay valid after failed recoveries
            // too.
            if (nb_tried % 16 == 0) {
                ASSERT_NO_FATAL_FAILURE(
                    test::expect_active_model_conforming(model, cutter));
                EXPECT_NEAR(test::active_volume(model, cutter), volume, 1e-9);
            }
        }
    }
    // More than 250 pairs must need a recovery, and at least 95 percent of them must succeed.
    EXPECT_GT(nb_tried, 250u);
    EXPECT_GE(static_cast<double>(nb_recovered), 0.95 * nb_tried)
        << nb_recovered << " of " << nb_tried;
}

TEST_F(BRepCutterTest, RecoveriesInSequenceKeepTheMeshValid) {
    const auto volume = test::active_volume(model_, cutter_);
    const auto inner = inner_vertices();
    index_t nb_recovered = 0;
    for (const auto u : inner) {
        for (const auto v : inner) {
            if (v <= u || grid_distance(grid_, u, v) > 2.) continue;
            // All recoveries share one mesh, so each starts from the tetrahedra the earlier ones
            // left; only the count of successes is checked.
            nb_recovered += cutter_.swap_along_path(block_, vertex(u), vertex(v)) ? 1 : 0;
        }
    }
    EXPECT_GT(nb_recovered, 250u);
    ASSERT_NO_FATAL_FAILURE(test::expect_active_model_conforming(model_, cutter_));
    EXPECT_NEAR(test::active_volume(model_, cutter_), volume, 1e-9);
}

TEST_F(BRepCutterTest, RecoversFacetsAfterTheirEdges) {
    std::mt19937 random{4};
    const auto inner = inner_vertices();
    index_t nb_tried = 0;
    index_t nb_recovered = 0;
    // Draws until 100 triples have had their three sides recovered, capped at 5000 attempts; the
    // later check expects the 100 to be reached.
    for (index_t attempt = 0; nb_tried < 100 && attempt < 5000; ++attempt) {
        std::array<index_t, 3> corners{};
        for (auto& corner : corners) corner = inner[random() % inner.size()];
        const auto [u, v, w] = corners;
        // A triple needs three different vertices, each pair within two grid steps.
        if (u == v || v == w || w == u || grid_distance(grid_, u, v) > 2. ||
            grid_distance(grid_, v, w) > 2. || grid_distance(grid_, w, u) > 2.) {
            continue;
        }
        const auto& mesh = block_.mesh();
        const std::array<index_t, 3> vertices{vertex(u), vertex(v), vertex(w)};
        const OwnerTriangle<3> triangle{mesh.point(vertices[0]), mesh.point(vertices[1]),
                                        mesh.point(vertices[2])};
        // The patch is tried only once all three sides are edges; triples with a failed side are
        // not counted.
        if (!cutter_.swap_along_path(block_, vertices[0], vertices[1]) ||
            !cutter_.swap_along_path(block_, vertices[1], vertices[2]) ||
            !cutter_.swap_along_path(block_, vertices[2], vertices[0])) {
            continue;
        }
        ++nb_tried;
        const auto info = cutter_.swap_along_patch(block_, vertices[0], vertices[1],
                                                   vertices[2], triangle);
        if (!info) continue;
        ++nb_recovered;
        ASSERT_EQ(info.facets.size(), 1u);
        // Facet vertices may come in any order, so both sides are sorted before comparing.
        auto found = mesh.polyhedron_facet_vertices(info.facets.front());
        std::sort(found.begin(), found.end());
        auto expected = vertices;
        std::sort(expected.begin(), expected.end());
        EXPECT_TRUE(std::equal(found.begin(), found.end(), expected.begin()));
    }
    EXPECT_EQ(nb_tried, 100u);
    // At least 80 of the 100 patches must become a single facet.
    EXPECT_GE(nb_recovered, 80u);
    ASSERT_NO_FATAL_FAILURE(test::expect_active_model_conforming(model_, cutter_));
}

TEST_F(BRepCutterTest, AnExistingEdgeOrFacetIsFoundWithoutAFlip) {
    const auto& mesh = block_.mesh();
    const auto nb_tetrahedra = mesh.nb_polyhedra();
    const auto vertices = mesh.polyhedron_vertices(0);
    // Vertices 1 and 3 of tetrahedron 0 already form an edge, and vertices 0, 1 and 2 form one of
    // its facets, so both calls must succeed.
    const auto edge = cutter_.swap_along_path(block_, vertices[1], vertices[3]);
    ASSERT_TRUE(edge);
    EXPECT_EQ(mesh.polyhedron_facet_edge_vertices(edge.edges.front()),
              (std::array<index_t, 2>{vertices[1], vertices[3]}));
    const auto facet = cutter_.swap_along_patch(
        block_, vertices[0], vertices[1], vertices[2],
        {mesh.point(vertices[0]), mesh.point(vertices[1]), mesh.point(vertices[2])});
    ASSERT_TRUE(facet);
    EXPECT_EQ(mesh.nb_polyhedra(), nb_tetrahedra);
}

TEST_F(BRepCutterTest, KeptFacetsInTheWayStayAndTheRecoveryFails) {
    const auto inner = inner_vertices();
    index_t nb_tried = 0;
    for (const auto u : inner) {
        for (const auto v : inner) {
            // Once nb_tried reaches 10 every pair is skipped and the loops just run out.
            if (v <= u || grid_distance(grid_, u, v) > 2. || nb_tried == 10) continue;
            const auto p = vertex(u);
            const auto q = vertex(v);
            const auto crossings =
                detail::segment_crossings(detail::BlockFlips{model_, block_}, p, q);
            if (!crossings || crossings->empty()) continue;
            ++nb_tried;
            // Every facet the segment crosses must go for p-q to become an edge.
            std::vector<std::array<index_t, 3>> in_the_way;
            for (const auto& crossing : *crossings) {
                if (!crossing.facet) continue;
                const auto vertices =
                    block_.mesh().polyhedron_facet_vertices(*crossing.facet);
                // Keys are sorted vertex triples, so the predicate matches only if the cutter
                // passes facets in the same sorted order.
                std::array<index_t, 3> key{vertices[0], vertices[1], vertices[2]};
                std::sort(key.begin(), key.end());
                in_the_way.push_back(key);
            }
            if (in_the_way.empty()) continue;
            const auto info = cutter_.swap_along_path(
                block_, p, q, [&](const std::array<index_t, 3>& facet) {
                    return std::find(in_the_way.begin(), in_the_way.end(), facet) !=
                           in_the_way.end();
                });
            // With every crossed facet kept, the segment cannot become an edge: the call fails,
            // and each kept facet is still in the mesh.
            EXPECT_FALSE(info);
            const detail::BlockFlips flips{model_, block_};
            for (const auto& facet : in_the_way) EXPECT_TRUE(flips.facet(facet));
        }
    }
    EXPECT_EQ(nb_tried, 10u);
    ASSERT_NO_FATAL_FAILURE(test::expect_active_model_conforming(model_, cutter_));
}

// The box without jitter: grid points in line make segments through
// vertices, which no flip can turn into an edge.
class RegularBoxCutterTest : public BRepCutterTest {
protected:
    RegularBoxCutterTest() : BRepCutterTest(0.) {}
};

TEST_F(RegularBoxCutterTest, FailsOnASegmentThroughAVertexAndLeavesTheMeshValid) {
    // 2 + 6 * (2 + 6 * 2) = 86 is grid point (2, 2, 2); 85 and 87 are (1, 2, 2) and (3, 2, 2), so
    // the segment between them passes through 86.
    const auto middle = 2 + 6 * (2 + 6 * 2);
    const auto info =
        cutter_.swap_along_path(block_, vertex(middle - 1), vertex(middle + 1));
    EXPECT_FALSE(info);
    // A failed result carries no edges.
    EXPECT_TRUE(info.edges.empty());
    ASSERT_NO_FATAL_FAILURE(test::expect_active_model_conforming(model_, cutter_));
}

TEST(BRepCutterModelTest, RecoveriesKeepTheLinesAndSurfacesOfATwoBlockModel) {
    // Two blocks of 3 by 3 by 3 cells with an internal line, jittered with seed 21, so recoveries
    // happen next to the surfaces, the lines and the interface.
    auto model = test::create_jittered_box_model(
        {{3, 3, 3}, 2, 1., BoxInternalLine::along_z}, 0.1, 21);
    BRepBuilder builder{model};
    BRepCutter cutter{model, builder};
    const auto volume = test::active_volume(model, cutter);
    index_t nb_recovered = 0;
    for (const auto& block : model.blocks()) {
        const auto& mesh = block.mesh();
        // The generator is reseeded for each block, so both blocks draw the same index sequence.
        std::mt19937 random{8};
        for (index_t attempt = 0; attempt < 300; ++attempt) {
            const auto p = static_cast<index_t>(random() % mesh.nb_vertices());
            const auto q = static_cast<index_t>(random() % mesh.nb_vertices());
            // Equal indices and pairs farther apart than 2.2 in space are skipped.
            if (p == q || Vector<3>{mesh.point(p), mesh.point(q)}.length() > 2.2)
                continue;
            nb_recovered += cutter.swap_along_path(block, p, q) ? 1 : 0;
        }
    }
    // More than 100 of up to 600 attempts over both blocks must succeed.
    EXPECT_GT(nb_recovered, 100u);
    ASSERT_NO_FATAL_FAILURE(test::expect_active_model_conforming(model, cutter));
    EXPECT_NEAR(test::active_volume(model, cutter), volume, 1e-9);
}

}  // namespace
}  // namespace ostra
