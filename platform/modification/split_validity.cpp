/*
 * Decides whether a point may split a mesh element of a model without flipping or flattening any
 * element the split would make. Each public check first refuses inactive elements or wrong vertex
 * counts, then is_split_valid requires the point to lie on the element and maps its mesh vertices
 * to unique vertices. The model-wide check then asks split_cavities for every element across
 * lines, surfaces and blocks that holds that simplex, replaces each of its simplex vertices by the
 * point in turn, and compares the new element's orientation with the old one's. The
 * TetrahedralSolid overload does the same for a single tetrahedron without a model.
 */
#include "platform/modification/split_validity.h"

#include <algorithm>
#include <vector>

#include "platform/core/geometry/orientation_predicates.h"
#include "platform/core/geometry/point_segment_distance.h"
#include "platform/core/geometry/point_tetrahedron_distance.h"
#include "platform/core/geometry/point_triangle_distance.h"
#include "platform/modification/split_cavity.h"
#include "platform/modification/star_validity.h"

namespace ostra {
namespace {

constexpr double ON_ELEMENT_RELATIVE_TOLERANCE{1e-4};

using ElementPoints = absl::InlinedVector<Point<3>, 4>;

// Example: a triangle whose longest edge is 10 accepts points up to 1e-3 away from it, in or out
// of its plane.
bool is_on_element(const Point<3>& point, const ElementPoints& points) {
    return detail::distance_to_simplex(point, points) <=
           ON_ELEMENT_RELATIVE_TOLERANCE * detail::longest_edge_length(points);
}

Vector<3> triangle_normal(const ElementPoints& points) {
    // Not normalized: its length is twice the triangle's area, and only the signs of its dot
    // products are used.
    return Vector<3>{points[0], points[1]}.cross(Vector<3>{points[0], points[2]});
}

// The orientation of an element that a split copy must keep: the triangle
// normal, or the tetrahedron's sign (edges need none).
struct ElementOrientation {
    // Stays default-constructed for elements that are not triangles; sign likewise stays zero for
    // edges and triangles, where is_new_element_valid never reads it.
    Vector<3> normal;
    Sign sign{Sign::zero};

    explicit ElementOrientation(const ElementPoints& element) {
        if (element.size() == 3) normal = triangle_normal(element);
        if (element.size() == 4)
            sign = orient3d(element[0], element[1], element[2], element[3]);
    }
};

// `split` is the replaced element with a vertex moved.
bool is_new_element_valid(const ElementOrientation& replaced,
                          const ElementPoints& split) {
    // Each case is strict: a new triangle with a zero normal gives a zero dot product and is
    // refused, and a replaced tetrahedron that was flat (sign zero) refuses every split.
    switch (split.size()) {
        case 2:
            return split[0] != split[1];
        case 3:
            return triangle_normal(split).dot(replaced.normal) > 0;
        default: {
            const auto sign = orient3d(split[0], split[1], split[2], split[3]);
            return sign != Sign::zero && sign == replaced.sign;
        }
    }
}

bool are_split_elements_valid(const BRep& model,
                              absl::Span<const index_t> unique_vertices,
                              const Point<3>& point) {
    // A vertex bound to no unique vertex cannot be followed into the other components, so the
    // split is refused.
    if (std::find(unique_vertices.begin(), unique_vertices.end(), NO_ID) !=
        unique_vertices.end()) {
        return false;
    }
    // split_cavities throws on a non-simplicial element holding the simplex; the exception is not
    // caught here.
    for (const auto& cavity : detail::split_cavities(model, unique_vertices)) {
        const auto& mesh = detail::cavity_mesh(model, cavity);
        for (const auto element : cavity.elements) {
            const auto vertices = detail::cavity_element_vertices(model, cavity, element);
            ElementPoints replaced;
            for (const auto vertex : vertices) replaced.push_back(mesh.point(vertex));
            const ElementOrientation orientation{replaced};
            // Only the element's simplex vertices are replaced, one at a time: a tetrahedron
            // holding a split edge yields two new tetrahedra, one holding a split facet yields
            // three.
            for (std::size_t local = 0; local < vertices.size(); ++local) {
                if (std::find(cavity.simplex_vertices.begin(),
                              cavity.simplex_vertices.end(),
                              vertices[local]) == cavity.simplex_vertices.end()) {
                    continue;
                }
                auto split = replaced;
                split[local] = point;
                // The first invalid new element decides; later elements and cavities are not
                // examined.
                if (!is_new_element_valid(orientation, split)) return false;
            }
        }
    }
    return true;
}

// Checks the point against the element, then every element the split
// would make in the model.
template <typename Component>
bool is_split_valid(const BRep& model, const Component& component,
                    absl::Span<const index_t> vertices, const Point<3>& point) {
    const auto& mesh = component.mesh();
    const auto bound =
        model.vertex_identifier().component_unique_vertices(component.component_id());
    ElementPoints points;
    absl::InlinedVector<index_t, 4> unique_vertices;
    for (const auto vertex : vertices) {
        points.push_back(mesh.point(vertex));
        unique_vertices.push_back(bound[vertex]);
    }
    // The distance test runs first, so the model-wide cavity search happens only for points on the
    // element.
    return is_on_element(point, points) &&
           are_split_elements_valid(model, unique_vertices, point);
}

}  // namespace

bool is_split_edge_valid(const BRep& model, const Line3D& line, index_t edge,
                         const Point<3>& point) {
    if (!line.mesh().is_edge_active(edge)) return false;
    return is_split_valid(model, line, line.mesh().edge_vertices(edge), point);
}

bool is_split_edge_valid(const BRep& model, const Surface3D& surface,
                         const PolygonEdge& edge, const Point<3>& point) {
    if (!surface.mesh().is_polygon_active(edge.polygon)) return false;
    return is_split_valid(model, surface, surface.mesh().polygon_edge_vertices(edge),
                          point);
}

bool is_split_edge_valid(const BRep& model, const Block3D& block,
                         const PolyhedronFacetEdge& edge, const Point<3>& point) {
    if (!block.mesh().is_polyhedron_active(edge.polyhedron_facet.polyhedron)) {
        return false;
    }
    return is_split_valid(model, block, block.mesh().polyhedron_facet_edge_vertices(edge),
                          point);
}

bool is_split_triangle_valid(const BRep& model, const Surface3D& surface,
                             index_t triangle, const Point<3>& point) {
    if (!surface.mesh().is_polygon_active(triangle)) return false;
    const auto vertices = surface.mesh().polygon_vertices(triangle);
    // A polygon that is not a triangle is refused before any distance is computed.
    return vertices.size() == 3 && is_split_valid(model, surface, vertices, point);
}

bool is_split_facet_valid(const BRep& model, const Block3D& block,
                          const PolyhedronFacet& facet, const Point<3>& point) {
    if (!block.mesh().is_polyhedron_active(facet.polyhedron)) return false;
    const auto vertices = block.mesh().polyhedron_facet_vertices(facet);
    return vertices.size() == 3 && is_split_valid(model, block, vertices, point);
}

bool is_split_tetrahedron_valid(const BRep& model, const Block3D& block,
                                index_t tetrahedron, const Point<3>& point) {
    if (!block.mesh().is_polyhedron_active(tetrahedron)) return false;
    const auto vertices = block.mesh().polyhedron_vertices(tetrahedron);
    return vertices.size() == 4 && is_split_valid(model, block, vertices, point);
}

bool is_split_tetrahedron_valid(const TetrahedralSolid<3>& mesh, index_t tetrahedron,
                                const Point<3>& point) {
    // No activity check is made here; every one of the four vertices is replaced in turn, giving
    // the four new tetrahedra, and nothing around the tetrahedron is checked.
    ElementPoints replaced;
    for (const auto vertex : mesh.polyhedron_vertices(tetrahedron)) {
        replaced.push_back(mesh.point(vertex));
    }
    if (!is_on_element(point, replaced)) return false;
    const ElementOrientation orientation{replaced};
    for (std::size_t local = 0; local < replaced.size(); ++local) {
        auto split = replaced;
        split[local] = point;
        if (!is_new_element_valid(orientation, split)) return false;
    }
    return true;
}

}  // namespace ostra
