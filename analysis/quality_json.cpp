#include "analysis/quality_json.h"

#include <iomanip>

namespace ostra {
namespace {

template <typename Values>
void write_array(const Values& values, std::ostream& out) {
    out << '[';
    for (std::size_t i = 0; i < values.size(); ++i)
        out << (i > 0 ? ", " : "") << values[i];
    out << ']';
}

void write_measure(const char* name, const QualityMeasure& measure, std::ostream& out) {
    out << ",\n  \"" << name << "\": {\"count\": " << measure.nb_elements
        << ", \"minimum\": " << measure.minimum << ", \"mean\": " << measure.mean
        << ", \"histogram\": ";
    write_array(measure.histogram, out);
    out << '}';
}

}  // namespace

void write_quality_json(const MeshQualityReport& report, std::ostream& out) {
    const auto precision = out.precision(12);
    const auto& counts = report.nb_polyhedra;
    out << "{\n  \"polyhedra\": {\"tetrahedra\": " << counts[0]
        << ", \"pyramids\": " << counts[1] << ", \"prisms\": " << counts[2]
        << ", \"hexahedra\": " << counts[3] << "},\n"
        << "  \"volumes\": {\"tetrahedra\": " << report.volumes[0]
        << ", \"pyramids\": " << report.volumes[1]
        << ", \"prisms\": " << report.volumes[2]
        << ", \"hexahedra\": " << report.volumes[3] << "},\n"
        << "  \"polygons\": {\"triangles\": " << report.nb_polygons[0]
        << ", \"quadrangles\": " << report.nb_polygons[1]
        << ", \"larger\": " << report.nb_polygons[2] << "},\n"
        << "  \"volume\": " << report.volume << ",\n"
        << "  \"hexahedra_count_share\": " << report.hexahedra_count_share << ",\n"
        << "  \"hexahedra_volume_share\": " << report.hexahedra_volume_share;
    for (const auto& named : report.measures())
        write_measure(named.key, named.measure, out);
    out << ",\n  \"inverted_polyhedra\": " << report.nb_inverted_polyhedra << ",\n"
        << "  \"facets_shared_by_more_than_two\": "
        << report.nb_facets_shared_by_more_than_two
        << ",\n  \"open_facets\": " << report.nb_open_facets << ",\n"
        << "  \"quadrangles_against_triangles\": "
        << report.nb_quadrangles_against_triangles << "\n}\n";
    out.precision(precision);
}

}  // namespace ostra
