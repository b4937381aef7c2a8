/*
 * Remeshes a BRep in place at a constant target size with one IsotropicRemesher. Its phases run in
 * a fixed order: sample, decimate, relax, then clean. Each phase runs inside its own
 * ProgressLogger block, which gives the display a phase with its result text. The model is
 * measured before and after, and the counts, edge lengths, quality and relative volume change are
 * written to report.
 */
#include "apps/tet_remesh.h"

#include "absl/strings/str_cat.h"
#include "analysis/figure_text.h"
#include "platform/core/basic/progress_logger.h"
#include "platform/remeshing/constant_metric.h"
#include "platform/remeshing/isotropic_remesher.h"
#include "platform/remeshing/remesh_measures.h"

namespace ostra {
namespace {

std::string insertions(const char* what, const PointInsertionStatistics& statistics) {
    return absl::StrCat(what, " ", statistics.nb_inserted, " inserted, ",
                        statistics.nb_snapped, " snapped, ", statistics.nb_dropped,
                        " dropped");
}

}  // namespace

void tet_remesh(BRep& brep, double target_size, std::ostream& report) {
    // Measured before the remesher touches brep, so the final relative change compares against the
    // input.
    const double input_volume = measure_remesh(brep, target_size).volume;
    const ConstantMetric<3> metric{target_size};
    IsotropicRemesher remesher{brep, metric, IsotropicRemesherOptions::best()};
    {
        // Each phase object lives only for its block, and set_result is called while it is alive,
        // so every phase closes before the next starts.
        ProgressLogger phase{0, "Resampling"};
        const auto sampling = remesher.sample();
        phase.set_result(absl::StrCat(insertions("lines", sampling.lines), "; ",
                                      insertions("surfaces", sampling.surfaces), "; ",
                                      insertions("blocks", sampling.blocks)));
    }
    {
        ProgressLogger phase{0, "Decimation"};
        const auto decimation = remesher.decimate();
        phase.set_result(absl::StrCat(decimation.nb_removed, " of ",
                                      decimation.nb_candidates, " old vertices removed in ",
                                      decimation.nb_passes, " passes"));
    }
    {
        ProgressLogger phase{0, "Relaxation"};
        const auto relaxation = remesher.relax();
        phase.set_result(absl::StrCat(
            relaxation.nb_moves, " moves, ", relaxation.nb_swaps, " flips, ",
            relaxation.nb_splits, " splits, ", relaxation.nb_collapses,
            " collapses; smallest 3 r / R ", figure_text(relaxation.worst_quality_before),
            " -> ", figure_text(relaxation.worst_quality_after)));
    }
    {
        // Cleaning returns nothing to report, so no result is set.
        const ProgressLogger phase{0, "Cleaning"};
        remesher.clean();
    }

    // Measured after all four phases, on the same brep.
    const auto measures = measure_remesh(brep, target_size);
    // The relative change is (after - before) / before; for example, 1.02 after 1.00 gives 0.02.
    report << "Unique vertices: " << measures.nb_unique_vertices << '\n'
           << "Line edges: " << measures.nb_line_edges << '\n'
           << "Surface triangles: " << measures.nb_surface_triangles << '\n'
           << "Tetrahedra: " << measures.nb_tetrahedra << '\n'
           << "Edges within [0.7, 1.4] x size: " << percent_text(measures.edge_share_in_range)
           << " of " << measures.nb_edges << " (lengths from "
           << figure_text(measures.min_edge_ratio) << " to "
           << figure_text(measures.max_edge_ratio) << " x size)\n"
           << "Tetrahedra, 3 r / R: smallest " << figure_text(measures.min_quality)
           << ", mean " << figure_text(measures.mean_quality) << '\n'
           << "Inverted or flat tetrahedra: " << measures.nb_inverted << '\n'
           << "Volume: " << figure_text(measures.volume) << " (relative change "
           << figure_text((measures.volume - input_volume) / input_volume) << ")\n";
}

}  // namespace ostra
