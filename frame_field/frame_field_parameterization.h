#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <vector>

#include "common/export.h"
#include "frame_field/extracted_elements.h"
#include "frame_field/frame_field.h"
#include "platform/core/geometry/point.h"
#include "platform/solvers/linear_solver.h"

namespace ostra {

// A seamless periodic parameterization of a smoothed frame field: three
// parameters per point whose integer level sets follow the frame axes, one
// target length apart.
//
// It solves, per vertex and axis, for the unit complex number e^(2πi·u)
// (variables 6v + 2k and 6v + 2k + 1), with one complex seam equation per
// edge and axis; then reads the fractional parameters back, marks the
// facets around which frames or integer jumps do not close up, and gives
// every other tetrahedron its four corner parameters in the chart of its
// local vertex 0. Results live on the field's solid as the polyhedron
// attribute "Frame Parameterization at corners" (four Point<3> per
// tetrahedron) and the facet attribute "Frame Parameterization Singularities"
// (bool), which the destructor deletes again after normalizing the frames.
//
// Departures from the parameterization and extraction described above, which
// raise the share of a curved model's volume that the hexahedra cover. A
// default-constructed value departs in nothing; best() gives the best
// settings measured.
struct ParameterizationOptions {
    // A facet is singular only when its frames do not close up; where they do
    // but the rounded jumps do not, the tetrahedra keep their charts, and a
    // tetrahedron whose chart is inverted against its frame marks its facets
    // singular instead. Cells only unfold charts across facets, so a wrong
    // jump matters only where it folds a chart.
    bool judge_charts_by_orientation{false};
    // Solves again this many times, each time with extra rows pulling every
    // free unknown toward unit modulus at its phase from the last solve,
    // weighted by renormalization_weight against the seams' 1: without them
    // the unknowns shrink toward zero wherever the seams cannot all hold, and
    // the phases read there are noise.
    index_t renormalization_rounds{0};
    double renormalization_weight{1.};
    // When positive, the solves before the last round stop at this relative
    // residual instead of the solver's: each only gives the phases the next
    // round pulls toward. best() asks 1e-4: on a cylinder of 1.8M
    // tetrahedra the early rounds take 8 iterations instead of 11 and the
    // first 15 instead of 23, and the hexahedra cover the same share.
    double renormalization_tolerance{0.};
    // Two cell candidates whose centres lie closer than this share of a cell
    // are one cell: the later is not built. The default only merges the
    // unfoldings of one cell from different tetrahedra; half a cell also
    // drops cells shifted against one already built, which would overlap it.
    double same_cell_share{0.1};
    // A tetrahedron with a singular facet ends a cell's search only when its
    // facet reaches this far (in parameter units) into the cell's box; one
    // that only grazes the box is passed by.
    double singular_margin{0.};
    // A cell corner up to this far (in parameter units) outside every
    // tetrahedron of the search is placed on the nearest point of the
    // closest one, so that cells reaching slightly past the boundary or past
    // a gap of the charts inside are built (the specified reach is 0.05).
    double corner_reach{0.05};
    // With a corner reach: when positive, a reaching cell is built only if
    // each of its faces that the element model would lay on a block's
    // boundary (all four corners within a fifth of the cell of it) follows
    // that boundary within this share of the cell at its edge midpoints and
    // centre. Without it the element model lays such faces flat on a curved
    // boundary; the remesh's chord balancing gives back most of the volume
    // between them, and best() asks only 0.2: that still turns down faces
    // cut across a fillet (the gmsh L-part at 0.1 keeps 89.8 % of hexahedra
    // instead of 86.1 % with every reaching cell), while a tube 2.5 target
    // sizes in radius keeps the cells on its wall that 0.03 turned down (the
    // torus at 0.14: 60.7 % of hexahedra instead of 48.7 %, the volume within
    // 1.6e-3 instead of 5.5e-4). 0: every reaching cell is built.
    double reach_chord_share{0.};
    // In the filters: the welding tolerance as a share of a cell (specified:
    // a fifth), and, when positive, the smallest scaled Jacobian a kept
    // hexahedron may have, in place of the face-angle bounds. best()
    // asks 0.55: the later steps (wells, vertices moved onto features) can
    // lower it, and the element model keeps at least 0.5 (below).
    double weld_share{0.2};
    double min_scaled_jacobian{0.};
    // When positive, the hexahedra whose scaled Jacobian falls below this
    // once the element model has moved their vertices onto the model's
    // corners, lines and surfaces are left out of it (the model is built
    // again without them): a vertex moved onto a curved surface can fold a
    // hexahedron that the filters kept.
    double min_element_jacobian{0.};
    // When positive, the hexahedra of which a segment between two corners
    // (an edge or a diagonal not lying on the element model's surfaces)
    // leaves the solid by more than this share of its length are left out
    // of the element model too: they straddle a hole or a notch narrower
    // than themselves, and no conforming mesh of the solid holds them.
    // best() asks 0.025: departures between 1 % and 3 % of the edge
    // occur both on hexahedra the remesh built and on ones it could not.
    double max_element_departure{0.};
    // In the filters, a crossing between two hexahedra one of which is
    // already removed removes nothing more, and of two crossing hexahedra the
    // one with fewer kept face neighbours goes.
    bool settle_each_crossing_once{false};
    // In the filters, all crossings are found first and the hexahedron
    // crossing the most goes first, until none is left.
    bool settle_crossings_by_count{false};
    // With settle_crossings_by_count, two hexahedra sharing three corners or
    // more but no facet count as crossing: the element model holds no pair
    // that a conforming mesh could not. It then covers less of the volume
    // (one of each overlapping pair goes), but a remesh that follows it
    // builds more hexahedra.
    bool settle_folded_pairs{false};
    // In the filters, border facets crossing any facet of another
    // hexahedron, not only its border facets, remove one of the two.
    bool check_all_facets{false};
    // Once filtered, of hexahedra on the same side of a facet they share
    // only the best stays (see settle_shared_facets): a facet of three
    // hexahedra makes the element model no mesh.
    bool settle_shared_facets{false};
    // When not empty, the parameterization is solved with the metric's
    // lengths times each of these factors in turn, and the one whose element
    // model covers the most volume is kept (a later one only when it covers
    // 3 % of the blocks more; the search stops at one covering 99.5 % of
    // them). The boundaries lie on
    // integer levels, so a curved wall or a ball some cells and a half
    // across is squeezed or stretched to a whole number of cells, unevenly:
    // the nested spheres at 0.2 (a shell and a ball of 2.5 cells) lose a
    // third of their cells to the filters at the size asked for, and few at
    // 0.95 of it. Empty: the metric's own lengths.
    std::vector<double> size_factors;
    // Layer passes, each followed by a filter run: a second one builds
    // layers where the first left border facets with vertices beyond.
    index_t nb_layer_passes{1};
    // How far (as a share of the target size) from one target size beyond a
    // border facet's vertex an existing vertex may lie and close a layer
    // hexahedron (specified: a fifth); wider takes gaps a curved chart left
    // slightly off one cell.
    double layer_vertex_reach{0.2};
    // How the seams' least-squares system is solved: the method changes how
    // close to the minimiser the solve lands, not which minimiser it seeks.
    // The multigrid over each unknown's two real variables needs about an
    // eighth of the iterations of plain Jacobi conjugate gradients, and at
    // the same tolerance lands closer: Jacobi leaves the smooth part of the
    // error, which the hexahedra see (on a cylinder of 1.8M tetrahedra the
    // hexahedra covered 65 % of the volume instead of 53 %).
    LinearSolverOptions solver{LinearSolverMethod::pair_multigrid};
    // Where extract_elements writes its debug snapshot "hexes.vx_hso3d";
    // empty: the working directory.
    std::filesystem::path snapshot_folder;
    // The factor from the parameterization's coordinates to the user's model
    // units, for the snapshot only: a remesh that works at a reference scale
    // still shows the user hexahedra where the model is.
    double snapshot_to_model_units{1.};

    static ParameterizationOptions best() {
        ParameterizationOptions options;
        options.judge_charts_by_orientation = true;
        options.renormalization_rounds = 5;
        options.renormalization_tolerance = 1e-4;
        options.same_cell_share = 0.5;
        options.singular_margin = 0.45;
        options.settle_each_crossing_once = true;
        options.settle_crossings_by_count = true;
        options.check_all_facets = true;
        options.settle_shared_facets = true;
        options.nb_layer_passes = 2;
        options.layer_vertex_reach = 0.6;
        options.corner_reach = 0.35;
        options.reach_chord_share = 0.2;
        options.weld_share = 0.35;
        options.min_scaled_jacobian = 0.55;
        options.min_element_jacobian = 0.5;
        options.max_element_departure = 0.025;
        options.size_factors = {1., 0.95, 0.9};
        return options;
    }
};

// The field and the metric must outlive it. Neither copyable nor movable.
class OSTRA_HYBRID_API FrameFieldParameterization {
public:
    using CornerParameters = std::array<Point<3>, 4>;

    static constexpr const char* corners_attribute_name =
        "Frame Parameterization at corners";
    static constexpr const char* singularities_attribute_name =
        "Frame Parameterization Singularities";

    // Creates both attributes (or reuses them), enables the solid's facets and
    // builds the nearest-vertex search.
    FrameFieldParameterization(FrameField& field, const Metric<3>& metric);
    FrameFieldParameterization(FrameField& field, const Metric<3>& metric,
                               const ParameterizationOptions& options);
    FrameFieldParameterization(const FrameFieldParameterization&) = delete;
    FrameFieldParameterization& operator=(const FrameFieldParameterization&) = delete;
    ~FrameFieldParameterization();

    // Scales the frames by the inverse metric, solves and fills both
    // attributes (with size_factors, once per factor, each time extracting
    // the element model to measure it, and keeps the best). Throws the Point
    // division error for a zero frame direction; errors of the solver
    // propagate, and with size_factors those of the first extraction.
    void compute_parameterization();

    // The size search in two steps, for a caller choosing between several
    // parameterizations at their first size: compute_first_size() goes as
    // compute_parameterization() with the first factor alone, and
    // search_further_sizes() then tries the others, telling whether one of
    // them is kept (extract_elements() then gives its elements). Without
    // size_factors, the first solves and the second does nothing.
    void compute_first_size();
    bool search_further_sizes();

    // Scales the frames by the metric, extracts the hexahedra of the
    // parameterization's integer grid (cells, welding and filtering, layer
    // hexahedra, filtering, well hexahedra protected in a last filtering),
    // saves them to "hexes.vx_hso3d" in the working directory and builds the
    // element model from them. Before compute_parameterization(), extracts
    // nothing. Logically const: the attributes stay as they are.
    ExtractedElements extract_elements() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ostra
