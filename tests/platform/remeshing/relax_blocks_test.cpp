/*
 * Tests the block and surface relaxers on a poor mesh: a box sampled at 0.4 and cleaned with its
 * old vertices kept. Each test builds a fresh SampledBox, then a BRepBuilder and a
 * BRepGeometricModifier over its model, and passes that modifier to relax_blocks and
 * relax_surfaces. The checks compare measure_remesh before and after, read the statistics each
 * call returns, and show how a vertex mask and the swap_edges option limit what the relaxers may
 * change.
 */
#include "platform/remeshing/relax_blocks.h"

#include <gtest/gtest.h>

#include "platform/core/model/brep_topology_check.h"
#include "platform/remeshing/isotropic_remesher.h"
#include "platform/remeshing/relax_surfaces.h"
#include "platform/remeshing/remesh_measures.h"
#include "tests/platform/remeshing/box_sampling_fixture.h"

namespace ostra {
namespace {

// A box sampled at 0.4 and cleaned, its old vertices kept: many poor
// elements.
struct SampledBox : BoxSampling {
    // sample() runs before clean(); the remesher is local to the constructor, so only its effect
    // on model outlives it.
    SampledBox() : BoxSampling{0.4} {
        IsotropicRemesher remesher{model, metric};
        remesher.sample();
        remesher.clean();
    }
};

TEST(Relaxation, RaisesTheWorstQualityAndKeepsTheModelValid) {
    SampledBox box;
    const auto before = measure_remesh(box.model, 0.4);
    BRepBuilder builder{box.model};
    BRepGeometricModifier modifier{box.model, builder};
    // Blocks are relaxed before surfaces, both through the same modifier, and clean() runs only
    // after both, so the second measure sees the cleaned model.
    const auto blocks = relax_blocks(box.model, modifier);
    const auto surfaces = relax_surfaces(box.model, modifier, SurfaceRelaxerOptions<3>{});
    modifier.clean();
    const auto after = measure_remesh(box.model, 0.4);

    // Neither pass may lower its worst quality, and the mean must rise. Volume, vertex count and
    // topology must not change, so only moves and swaps are allowed.
    EXPECT_GT(blocks.nb_swaps, 0u);
    EXPECT_GE(blocks.worst_quality_after, blocks.worst_quality_before);
    EXPECT_GE(surfaces.worst_quality_after, surfaces.worst_quality_before);
    EXPECT_GT(after.mean_quality, before.mean_quality);
    EXPECT_EQ(after.nb_inverted, 0u);
    EXPECT_NEAR(after.volume, before.volume, 1e-12);
    EXPECT_EQ(after.nb_unique_vertices, before.nb_unique_vertices);
    EXPECT_EQ(check_brep_topology(box.model), std::vector<std::string>{});
}

TEST(Relaxation, LooksOnlyNearTheMarkedVertices) {
    SampledBox box;
    BRepBuilder builder{box.model};
    BRepGeometricModifier modifier{box.model, builder};
    // One entry per unique vertex, all false: with nothing marked, neither relaxer may move or
    // swap anything.
    const std::vector<bool> none(box.model.nb_unique_vertices(), false);
    const auto blocks = relax_blocks(box.model, modifier, none);
    const auto surfaces =
        relax_surfaces(box.model, modifier, SurfaceRelaxerOptions<3>{}, none);
    EXPECT_EQ(blocks.nb_moves + blocks.nb_swaps + surfaces.nb_moves + surfaces.nb_swaps,
              0u);

    // Marking everything is the whole relaxation.
    const std::vector<bool> all(box.model.nb_unique_vertices(), true);
    // The same modifier is reused, and the empty passes changed nothing, so this run starts from
    // the sampled box as it was.
    EXPECT_GT(relax_blocks(box.model, modifier, all).nb_moves, 0u);
}

// Two runs on one model: the first, with swaps off, may move vertices, and the second must still
// find edges worth swapping.
TEST(Relaxation, SurfaceSwapsOnlyWhenAllowed) {
    SampledBox box;
    BRepBuilder builder{box.model};
    BRepGeometricModifier modifier{box.model, builder};
    SurfaceRelaxerOptions<3> options;
    options.swap_edges = false;
    EXPECT_EQ(relax_surfaces(box.model, modifier, options).nb_swaps, 0u);
    options.swap_edges = true;
    EXPECT_GT(relax_surfaces(box.model, modifier, options).nb_swaps, 0u);
}

}  // namespace
}  // namespace ostra
