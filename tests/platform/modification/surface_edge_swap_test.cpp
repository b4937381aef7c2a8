#include "platform/modification/surface_edge_swap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <random>
#include <vector>

#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/geometry/owner_tetrahedron.h"
#include "platform/core/mesh/solid_mesh_builder.h"
#include "platform/core/mesh/surface_mesh_builder.h"
#include "platform/core/model/brep_builder.h"
#include "platform/core/model/io/brep_file.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "platform/modification/brep_geometric_modifier.h"
#include "platform/modification/surface_segment_finder.h"
#include "tests/platform/modification/jittered_box_model.h"
#include "tests/platform/modification/modification_checks.h"

namespace ostra {
namespace {

class SurfaceEdgeSwap : public testing::Test {
protected:
    SurfaceEdgeSwap()
        : model_(test::create_jittered_box_model(
              {{2, 2, 2}, 2, 1., BoxInternalLine::none}, 0.1, 9)),
          builder_(model_),
          modifier_(model_, builder_) {}

    // The surface between the two blocks (the second x-plane's).
    const Surface3D& shared_surface() const {
        for (const auto& surface : model_.surfaces()) {
            const auto incidences = model_.incidences(surface);
            if (std::distance(incidences.begin(), incidences.end()) == 2) return surface;
        }
        throw std::logic_error{"no shared surface"};
    }

    // Random swaps of the active edges of every surface; returns how many
    // were made and how many inner edges (off the lines) were refused. The
    // surfaces are planes: every new triangle must face the way the
    // surface does.
    std::pair<index_t, index_t> swap_randomly(unsigned seed, index_t attempts) {
        std::mt19937 random{seed};
        index_t made = 0;
        index_t refused = 0;
        for (index_t attempt = 0; attempt < attempts; ++attempt) {
            for (const auto& surface : model_.surfaces()) {
                const auto& mesh = surface.mesh();
                const auto normal = mesh.polygon_normal(0).value();
                const auto p = std::uniform_int_distribution<index_t>{
                    0, mesh.nb_polygons() - 1}(random);
                if (!modifier_.is_polygon_active(surface, p)) continue;
                const PolygonEdge edge{p, static_cast<local_index_t>(random() % 3)};
                if (!is_swap_edge_valid(model_, surface, edge)) {
                    refused += mesh.is_edge_on_border(edge) ? 0 : 1;
                    continue;
                }
                const auto created = modifier_.swap_edge(surface, edge);
                EXPECT_FALSE(modifier_.is_polygon_active(surface, p));
                for (const auto triangle : created) {
                    EXPECT_TRUE(modifier_.is_polygon_active(surface, triangle));
                    EXPECT_GT(mesh.polygon_normal(triangle).value().dot(normal), 0.9);
                }
                ++made;
            }
        }
        return {made, refused};
    }

    BRep model_;
    BRepBuilder builder_;
    BRepGeometricModifier modifier_;
};

TEST_F(SurfaceEdgeSwap, FlipsTheDiagonalAndTheTetrahedraOfBothBlocks) {
    const auto& surface = shared_surface();
    const auto volume = test::active_volume(model_, modifier_);
    const auto& mesh = surface.mesh();
    index_t nb_swaps = 0;
    // The triangles of the input only: swapping new ones would undo swaps.
    const auto nb_triangles = mesh.nb_polygons();
    for (index_t p = 0; p < nb_triangles; ++p) {
        for (local_index_t e = 0; e < 3; ++e) {
            if (!modifier_.is_polygon_active(surface, p) ||
                !is_swap_edge_valid(model_, surface, {p, e})) {
                continue;
            }
            const auto old_edge = mesh.polygon_edge_vertices({p, e});
            const auto other = *mesh.polygon_adjacent({p, e});
            const auto created = modifier_.swap_edge(surface, {p, e});
            const std::vector<index_t> both{created.begin(), created.end()};
            EXPECT_EQ(modifier_.updated_triangles(surface, p), both);
            EXPECT_EQ(modifier_.updated_triangles(surface, other), both);
            for (const auto& old : mesh.polygons_from_edge_vertices(old_edge)) {
                EXPECT_FALSE(modifier_.is_polygon_active(surface, old.polygon));
            }
            // The new diagonal is shared by the two new triangles.
            EXPECT_EQ(mesh.polygon_adjacent({created[0], 1}), created[1]);
            EXPECT_EQ(mesh.polygon_adjacent({created[1], 2}), created[0]);
            ASSERT_NO_FATAL_FAILURE(
                test::expect_active_model_conforming(model_, modifier_));
            ++nb_swaps;
        }
    }
    EXPECT_GE(nb_swaps, 4u);
    EXPECT_NEAR(test::active_volume(model_, modifier_), volume, 1e-9);
}

TEST_F(SurfaceEdgeSwap, RandomSwapsOnEverySurfaceKeepTheModelConforming) {
    for (const auto seed : {1u, 2u, 3u}) {
        const auto volume = test::active_volume(model_, modifier_);
        const auto [made, refused] = swap_randomly(seed, 100);
        EXPECT_GT(made, 20u);
        EXPECT_GT(refused, 0u);
        ASSERT_NO_FATAL_FAILURE(test::expect_active_model_conforming(model_, modifier_));
        EXPECT_NEAR(test::active_volume(model_, modifier_), volume, 1e-9);
    }
    modifier_.clean();
    ASSERT_NO_FATAL_FAILURE(test::expect_active_model_conforming(model_, modifier_));
}

TEST_F(SurfaceEdgeSwap, RefusesLineEdgesAndEdgesOfReplacedTriangles) {
    const auto& surface = shared_surface();
    const auto& mesh = surface.mesh();
    std::optional<PolygonEdge> line_edge;
    std::optional<PolygonEdge> inner_edge;
    for (index_t p = 0; p < mesh.nb_polygons(); ++p) {
        for (local_index_t e = 0; e < 3; ++e) {
            if (mesh.is_edge_on_border({p, e})) {
                line_edge = PolygonEdge{p, e};
            } else if (!inner_edge && is_swap_edge_valid(model_, surface, {p, e})) {
                inner_edge = PolygonEdge{p, e};
            }
        }
    }
    ASSERT_TRUE(line_edge && inner_edge);
    EXPECT_FALSE(is_swap_edge_valid(model_, surface, *line_edge));
    EXPECT_THROW(modifier_.swap_edge(surface, *line_edge), OpenOstraException);

    modifier_.swap_edge(surface, *inner_edge);
    EXPECT_FALSE(is_swap_edge_valid(model_, surface, *inner_edge));
}

// Swaps as the surface combining makes them: walk from a to b in the plane
// holding the surface's normal, then swap the crossed edges that can be,
// from the last to the first.
TEST(SurfaceEdgeSwapAlongPath, SwapsOfTheCrossedEdgesKeepTheModelConforming) {
    auto model = test::create_jittered_box_model(
        {{2, 4, 4}, 2, 1., BoxInternalLine::none}, 0.1, 3);
    BRepBuilder builder{model};
    BRepGeometricModifier modifier{model, builder};
    const Surface3D* shared = nullptr;
    for (const auto& surface : model.surfaces()) {
        const auto incidences = model.incidences(surface);
        if (std::distance(incidences.begin(), incidences.end()) == 2) shared = &surface;
    }
    ASSERT_TRUE(shared);
    const auto& mesh = shared->mesh();
    // Grid points (2, j, k) of the 5 x 5 x 5 grid.
    const auto vertex = [&](index_t j, index_t k) {
        return model.component_mesh_vertices(2 + 5 * (j + 5 * k), shared->id()).front();
    };
    const Vector<3> normal{{1., 0., 0.}};
    index_t nb_swaps = 0;
    for (const auto& [from, to] :
         {std::pair{std::array<index_t, 2>{0, 1}, std::array<index_t, 2>{2, 2}},
          {{1, 0}, {3, 3}},
          {{4, 1}, {2, 2}},
          {{1, 4}, {3, 1}}}) {
        const auto a = vertex(from[0], from[1]);
        const auto b = vertex(to[0], to[1]);
        const Vector<3> direction{mesh.point(a), mesh.point(b)};
        const auto path =
            SurfaceSegmentFinder3D{
                mesh, a, b, {mesh.point(a), direction.cross(normal).normalize()}}
                .find_path();
        ASSERT_TRUE(path);
        std::vector<std::array<index_t, 2>> crossed;
        for (const auto& item : *path) {
            if (item.vertex == NO_ID)
                crossed.push_back(mesh.polygon_edge_vertices(item.edge));
        }
        EXPECT_FALSE(crossed.empty());
        for (auto pair = crossed.rbegin(); pair != crossed.rend(); ++pair) {
            for (const auto& edge : mesh.polygons_from_edge_vertices(*pair)) {
                if (!modifier.is_polygon_active(*shared, edge.polygon)) continue;
                if (is_swap_edge_valid(model, *shared, edge)) {
                    modifier.swap_edge(*shared, edge);
                    ++nb_swaps;
                }
                break;
            }
        }
    }
    EXPECT_GE(nb_swaps, 4u);
    ASSERT_NO_FATAL_FAILURE(test::expect_active_model_conforming(model, modifier));
}

// Validity is a matter of shape, not of size: on a part a hundred million
// billion times smaller, whose triangles' normals are shorter than any
// division guard, the same edges can be swapped.
TEST(SurfaceEdgeSwapOfTinyParts, TheSameEdgesAreValidAtAnyScale) {
    const auto valid_swaps = [](double cell_size) {
        const auto model = create_tetrahedral_box_model(
            {{2, 2, 2}, 2, cell_size, BoxInternalLine::none});
        std::vector<bool> valid;
        for (const auto& surface : model.surfaces()) {
            for (index_t p = 0; p < surface.mesh().nb_polygons(); ++p) {
                for (local_index_t e = 0; e < 3; ++e)
                    valid.push_back(is_swap_edge_valid(model, surface, {p, e}));
            }
        }
        return valid;
    };
    const auto unit = valid_swaps(1.);
    EXPECT_NE(std::count(unit.begin(), unit.end(), true), 0);
    EXPECT_EQ(valid_swaps(1e-17), unit);
}

// The box's x = 3 face with its vertex (3, 1, 1) moved into the block, which
// folds the face into the block along the vertex's edges. Swapping the edge
// to (3, 2, 1) puts the new diagonal outside the block: the block gains the
// tetrahedron of the two triangles' four corners (volume 0.05).
TEST(SurfaceEdgeSwapOnFold, TheBlockGainsTheTetrahedronBetweenTheTriangles) {
    auto model = create_tetrahedral_box_model({{3, 3, 3}, 1, 1., BoxInternalLine::none});
    BRepBuilder builder{model};
    const auto unique_vertex_at = [&model](const Point<3>& point) {
        for (index_t unique = 0; unique < model.nb_unique_vertices(); ++unique) {
            const auto [component, vertex] =
                model.component_mesh_vertices(unique, ComponentType::block()).front();
            if (model.block(component.id()).mesh().point(vertex) == point) return unique;
        }
        return NO_ID;
    };
    const auto moved = unique_vertex_at(Point<3>{{3., 1., 1.}});
    const auto other = unique_vertex_at(Point<3>{{3., 2., 1.}});
    const Point<3> target{{2.7, 1.1, 0.9}};
    const Surface3D* face = nullptr;
    for (const auto& [component, vertex] : model.component_mesh_vertices(moved)) {
        if (component.type() == ComponentType::surface()) {
            face = &model.surface(component.id());
            SurfaceMeshBuilder<3>::create(
                builder.modifiable_surface(component.id()).modifiable_mesh())
                ->set_point(vertex, target);
        } else {
            SolidMeshBuilder<3>::create(
                builder.modifiable_block(component.id()).modifiable_mesh())
                ->set_point(vertex, target);
        }
    }
    ASSERT_TRUE(face);
    const auto edge = face->mesh().polygon_edge_from_vertices(
        {model.component_mesh_vertices(moved, face->id()).front(),
         model.component_mesh_vertices(other, face->id()).front()});
    ASSERT_TRUE(edge);
    BRepGeometricModifier modifier{model, builder};
    const auto volume = test::active_volume(model, modifier);
    ASSERT_TRUE(is_swap_edge_valid(model, *face, *edge));
    modifier.swap_edge(*face, *edge);
    ASSERT_NO_FATAL_FAILURE(test::expect_active_model_conforming(model, modifier));
    EXPECT_NEAR(test::active_volume(model, modifier), volume + 0.05, 1e-9);
}

// On a curved wall every swap moves the surface across the tetrahedron of
// the two triangles' four corners; the block gives it up or gains it, and
// nothing else changes: its volume moves by exactly that tetrahedron's.
TEST(SurfaceEdgeSwapOnCurvedWall, TheBlockFollowsTheSurfaceByOneTetrahedron) {
    auto model = load_brep_file(std::string{OSTRA_DATA_DIR} + "/cylinder.msh");
    BRepBuilder builder{model};
    BRepGeometricModifier modifier{model, builder};
    index_t nb_swaps = 0;
    for (const auto& surface : model.surfaces()) {
        const auto& mesh = surface.mesh();
        const auto nb_triangles = mesh.nb_polygons();
        for (index_t p = 0; p < nb_triangles; ++p) {
            for (local_index_t e = 0; e < 3; ++e) {
                if (!modifier.is_polygon_active(surface, p)) continue;
                const auto swap = detail::plan_surface_edge_swap(model, surface, {p, e});
                if (!swap) continue;
                const auto [a, c, b] = swap->new_triangles[0];
                const auto d = swap->new_triangles[1][1];
                const auto moved = OwnerTetrahedron{mesh.point(a), mesh.point(b),
                                                    mesh.point(c), mesh.point(d)}
                                       .volume();
                const auto volume = test::active_volume(model, modifier);
                modifier.swap_edge(surface, {p, e});
                EXPECT_NEAR(std::fabs(test::active_volume(model, modifier) - volume),
                            moved, 1e-12);
                ++nb_swaps;
            }
        }
    }
    EXPECT_GE(nb_swaps, 50u);
    ASSERT_NO_FATAL_FAILURE(test::expect_active_model_conforming(model, modifier));
}

// The box's x = 3 face with its vertex (3, 1, 1) moved onto the middle of
// the cell diagonal from (3, 0, 1) to (3, 1, 2): the triangle of the three
// is degenerate, its normal a matter of rounding. Swapping the diagonal cuts
// the triangle of its other side in two good ones; swapping either half of
// it would fold the face.
TEST(SurfaceEdgeSwapOfDegenerateTriangle, OnlyItsLongEdgeIsSwapped) {
    auto model = create_tetrahedral_box_model({{3, 3, 3}, 1, 1., BoxInternalLine::none});
    BRepBuilder builder{model};
    BRepGeometricModifier modifier{model, builder};
    const auto at = [](index_t j, index_t k) { return 3 + 4 * (j + 4 * k); };
    modifier.move_unique_vertex(at(1, 1), Point<3>{{3., 0.5, 1.5}});
    const Surface3D* face = nullptr;
    for (const auto& [component, vertex] : model.component_mesh_vertices(at(1, 1))) {
        if (component.type() == ComponentType::surface())
            face = &model.surface(component.id());
    }
    ASSERT_TRUE(face);
    // Either way round.
    const auto edge = [&](index_t from, index_t to) {
        return face->mesh()
            .polygons_from_edge_vertices(
                {model.component_mesh_vertices(from, face->id()).front(),
                 model.component_mesh_vertices(to, face->id()).front()})
            .at(0);
    };
    EXPECT_FALSE(is_swap_edge_valid(model, *face, edge(at(0, 1), at(1, 1))));
    EXPECT_FALSE(is_swap_edge_valid(model, *face, edge(at(1, 1), at(1, 2))));
    const auto diagonal = edge(at(1, 2), at(0, 1));
    ASSERT_TRUE(is_swap_edge_valid(model, *face, diagonal));
    const auto volume = test::active_volume(model, modifier);
    for (const auto triangle : modifier.swap_edge(*face, diagonal)) {
        const auto& mesh = face->mesh();
        EXPECT_GT(mesh.polygon_area(triangle), 0.2);
        EXPECT_GT(mesh.polygon_normal(triangle).value().value(0), 0.999);
    }
    ASSERT_NO_FATAL_FAILURE(test::expect_active_model_conforming(model, modifier));
    EXPECT_NEAR(test::active_volume(model, modifier), volume, 1e-12);
}

}  // namespace
}  // namespace ostra
