/*
 * Finds the edges, polygons and polyhedron facets of component meshes whose vertices map to given
 * unique vertices. Every search starts from the component mesh vertices bound to the first unique
 * vertex and walks the elements around each of them, so only elements touching that vertex are
 * considered. gather groups the matches per component id in a LinkedHashMap. It keeps first-seen
 * order, lists each element once and drops components with no match. Polygon and facet matches
 * compare sorted unique vertices, so the element's vertex order does not matter.
 */
#include "platform/core/model/helpers/component_mesh_elements.h"

#include <algorithm>

#include "platform/core/model/helpers/element_unique_vertices.h"

namespace ostra {
namespace {

// For each component mesh vertex of `type` bound to the first unique vertex,
// calls find(component id, mesh vertex, add), where add(element) records an
// element of that component once.
template <typename Element, typename Find>
LinkedHashMap<uuid, std::vector<Element>> gather(const BRep& model,
                                                 index_t first_unique_vertex,
                                                 const ComponentType& type,
                                                 const Find& find) {
    LinkedHashMap<uuid, std::vector<Element>> result;
    for (const auto& [component, vertex] :
         model.component_mesh_vertices(first_unique_vertex)) {
        if (component.type() != type) continue;
        // operator[] makes an empty list for every component of the type that is met, even when
        // find adds nothing. The erase loop below removes those empty lists.
        auto& elements = result[component.id()];
        find(component, vertex, [&elements](const Element& element) {
            // One component may hold several mesh vertices bound to the first unique vertex, so
            // the same element can be reached twice. This check keeps it once.
            if (std::find(elements.begin(), elements.end(), element) == elements.end()) {
                elements.push_back(element);
            }
        });
    }
    for (auto entry = result.begin(); entry != result.end();) {
        // erase returns the next iterator, so entries can be dropped while walking. Only
        // components for which nothing matched are removed.
        entry = entry->second.empty() ? result.erase(entry) : std::next(entry);
    }
    return result;
}

// Whether the element's unique vertices are exactly `sorted`.
template <typename UniqueVertices>
bool has_unique_vertices(UniqueVertices element, absl::Span<const index_t> sorted) {
    // The element is taken by value, so sorting leaves the caller's list alone. The four-iterator
    // std::equal also fails on differing lengths. Example: {7,3,5} sorts to {3,5,7} and matches
    // targets {3,5,7}.
    std::sort(element.begin(), element.end());
    return std::equal(element.begin(), element.end(), sorted.begin(), sorted.end());
}

std::vector<index_t> sorted(absl::Span<const index_t> unique_vertices) {
    std::vector<index_t> result(unique_vertices.begin(), unique_vertices.end());
    std::sort(result.begin(), result.end());
    return result;
}

LinkedHashMap<uuid, std::vector<PolyhedronFacet>> block_component_mesh_facets(
    const BRep& model, absl::Span<const index_t> unique_vertices) {
    // With no unique vertices there is no first vertex to start from, so the result is empty.
    if (unique_vertices.empty()) return {};
    const auto targets = sorted(unique_vertices);
    return gather<PolyhedronFacet>(
        model, unique_vertices[0], ComponentType::block(),
        [&](const ComponentID& component, index_t vertex, const auto& add) {
            const auto& block = model.block(component.id());
            const auto& mesh = block.mesh();
            // This table maps the block's mesh vertices to unique vertices and is read directly by
            // the pre-filter below.
            const auto table =
                model.vertex_identifier().component_unique_vertices(component);
            for (const auto& around : mesh.polyhedra_around_vertex(vertex)) {
                const auto polyhedron = around.polyhedron;
                // Most polyhedra around the vertex miss another of the
                // vertices: skip them before reading their facets.
                const auto corners = mesh.polyhedron_vertices(polyhedron);
                const auto holds = [&](index_t target) {
                    return std::any_of(corners.begin(), corners.end(),
                                       [&](index_t v) { return table[v] == target; });
                };
                // A polyhedron whose vertices do not cover every target cannot have a facet made
                // of exactly those unique vertices.
                if (!std::all_of(targets.begin(), targets.end(), holds)) continue;
                for (local_index_t facet = 0;
                     facet < mesh.nb_polyhedron_facets(polyhedron); ++facet) {
                    const PolyhedronFacet polyhedron_facet{polyhedron, facet};
                    // Only facets with as many vertices as targets can match. With targets
                    // {2,5,9}, a quadrilateral facet is skipped before its unique vertices are
                    // read.
                    if (mesh.nb_polyhedron_facet_vertices(polyhedron_facet) !=
                        targets.size()) {
                        continue;
                    }
                    if (has_unique_vertices(
                            polygon_unique_vertices(model, block, polyhedron_facet),
                            targets)) {
                        add(polyhedron_facet);
                    }
                }
            }
        });
}

}  // namespace

ComponentMeshPolygons component_mesh_polygons(const BRep& model,
                                              absl::Span<const index_t> unique_vertices) {
    // Surface polygons and block facets are searched separately, each starting from the first
    // unique vertex.
    return {detail::surface_component_mesh_polygons(model, unique_vertices),
            block_component_mesh_facets(model, unique_vertices)};
}

namespace detail {

LinkedHashMap<uuid, std::vector<index_t>> line_component_mesh_edges(
    const BRep& model, const std::array<index_t, 2>& unique_vertices) {
    return gather<index_t>(
        model, unique_vertices[0], ComponentType::line(),
        [&](const ComponentID& component, index_t vertex, const auto& add) {
            const auto& mesh = model.line(component.id()).mesh();
            // An edge's ends are local ids 0 and 1, so 1 - vertex_id gives the opposite end. The
            // edge is kept when that end maps to the second unique vertex.
            for (const auto& end : mesh.edges_around_vertex(vertex)) {
                const auto other = mesh.edge_vertex(
                    {end.edge, static_cast<local_index_t>(1 - end.vertex_id)});
                if (model.unique_vertex({component, other}) == unique_vertices[1])
                    add(end.edge);
            }
        });
}

LinkedHashMap<uuid, std::vector<PolygonEdge>> surface_component_mesh_edges(
    const BRep& model, const std::array<index_t, 2>& unique_vertices) {
    return gather<PolygonEdge>(
        model, unique_vertices[0], ComponentType::surface(),
        [&](const ComponentID& component, index_t vertex, const auto& add) {
            const auto& mesh = model.surface(component.id()).mesh();
            const auto is_second = [&](const PolygonVertex& polygon_vertex) {
                return model.unique_vertex(
                           {component, mesh.polygon_vertex(polygon_vertex)}) ==
                       unique_vertices[1];
            };
            // Around the first vertex, the edge starting there runs to the next polygon vertex,
            // and the edge ending there starts at the previous one. Each edge is named by its
            // starting polygon vertex and is kept when its other end is the second unique vertex.
            for (const auto& around : mesh.polygons_around_vertex(vertex)) {
                if (is_second(mesh.next_polygon_vertex(around))) add(PolygonEdge{around});
                const auto previous = mesh.previous_polygon_vertex(around);
                if (is_second(previous)) add(PolygonEdge{previous});
            }
        });
}

LinkedHashMap<uuid, std::vector<index_t>> surface_component_mesh_polygons(
    const BRep& model, absl::Span<const index_t> unique_vertices) {
    if (unique_vertices.empty()) return {};
    const auto targets = sorted(unique_vertices);
    return gather<index_t>(
        model, unique_vertices[0], ComponentType::surface(),
        [&](const ComponentID& component, index_t vertex, const auto& add) {
            const auto& surface = model.surface(component.id());
            for (const auto& around : surface.mesh().polygons_around_vertex(vertex)) {
                // A polygon can only match when its vertex count equals the number of targets; a
                // triangle never matches four unique vertices.
                if (surface.mesh().nb_polygon_vertices(around.polygon) != targets.size())
                    continue;
                if (has_unique_vertices(
                        polygon_unique_vertices(model, surface, around.polygon),
                        targets)) {
                    add(around.polygon);
                }
            }
        });
}

}  // namespace detail
}  // namespace ostra
