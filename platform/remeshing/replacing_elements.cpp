/*
 * Finds, for a triangle or tetrahedron, the active elements that now cover it. SurfaceElements and
 * BlockElements put a surface or block mesh behind one interface: count, activity, vertices,
 * neighbours by vertex and by facet, distance and centre. This lets the generic replacing() serve
 * both. It seeds a breadth-first search with elements around the old element's vertices, then
 * spreads through facet adjacency. It keeps only active elements whose centre lies on the old
 * element within a tolerance scaled by that element's longest edge.
 */
#include "platform/remeshing/replacing_elements.h"

#include <algorithm>
#include <deque>

#include "absl/container/flat_hash_set.h"
#include "absl/strings/str_cat.h"
#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/geometry/owner_tetrahedron.h"
#include "platform/core/geometry/owner_triangle.h"
#include "platform/core/geometry/point_tetrahedron_distance.h"
#include "platform/core/geometry/point_triangle_distance.h"

namespace ostra::detail {
namespace {

// A centre farther from the replaced element than this share of its longest
// edge belongs to a neighbour: split points sit within 1e-4 of the longest
// edge off their element, so replacing elements' centres are within a third
// of that, while a neighbour's centre is a third of its height away.
constexpr double CENTRE_TOLERANCE = 1e-4;

// What the search needs of a surface (triangles) or a block (tetrahedra).
struct SurfaceElements {
    const BRepGeometricModifier& modifier;
    const Surface3D& surface;
    // Initialised from surface, which is declared just before it; the member order is required for
    // this.
    const SurfaceMesh<3>& mesh = surface.mesh();

    index_t nb_elements() const { return mesh.nb_polygons(); }
    bool is_active(index_t element) const {
        return modifier.is_polygon_active(surface, element);
    }
    absl::Span<const index_t> vertices(index_t element) const {
        return mesh.polygon_vertices(element);
    }
    std::vector<index_t> around_vertex(index_t vertex) const {
        std::vector<index_t> result;
        for (const auto& around : mesh.polygons_around_vertex(vertex))
            result.push_back(around.polygon);
        return result;
    }
    std::vector<index_t> adjacents(index_t element) const {
        std::vector<index_t> result;
        // Edges on the border have no adjacent polygon and add nothing.
        for (local_index_t e = 0; e < mesh.nb_polygon_edges(element); ++e) {
            if (const auto adjacent = mesh.polygon_adjacent({element, e}))
                result.push_back(*adjacent);
        }
        return result;
    }
    // Reads only the first three vertices, so elements are treated as triangles.
    double distance(index_t element, const Point<3>& point) const {
        const auto v = vertices(element);
        return point_triangle_distance(
                   point,
                   OwnerTriangle<3>{mesh.point(v[0]), mesh.point(v[1]), mesh.point(v[2])})
            .distance;
    }
    Point<3> centre(index_t element) const { return mesh.polygon_barycenter(element); }
};

struct BlockElements {
    const BRepGeometricModifier& modifier;
    const Block3D& block;
    // Initialised from block, so block must stay declared first.
    const SolidMesh<3>& mesh = block.mesh();

    index_t nb_elements() const { return mesh.nb_polyhedra(); }
    bool is_active(index_t element) const {
        return modifier.is_tetrahedron_active(block, element);
    }
    absl::Span<const index_t> vertices(index_t element) const {
        return mesh.polyhedron_vertices(element);
    }
    std::vector<index_t> around_vertex(index_t vertex) const {
        std::vector<index_t> result;
        for (const auto& around : mesh.polyhedra_around_vertex(vertex)) {
            result.push_back(around.polyhedron);
        }
        return result;
    }
    std::vector<index_t> adjacents(index_t element) const {
        std::vector<index_t> result;
        for (local_index_t f = 0; f < mesh.nb_polyhedron_facets(element); ++f) {
            if (const auto adjacent = mesh.polyhedron_adjacent({element, f})) {
                result.push_back(*adjacent);
            }
        }
        return result;
    }
    // Reads only the first four vertices, so elements are treated as tetrahedra.
    double distance(index_t element, const Point<3>& point) const {
        const auto v = vertices(element);
        return point_tetrahedron_distance(
                   point, OwnerTetrahedron{mesh.point(v[0]), mesh.point(v[1]),
                                           mesh.point(v[2]), mesh.point(v[3])})
            .distance;
    }
    Point<3> centre(index_t element) const { return mesh.polyhedron_barycenter(element); }
};

template <typename Elements>
double longest_edge(const Elements& elements, index_t element) {
    const auto vertices = elements.vertices(element);
    double longest = 0;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        for (std::size_t j = i + 1; j < vertices.size(); ++j) {
            longest = std::max(longest, Vector<3>{elements.mesh.point(vertices[i]),
                                                  elements.mesh.point(vertices[j])}
                                            .length());
        }
    }
    return longest;
}

template <typename Elements>
std::vector<index_t> replacing(const Elements& elements, index_t element,
                               std::string_view caller) {
    // An index past the mesh throws instead of reading out of bounds. The message names the public
    // caller.
    if (element >= elements.nb_elements()) {
        throw OpenOstraPlatformException(
            "Remeshing", absl::StrCat("[SamplingData::", std::string(caller),
                                      "] No element ", element));
    }
    // An active element is its own replacement, without any search.
    if (elements.is_active(element)) return {element};
    // For example, an inactive triangle whose longest edge is 10 accepts centres within 0.001 of
    // it.
    const double tolerance = CENTRE_TOLERANCE * longest_edge(elements, element);
    // Activity is checked first, so distances are computed only for active elements.
    const auto on_element = [&](index_t other) {
        return elements.is_active(other) &&
               elements.distance(element, elements.centre(other)) <= tolerance;
    };
    absl::flat_hash_set<index_t> found;
    std::deque<index_t> to_visit;
    // Marking an element as found when it is queued keeps each one queued at most once, so the
    // search ends even though adjacency has cycles.
    const auto visit = [&](index_t other) {
        if (!found.contains(other) && on_element(other)) {
            found.insert(other);
            to_visit.push_back(other);
        }
    };
    // Seeds are the passing elements around any vertex of the old element. Elements that share
    // none of those vertices are reached only through facets below.
    for (const auto vertex : elements.vertices(element)) {
        for (const auto around : elements.around_vertex(vertex)) visit(around);
    }
    // The search spreads only from elements that passed the test, so every result is connected to
    // a seed through passing elements.
    while (!to_visit.empty()) {
        const auto current = to_visit.front();
        to_visit.pop_front();
        for (const auto adjacent : elements.adjacents(current)) visit(adjacent);
    }
    // Sorted because hash set order is unspecified. The result is empty when nothing passes.
    std::vector<index_t> result(found.begin(), found.end());
    std::sort(result.begin(), result.end());
    return result;
}

}  // namespace

std::vector<index_t> replacing_triangles(const BRepGeometricModifier& modifier,
                                         const Surface3D& surface, index_t triangle) {
    // The caller string appears only in the out-of-range message.
    return replacing(SurfaceElements{modifier, surface}, triangle, "updated_triangles");
}

std::vector<index_t> replacing_tetrahedra(const BRepGeometricModifier& modifier,
                                          const Block3D& block, index_t tetrahedron) {
    return replacing(BlockElements{modifier, block}, tetrahedron, "updated_tetrahedra");
}

}  // namespace ostra::detail
