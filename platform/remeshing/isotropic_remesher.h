#pragma once

#include <memory>

#include "platform/background/decimate_background_brep.h"
#include "platform/core/basic/export.h"
#include "platform/core/model/brep.h"
#include "platform/remeshing/metric.h"
#include "platform/remeshing/point_insertion.h"
#include "platform/remeshing/relax_blocks.h"
#include "platform/remeshing/relax_model.h"

namespace ostra {

struct SamplingStatistics {
    PointInsertionStatistics lines;
    PointInsertionStatistics surfaces;
    PointInsertionStatistics blocks;
};

// Remeshes every component of a model (lines of edges, triangulated
// surfaces, tetrahedral blocks) in place at the metric's target lengths, in
// phases the caller runs in order: sample() keeps the corners and places new
// vertices along the lines, then over the surfaces, then through the blocks,
// each at metric distance about 1 from the others; decimate() removes the
// model's old vertices, relax() improves the elements, and clean() ends with
// an ordinary, compact model. The model and metric must outlive
// the remesher.
struct IsotropicRemesherOptions {
    // Whether relax() first brings the edges to the target length (splits and
    // collapses) and slides line and surface vertices along the model's
    // original shape (relax_model), which curved models need; otherwise it
    // only moves and flips, and vertices move on flat surfaces only.
    bool adapt_edge_lengths{false};
    ModelRelaxerOptions adaptation;
    // Whether clean() ends by moving the vertices of curved lines and
    // surfaces so that their edges and triangles straddle the model's
    // original shape (balance_chords): without, a coarser mesh of a curved
    // part loses the volume its chords cut off.
    bool balance_chords{false};

    // The settings measured best: edges adapted, and a collapse may cut
    // across a curved surface by a twentieth of the target length, so that
    // curved models coarsen too.
    static IsotropicRemesherOptions best() {
        IsotropicRemesherOptions options{true, {}, true};
        options.adaptation.max_collapse_deviation = 0.05;
        options.adaptation.max_move_volume_change = 0.001;
        return options;
    }
};

class OPENOSTRA_API IsotropicRemesher {
public:
    IsotropicRemesher(BRep& model, const Metric<3>& metric);
    IsotropicRemesher(BRep& model, const Metric<3>& metric,
                      const IsotropicRemesherOptions& options);
    ~IsotropicRemesher();

    SamplingStatistics sample();
    // Removes the vertices that sampling did not place (the model's old
    // vertices), keeping corners, lines and surfaces.
    DecimationStatistics decimate();
    // Improves the elements of the blocks, then of the surfaces (after
    // adapting the edge lengths, under the options).
    RelaxationStatistics relax();
    // Removes the replaced elements and unused vertices, and gives the model
    // back as an ordinary model (its chords balanced under the options).
    // Call once, last.
    void clean();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ostra
