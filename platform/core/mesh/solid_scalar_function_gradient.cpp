/*
 * Computes a per-vertex gradient of a double vertex field. Each polyhedron yields one gradient and
 * a volume: a tetrahedron directly, other cells as the volume-weighted mean over a fan of
 * tetrahedra around their barycenter. Each vertex then accumulates the gradients of its cells
 * weighted by cell volume and divides by the total weight. Cells without volume are skipped, and a
 * vertex with no weight gets zero.
 */
#include "platform/core/mesh/solid_scalar_function_gradient.h"

#include <cmath>
#include <vector>

namespace ostra {
namespace {

// Gradient paired with the volume that weights it; default-constructed, both are zero, which is
// also the result for a flat cell.
struct WeightedGradient {
    Vector<3> gradient;
    double volume{0};
};

// The gradient of the linear function taking values[k] at points[k], and the
// tetrahedron's volume; both zero for a flat tetrahedron. The gradient g
// solves g . (points[k] - points[0]) = values[k] - values[0] for k = 1..3.
WeightedGradient tetrahedron_gradient(const std::array<Point<3>, 4>& points,
                                      const std::array<double, 4>& values) {
    const Vector<3> e1{points[0], points[1]};
    const Vector<3> e2{points[0], points[2]};
    const Vector<3> e3{points[0], points[3]};
    // Signed triple product, six times the signed volume; dividing by it below gives the same
    // gradient whatever the vertex orientation.
    const double six_volume = e1.dot(e2.cross(e3));
    if (std::fabs(six_volume) <= GLOBAL_EPSILON) return {};
    // Cramer's rule: e2 x e3 is orthogonal to e2 and e3 and dots with e1 to six_volume, so g . e1
    // = values[1] - values[0], and likewise for e2 and e3. Corners (0,0,0), (1,0,0), (0,1,0),
    // (0,0,1) with values 0, 2, 3, 4 give six_volume 1 and gradient (2, 3, 4).
    const auto gradient =
        (e2.cross(e3) * (values[1] - values[0]) + e3.cross(e1) * (values[2] - values[0]) +
         e1.cross(e2) * (values[3] - values[0])) /
        six_volume;
    return {gradient, std::fabs(six_volume) / 6.};
}

WeightedGradient polyhedron_gradient(const SolidMesh<3>& solid,
                                     const VariableAttribute<double>& field,
                                     index_t polyhedron) {
    const auto vertices = solid.polyhedron_vertices(polyhedron);
    // A tetrahedron uses its four vertices as they are, with no barycenter split.
    if (solid.polyhedron_type(polyhedron) == CellType::tetrahedron) {
        return tetrahedron_gradient({solid.point(vertices[0]), solid.point(vertices[1]),
                                     solid.point(vertices[2]), solid.point(vertices[3])},
                                    {field.value(vertices[0]), field.value(vertices[1]),
                                     field.value(vertices[2]), field.value(vertices[3])});
    }
    // The center value is the plain mean of the vertex values, matching the barycenter used as the
    // shared apex.
    double center_value = 0;
    for (const auto vertex : vertices) center_value += field.value(vertex);
    center_value /= static_cast<double>(vertices.size());
    const auto center = solid.polyhedron_barycenter(polyhedron);
    WeightedGradient sum;
    for (const auto& facet : solid.polyhedron_facets_vertices(polyhedron)) {
        // Fan from facet[0]: a facet of n vertices gives n - 2 tetrahedra, so a quad gives two.
        for (std::size_t i = 1; i + 1 < facet.size(); ++i) {
            const auto part =
                tetrahedron_gradient({solid.point(facet[0]), solid.point(facet[i]),
                                      solid.point(facet[i + 1]), center},
                                     {field.value(facet[0]), field.value(facet[i]),
                                      field.value(facet[i + 1]), center_value});
            // Flat pieces have volume zero and so add nothing to either sum.
            sum.gradient = sum.gradient + part.gradient * part.volume;
            sum.volume += part.volume;
        }
    }
    // Divided only when some piece had volume; otherwise both stay zero and the caller skips the
    // cell.
    if (sum.volume > 0) sum.gradient = sum.gradient / sum.volume;
    return sum;
}

}  // namespace

std::string compute_solid_scalar_function_gradient(const SolidMesh<3>& solid,
                                                   std::string_view attribute_name) {
    const auto field =
        solid.vertex_attribute_manager().find_attribute<VariableAttribute, double>(
            attribute_name);
    auto gradient_name = std::string{attribute_name} + "_gradient";
    auto gradients =
        solid.vertex_attribute_manager().find_or_create_attribute<VariableAttribute>(
            gradient_name, Vector<3>{});

    // One zero-initialised accumulator per vertex.
    std::vector<WeightedGradient> sums(solid.nb_vertices());
    for (index_t polyhedron = 0; polyhedron < solid.nb_polyhedra(); ++polyhedron) {
        const auto cell = polyhedron_gradient(solid, *field, polyhedron);
        // Flat cells are skipped so that they add no weight to their vertices.
        if (cell.volume <= 0) continue;
        for (const auto vertex : solid.polyhedron_vertices(polyhedron)) {
            sums[vertex].gradient = sums[vertex].gradient + cell.gradient * cell.volume;
            sums[vertex].volume += cell.volume;
        }
    }
    for (index_t vertex = 0; vertex < solid.nb_vertices(); ++vertex) {
        const auto& sum = sums[vertex];
        // Every vertex is written, so stale values of a reused attribute do not survive; a vertex
        // without weight gets zero.
        gradients->set_value(vertex,
                             sum.volume > 0 ? sum.gradient / sum.volume : Vector<3>{});
    }
    return gradient_name;
}

}  // namespace ostra
