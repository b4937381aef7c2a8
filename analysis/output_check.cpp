/*
 * Lists the problems that make a result unusable. It runs the platform's topology check, with
 * partial-cover options when asked, then adds lines built from the quality report's over-shared
 * facet and inversion counts. A full mesh is also held to the open-facet and
 * quadrangle-against-triangles counts.
 */
#include "analysis/output_check.h"

#include <absl/strings/str_cat.h>

#include "analysis/mesh_quality.h"
#include "platform/core/model/brep_topology_check.h"

namespace ostra {

std::vector<std::string> find_output_problems(const BRep& model, OutputKind kind) {
    auto problems = check_brep_topology(model, kind == OutputKind::partial_cover
                                                   ? TopologyCheckOptions::partial_cover()
                                                   : TopologyCheckOptions{});
    const auto report = mesh_quality(model);
    // Adds a line only for a nonzero count, e.g. "3 polyhedra are inverted or flat".
    const auto count = [&problems](index_t number, const char* what) {
        if (number > 0) problems.push_back(absl::StrCat(number, " ", what));
    };
    count(report.nb_facets_shared_by_more_than_two,
          "facets are shared by more than two polyhedra");
    if (kind == OutputKind::mesh) {
        count(report.nb_open_facets,
              "polyhedron facets are open (no other polyhedron, no surface polygon)");
        count(report.nb_quadrangles_against_triangles,
              "quadrangles lie against two triangles");
    }
    count(report.nb_inverted_polyhedra, "polyhedra are inverted or flat");
    return problems;
}

}  // namespace ostra
