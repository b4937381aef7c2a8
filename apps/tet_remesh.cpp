#include "apps/tet_remesh.h"

#include "platform/core/basic/timer.h"
#include "platform/remeshing/constant_metric.h"
#include "platform/remeshing/isotropic_remesher.h"
#include "platform/remeshing/remesh_measures.h"

namespace ostra {
namespace {

void write_insertions(std::ostream& report, const char* what,
                      const PointInsertionStatistics& statistics) {
    report << "  " << what << ": " << statistics.nb_inserted << " inserted, "
           << statistics.nb_snapped << " snapped, " << statistics.nb_dropped
           << " dropped\n";
}

}  // namespace

void tet_remesh(BRep& brep, double target_size, std::ostream& report) {
    const double input_volume = measure_remesh(brep, target_size).volume;
    const ConstantMetric<3> metric{target_size};
    IsotropicRemesher remesher{brep, metric, IsotropicRemesherOptions::best()};
    Timer timer;
    const auto sampling = remesher.sample();
    report << "Sampling: " << timer.duration() << '\n';
    write_insertions(report, "lines", sampling.lines);
    write_insertions(report, "surfaces", sampling.surfaces);
    write_insertions(report, "blocks", sampling.blocks);
    timer = Timer{};
    const auto decimation = remesher.decimate();
    report << "Decimation: " << timer.duration() << " (" << decimation.nb_removed
           << " of " << decimation.nb_candidates << " old vertices removed in "
           << decimation.nb_passes << " passes)\n";
    timer = Timer{};
    const auto relaxation = remesher.relax();
    report << "Relaxation: " << timer.duration() << " (" << relaxation.nb_moves
           << " moves, " << relaxation.nb_swaps << " flips, " << relaxation.nb_splits
           << " splits, " << relaxation.nb_collapses << " collapses; worst quality "
           << relaxation.worst_quality_before << " -> " << relaxation.worst_quality_after
           << ")\n";
    timer = Timer{};
    remesher.clean();
    report << "Clean: " << timer.duration() << '\n';

    const auto measures = measure_remesh(brep, target_size);
    report << "Unique vertices: " << measures.nb_unique_vertices << '\n'
           << "Line edges: " << measures.nb_line_edges << '\n'
           << "Surface triangles: " << measures.nb_surface_triangles << '\n'
           << "Tetrahedra: " << measures.nb_tetrahedra << '\n'
           << "Edges within [0.7, 1.4] x size: " << 100. * measures.edge_share_in_range
           << " % of " << measures.nb_edges << " (lengths from "
           << measures.min_edge_ratio << " to " << measures.max_edge_ratio << " x size)\n"
           << "Tetrahedron quality (inradius / circumradius, 1 regular): min "
           << measures.min_quality << ", mean " << measures.mean_quality << '\n'
           << "Inverted or flat tetrahedra: " << measures.nb_inverted << '\n'
           << "Volume: " << measures.volume << " (relative change "
           << (measures.volume - input_volume) / input_volume << ")\n";
}

}  // namespace ostra
