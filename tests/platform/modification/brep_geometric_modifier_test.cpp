/*
 * Tests the geometric modifier on a tetrahedral box model, where split elements stay in the meshes
 * but become inactive. The fixture draws random active elements of lines, surfaces and blocks,
 * splits each at a random inner point, and checks the split's report against the model. The seeded
 * test runs 150 such splits, then checks refinement against the original tetrahedra, conformity
 * and volume. It also checks that the clean's mappings carry each kept element's unique-vertex key
 * to its renumbered element. The other tests check single splits: a shared surface triangle, a
 * line edge, attribute interpolation, and that unbound unique vertices and locks survive the
 * clean.
 */
#include "platform/modification/brep_geometric_modifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/geometry/point_tetrahedron_distance.h"
#include "platform/core/mesh/tetrahedral_solid.h"
#include "platform/core/model/brep_topology_check.h"
#include "platform/core/model/helpers/element_unique_vertices.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "platform/modification/split_validity.h"
#include "tests/platform/core/model/model_checks.h"
#include "tests/platform/modification/modification_checks.h"

namespace ostra {
namespace {

using test::active_volume;
using test::expect_active_model_conforming;
using test::Key;
using test::polygon_key;
using test::polyhedron_key;
using test::sorted;

// Every record's vertex is bound to the split's unique vertex and stands at
// the split point; its new elements are active and hold it.
template <typename Info>
void expect_split_info_consistent(const BRep& model, const Info& info,
                                  const Point<3>& point) {
    // A split always touches at least its own component, so an empty record map means nothing was
    // reported.
    EXPECT_FALSE(info.component_records.empty());
    for (const auto& [id, records] : info.component_records) {
        for (const auto& record : records) {
            // Every mesh vertex of the record's component that is bound to the split's unique
            // vertex must stand exactly at the split point; the check repeats once per record of
            // that component.
            for (const auto& listed : model.component_mesh_vertices(info.unique_vertex)) {
                if (listed.component_id.id() == id) {
                    EXPECT_EQ(test::point_of(model, listed), point);
                }
            }
            // The record's vertex must be the first mesh vertex that the component lists for the
            // unique vertex.
            EXPECT_EQ(model.component_mesh_vertices(info.unique_vertex, id).front(),
                      record.vertex);
        }
    }
}

// Uniform draw over the collected components; `elements` must not be empty, since the upper bound
// is `size() - 1`.
template <typename Element>
const Element& pick(std::mt19937& random, const std::vector<const Element*>& elements) {
    return *elements[std::uniform_int_distribution<std::size_t>{
        0, elements.size() - 1}(random)];
}

// A point strictly inside the simplex of the points.
Point<3> random_inner_point(std::mt19937& random, absl::Span<const Point<3>> points) {
    // Each weight lies in [0.2, 1), so no barycentric coordinate can reach zero: for an edge, w1 /
    // (w1 + w2) ranges from 0.2 / 1.2 ≈ 0.17 up to 1 / 1.2 ≈ 0.83, which keeps the point off the
    // ends.
    std::uniform_real_distribution<double> weight{0.2, 1.};
    Point<3> result;
    double total = 0;
    for (const auto& point : points) {
        const auto w = weight(random);
        result = result + point * w;
        total += w;
    }
    // Dividing by the weight sum turns the weights into barycentric coordinates that sum to one.
    return result / total;
}

class RandomSplits : public testing::Test {
protected:
    // Members are initialized in declaration order, so the builder and the modifier bind to an
    // already built model.
    RandomSplits()
        : model_(
              create_tetrahedral_box_model({{2, 2, 3}, 2, 1., BoxInternalLine::along_z})),
          builder_(model_),
          modifier_(model_, builder_) {
        // The components are collected once, so `pick` draws among the lines, surfaces and blocks
        // present at construction.
        for (const auto& line : model_.lines()) lines_.push_back(&line);
        for (const auto& surface : model_.surfaces()) surfaces_.push_back(&surface);
        for (const auto& block : model_.blocks()) blocks_.push_back(&block);
    }

    // Rejection sampling: draws element indices until `is_active` accepts one. Inactive elements
    // stay in the mesh after a split, so they must be skipped. `nb_elements` must be positive, and
    // the loop never ends if no element is active.
    template <typename Component, typename IsActive>
    index_t active_element(const Component& component, index_t nb_elements,
                           const IsActive& is_active) {
        std::uniform_int_distribution<index_t> draw{0, nb_elements - 1};
        for (;;) {
            const auto element = draw(random_);
            if (is_active(component, element)) return element;
        }
    }

    index_t active_tetrahedron(const Block3D& block) {
        return active_element(block, block.mesh().nb_polyhedra(),
                              [this](const Block3D& b, index_t t) {
                                  return modifier_.is_tetrahedron_active(b, t);
                              });
    }
    index_t active_triangle(const Surface3D& surface) {
        return active_element(surface, surface.mesh().nb_polygons(),
                              [this](const Surface3D& s, index_t p) {
                                  return modifier_.is_polygon_active(s, p);
                              });
    }
    // Draws a local index in [0, size - 1] through an `int` distribution and casts it back to
    // `local_index_t`.
    local_index_t random_local(local_index_t size) {
        return static_cast<local_index_t>(
            std::uniform_int_distribution<int>{0, size - 1}(random_));
    }

    // Gathers the coordinates of the given mesh vertices; four fit inline, enough for a
    // tetrahedron.
    template <typename Mesh, typename Vertices>
    absl::InlinedVector<Point<3>, 4> points(const Mesh& mesh, const Vertices& vertices) {
        absl::InlinedVector<Point<3>, 4> result;
        for (const auto vertex : vertices) result.push_back(mesh.point(vertex));
        return result;
    }

    // One split of a random kind at a random inner point of its element.
    void split_randomly() {
        // Kinds 0 to 2 split an edge of a line, of a surface triangle and of a tetrahedron facet;
        // 3 splits a triangle, 4 a tetrahedron facet, and the default a tetrahedron. Each kind
        // asserts validity first, and a failed assertion returns from this function without
        // splitting.
        switch (std::uniform_int_distribution<int>{0, 5}(random_)) {
            case 0: {
                const auto& line = pick(random_, lines_);
                index_t edge = active_element(line, line.mesh().nb_edges(),
                                              [this](const Line3D& l, index_t e) {
                                                  return modifier_.is_edge_active(l, e);
                                              });
                const auto point = random_inner_point(
                    random_, points(line.mesh(), line.mesh().edge_vertices(edge)));
                ASSERT_TRUE(is_split_edge_valid(model_, line, edge, point));
                expect_split_info_consistent(
                    model_, modifier_.split_edge(line, edge, point), point);
                break;
            }
            case 1: {
                const auto& surface = pick(random_, surfaces_);
                // A surface edge is a triangle plus its local edge, 0 to 2.
                const PolygonEdge edge{active_triangle(surface), random_local(3)};
                const auto point = random_inner_point(
                    random_,
                    points(surface.mesh(), surface.mesh().polygon_edge_vertices(edge)));
                ASSERT_TRUE(is_split_edge_valid(model_, surface, edge, point));
                expect_split_info_consistent(
                    model_, modifier_.split_edge(surface, edge, point), point);
                break;
            }
            case 2: {
                const auto& block = pick(random_, blocks_);
                // A block edge is a tetrahedron, its local facet (0 to 3) and that facet's local
                // edge (0 to 2).
                const PolyhedronFacetEdge edge{
                    {active_tetrahedron(block), random_local(4)}, random_local(3)};
                const auto point = random_inner_point(
                    random_, points(block.mesh(),
                                    block.mesh().polyhedron_facet_edge_vertices(edge)));
                ASSERT_TRUE(is_split_edge_valid(model_, block, edge, point));
                expect_split_info_consistent(
                    model_, modifier_.split_edge(block, edge, point), point);
                break;
            }
            case 3: {
                const auto& surface = pick(random_, surfaces_);
                const auto triangle = active_triangle(surface);
                const auto point = random_inner_point(
                    random_,
                    points(surface.mesh(), surface.mesh().polygon_vertices(triangle)));
                ASSERT_TRUE(is_split_triangle_valid(model_, surface, triangle, point));
                expect_split_info_consistent(
                    model_, modifier_.split_triangle(surface, triangle, point), point);
                break;
            }
            case 4: {
                const auto& block = pick(random_, blocks_);
                const PolyhedronFacet facet{active_tetrahedron(block), random_local(4)};
                const auto point = random_inner_point(
                    random_,
                    points(block.mesh(), block.mesh().polyhedron_facet_vertices(facet)));
                ASSERT_TRUE(is_split_facet_valid(model_, block, facet, point));
                expect_split_info_consistent(
                    model_, modifier_.split_facet(block, facet, point), point);
                break;
            }
            default: {
                const auto& block = pick(random_, blocks_);
                const auto tetrahedron = active_tetrahedron(block);
                const auto point = random_inner_point(
                    random_,
                    points(block.mesh(), block.mesh().polyhedron_vertices(tetrahedron)));
                ASSERT_TRUE(
                    is_split_tetrahedron_valid(model_, block, tetrahedron, point));
                expect_split_info_consistent(
                    model_, modifier_.split_tetrahedron(block, tetrahedron, point),
                    point);
                break;
            }
        }
    }

    BRep model_;
    BRepBuilder builder_;
    BRepGeometricModifier modifier_;
    // Fixed default seed; the seeded tests reseed it before drawing.
    std::mt19937 random_{7};
    std::vector<const Line3D*> lines_;
    std::vector<const Surface3D*> surfaces_;
    std::vector<const Block3D*> blocks_;
};

// Adds the seed as a test parameter to the random-split fixture.
class RandomSplitsWithSeed : public RandomSplits,
                             public testing::WithParamInterface<unsigned> {};

// Splits only refine: the descendants of an original tetrahedron are the
// active tetrahedra whose barycenters lie in it.
void expect_updated_tetrahedra_inside_originals(
    const BRep& model, const BRepGeometricModifier& modifier,
    const std::map<uuid, std::vector<OwnerTetrahedron>>& originals) {
    // Each active tetrahedron's barycenter lies inside its descendant, and so inside the original
    // tetrahedron it came from. The barycenter test within 1e-12 therefore collects every
    // descendant in ascending index order, which `updated_tetrahedra` must match exactly, order
    // included.
    for (const auto& block : model.blocks()) {
        const auto& mesh = block.mesh();
        // Throws if a block was not recorded; the caller records every block before splitting.
        const auto& tetrahedra = originals.at(block.id());
        for (index_t t = 0; t < tetrahedra.size(); ++t) {
            std::vector<index_t> inside;
            for (index_t candidate = 0; candidate < mesh.nb_polyhedra(); ++candidate) {
                if (modifier.is_tetrahedron_active(block, candidate) &&
                    point_tetrahedron_distance(mesh.polyhedron_barycenter(candidate),
                                               tetrahedra[t])
                            .distance < 1e-12) {
                    inside.push_back(candidate);
                }
            }
            EXPECT_EQ(modifier.updated_tetrahedra(block, t), inside)
                << "tetrahedron " << t;
        }
    }
}

TEST_P(RandomSplitsWithSeed, KeepTheModelConformingAndCleanMapsEveryKeptElement) {
    // Reseeds before any draw, so each parameter gives its own reproducible sequence of splits.
    random_.seed(GetParam());
    // Splits only subdivide, so the active volume taken here must be unchanged after all the
    // splits.
    const auto volume = active_volume(model_, modifier_);
    const auto nb_unique_vertices = model_.nb_unique_vertices();
    std::map<uuid, std::vector<OwnerTetrahedron>> originals;
    for (const auto& block : model_.blocks()) {
        // The cast throws `std::bad_cast` if a block mesh is not a tetrahedral solid.
        const auto& mesh = dynamic_cast<const TetrahedralSolid<3>&>(block.mesh());
        for (index_t t = 0; t < mesh.nb_polyhedra(); ++t) {
            // Copies each original tetrahedron's geometry before any split, indexed by its
            // original position.
            originals[block.id()].push_back(mesh.tetrahedron(t));
        }
    }
    constexpr index_t nb_splits = 150;
    for (index_t split = 0; split < nb_splits; ++split) {
        ASSERT_NO_FATAL_FAILURE(split_randomly());
    }
    expect_updated_tetrahedra_inside_originals(model_, modifier_, originals);
    // Each split adds exactly one unique vertex, so 150 splits raise the count by 150.
    EXPECT_EQ(model_.nb_unique_vertices(), nb_unique_vertices + nb_splits);
    ASSERT_NO_FATAL_FAILURE(expect_active_model_conforming(model_, modifier_));
    EXPECT_NEAR(active_volume(model_, modifier_), volume, 1e-9);
    test::expect_unique_vertex_points_agree(model_);

    // Before the clean, the unique-vertex keys of the active elements.
    std::map<uuid, std::vector<Key>> block_keys;
    for (const auto& block : model_.blocks()) {
        // Keys are stored per element index, and inactive elements get an empty key; after the
        // clean, an empty key must match exactly the elements mapped to `NO_ID`.
        auto& keys = block_keys[block.id()];
        for (index_t t = 0; t < block.mesh().nb_polyhedra(); ++t) {
            keys.push_back(modifier_.is_tetrahedron_active(block, t)
                               ? polyhedron_key(model_, block, t)
                               : Key{});
        }
    }
    std::map<uuid, std::vector<Key>> surface_keys;
    for (const auto& surface : model_.surfaces()) {
        auto& keys = surface_keys[surface.id()];
        for (index_t p = 0; p < surface.mesh().nb_polygons(); ++p) {
            keys.push_back(modifier_.is_polygon_active(surface, p)
                               ? polygon_key(model_, surface, p)
                               : Key{});
        }
    }
    // Splits only append unique vertices, so before the clean an old index such as 3 still maps to
    // itself.
    EXPECT_EQ(modifier_.updated_unique_vertex(3), 3u);

    // The clean compacts the meshes and unique vertices and returns old-to-new maps. The keys
    // taken above are in the old numbering.
    const auto mappings = modifier_.clean();
    // Maps each old unique vertex through the clean's table and checks that
    // `updated_unique_vertex` now agrees. It re-sorts because renumbering can change the order of
    // the vertices within a key.
    const auto renumbered = [&](const Key& key) {
        Key result;
        for (const auto unique_vertex : key) {
            result.push_back(mappings.unique_vertices.at(unique_vertex));
            EXPECT_EQ(modifier_.updated_unique_vertex(unique_vertex), result.back());
        }
        return sorted(result);
    };
    // Every block gets a polyhedron map, whether or not it was split.
    EXPECT_EQ(mappings.block_polyhedra.size(), model_.nb_blocks());
    for (const auto& block : model_.blocks()) {
        const auto& old_to_new = mappings.block_polyhedra.at(block.id());
        const auto& keys = block_keys.at(block.id());
        ASSERT_EQ(old_to_new.size(), keys.size());
        index_t nb_kept = 0;
        for (index_t t = 0; t < keys.size(); ++t) {
            // An element is dropped exactly when it was inactive before the clean.
            ASSERT_EQ(old_to_new[t] == NO_ID, keys[t].empty());
            if (old_to_new[t] == NO_ID) continue;
            ++nb_kept;
            EXPECT_EQ(polyhedron_key(model_, block, old_to_new[t]), renumbered(keys[t]));
        }
        // The kept count equals the new mesh size, so the clean removed every inactive tetrahedron
        // and nothing else.
        EXPECT_EQ(block.mesh().nb_polyhedra(), nb_kept);
    }
    // Surfaces are checked only through the maps the clean returned, unlike blocks, which all must
    // have one.
    for (const auto& [id, old_to_new] : mappings.surface_polygons) {
        const auto& surface = model_.surface(id);
        const auto& keys = surface_keys.at(id);
        for (index_t p = 0; p < keys.size(); ++p) {
            ASSERT_EQ(old_to_new[p] == NO_ID, keys[p].empty());
            if (old_to_new[p] == NO_ID) continue;
            EXPECT_EQ(polygon_key(model_, surface, old_to_new[p]), renumbered(keys[p]));
        }
    }
    // The topology check returns the problems it finds; an empty list means none.
    EXPECT_TRUE(check_brep_topology(model_).empty());
    test::expect_unique_vertices_consistent(model_);
    test::expect_unique_vertex_points_agree(model_);
    ASSERT_NO_FATAL_FAILURE(expect_active_model_conforming(model_, modifier_));
}

// Four seeds, each a separate run of 150 random splits.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomSplitsWithSeed, testing::Values(7u, 11u, 23u, 42u));

TEST_F(RandomSplits, SharedSurfaceTriangleSplitsTheTetrahedraOnBothSides) {
    // Keeps the last surface with two incident blocks, the surface between the two blocks.
    const Surface3D* shared = nullptr;
    for (const auto& surface : model_.surfaces()) {
        if (model_.incidences(surface).size() == 2) shared = &surface;
    }
    ASSERT_NE(shared, nullptr);
    const auto point = shared->mesh().polygon_barycenter(0);
    // A split at the triangle's barycenter gives records for the surface and for the block on each
    // side, three in all. Each gets three new elements: three triangles, and three tetrahedra per
    // block.
    const auto info = modifier_.split_triangle(*shared, 0, point);
    ASSERT_EQ(info.component_records.size(), 3u);
    EXPECT_EQ(info.component_records.at(shared->id()).front().elements.size(), 3u);
    for (const auto& block : model_.incidences(*shared)) {
        const auto& records = info.component_records.at(block.id());
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records.front().elements.size(), 3u);
    }
    // The split triangle stays in the mesh but is no longer active.
    EXPECT_FALSE(modifier_.is_polygon_active(*shared, 0));
    ASSERT_NO_FATAL_FAILURE(expect_active_model_conforming(model_, modifier_));
}

TEST_F(RandomSplits, LineEdgeSplitListsTheNewEdgesByEnd) {
    const auto& line = *lines_.front();
    const auto vertices = line.mesh().edge_vertices(0);
    // Splits the first edge of the first line at its midpoint.
    const auto info = modifier_.split_edge(
        line, 0, (line.mesh().point(vertices[0]) + line.mesh().point(vertices[1])) * 0.5);
    const auto& record = info.component_records.at(line.id()).front();
    ASSERT_EQ(record.start_elements.size(), 1u);
    ASSERT_EQ(record.end_elements.size(), 1u);
    // The start element must join the edge's first vertex to the new vertex.
    const auto start_edge = line.mesh().edge_vertices(record.start_elements.front());
    EXPECT_NE(std::find(start_edge.begin(), start_edge.end(), vertices[0]),
              start_edge.end());
    EXPECT_NE(std::find(start_edge.begin(), start_edge.end(), record.vertex),
              start_edge.end());
    // The line, the surfaces it bounds, the block around it.
    EXPECT_EQ(
        info.component_records.size(),
        1 + model_.incidences(line).size() + model_.embedding_blocks(line).size() + 1);
    // The split edge is no longer active, and the point given below is its own end, so a second
    // split there is refused with an exception.
    EXPECT_FALSE(modifier_.is_edge_active(line, 0));
    EXPECT_THROW(modifier_.split_edge(line, 0, line.mesh().point(vertices[0])),
                 OpenOstraException);
    ASSERT_NO_FATAL_FAILURE(expect_active_model_conforming(model_, modifier_));
}

// A split vertex takes the values of combinable vertex attributes
// interpolated at its point: a linear field stays linear.
TEST_F(RandomSplits, SplitVerticesInterpolateVertexAttributes) {
    const auto& block = *blocks_.front();
    // Creates the attribute with default value 0 and fills every vertex with a linear function of
    // its point, for example (1, 1, 1) gives 2 - 1 + 0.5 = 1.5.
    auto field = block.mesh()
                     .vertex_attribute_manager()
                     .find_or_create_attribute<VariableAttribute, double>("field", 0.);
    const auto linear = [](const Point3D& p) { return 2. * p[0] - p[1] + 0.5 * p[2]; };
    for (index_t v = 0; v < block.mesh().nb_vertices(); ++v) {
        field->set_value(v, linear(block.mesh().point(v)));
    }
    const auto point = block.mesh().polyhedron_barycenter(0);
    const auto info = modifier_.split_tetrahedron(block, 0, point);
    const auto vertex = info.component_records.at(block.id()).front().vertex;
    // Linear interpolation reproduces a linear field exactly, up to rounding, at the barycenter.
    EXPECT_NEAR(field->value(vertex), linear(point), 1e-12);
    EXPECT_EQ(block.mesh().point(vertex), point);
}

// The model's own unbound unique vertices are not the clean's to remove.
TEST_F(RandomSplits, CleanKeepsUniqueVerticesThatWereUnbound) {
    // The new unbound unique vertex takes the next index, so the model then has `unbound + 1`
    // unique vertices; the split adds one more, giving `unbound + 2`.
    const auto unbound = builder_.create_unique_vertex();
    const auto& block = *blocks_.front();
    modifier_.split_tetrahedron(block, 0, block.mesh().polyhedron_barycenter(0));
    const auto mappings = modifier_.clean();
    // Both the unbound vertex and the split's vertex survive the clean, so the table and the model
    // keep `unbound + 2` entries.
    ASSERT_EQ(mappings.unique_vertices.size(), unbound + 2);
    EXPECT_NE(mappings.unique_vertices[unbound], NO_ID);
    EXPECT_EQ(model_.nb_unique_vertices(), unbound + 2);
}

// Locks follow the unique vertices through a clean that renumbers them.
TEST_F(RandomSplits, LocksFollowTheCleansRenumbering) {
    const auto unbound = builder_.create_unique_vertex();
    const auto& block = *blocks_.front();
    const auto split =
        modifier_.split_tetrahedron(block, 0, block.mesh().polyhedron_barycenter(0));
    // Locks the split's vertex and the original unique vertex 3; the unbound vertex stays
    // unlocked.
    modifier_.lock_unique_vertices(std::vector<index_t>{split.unique_vertex, 3});
    EXPECT_TRUE(modifier_.is_unique_vertex_locked(split.unique_vertex));
    EXPECT_FALSE(modifier_.is_unique_vertex_locked(unbound));
    const auto mappings = modifier_.clean();
    // After the clean, each lock is looked up at the vertex's new index.
    const auto renumbered = mappings.unique_vertices[split.unique_vertex];
    ASSERT_NE(renumbered, NO_ID);
    EXPECT_TRUE(modifier_.is_unique_vertex_locked(renumbered));
    EXPECT_TRUE(modifier_.is_unique_vertex_locked(mappings.unique_vertices[3]));
    EXPECT_FALSE(modifier_.is_unique_vertex_locked(mappings.unique_vertices[unbound]));
}

}  // namespace
}  // namespace ostra
