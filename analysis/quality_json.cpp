/*
 * Writes a MeshQualityReport by hand as one JSON object through ostream insertions. Fixed keys for
 * counts, volumes and shares come first, then each of the report's three measures through
 * write_measure, then the inversion and conformity counts. Doubles that may be non-finite go
 * through Number, which prints null for them. save_quality_json writes into an OutputFile stream
 * and commits it only once writing has returned.
 */
#include "analysis/quality_json.h"

#include <cmath>

#include "platform/core/basic/output_file.h"

namespace ostra {
namespace {

// JSON has no NaN or infinity: such a value (from a model whose coordinates
// are not all finite) is written as null.
struct Number {
    double value;
};

std::ostream& operator<<(std::ostream& out, Number number) {
    return std::isfinite(number.value) ? out << number.value : out << "null";
}

template <typename Values>
void write_array(const Values& values, std::ostream& out) {
    out << '[';
    for (std::size_t i = 0; i < values.size(); ++i)
        out << (i > 0 ? ", " : "") << values[i];
    out << ']';
}

void write_measure(const char* name, const QualityMeasure& measure, std::ostream& out) {
    // Starts with a comma because every measure follows an earlier key. The histogram holds
    // counts, so it needs no Number wrapper.
    out << ",\n  \"" << name << "\": {\"count\": " << measure.nb_elements
        << ", \"minimum\": " << Number{measure.minimum}
        << ", \"mean\": " << Number{measure.mean} << ", \"histogram\": ";
    write_array(measure.histogram, out);
    out << '}';
}

}  // namespace

void write_quality_json(const MeshQualityReport& report, std::ostream& out) {
    // Twelve significant digits for the doubles; the stream's previous precision is kept and put
    // back at the end.
    const auto precision = out.precision(12);
    const auto& counts = report.nb_polyhedra;
    out << "{\n  \"polyhedra\": {\"tetrahedra\": " << counts[0]
        << ", \"pyramids\": " << counts[1] << ", \"prisms\": " << counts[2]
        << ", \"hexahedra\": " << counts[3] << "},\n"
        << "  \"volumes\": {\"tetrahedra\": " << Number{report.volumes[0]}
        << ", \"pyramids\": " << Number{report.volumes[1]}
        << ", \"prisms\": " << Number{report.volumes[2]}
        << ", \"hexahedra\": " << Number{report.volumes[3]} << "},\n"
        << "  \"polygons\": {\"triangles\": " << report.nb_polygons[0]
        << ", \"quadrangles\": " << report.nb_polygons[1]
        << ", \"larger\": " << report.nb_polygons[2] << "},\n"
        << "  \"volume\": " << Number{report.volume} << ",\n"
        << "  \"hexahedra_count_share\": " << Number{report.hexahedra_count_share}
        << ",\n"
        << "  \"hexahedra_volume_share\": " << Number{report.hexahedra_volume_share};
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

void save_quality_json(const MeshQualityReport& report, const std::string& path) {
    OutputFile file{path};
    write_quality_json(report, file.stream());
    // commit is reached only after writing returns, so an exception thrown while writing leaves
    // the file uncommitted.
    file.commit();
}

}  // namespace ostra
