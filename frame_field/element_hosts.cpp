/*
 * Re-hosts element vertices on the matching components of another model. For every line, surface
 * and block of `model`, the element component found through the component mapping gets its host
 * mapping rebuilt against that component's own mesh. The rebuild is a nearest-element search in an
 * AABB tree: segment distance for lines, triangle distance for surfaces, tetrahedron distance for
 * blocks. Surface and block meshes are cast to their triangulated and tetrahedral types by
 * reference, so any other mesh type throws std::bad_cast.
 */
#include "frame_field/element_hosts.h"

#include "platform/core/geometry/point_segment_distance.h"
#include "platform/core/geometry/point_tetrahedron_distance.h"
#include "platform/core/geometry/point_triangle_distance.h"
#include "platform/core/mesh/tetrahedral_solid.h"
#include "platform/core/mesh/triangulated_surface.h"
#include "platform/core/model/helpers/aabb_model_helpers.h"

namespace ostra {
namespace {

// The hosts of one element component again, each vertex's nearest element
// of `mesh` by `distance(point, element)`.
template <typename Mesh, typename Distance>
void rehost_component(GenericMapping<index_t, index_t>& hosts,
                      const VertexSet<3>& element_mesh, const Mesh& mesh,
                      const Distance& distance) {
    const auto tree = create_aabb_tree(mesh);
    GenericMapping<index_t, index_t> rehosted;
    // Only vertices already in the host mapping are visited, so a vertex that had no host still
    // has none; each visited vertex gets at most one host, which replaces all its old ones.
    for (const auto& [vertex, old_hosts] : hosts.in_map()) {
        const auto nearest = tree.closest_element_box(
            element_mesh.point(vertex), [&](const Point<3>& query, index_t element) {
                const auto found = distance(query, element);
                return std::pair{found.distance, found.closest_point};
            });
        // A NO_ID result leaves the vertex out of the new mapping rather than mapping it to an
        // invalid element.
        if (nearest.element != NO_ID) rehosted.map(vertex, nearest.element);
    }
    hosts = std::move(rehosted);
}

const uuid& element_of(const ExtractedElements& elements, std::string_view type,
                       const uuid& input) {
    // The element uuid for an input uuid, looked up under the type name "Line", "Surface" or
    // "Block".
    return elements.component_mapping.mapping(type).in_to_out(input);
}

}  // namespace

void rehost_elements(ExtractedElements& elements, const BRep& model) {
    for (const auto& line : model.lines()) {
        const auto& id = element_of(elements, "Line", line.id());
        const auto& mesh = line.mesh();
        rehost_component(elements.line_host_mappings.at(id),
                         elements.brep.line(id).mesh(), mesh,
                         [&mesh](const Point<3>& query, index_t edge) {
                             return point_segment_distance(query, mesh.segment(edge));
                         });
    }
    for (const auto& surface : model.surfaces()) {
        const auto& id = element_of(elements, "Surface", surface.id());
        const auto& mesh = dynamic_cast<const TriangulatedSurface<3>&>(surface.mesh());
        rehost_component(elements.surface_host_mappings.at(id),
                         elements.brep.surface(id).mesh(), mesh,
                         [&mesh](const Point<3>& query, index_t triangle) {
                             return point_triangle_distance(query, mesh.triangle(triangle));
                         });
    }
    for (const auto& block : model.blocks()) {
        const auto& id = element_of(elements, "Block", block.id());
        const auto& mesh = dynamic_cast<const TetrahedralSolid<3>&>(block.mesh());
        rehost_component(elements.block_host_mappings.at(id),
                         elements.brep.block(id).mesh(), mesh,
                         [&mesh](const Point<3>& query, index_t tetrahedron) {
                             return point_tetrahedron_distance(
                                 query, mesh.tetrahedron(tetrahedron));
                         });
    }
}

}  // namespace ostra
