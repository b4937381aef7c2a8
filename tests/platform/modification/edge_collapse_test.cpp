/*
 * Tests edge collapse on the two-block box model, addressing unique vertices by grid position. A
 * table of cases checks which collapses are valid, according to the features the two ends lie on,
 * the target point, and whether the ends share an edge. Another test shows a surface triangle
 * split making a valid collapse invalid. The last test collapses an interior edge and checks the
 * vertex map before and after the clean, along with conformity, volume and topology.
 */
#include "platform/modification/edge_collapse.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/core/model/brep_builder.h"
#include "platform/core/model/brep_topology_check.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "platform/modification/brep_geometric_modifier.h"
#include "tests/platform/core/model/model_checks.h"
#include "tests/platform/modification/modification_checks.h"

namespace ostra {
namespace {

// Two blocks of 2 x 2 x 3 unit cells side by side along x, with a line
// along z inside the first; unique vertex i + 5 (j + 3 k) at (i, j, k).
class EdgeCollapse : public testing::Test {
protected:
    EdgeCollapse()
        : model_(
              create_tetrahedral_box_model({{2, 2, 3}, 2, 1., BoxInternalLine::along_z})),
          builder_(model_),
          modifier_(model_, builder_) {}

    // There are five vertices along x and three along y, so the index is i + 5 (j + 3 k); for
    // example, at(3, 1, 1) = 3 + 5 × 4 = 23.
    static index_t at(index_t i, index_t j, index_t k) { return i + 5 * (j + 3 * k); }
    static Point<3> point(double x, double y, double z) { return Point<3>{{x, y, z}}; }

    BRep model_;
    BRepBuilder builder_;
    BRepGeometricModifier modifier_;
};

TEST_F(EdgeCollapse, ValidityFollowsFeaturesTopologyAndOrientation) {
    struct Case {
        const char* what;
        index_t from;
        index_t to;
        Point<3> point;
        bool valid;
    };
    // Each case moves `from` into `to` at `point`, with the expected answer. x = 2 is on the
    // surface between the blocks, x = 3 inside the second block, and the vertices at (0, 0, z) lie
    // on a line whose corner is (0, 0, 0).
    const Case cases[] = {
        {"interior into interior", at(3, 1, 1), at(3, 1, 2), point(3, 1, 1.5), true},
        {"interior onto a surface vertex", at(3, 1, 1), at(2, 1, 1), point(2, 1, 1),
         true},
        {"interior onto a surface, off it", at(3, 1, 1), at(2, 1, 1), point(3, 1, 1),
         false},
        {"surface vertex into the interior", at(2, 1, 1), at(3, 1, 1), point(3, 1, 1),
         false},
        {"surface vertex within its surface", at(2, 1, 1), at(2, 1, 2), point(2, 1, 1.5),
         true},
        {"line vertex along its line", at(0, 0, 1), at(0, 0, 2), point(0, 0, 1.5), true},
        {"line vertex off its line", at(0, 0, 1), at(1, 0, 1), point(1, 0, 1), false},
        {"line vertex onto its corner", at(0, 0, 1), at(0, 0, 0), point(0, 0, 0), true},
        {"corner vertex", at(0, 0, 0), at(0, 0, 1), point(0, 0, 1), false},
        {"inverting point", at(3, 1, 1), at(3, 1, 2), point(3, 1, 9), false},
        {"vertices without an edge", at(3, 1, 1), at(0, 0, 0), point(0, 0, 0), false},
        {"same vertex", at(3, 1, 1), at(3, 1, 1), point(3, 1, 1), false},
    };
    // The case label is streamed into any failure message.
    for (const auto& c : cases) {
        EXPECT_EQ(is_collapse_edge_valid(model_, c.from, c.to, c.point), c.valid)
            << c.what;
    }
}

// A triangle split leaves a valence-3 vertex inside the triangle; merging
// two corners of that triangle would fold the surface over it, as the third
// corner is then linked to both ends without being linked to their edge.
TEST_F(EdgeCollapse, RefusesWhatWouldFoldTheSurface) {
    const auto first = at(2, 1, 1);
    const auto second = at(2, 1, 2);
    // Before any split, the two surface vertices can be merged within their surface.
    ASSERT_TRUE(is_collapse_edge_valid(model_, first, second, point(2, 1, 2)));
    const Surface3D* between = nullptr;
    for (const auto& surface : model_.surfaces()) {
        if (model_.incidences(surface).size() == 2) between = &surface;
    }
    ASSERT_NE(between, nullptr);
    const auto& mesh = between->mesh();
    for (index_t triangle = 0; triangle < mesh.nb_polygons(); ++triangle) {
        index_t nb_shared = 0;
        for (const auto vertex : mesh.polygon_vertices(triangle)) {
            // Counts how many of the triangle's corners are bound to the collapse's two unique
            // vertices.
            const auto unique = model_.unique_vertex({between->component_id(), vertex});
            nb_shared += unique == first || unique == second ? 1 : 0;
        }
        // Splits only the first triangle that has both ends as corners; one split is enough to
        // create the fold.
        if (nb_shared == 2) {
            modifier_.split_triangle(*between, triangle,
                                     mesh.polygon_barycenter(triangle));
            break;
        }
    }
    EXPECT_FALSE(is_collapse_edge_valid(model_, first, second, point(2, 1, 2)));
}

TEST_F(EdgeCollapse, CollapseKeepsTheModelConformingAndMapsTheVertex) {
    const auto from = at(3, 1, 1);
    const auto to = at(3, 1, 2);
    const auto volume = test::active_volume(model_, modifier_);
    // An interior edge moved to its midpoint is valid.
    ASSERT_TRUE(is_collapse_edge_valid(model_, from, to, point(3, 1, 1.5)));
    modifier_.collapse_edge(from, to, point(3, 1, 1.5));
    // Before the clean, the collapsed vertex maps to its target, and the target maps to itself.
    EXPECT_EQ(modifier_.updated_unique_vertex(from), to);
    EXPECT_EQ(modifier_.updated_unique_vertex(to), to);
    ASSERT_NO_FATAL_FAILURE(test::expect_active_model_conforming(model_, modifier_));
    // Both ends are interior, so the collapse must conserve the active volume to within 1e-12.
    EXPECT_NEAR(test::active_volume(model_, modifier_), volume, 1e-12);
    test::expect_unique_vertex_points_agree(model_);
    // `from` is already merged, so a repeat collapse throws.
    EXPECT_THROW(modifier_.collapse_edge(from, to, point(3, 1, 1.5)), OpenOstraException);

    // Records each block mesh vertex's unique vertex in the numbering before the clean, for
    // comparison with the clean's mesh-vertex maps.
    std::map<uuid, std::vector<index_t>> block_unique_vertices;
    for (const auto& block : model_.blocks()) {
        auto& unique_vertices = block_unique_vertices[block.id()];
        for (index_t v = 0; v < block.mesh().nb_vertices(); ++v) {
            unique_vertices.push_back(model_.unique_vertex({block.component_id(), v}));
        }
    }
    const auto mappings = modifier_.clean();
    // The merged vertex has no index after the clean.
    EXPECT_EQ(mappings.unique_vertices[from], NO_ID);
    // The mesh vertices of each block the collapse changed follow their
    // unique vertices; only `from`'s go.
    index_t nb_changed_blocks = 0;
    for (const auto& block : model_.blocks()) {
        const auto found = mappings.mesh_vertices.find(block.id());
        // Only blocks the clean changed have a mesh-vertex map; the others are skipped.
        if (found == mappings.mesh_vertices.end()) continue;
        ++nb_changed_blocks;
        const auto& before = block_unique_vertices.at(block.id());
        ASSERT_EQ(found->second.size(), before.size());
        for (index_t v = 0; v < before.size(); ++v) {
            if (before[v] == from) {
                EXPECT_EQ(found->second[v], NO_ID);
                continue;
            }
            // Each kept mesh vertex's new index must be bound to its old unique vertex's
            // renumbered index.
            EXPECT_EQ(model_.unique_vertex({block.component_id(), found->second[v]}),
                      mappings.unique_vertices[before[v]]);
        }
    }
    EXPECT_GT(nb_changed_blocks, 0u);
    // After the clean, `updated_unique_vertex` combines the collapse with the renumbering: `from`
    // leads to the new index of `to`.
    EXPECT_EQ(modifier_.updated_unique_vertex(from), mappings.unique_vertices[to]);
    EXPECT_TRUE(check_brep_topology(model_).empty());
    test::expect_unique_vertices_consistent(model_);
}

}  // namespace
}  // namespace ostra
