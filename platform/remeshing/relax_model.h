#pragma once

#include <functional>

#include "platform/core/basic/export.h"
#include "platform/core/model/brep.h"
#include "platform/modification/brep_geometric_modifier.h"
#include "platform/remeshing/metric.h"
#include "platform/remeshing/reference_geometry.h"
#include "platform/remeshing/star_changes.h"

namespace ostra {

// How relax_model reshapes a model's meshes. Lengths are measured in target
// lengths of the metric.
struct ModelRelaxerOptions {
    // Rounds of splits, collapses, flips and moves.
    index_t nb_passes{8};
    // Edges shorter than this are collapsed and longer ones split; a collapse
    // never leaves an edge longer than `max_edge_length`, so the two never
    // undo each other.
    double min_edge_length{0.7};
    double max_edge_length{1.4};
    // A collapse may not leave a tetrahedron (a triangle where no block holds
    // the vertex) worse than this, unless it was already as bad.
    double min_collapse_quality{0.2};
    // A collapse may not move a line or surface farther than this from the
    // vertex it removes: coarsening a curved line or surface cuts across it,
    // which changes the model's shape and volume. The defaults keep a curved
    // model's volume within about 1e-4 (what the hex-dominant remesh needs);
    // IsotropicRemesherOptions::best() trades more for coarser curved parts.
    double max_collapse_deviation{0.002};
    // A move may not change a block's volume by more than this times a
    // target length cubed: sliding a vertex off a crease of a faceted surface
    // cuts across it, and such moves add up.
    double max_move_volume_change{0.0002};
    // Called after each pass: what it throws (a caller's request to stop)
    // ends the relaxation there. Empty: nothing is called.
    std::function<void()> after_pass{};
};

struct ModelRelaxationStatistics {
    index_t nb_splits{0};
    index_t nb_collapses{0};
    index_t nb_moves{0};
    index_t nb_flips{0};
};

// Brings the edges of every line, surface and block to the metric's target
// length and improves the elements, in rounds: edges longer than the options'
// bound are split at their middle (the new vertex then goes onto the
// reference shape of its line or surface), edges shorter than the lower bound
// collapsed where the model stays valid, the blocks relaxed by relax_blocks
// and the surfaces by relax_surfaces (swaps between non-coplanar triangles
// within the volume bound), and every vertex but a corner's moved towards a
// better star, line and surface vertices along the reference shape. Corner
// vertices stay; a vertex stays on the lines
// and surfaces it is on, and the components stay conforming (every change goes through
// the modifier); vertices the modifier locks neither move nor vanish, and an edge between
// two of them is never split. No element is inverted or flattened. Deterministic:
// everything runs in index or length order.
OPENOSTRA_API ModelRelaxationStatistics relax_model(const BRep& model,
                                                    BRepGeometricModifier& modifier,
                                                    const Metric<3>& metric,
                                                    const ReferenceGeometry& reference,
                                                    const ModelRelaxerOptions& options);
// As above, each step of a round looking only near the vertices whose star
// changed since that step last ran through `changes` (everywhere the first
// time): an edge is split or collapsed when one of its ends changed, a
// vertex moved when its star changed. Steps that already ran through
// `changes` (relax_blocks, relax_surfaces) start where they left off.
OPENOSTRA_API ModelRelaxationStatistics relax_model(const BRep& model,
                                                    BRepGeometricModifier& modifier,
                                                    const Metric<3>& metric,
                                                    const ReferenceGeometry& reference,
                                                    const ModelRelaxerOptions& options,
                                                    detail::StarChanges& changes);

}  // namespace ostra
