#include "platform/modification/tetrahedral_flips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/mesh/tetrahedral_solid_builder.h"
#include "platform/modification/brep_geometric_modifier.h"
#include "tests/platform/modification/jittered_box_model.h"
#include "tests/platform/modification/modification_checks.h"

namespace ostra {
namespace {

using test::Key;

// The sorted unique-vertex keys of the block's active tetrahedra.
std::multiset<Key> active_tetrahedra(const BRep& model, const Block3D& block,
                                     const BRepGeometricModifier& modifier) {
    std::multiset<Key> keys;
    for (index_t t = 0; t < block.mesh().nb_polyhedra(); ++t) {
        if (modifier.is_tetrahedron_active(block, t)) {
            keys.insert(test::polyhedron_key(model, block, t));
        }
    }
    return keys;
}

struct FlipCounts {
    index_t flip23{0};
    index_t flip32{0};
    index_t flip44{0};
    index_t removal{0};
};

// Random valid flips on the model's blocks: a 2-3 flip of a random facet
// or the removal of a random edge (through the 3-2 or 4-4 flip for rings
// of three or four).
FlipCounts flip_randomly(BRep& model, BRepGeometricModifier& modifier, unsigned seed,
                         index_t attempts) {
    std::mt19937 random{seed};
    FlipCounts counts;
    for (index_t attempt = 0; attempt < attempts; ++attempt) {
        for (const auto& block : model.blocks()) {
            const auto& mesh = block.mesh();
            const auto t = std::uniform_int_distribution<index_t>{
                0, mesh.nb_polyhedra() - 1}(random);
            if (!modifier.is_tetrahedron_active(block, t)) continue;
            const auto f = static_cast<local_index_t>(random() % 4);
            if (random() % 2 == 0) {
                if (modifier.is_flip23_valid(block, {t, f})) {
                    EXPECT_EQ(modifier.flip23(block, {t, f}).size(), 3u);
                    ++counts.flip23;
                }
                continue;
            }
            const PolyhedronFacetEdge edge{{t, f},
                                           static_cast<local_index_t>(random() % 3)};
            if (modifier.is_flip32_valid(block, edge)) {
                EXPECT_EQ(modifier.flip32(block, edge).size(), 2u);
                ++counts.flip32;
            } else if (modifier.is_flip44_valid(block, edge)) {
                EXPECT_EQ(modifier.flip44(block, edge).size(), 4u);
                ++counts.flip44;
            } else if (modifier.is_edge_removal_valid(block, edge)) {
                modifier.remove_edge(block, edge);
                ++counts.removal;
            }
        }
    }
    return counts;
}

class RandomFlips : public testing::TestWithParam<unsigned> {};

TEST_P(RandomFlips, KeepVolumeOrientationAndConformityOfABoxAndATwoBlockModelWithALine) {
    for (const auto& options :
         {TetrahedralBoxModelOptions{{3, 3, 3}, 1, 1., BoxInternalLine::none},
          TetrahedralBoxModelOptions{{2, 2, 3}, 2, 1., BoxInternalLine::along_z}}) {
        auto model = test::create_jittered_box_model(options, 0.1, GetParam());
        BRepBuilder builder{model};
        BRepGeometricModifier modifier{model, builder};
        const auto volume = test::active_volume(model, modifier);
        std::map<uuid, index_t> nb_input_tetrahedra;
        for (const auto& block : model.blocks()) {
            nb_input_tetrahedra[block.id()] = block.mesh().nb_polyhedra();
        }
        const auto counts = flip_randomly(model, modifier, GetParam(), 3000);
        EXPECT_GT(counts.flip23, 10u);
        EXPECT_GT(counts.flip32, 0u);
        EXPECT_GT(counts.flip44 + counts.removal, 10u);
        ASSERT_NO_FATAL_FAILURE(test::expect_active_model_conforming(model, modifier));
        EXPECT_NEAR(test::active_volume(model, modifier), volume, 1e-9);

        // Every active tetrahedron descends from an input one, and an input
        // tetrahedron no flip touched is its own descendant.
        for (const auto& block : model.blocks()) {
            const auto& mesh = block.mesh();
            std::vector<bool> reached(mesh.nb_polyhedra(), false);
            for (index_t t = 0; t < nb_input_tetrahedra.at(block.id()); ++t) {
                const auto descendants = modifier.updated_tetrahedra(block, t);
                if (mesh.is_polyhedron_active(t)) {
                    EXPECT_EQ(descendants, std::vector<index_t>{t});
                }
                for (const auto d : descendants) {
                    EXPECT_TRUE(mesh.is_polyhedron_active(d));
                    reached[d] = true;
                }
            }
            for (index_t t = 0; t < mesh.nb_polyhedra(); ++t) {
                EXPECT_EQ(reached[t], mesh.is_polyhedron_active(t))
                    << "tetrahedron " << t;
            }
        }

        const auto mappings = modifier.clean();
        EXPECT_EQ(mappings.unique_vertices.size(), model.nb_unique_vertices());
        ASSERT_NO_FATAL_FAILURE(test::expect_active_model_conforming(model, modifier));
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomFlips, testing::Values(3u, 17u, 29u));

class BoxFlips : public testing::Test {
protected:
    explicit BoxFlips(const TetrahedralBoxModelOptions& options =
                          {{2, 2, 3}, 1, 1., BoxInternalLine::along_z})
        : model_(test::create_jittered_box_model(options, 0.1, 5)),
          builder_(model_),
          modifier_(model_, builder_),
          block_(*model_.blocks().begin()) {}

    // A facet edge of an active tetrahedron joining the two unique vertices.
    PolyhedronFacetEdge block_edge(index_t u, index_t v) const {
        const auto a = model_.component_mesh_vertices(u, block_.id()).front();
        const auto b = model_.component_mesh_vertices(v, block_.id()).front();
        const auto edge = detail::BlockFlips{model_, block_}.facet_edge(a, b);
        EXPECT_TRUE(edge);
        return *edge;
    }

    BRep model_;
    BRepBuilder builder_;
    BRepGeometricModifier modifier_;
    const Block3D& block_;
};

// A box whose inner vertices are all in general position.
class InnerBoxFlips : public BoxFlips {
protected:
    InnerBoxFlips() : BoxFlips({{3, 3, 3}, 1, 1., BoxInternalLine::none}) {}
};

TEST_F(InnerBoxFlips, Flip23ThenFlip32OfTheNewEdgeGivesTheTetrahedraBack) {
    const auto before = active_tetrahedra(model_, block_, modifier_);
    const auto& mesh = block_.mesh();
    for (index_t t = 0; t < mesh.nb_polyhedra(); ++t) {
        for (local_index_t f = 0; f < 4; ++f) {
            if (!modifier_.is_flip23_valid(block_, {t, f})) continue;
            const auto other = *mesh.polyhedron_adjacent({t, f});
            const auto created = modifier_.flip23(block_, {t, f});
            EXPECT_FALSE(modifier_.is_tetrahedron_active(block_, t));
            // Both replaced tetrahedra turned into the three new ones.
            EXPECT_EQ(modifier_.updated_tetrahedra(block_, t), created);
            EXPECT_EQ(modifier_.updated_tetrahedra(block_, other), created);
            // The new edge joins the two opposite vertices, first in each
            // new tetrahedron.
            const auto vertices = mesh.polyhedron_vertices(created[0]);
            const auto edge =
                detail::BlockFlips{model_, block_}.facet_edge(vertices[0], vertices[1]);
            ASSERT_TRUE(edge);
            ASSERT_TRUE(modifier_.is_flip32_valid(block_, *edge));
            modifier_.flip32(block_, *edge);
            EXPECT_EQ(active_tetrahedra(model_, block_, modifier_), before);
            return;
        }
    }
    FAIL() << "no valid 2-3 flip";
}

// Where the mesh folds, a tetrahedron outside an edge's ring may already
// have a facet the edge's removal would make: the facet would end shared by
// three tetrahedra. Here a 2-3 flip is undone by the 3-2 flip of its edge,
// which is refused once another tetrahedron holds the facet it would restore.
TEST_F(InnerBoxFlips, AnEdgeRemovalRemakingAFacetHeldElsewhereIsRefused) {
    const auto& mesh = block_.mesh();
    for (index_t t = 0; t < mesh.nb_polyhedra(); ++t) {
        for (local_index_t f = 0; f < 4; ++f) {
            if (!modifier_.is_flip23_valid(block_, {t, f})) continue;
            const auto facet = mesh.polyhedron_facet_vertices({t, f});
            const auto created = modifier_.flip23(block_, {t, f});
            const auto vertices = mesh.polyhedron_vertices(created[0]);
            const auto edge =
                detail::BlockFlips{model_, block_}.facet_edge(vertices[0], vertices[1]);
            ASSERT_TRUE(edge);
            ASSERT_TRUE(modifier_.is_flip32_valid(block_, *edge));
            index_t far = 0;
            while (std::find(facet.begin(), facet.end(), far) != facet.end() ||
                   far == vertices[0] || far == vertices[1]) {
                ++far;
            }
            TetrahedralSolidBuilder<3>::create(
                dynamic_cast<TetrahedralSolid<3>&>(
                    builder_.modifiable_block(block_.id()).modifiable_mesh()))
                ->create_tetrahedron({facet[0], facet[1], facet[2], far});
            EXPECT_FALSE(modifier_.is_flip32_valid(block_, *edge));
            EXPECT_FALSE(modifier_.is_edge_removal_valid(block_, *edge));
            return;
        }
    }
    FAIL() << "no valid 2-3 flip";
}

// A flip follows its validity test, which it may not plan again; but when
// the mesh changed in between (through the modifier or behind its back), the
// flip judges the mesh as it is now and refuses what became invalid.
TEST(FlipAfterItsTest, RefusesAFlipThatBecameInvalidInBetween) {
    enum class Change { split, moved_by_modifier, moved_by_builder, created_by_builder };
    for (const auto change : {Change::split, Change::moved_by_modifier,
                              Change::moved_by_builder, Change::created_by_builder}) {
        auto model = test::create_jittered_box_model(
            {{3, 3, 3}, 1, 1., BoxInternalLine::none}, 0.1, 5);
        BRepBuilder builder{model};
        BRepGeometricModifier modifier{model, builder};
        const auto& block = *model.blocks().begin();
        const auto& mesh = block.mesh();
        std::optional<PolyhedronFacet> facet;
        for (index_t t = 0; t < mesh.nb_polyhedra() && !facet; ++t) {
            for (local_index_t f = 0; f < 4 && !facet; ++f) {
                if (modifier.is_flip23_valid(block, {t, f}))
                    facet = PolyhedronFacet{t, f};
            }
        }
        ASSERT_TRUE(facet);
        // Moving the facet's opposite vertex onto the neighbour's flattens
        // the new tetrahedra.
        const auto d = mesh.polyhedron_vertex({facet->polyhedron, facet->facet_id});
        const auto back = *mesh.polyhedron_adjacent_facet(*facet);
        const auto e = mesh.polyhedron_vertex({back.polyhedron, back.facet_id});
        const auto unique_d = model.unique_vertex({block.component_id(), d});
        const auto at_e = mesh.point(e);
        switch (change) {
            case Change::split:
                modifier.split_tetrahedron(block, facet->polyhedron,
                                           mesh.polyhedron_barycenter(facet->polyhedron));
                break;
            case Change::moved_by_modifier:
                modifier.move_unique_vertex(unique_d, at_e);
                break;
            case Change::moved_by_builder:
                builder.set_point(unique_d, at_e);
                break;
            case Change::created_by_builder: {
                // A tetrahedron holding the edge the flip would make.
                const auto facet_vertices = mesh.polyhedron_facet_vertices(*facet);
                TetrahedralSolidBuilder<3>::create(
                    dynamic_cast<TetrahedralSolid<3>&>(
                        builder.modifiable_block(block.id()).modifiable_mesh()))
                    ->create_tetrahedron({d, e, facet_vertices[0], facet_vertices[1]});
                break;
            }
        }
        EXPECT_THROW(modifier.flip23(block, *facet), OpenOstraException);
    }
}

TEST_F(BoxFlips, RefusesFlipsOfBorderFacetsLineEdgesAndBorderEdges) {
    const auto& mesh = block_.mesh();
    std::optional<PolyhedronFacet> border;
    for (index_t t = 0; t < mesh.nb_polyhedra(); ++t) {
        for (local_index_t f = 0; f < 4; ++f) {
            if (!mesh.is_polyhedron_facet_on_border({t, f})) continue;
            EXPECT_FALSE(modifier_.is_flip23_valid(block_, {t, f}));
            border = PolyhedronFacet{t, f};
        }
    }
    ASSERT_TRUE(border);
    EXPECT_THROW(modifier_.flip23(block_, *border), OpenOstraException);
    // The internal line runs along z through grid column (1, 1): unique
    // vertices 1 + 3 * (1 + 3 * k) for k = 1, 2; grid points 3 x 3 x 4.
    const auto line_edge = block_edge(13, 22);
    EXPECT_FALSE(modifier_.is_edge_removal_valid(block_, line_edge));
    EXPECT_FALSE(modifier_.is_flip32_valid(block_, line_edge));
    EXPECT_FALSE(modifier_.is_flip44_valid(block_, line_edge));
    EXPECT_THROW(modifier_.remove_edge(block_, line_edge), OpenOstraException);
    // An edge on the box's bottom face.
    EXPECT_FALSE(modifier_.is_edge_removal_valid(block_, block_edge(0, 1)));
}

}  // namespace
}  // namespace ostra
