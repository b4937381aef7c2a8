/*
 * Writes a mesh quality report as plain lines for people: polyhedron and surface polygon counts,
 * the volume with the hexahedra's shares, one line per quality measure, then the counts of
 * conformity problems.
 */
#include "analysis/quality_text.h"

#include "analysis/figure_text.h"

namespace ostra {
namespace {

void write_measure(const char* name, const QualityMeasure& measure, std::ostream& out) {
    // A measure over no elements has no meaningful smallest value or mean, so its line is left
    // out.
    if (measure.nb_elements == 0) return;
    out << name << ": smallest " << figure_text(measure.minimum) << ", mean "
        << figure_text(measure.mean) << '\n';
}

}  // namespace

void write_quality_text(const MeshQualityReport& report, std::ostream& out) {
    const auto& counts = report.nb_polyhedra;
    // The nb_polyhedra indexes follow the printed order: 3 hexahedra, 2 prisms, 1 pyramids, 0
    // tetrahedra. In nb_polygons, 1 is quadrangles, 0 triangles and 2 larger polygons.
    out << "Polyhedra: " << counts[3] << " hexahedra, " << counts[2] << " prisms, "
        << counts[1] << " pyramids, " << counts[0] << " tetrahedra\n"
        << "Surface polygons: " << report.nb_polygons[1] << " quadrangles, "
        << report.nb_polygons[0] << " triangles, " << report.nb_polygons[2] << " larger\n"
        << "Volume: " << figure_text(report.volume)
        << " (hexahedra: " << percent_text(report.hexahedra_count_share) << " of the count, "
        << percent_text(report.hexahedra_volume_share) << " of the volume)\n";
    for (const auto& named : report.measures())
        write_measure(named.title, named.measure, out);
    out << "Inverted or flat polyhedra: " << report.nb_inverted_polyhedra << '\n'
        << "Facets shared by more than two polyhedra: "
        << report.nb_facets_shared_by_more_than_two
        << "; open facets: " << report.nb_open_facets
        << "; quadrangles against triangles: " << report.nb_quadrangles_against_triangles
        << '\n';
}

}  // namespace ostra
