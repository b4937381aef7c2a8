/*
 * Stress-tests the geometric modifier by applying a few hundred random tetrahedron splits, edge
 * splits, edge collapses and vertex moves to a model, each only when its validity check accepts
 * it. A fixture snapshots the original features and tetrahedron counts before anything changes. It
 * then mirrors every collapse in its own table of where each unique vertex should end up. After
 * the run the test checks conformity, feature preservation and the modifier's history against
 * brute-force scans. It then cleans the model and checks that the history still agrees through the
 * returned index mappings.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "platform/core/geometry/point_segment_distance.h"
#include "platform/core/geometry/point_triangle_distance.h"
#include "platform/core/model/brep_builder.h"
#include "platform/core/model/brep_topology_check.h"
#include "platform/core/model/io/brep_file.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "platform/modification/brep_geometric_modifier.h"
#include "platform/modification/edge_collapse.h"
#include "platform/modification/split_validity.h"
#include "platform/modification/vertex_relocation.h"
#include "tests/platform/core/model/model_checks.h"
#include "tests/platform/modification/modification_checks.h"

namespace ostra {
namespace {

// Largest distance allowed between a vertex and the original feature geometry it must stay on.
constexpr double ON_FEATURE_TOLERANCE{1e-9};

// The model's features as they were before any modification.
struct Features {
    // Snapshot of the unmodified model: every corner vertex with its point, plus copies of every
    // line segment and surface triangle, grouped by component id.
    explicit Features(const BRep& model) {
        for (const auto& corner : model.corners()) {
            for (index_t v = 0; v < corner.mesh().nb_vertices(); ++v) {
                corners.emplace_back(model.unique_vertex({corner.component_id(), v}),
                                     corner.mesh().point(v));
            }
        }
        for (const auto& line : model.lines()) {
            for (index_t e = 0; e < line.mesh().nb_edges(); ++e) {
                lines[line.id()].push_back(line.mesh().segment(e));
            }
        }
        for (const auto& surface : model.surfaces()) {
            const auto& mesh = surface.mesh();
            for (index_t p = 0; p < mesh.nb_polygons(); ++p) {
                const auto vertices = mesh.polygon_vertices(p);
                // Only the first three vertices are read, so surface polygons are treated as
                // triangles.
                surfaces[surface.id()].push_back({mesh.point(vertices[0]),
                                                  mesh.point(vertices[1]),
                                                  mesh.point(vertices[2])});
            }
        }
    }

    // Corners have not moved; every vertex of a line (surface) used by an
    // active element lies on the line's (surface's) original elements.
    void expect_kept(const BRep& model) const {
        // Corner points are compared exactly, not within the tolerance, so no applied operation
        // may move a corner at all.
        for (const auto& [unique_vertex, point] : corners) {
            EXPECT_EQ(test::point_of(
                          model, model.component_mesh_vertices(unique_vertex).front()),
                      point);
        }
        for (const auto& line : model.lines()) {
            for (index_t e = 0; e < line.mesh().nb_edges(); ++e) {
                if (!line.mesh().is_edge_active(e)) continue;
                for (const auto vertex : line.mesh().edge_vertices(e)) {
                    EXPECT_TRUE(on_any(line.mesh().point(vertex), lines.at(line.id())))
                        << "line vertex " << vertex;
                }
            }
        }
        for (const auto& surface : model.surfaces()) {
            for (index_t p = 0; p < surface.mesh().nb_polygons(); ++p) {
                if (!surface.mesh().is_polygon_active(p)) continue;
                for (const auto vertex : surface.mesh().polygon_vertices(p)) {
                    EXPECT_TRUE(
                        on_any(surface.mesh().point(vertex), surfaces.at(surface.id())))
                        << "surface vertex " << vertex;
                }
            }
        }
    }

    // Linear scan over the original elements; returns true as soon as one lies within
    // ON_FEATURE_TOLERANCE and false for an empty list, like the triangle overload below.
    static bool on_any(const Point<3>& point,
                       const std::vector<OwnerSegment<3>>& segments) {
        for (const auto& segment : segments) {
            if (point_segment_distance(point, segment).distance <= ON_FEATURE_TOLERANCE) {
                return true;
            }
        }
        return false;
    }
    static bool on_any(const Point<3>& point,
                       const std::vector<OwnerTriangle<3>>& triangles) {
        for (const auto& triangle : triangles) {
            if (point_triangle_distance(point, triangle).distance <=
                ON_FEATURE_TOLERANCE) {
                return true;
            }
        }
        return false;
    }

    // Unique vertex index paired with its original point, one entry per corner mesh vertex.
    std::vector<std::pair<index_t, Point<3>>> corners;
    // Original segments (and triangles below) keyed by component id; expect_kept looks them up
    // with at, so each line and surface checked must have existed when the snapshot was taken.
    std::map<uuid, std::vector<OwnerSegment<3>>> lines;
    std::map<uuid, std::vector<OwnerTriangle<3>>> surfaces;
};

// One test instance: a model name, either "box" or a file under the data directory, and the seed
// of its random sequence.
struct Scenario {
    std::string name;
    unsigned seed;
};

// "box" builds a generated tetrahedral box in memory; any other name is read as a file relative to
// OSTRA_DATA_DIR.
BRep scenario_model(const std::string& name) {
    if (name == "box") {
        return create_tetrahedral_box_model({{3, 3, 3}, 2, 1., BoxInternalLine::along_z});
    }
    return load_brep_file(std::string{OSTRA_DATA_DIR} + "/" + name);
}

class InterleavedModifications : public testing::TestWithParam<Scenario> {
protected:
    // Members are initialized in declaration order, so features_ snapshots the model after the
    // builder and modifier are attached but before any change. random_ is seeded per instance, so
    // each seed replays the same operations.
    InterleavedModifications()
        : model_(scenario_model(GetParam().name)),
          builder_(model_),
          modifier_(model_, builder_),
          features_(model_),
          random_(GetParam().seed) {
        for (const auto& block : model_.blocks()) {
            blocks_.push_back(&block);
            // Original tetrahedron count per block; expect_history_agrees asks the history about
            // exactly these indices.
            nb_original_tetrahedra_.push_back(block.mesh().nb_polyhedra());
        }
        // Before any collapse every unique vertex maps to itself.
        for (index_t u = 0; u < model_.nb_unique_vertices(); ++u) expected_.push_back(u);
    }

    double uniform(double low, double high) {
        return std::uniform_real_distribution<double>{low, high}(random_);
    }

    // A random active tetrahedron and two of its vertices.
    void pick(const Block3D*& block, index_t& tetrahedron,
              std::array<local_index_t, 2>& ends) {
        // A block is chosen uniformly, then tetrahedron indices are drawn until an active one
        // turns up, because the index range also covers inactive tetrahedra.
        block = blocks_[std::uniform_int_distribution<std::size_t>{
            0, blocks_.size() - 1}(random_)];
        const auto& mesh = block->mesh();
        do {
            tetrahedron = std::uniform_int_distribution<index_t>{
                0, mesh.nb_polyhedra() - 1}(random_);
        } while (!mesh.is_polyhedron_active(tetrahedron));
        ends[0] =
            static_cast<local_index_t>(std::uniform_int_distribution<int>{0, 3}(random_));
        // Adding 1 to 3 modulo 4 keeps the second end distinct from the first: ends[0] = 3 with an
        // offset of 2 gives ends[1] = 1.
        ends[1] = static_cast<local_index_t>(
            (ends[0] + std::uniform_int_distribution<int>{1, 3}(random_)) % 4);
    }

    // One random operation, applied when its validity test allows it;
    // returns whether it was applied.
    bool modify_randomly() {
        const Block3D* block = nullptr;
        index_t tetrahedron = NO_ID;
        std::array<local_index_t, 2> ends{};
        pick(block, tetrahedron, ends);
        const auto& mesh = block->mesh();
        const auto a = mesh.polyhedron_vertex({tetrahedron, ends[0]});
        const auto b = mesh.polyhedron_vertex({tetrahedron, ends[1]});
        // Collapses and moves act on unique indices, which are also what the expected_ table
        // tracks.
        const auto unique_a = model_.unique_vertex({block->component_id(), a});
        const auto unique_b = model_.unique_vertex({block->component_id(), b});
        const auto& pa = mesh.point(a);
        const auto& pb = mesh.point(b);
        // Selects the operation: 0 splits the tetrahedron at its barycenter, 1 splits edge a-b, 2
        // collapses it, and 3 moves a.
        const auto kind = std::uniform_int_distribution<int>{0, 3}(random_);
        switch (kind) {
            case 0: {
                const auto point = mesh.polyhedron_barycenter(tetrahedron);
                if (!is_split_tetrahedron_valid(model_, *block, tetrahedron, point))
                    return false;
                modifier_.split_tetrahedron(*block, tetrahedron, point);
                break;
            }
            case 1: {
                // The two ends are distinct local vertices of one tetrahedron, so a facet edge
                // joining a and b is looked up there.
                const auto edge =
                    mesh.polyhedron_facet_edge_from_vertices({a, b}, tetrahedron).value();
                // t in [0.3, 0.7] keeps the split point away from both ends; t = 0.5 gives the
                // midpoint.
                const auto t = uniform(0.3, 0.7);
                const auto point = pa * (1 - t) + pb * t;
                if (!is_split_edge_valid(model_, *block, edge, point)) return false;
                modifier_.split_edge(*block, edge, point);
                break;
            }
            case 2: {
                // The collapse target is b's point, a's point or the midpoint, each with equal
                // chance.
                const Point<3> choices[] = {pb, pa, (pa + pb) * 0.5};
                const auto& point =
                    choices[std::uniform_int_distribution<int>{0, 2}(random_)];
                if (!is_collapse_edge_valid(model_, unique_a, unique_b, point))
                    return false;
                modifier_.collapse_edge(unique_a, unique_b, point);
                // The collapse merges a into b, so every vertex expected to end at a now ends at
                // b, which also redirects chains. If 4 had collapsed into 9 and 9 now collapses
                // into 12, both expected_[4] and expected_[9] become 12.
                for (auto& expected : expected_) {
                    if (expected == unique_a) expected = unique_b;
                }
                break;
            }
            default: {
                // Moves a between a tenth and four tenths of the way toward b.
                const auto t = uniform(0.1, 0.4);
                const auto point = pa * (1 - t) + pb * t;
                if (!is_move_unique_vertex_valid(model_, unique_a, point)) return false;
                modifier_.move_unique_vertex(unique_a, point);
                break;
            }
        }
        // Counted only for applied operations; rejected attempts returned above.
        ++nb_applied_[kind];
        // Operations that create unique vertices extend the table; each new vertex maps to itself,
        // its index being its position.
        while (expected_.size() < model_.nb_unique_vertices()) {
            expected_.push_back(static_cast<index_t>(expected_.size()));
        }
        return true;
    }

    // The history answers what brute force finds: every active tetrahedron
    // descends from an original one, every descendant is active, and every
    // unique vertex maps to where the collapses took it.
    void expect_history_agrees() {
        // Per block, the union of the descendants of all original tetrahedra must equal the set of
        // active tetrahedra: none lost, none extra, and each reported descendant active.
        for (std::size_t b = 0; b < blocks_.size(); ++b) {
            const auto& block = *blocks_[b];
            std::set<index_t> descendants;
            for (index_t t = 0; t < nb_original_tetrahedra_[b]; ++t) {
                for (const auto d : modifier_.updated_tetrahedra(block, t)) {
                    EXPECT_TRUE(block.mesh().is_polyhedron_active(d));
                    descendants.insert(d);
                }
            }
            std::set<index_t> active;
            for (index_t t = 0; t < block.mesh().nb_polyhedra(); ++t) {
                if (block.mesh().is_polyhedron_active(t)) active.insert(t);
            }
            EXPECT_EQ(descendants, active);
        }
        // Covers every unique vertex known so far, including those created during the run.
        for (index_t u = 0; u < expected_.size(); ++u) {
            EXPECT_EQ(modifier_.updated_unique_vertex(u), expected_[u])
                << "unique vertex " << u;
        }
    }

    // builder_ and modifier_ refer to model_ and features_ reads it, so model_ must be declared
    // first.
    BRep model_;
    BRepBuilder builder_;
    BRepGeometricModifier modifier_;
    Features features_;
    std::mt19937 random_;
    std::vector<const Block3D*> blocks_;
    std::vector<index_t> nb_original_tetrahedra_;
    std::vector<index_t> expected_;
    // Per kind: tetrahedron splits, edge splits, collapses, relocations.
    std::array<index_t, 4> nb_applied_{};
};

TEST_P(InterleavedModifications, KeepTheModelValidAndTheHistoryExact) {
    // Counts attempts, not operations: validity checks reject some, so fewer than 600 are applied.
    for (index_t attempt = 0; attempt < 600; ++attempt) modify_randomly();
    // Each of the four kinds must have been applied more than ten times, so the run really
    // interleaves them.
    for (const auto nb_applied : nb_applied_) EXPECT_GT(nb_applied, 10u);
    // A failed adjacency assertion is fatal inside the check; this wrapper stops the test before
    // later checks run on broken adjacency.
    ASSERT_NO_FATAL_FAILURE(test::expect_active_model_conforming(model_, modifier_));
    test::expect_unique_vertex_points_agree(model_);
    features_.expect_kept(model_);
    expect_history_agrees();

    // Returned mappings translate pre-clean indices into the cleaned numbering, which the loop
    // below relies on.
    const auto mappings = modifier_.clean();
    // After cleaning, the model must pass the full topology check, not only the active-element
    // checks.
    EXPECT_TRUE(check_brep_topology(model_).empty());
    test::expect_unique_vertices_consistent(model_);
    ASSERT_NO_FATAL_FAILURE(test::expect_active_model_conforming(model_, modifier_));
    // updated_unique_vertex now answers in the cleaned numbering, so the pre-clean expected target
    // is translated through the mapping before comparison.
    for (index_t u = 0; u < expected_.size(); ++u) {
        EXPECT_EQ(modifier_.updated_unique_vertex(u),
                  mappings.unique_vertices[expected_[u]]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, InterleavedModifications,
    testing::Values(Scenario{"box", 3}, Scenario{"box", 17}, Scenario{"box", 29},
                    Scenario{"two_cubes.msh", 5}, Scenario{"two_cubes.msh", 8}),
    [](const testing::TestParamInfo<Scenario>& scenario) {
        // Everything from the first dot is dropped, so "two_cubes.msh" with seed 5 becomes
        // "two_cubes_5". "box" has no dot, so find returns npos, the whole name is kept and seed 3
        // gives "box_3".
        auto name = scenario.param.name.substr(0, scenario.param.name.find('.'));
        return name + "_" + std::to_string(scenario.param.seed);
    });

}  // namespace
}  // namespace ostra
