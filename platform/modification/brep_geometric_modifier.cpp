/*
 * Changes the meshes of a BRep model's components through a shared builder: splitting an edge,
 * triangle, facet or tetrahedron at a point, collapsing one unique vertex into another, moving a
 * unique vertex, and compacting everything in `clean`. A split maps the simplex's mesh vertices to
 * unique vertices, gets one cavity per component from `detail::split_cavities`, creates one new
 * unique vertex, and rebuilds each cavity around a new mesh vertex bound to it. Each replacement
 * is recorded in a per-component `ElementHistory`, and each collapse in `merged_into_`, so callers
 * can follow old element and vertex indices. Changed elements are only deactivated until `clean`
 * deletes them, renumbers the vertices, carries the locks over and clears the histories and
 * merges; `updated_*` queries then answer relative to the last clean.
 */
#include "platform/modification/brep_geometric_modifier.h"

#include <algorithm>
#include <type_traits>

#include "absl/strings/str_cat.h"
#include "platform/core/basic/attribute.h"
#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/geometry/barycentric_coordinates.h"
#include "platform/core/geometry/owner_segment.h"
#include "platform/core/geometry/owner_tetrahedron.h"
#include "platform/core/geometry/owner_triangle.h"
#include "platform/core/mesh/edged_curve_builder.h"
#include "platform/core/mesh/mesh_builder_of.h"
#include "platform/core/mesh/solid_mesh_builder.h"
#include "platform/core/mesh/surface_mesh_builder.h"
#include "platform/modification/edge_collapse.h"
#include "platform/modification/element_star.h"
#include "platform/modification/split_cavity.h"

namespace ostra {
namespace {

using ElementVertices = absl::InlinedVector<index_t, 4>;
// Per cavity element, the element replacing it with its local vertex l moved
// to the new point (NO_ID when l is not a simplex vertex).
using CavityNewElements = absl::InlinedVector<std::array<index_t, 4>, 12>;

// Never returns, so a switch branch that calls it needs no value; every message gets the
// class-name prefix and the "Modification" category.
[[noreturn]] void throw_error(std::string_view message) {
    throw OpenOstraPlatformException(
        "Modification", absl::StrCat("[BRepGeometricModifier] ",
                                     absl::string_view{message.data(), message.size()}));
}

// These overloads and those below pick the builder call that fits each mesh type, so the templates
// further on can run unchanged on lines, surfaces and blocks.
void deactivate(EdgedCurveBuilder<3>& builder, index_t edge) {
    builder.deactivate_edge(edge);
}
void deactivate(SurfaceMeshBuilder<3>& builder, index_t polygon) {
    builder.deactivate_polygon(polygon);
}
void deactivate(SolidMeshBuilder<3>& builder, index_t polyhedron) {
    builder.deactivate_polyhedron(polyhedron);
}

// Sets the adjacencies of the elements `created` in place of `replaced`.
void connect_replacement(EdgedCurveBuilder<3>& /*builder*/,
                         absl::Span<const index_t> /*replaced*/,
                         absl::Span<const index_t> /*created*/) {}
// Surfaces rebuild adjacency from the created polygons' own vertices alone; solids hand both the
// removed and the created lists to the builder.
void connect_replacement(SurfaceMeshBuilder<3>& builder,
                         absl::Span<const index_t> /*replaced*/,
                         absl::Span<const index_t> created) {
    builder.compute_polygon_adjacencies(created);
}
void connect_replacement(SolidMeshBuilder<3>& builder, absl::Span<const index_t> replaced,
                         absl::Span<const index_t> created) {
    builder.compute_replacement_adjacencies(replaced, created);
}

// The solid copy keeps the source polyhedron's cell type, unlike `create_element`, which always
// makes a tetrahedron.
index_t create_copy(EdgedCurveBuilder<3>& builder, const EdgedCurve<3>& /*mesh*/,
                    index_t /*edge*/, const ElementVertices& vertices) {
    return builder.create_edge(vertices[0], vertices[1]);
}
index_t create_copy(SurfaceMeshBuilder<3>& builder, const SurfaceMesh<3>& /*mesh*/,
                    index_t /*polygon*/, const ElementVertices& vertices) {
    return builder.create_polygon(vertices);
}
index_t create_copy(SolidMeshBuilder<3>& builder, const SolidMesh<3>& mesh,
                    index_t polyhedron, const ElementVertices& vertices) {
    return builder.create_polyhedron(mesh.polyhedron_type(polyhedron), vertices);
}

// In one component mesh: the elements holding both vertices vanish, the
// others around `from` are replaced by copies holding `to` in its place.
template <typename Mesh>
void collapse_in_mesh(Mesh& mesh, index_t from, index_t to, ElementHistory& history) {
    // Element ids are gathered first and the mesh is only changed after the visit, so the visit
    // reads an unchanged mesh.
    std::vector<index_t> vanishing;
    std::vector<index_t> replaced;
    std::vector<ElementVertices> copies;
    detail::visit_elements_around(
        mesh, from, [&](index_t element, absl::Span<const index_t> vertices) {
            ElementVertices copy{vertices.begin(), vertices.end()};
            const auto at_to = std::find(copy.begin(), copy.end(), to);
            // An element holding both ends would degenerate once `from` becomes `to`, so it is
            // dropped without a copy. For example, in a fan of four triangles around `from`, the
            // two sharing edge from-to vanish and the other two get copies.
            if (at_to != copy.end()) {
                vanishing.push_back(element);
                return;
            }
            *std::find(copy.begin(), copy.end(), from) = to;
            replaced.push_back(element);
            copies.push_back(std::move(copy));
        });
    MeshBuilder<Mesh> builder{mesh};
    std::vector<index_t> created;
    // All copies exist before any original is deactivated, so `created[i]` lines up with
    // `replaced[i]` and `copies[i]`.
    for (std::size_t i = 0; i < replaced.size(); ++i) {
        created.push_back(create_copy(builder, mesh, replaced[i], copies[i]));
    }
    for (const auto element : vanishing) {
        deactivate(builder, element);
        // A vanishing element gets an empty list of descendants in the history.
        history.replace({&element, 1}, {});
    }
    for (std::size_t i = 0; i < replaced.size(); ++i) {
        deactivate(builder, replaced[i]);
        history.replace({&replaced[i], 1}, {&created[i], 1});
    }
    // The vanishing elements join the removed list, so the adjacency rebuild also sees the
    // elements that are gone without a copy.
    replaced.insert(replaced.end(), vanishing.begin(), vanishing.end());
    connect_replacement(builder, replaced, created);
}

// Calls action(mesh) with the modifiable mesh of the component.
template <typename Action>
decltype(auto) with_modifiable_mesh(BRepBuilder& builder, const ComponentID& component,
                                    Action&& action) {
    // Picks the line, surface or block mesh by the component's dimension; every branch must give
    // `action` a result of the same type, because `decltype(auto)` is deduced from all three
    // returns.
    const auto& id = component.id();
    switch (component.type().dimension()) {
        case 1:
            return action(builder.modifiable_line(id).modifiable_mesh());
        case 2:
            return action(builder.modifiable_surface(id).modifiable_mesh());
        case 3:
            return action(builder.modifiable_block(id).modifiable_mesh());
        default:
            throw_error("Corners have no elements to replace");
    }
}

// Copies the vertex list into an inlined vector, so it stays valid while the mesh is being
// changed.
ElementVertices element_vertices(const EdgedCurve<3>& mesh, index_t edge) {
    const auto vertices = mesh.edge_vertices(edge);
    return {vertices.begin(), vertices.end()};
}
ElementVertices element_vertices(const SurfaceMesh<3>& mesh, index_t polygon) {
    const auto vertices = mesh.polygon_vertices(polygon);
    return {vertices.begin(), vertices.end()};
}
ElementVertices element_vertices(const SolidMesh<3>& mesh, index_t polyhedron) {
    const auto vertices = mesh.polyhedron_vertices(polyhedron);
    return {vertices.begin(), vertices.end()};
}

index_t create_element(EdgedCurveBuilder<3>& builder, const ElementVertices& vertices) {
    return builder.create_edge(vertices[0], vertices[1]);
}
index_t create_element(SurfaceMeshBuilder<3>& builder, const ElementVertices& vertices) {
    return builder.create_polygon(vertices);
}
// A new solid element is always a tetrahedron, so splits are only meant for tetrahedral cavities.
index_t create_element(SolidMeshBuilder<3>& builder, const ElementVertices& vertices) {
    return builder.create_polyhedron(CellType::tetrahedron, vertices);
}

// Triangle edge j runs from vertex j to j + 1; tetrahedron facet i is
// opposite vertex i (cell_descriptor.h).
local_index_t facet_opposite(const SurfaceMesh<3>& /*mesh*/, local_index_t vertex) {
    // For example, vertex 0 is opposite edge 1, which runs from vertex 1 to vertex 2.
    return static_cast<local_index_t>((vertex + 1) % 3);
}
local_index_t facet_opposite(const SolidMesh<3>& /*mesh*/, local_index_t vertex) {
    return vertex;
}

std::optional<index_t> adjacent(const SurfaceMesh<3>& mesh, index_t polygon,
                                local_index_t edge) {
    // Empty on the mesh border; callers dereference only after checking.
    return mesh.polygon_adjacent({polygon, edge});
}
std::optional<index_t> adjacent(const SolidMesh<3>& mesh, index_t polyhedron,
                                local_index_t facet) {
    return mesh.polyhedron_adjacent({polyhedron, facet});
}

// The neighbour's facet (edge) facing the element: the one whose adjacency
// points back, found without matching vertices.
local_index_t adjacent_facet(const SurfaceMesh<3>& mesh, index_t polygon,
                             local_index_t edge) {
    // Needs an existing adjacency. The neighbour's edge whose adjacency points back is taken
    // first; the library's own lookup is used only when no edge of the neighbour points back.
    const auto neighbour = *mesh.polygon_adjacent({polygon, edge});
    for (local_index_t back = 0; back < mesh.nb_polygon_edges(neighbour); ++back) {
        if (mesh.polygon_adjacent({neighbour, back}) == polygon) return back;
    }
    return mesh.polygon_adjacent_edge({polygon, edge}).value().edge_id;
}
local_index_t adjacent_facet(const SolidMesh<3>& mesh, index_t polyhedron,
                             local_index_t facet) {
    // Same scheme as the surface version, scanning the neighbour's facets instead of its edges.
    const auto neighbour = *mesh.polyhedron_adjacent({polyhedron, facet});
    for (local_index_t back = 0; back < mesh.nb_polyhedron_facets(neighbour); ++back) {
        if (mesh.polyhedron_adjacent({neighbour, back}) == polyhedron) return back;
    }
    return mesh.polyhedron_adjacent_facet({polyhedron, facet}).value().facet_id;
}

// Sets one side only; `connect_cavity` sets each side on its own.
void set_adjacent(SurfaceMeshBuilder<3>& builder, index_t polygon, local_index_t edge,
                  index_t neighbour) {
    builder.set_polygon_adjacent({polygon, edge}, neighbour);
}
void set_adjacent(SolidMeshBuilder<3>& builder, index_t polyhedron, local_index_t facet,
                  index_t neighbour) {
    builder.set_polyhedron_adjacent({polyhedron, facet}, neighbour);
}

// The facet of a new element opposite the new vertex is the replaced
// element's facet opposite the moved vertex: it takes over that facet's
// outside neighbour. Its facet opposite another moved vertex w faces the
// element that moved w. Its facet opposite a vertex w outside the simplex
// holds the whole simplex but the moved vertex, so the replaced element's
// neighbour there is in the cavity too, and the element that replaced that
// neighbour with the same vertex moved faces it.
template <typename Mesh, typename Builder>
void connect_cavity(const Mesh& mesh, Builder& builder, const detail::SplitCavity& cavity,
                    const CavityNewElements& new_elements) {
    // Worked case, splitting edge a-b of tetrahedron {a,b,c,d}: it becomes {v,b,c,d} (moved a) and
    // {a,v,c,d} (moved b). For {v,b,c,d}, facet 0 takes the old outside neighbour across bcd,
    // facet 1 faces its sibling {a,v,c,d}, and facets 2 and 3 face the elements that moved a in
    // the cavity neighbours across abd and abc.
    for (std::size_t c = 0; c < cavity.elements.size(); ++c) {
        const auto old_element = cavity.elements[c];
        const auto vertices = element_vertices(mesh, old_element);
        for (local_index_t moved = 0; moved < vertices.size(); ++moved) {
            const auto element = new_elements[c][moved];
            // NO_ID marks a local vertex that is not in the simplex; no element was made for it.
            if (element == NO_ID) continue;
            for (local_index_t w = 0; w < vertices.size(); ++w) {
                const auto facet = facet_opposite(mesh, w);
                if (w == moved) {
                    const auto outside = adjacent(mesh, old_element, facet);
                    // A replaced element on the border leaves this facet without a neighbour as
                    // well.
                    if (!outside) continue;
                    const auto outside_facet = adjacent_facet(mesh, old_element, facet);
                    // Both sides are linked, so the outside element no longer points at the
                    // element being deactivated.
                    set_adjacent(builder, element, facet, *outside);
                    set_adjacent(builder, *outside, outside_facet, element);
                } else if (new_elements[c][w] != NO_ID) {
                    // The sibling made from the same old element by moving w shares this facet,
                    // which holds the new vertex; each pair is set once from each side with the
                    // same value.
                    set_adjacent(builder, element, facet, new_elements[c][w]);
                } else if (const auto neighbour = adjacent(mesh, old_element, facet)) {
                    const auto found = std::find(cavity.elements.begin(),
                                                 cavity.elements.end(), *neighbour);
                    // A neighbour outside the cavity holds no simplex vertex on this side, so
                    // there is nothing to link.
                    if (found == cavity.elements.end()) continue;
                    const auto neighbour_vertices = element_vertices(mesh, *neighbour);
                    // The moved vertex's local index in the neighbour picks that neighbour's
                    // replacement with the same vertex moved. The shared facet holds the whole
                    // simplex, so the vertex is always there.
                    const auto local =
                        std::find(neighbour_vertices.begin(), neighbour_vertices.end(),
                                  vertices[moved]) -
                        neighbour_vertices.begin();
                    set_adjacent(builder, element, facet,
                                 new_elements[found - cavity.elements.begin()][local]);
                }
            }
        }
    }
}

// Barycentric weights of the split point in the split simplex, for the new
// vertex's attributes; equal weights when the simplex is degenerate.
absl::InlinedVector<double, 4> split_weights(const VertexSet<3>& mesh,
                                             absl::Span<const index_t> simplex,
                                             const Point<3>& point) {
    // Reads the point of the simplex's i-th vertex.
    const auto at = [&mesh, simplex](std::size_t i) { return mesh.point(simplex[i]); };
    try {
        // Two vertices mean an edge and three a triangle; any other size is taken as a tetrahedron
        // of four.
        switch (simplex.size()) {
            case 2: {
                const auto weights =
                    segment_barycentric_coordinates(point, OwnerSegment<3>{at(0), at(1)});
                return {weights.begin(), weights.end()};
            }
            case 3: {
                const auto weights = triangle_barycentric_coordinates(
                    point, OwnerTriangle<3>{at(0), at(1), at(2)});
                return {weights.begin(), weights.end()};
            }
            default: {
                const auto weights = safe_tetrahedron_barycentric_coordinates(
                    point, OwnerTetrahedron{at(0), at(1), at(2), at(3)});
                return {weights.begin(), weights.end()};
            }
        }
    } catch (const OpenOstraException&) {
        // For example, a degenerate triangle gives 1/3 to each of its three vertices.
        return absl::InlinedVector<double, 4>(simplex.size(),
                                              1. / static_cast<double>(simplex.size()));
    }
}

// The new vertex of a cavity and its new elements, each with the simplex
// position of the vertex it moved.
struct CavitySplit {
    // The new mesh vertex in the component; `elements` pairs each new element with the position in
    // `simplex_vertices` of the vertex it replaced.
    index_t vertex{NO_ID};
    std::vector<std::pair<index_t, local_index_t>> elements;
};

template <typename Mesh>
CavitySplit split_in_mesh(Mesh& mesh, const detail::SplitCavity& cavity,
                          const Point<3>& point, ElementHistory& history) {
    MeshBuilder<Mesh> builder{mesh};
    const auto vertex = builder.create_vertex();
    // Attributes are interpolated before the point is set, with weights taken from where the point
    // lies in the simplex.
    mesh.vertex_attribute_manager().interpolate(
        vertex, cavity.simplex_vertices,
        split_weights(mesh, cavity.simplex_vertices, point));
    builder.set_point(vertex, point);
    const auto& simplex = cavity.simplex_vertices;
    std::vector<std::pair<index_t, local_index_t>> created;
    // One array of four slots per cavity element; slots past a triangle's three or an edge's two
    // vertices stay NO_ID.
    CavityNewElements new_elements(cavity.elements.size());
    for (std::size_t c = 0; c < cavity.elements.size(); ++c) {
        new_elements[c].fill(NO_ID);
        const auto vertices = element_vertices(mesh, cavity.elements[c]);
        // Each simplex vertex in the element yields one new element, so a triangle split at one of
        // its edges gives two triangles, and a split inside it gives three.
        for (local_index_t local = 0; local < vertices.size(); ++local) {
            const auto position =
                std::find(simplex.begin(), simplex.end(), vertices[local]);
            if (position == simplex.end()) continue;
            auto moved = vertices;
            moved[local] = vertex;
            new_elements[c][local] = create_element(builder, moved);
            created.emplace_back(new_elements[c][local],
                                 static_cast<local_index_t>(position - simplex.begin()));
        }
    }
    // Edged curves have no `facet_opposite` or `adjacent` overloads, so their connection is
    // skipped at compile time.
    if constexpr (!std::is_same_v<Mesh, EdgedCurve<3>>) {
        connect_cavity(mesh, builder, cavity, new_elements);
    }
    // After connecting: the replaced elements' adjacencies lead the way.
    for (std::size_t c = 0; c < cavity.elements.size(); ++c) {
        deactivate(builder, cavity.elements[c]);
        // The history maps each old element to only the children actually made.
        absl::InlinedVector<index_t, 4> children;
        for (const auto element : new_elements[c]) {
            if (element != NO_ID) children.push_back(element);
        }
        history.replace({&cavity.elements[c], 1}, children);
    }
    return {vertex, std::move(created)};
}

template <typename Mesh>
// The old-to-new elements; `vertices` gets the old-to-new vertices.
std::vector<index_t> delete_inactive_elements(Mesh& mesh,
                                              std::vector<index_t>& vertices) {
    // One flag per element, set where the element is inactive, sized over all elements of the
    // mesh.
    std::vector<bool> to_delete(mesh.nb_elements());
    for (index_t element = 0; element < to_delete.size(); ++element) {
        to_delete[element] = !mesh.is_element_active(element);
    }
    MeshBuilder<Mesh> builder{mesh};
    std::vector<index_t> old_to_new;
    // The builder call is chosen at compile time by mesh type; each returns the old-to-new element
    // indices.
    if constexpr (std::is_same_v<Mesh, EdgedCurve<3>>) {
        old_to_new = builder.delete_edges(to_delete);
    } else if constexpr (std::is_same_v<Mesh, SurfaceMesh<3>>) {
        old_to_new = builder.delete_polygons(to_delete);
    } else {
        old_to_new = builder.delete_polyhedra(to_delete);
    }
    // Runs after the elements are gone, so the vertices used only by deleted elements are isolated
    // by now and are removed too.
    vertices = builder.delete_isolated_vertices();
    return old_to_new;
}

template <typename Component, typename Modifiable>
void clean_components(ComponentRange<Component> components, const Modifiable& modifiable,
                      LinkedHashMap<uuid, std::vector<index_t>>& mappings,
                      LinkedHashMap<uuid, std::vector<index_t>>& vertex_mappings) {
    // Ids are gathered before any mesh changes; components with no inactive element get no mapping
    // entry.
    std::vector<uuid> changed;
    for (const auto& component : components) {
        if (component.mesh().nb_inactive_elements() != 0)
            changed.push_back(component.id());
    }
    for (const auto& id : changed) {
        std::vector<index_t> vertices;
        // `emplace` adds nothing when the id is already in the map, so an existing entry is kept.
        mappings.emplace(
            id, delete_inactive_elements(modifiable(id).modifiable_mesh(), vertices));
        vertex_mappings.emplace(id, std::move(vertices));
    }
}

template <typename Component>
ElementVertices unique_vertices_of(const BRep& model, const Component& component,
                                   absl::Span<const index_t> vertices) {
    // `bound` maps the component's mesh vertices to model unique vertices. The result follows the
    // input order and throws as soon as a vertex has no unique vertex.
    const auto bound =
        model.vertex_identifier().component_unique_vertices(component.component_id());
    ElementVertices result;
    for (const auto vertex : vertices) {
        result.push_back(bound[vertex]);
        if (result.back() == NO_ID)
            throw_error("The split element has an unbound vertex");
    }
    return result;
}

// Splits one cavity; its new vertex is bound to `unique_vertex`.
CavitySplit split_cavity(BRepBuilder& model_builder, const detail::SplitCavity& cavity,
                         const Point<3>& point, index_t unique_vertex,
                         ElementHistory& history) {
    // The mesh split runs in the component's own mesh; binding its new vertex afterwards makes the
    // cavities of every component share the one unique vertex.
    auto result = with_modifiable_mesh(model_builder, cavity.component, [&](auto& mesh) {
        return split_in_mesh(mesh, cavity, point, history);
    });
    model_builder.set_unique_vertex({cavity.component, result.vertex}, unique_vertex);
    return result;
}

}  // namespace

// Keeps references only, so the model and builder must outlive the modifier.
BRepGeometricModifier::BRepGeometricModifier(BRep& model, BRepBuilder& builder)
    : model_(model), builder_(builder) {}

BRepGeometricModifier::~BRepGeometricModifier() = default;

BRepSplitPolygonEdgeInfo BRepGeometricModifier::split_edge(const Line3D& line,
                                                           index_t edge,
                                                           const Point<3>& point) {
    // Both line vertices are mapped to unique vertices and split as a two-vertex simplex, so every
    // component holding that edge is split too.
    if (!is_edge_active(line, edge)) throw_error("Cannot split an inactive line edge");
    const auto vertices = line.mesh().edge_vertices(edge);
    const auto unique = unique_vertices_of(model_, line, vertices);
    return split<BRepSplitEdgeRecord>(unique, point);
}

BRepSplitPolygonEdgeInfo BRepGeometricModifier::split_edge(const Surface3D& surface,
                                                           const PolygonEdge& edge,
                                                           const Point<3>& point) {
    if (!is_polygon_active(surface, edge.polygon)) {
        throw_error("Cannot split an edge of an inactive polygon");
    }
    // The edge is given through one polygon; its two vertices define the split, whichever polygon
    // is named.
    const auto vertices = surface.mesh().polygon_edge_vertices(edge);
    const auto unique = unique_vertices_of(model_, surface, vertices);
    return split<BRepSplitEdgeRecord>(unique, point);
}

BRepSplitPolygonEdgeInfo BRepGeometricModifier::split_edge(
    const Block3D& block, const PolyhedronFacetEdge& edge, const Point<3>& point) {
    if (!is_tetrahedron_active(block, edge.polyhedron_facet.polyhedron)) {
        throw_error("Cannot split an edge of an inactive tetrahedron");
    }
    // The edge is given through one facet of one tetrahedron; only its two vertices carry on into
    // the split.
    const auto vertices = block.mesh().polyhedron_facet_edge_vertices(edge);
    const auto unique = unique_vertices_of(model_, block, vertices);
    return split<BRepSplitEdgeRecord>(unique, point);
}

BRepSplitTriangleInfo BRepGeometricModifier::split_triangle(const Surface3D& surface,
                                                            index_t triangle,
                                                            const Point<3>& point) {
    if (!is_polygon_active(surface, triangle))
        throw_error("Cannot split an inactive triangle");
    const auto vertices = surface.mesh().polygon_vertices(triangle);
    // Polygons other than triangles are refused, since the split simplex must have three vertices.
    if (vertices.size() != 3)
        throw_error("Cannot split a polygon that is not a triangle");
    const auto unique = unique_vertices_of(model_, surface, vertices);
    return split<BRepSplitRecord>(unique, point);
}

BRepSplitFacetInfo BRepGeometricModifier::split_facet(const Block3D& block,
                                                      const PolyhedronFacet& facet,
                                                      const Point<3>& point) {
    if (!is_tetrahedron_active(block, facet.polyhedron)) {
        throw_error("Cannot split a facet of an inactive tetrahedron");
    }
    const auto vertices = block.mesh().polyhedron_facet_vertices(facet);
    // The facet's three vertices define the split; every tetrahedron holding them, and any surface
    // triangle, is rebuilt.
    if (vertices.size() != 3) throw_error("Cannot split a facet that is not a triangle");
    const auto unique = unique_vertices_of(model_, block, vertices);
    return split<BRepSplitRecord>(unique, point);
}

BRepSplitTetrahedronInfo BRepGeometricModifier::split_tetrahedron(const Block3D& block,
                                                                  index_t tetrahedron,
                                                                  const Point<3>& point) {
    if (!is_tetrahedron_active(block, tetrahedron)) {
        throw_error("Cannot split an inactive tetrahedron");
    }
    const auto vertices = block.mesh().polyhedron_vertices(tetrahedron);
    // Only four-vertex polyhedra are split, with four new tetrahedra for this one.
    if (vertices.size() != 4)
        throw_error("Cannot split a polyhedron that is not a tetrahedron");
    const auto unique = unique_vertices_of(model_, block, vertices);
    return split<BRepSplitRecord>(unique, point);
}

const ElementHistory* BRepGeometricModifier::history(const uuid& component) const {
    // Null when the component has recorded no replacement since construction or the last clean,
    // which clears all histories.
    const auto found = histories_.find(component);
    return found == histories_.end() ? nullptr : &found->second;
}

namespace {

std::vector<index_t> descendants(const ElementHistory* history, index_t element) {
    // With no history the element is unchanged, so it is its own only descendant.
    if (history == nullptr) return {element};
    return history->descendants(element);
}

}  // namespace

std::vector<index_t> BRepGeometricModifier::updated_edges(const Line3D& line,
                                                          index_t edge) const {
    return descendants(history(line.id()), edge);
}

std::vector<index_t> BRepGeometricModifier::updated_triangles(const Surface3D& surface,
                                                              index_t triangle) const {
    return descendants(history(surface.id()), triangle);
}

std::vector<index_t> BRepGeometricModifier::updated_tetrahedra(
    const Block3D& block, index_t tetrahedron) const {
    return descendants(history(block.id()), tetrahedron);
}

std::optional<index_t> BRepGeometricModifier::updated_unique_vertex(
    index_t unique_vertex) const {
    // After a clean, the input is a pre-clean index. It is first renumbered through the merges
    // folded in at the clean, and gives nullopt when it is out of range or was deleted.
    auto current = unique_vertex;
    if (cleaned_) {
        if (unique_vertex >= last_clean_unique_vertices_.size()) return std::nullopt;
        current = last_clean_unique_vertices_[unique_vertex];
        if (current == NO_ID) return std::nullopt;
    }
    // Follows merges made since then. For example, collapsing 5 into 3 and then 3 into 7 makes 5
    // resolve to 7.
    while (current < merged_into_.size() && merged_into_[current] != NO_ID) {
        current = merged_into_[current];
    }
    return current;
}

void BRepGeometricModifier::retire_elements(const ComponentID& component,
                                            absl::Span<const index_t> replaced,
                                            absl::Span<const index_t> created) {
    // Deactivates the replaced elements and records them in the history but leaves adjacency
    // alone; the created elements must already exist in the component's mesh.
    ++nb_changes_;
    with_modifiable_mesh(builder_, component, [&](auto& mesh) {
        MeshBuilder<std::remove_reference_t<decltype(mesh)>> mesh_builder{mesh};
        for (const auto element : replaced) deactivate(mesh_builder, element);
    });
    histories_[component.id()].replace(replaced, created);
}

void BRepGeometricModifier::replace_elements(const ComponentID& component,
                                             absl::Span<const index_t> replaced,
                                             absl::Span<const index_t> created) {
    // The same bookkeeping, then the created elements are connected in place of the replaced ones.
    retire_elements(component, replaced, created);
    with_modifiable_mesh(builder_, component, [&](auto& mesh) {
        MeshBuilder<std::remove_reference_t<decltype(mesh)>> mesh_builder{mesh};
        connect_replacement(mesh_builder, replaced, created);
    });
}

void BRepGeometricModifier::collapse_edge(index_t unique_vertex_from,
                                          index_t unique_vertex_to,
                                          const Point<3>& point) {
    if (unique_vertex_from == unique_vertex_to)
        throw_error("Cannot collapse a vertex on itself");
    ++nb_changes_;
    // Every component is checked before any changes, so a refusal changes
    // nothing.
    std::vector<std::pair<ComponentMeshVertex, index_t>> collapses;
    // Visits each mesh vertex of `from` across all components; a corner refuses the collapse at
    // once.
    for (const auto& from : model_.component_mesh_vertices(unique_vertex_from)) {
        if (from.component_id.type().dimension() == 0) {
            throw_error("Cannot collapse a corner vertex away");
        }
        // Finds the mesh vertex bound to `to` in the same component that shares an element with
        // `from`; none means this collapse is impossible there.
        const auto to = detail::collapse_partner(model_, from.component_id, from.vertex,
                                                 unique_vertex_to);
        if (!to) throw_error("The collapsed vertices share no element in a component");
        collapses.emplace_back(from, *to);
    }
    for (const auto& [from, to] : collapses) {
        with_modifiable_mesh(builder_, from.component_id, [&](auto& mesh) {
            collapse_in_mesh(mesh, from.vertex, to, histories_[from.component_id.id()]);
        });
    }
    // The merge table grows on demand, with NO_ID meaning the vertex has not been merged.
    if (merged_into_.size() <= unique_vertex_from)
        merged_into_.resize(unique_vertex_from + 1, NO_ID);
    merged_into_[unique_vertex_from] = unique_vertex_to;
    // The surviving vertex moves to the given point in every component.
    builder_.set_point(unique_vertex_to, point);
}

void BRepGeometricModifier::move_unique_vertex(index_t unique_vertex,
                                               const Point<3>& point) {
    ++nb_changes_;
    // Only the position changes; no element is replaced, so no history is recorded.
    builder_.set_point(unique_vertex, point);
}

BRepGeometricModifier::CleanMappings BRepGeometricModifier::clean() {
    ++nb_changes_;
    CleanMappings mappings;
    // Only unique vertices that the clean leaves without any component mesh
    // vertex go: unique vertices the model had unbound before are its own.
    std::vector<bool> was_bound(model_.nb_unique_vertices());
    // Recorded before any deletion, so vertices without a mesh vertex before the clean can be told
    // apart from ones the clean leaves empty.
    for (index_t u = 0; u < was_bound.size(); ++u) {
        was_bound[u] = !model_.component_mesh_vertices(u).empty();
    }
    // All three component kinds add to the same `mesh_vertices` map, keyed by component id.
    clean_components(
        model_.lines(),
        [this](const uuid& id) -> Line3D& { return builder_.modifiable_line(id); },
        mappings.line_edges, mappings.mesh_vertices);
    clean_components(
        model_.surfaces(),
        [this](const uuid& id) -> Surface3D& { return builder_.modifiable_surface(id); },
        mappings.surface_polygons, mappings.mesh_vertices);
    clean_components(
        model_.blocks(),
        [this](const uuid& id) -> Block3D& { return builder_.modifiable_block(id); },
        mappings.block_polyhedra, mappings.mesh_vertices);
    std::vector<bool> to_delete(was_bound.size());
    for (index_t u = 0; u < to_delete.size(); ++u) {
        to_delete[u] = was_bound[u] && model_.component_mesh_vertices(u).empty();
    }
    // Returns the old-to-new unique vertex indices, with NO_ID for each deleted one.
    mappings.unique_vertices = builder_.delete_unique_vertices(to_delete);
    // Must run before `locked_unique_vertices_` is read again, since its old indices are now
    // stale.
    carry_locks_over(mappings.unique_vertices);
    // Indices before this clean map through the merges, then the renumbering.
    std::vector<index_t> updated(mappings.unique_vertices.size());
    // For example, 5 merged into 3 and 3 renumbered to 2 gives `updated[5]` = 2; a merge target
    // that was deleted gives NO_ID.
    for (index_t u = 0; u < updated.size(); ++u) {
        auto current = u;
        while (current < merged_into_.size() && merged_into_[current] != NO_ID) {
            current = merged_into_[current];
        }
        updated[u] = mappings.unique_vertices[current];
    }
    last_clean_unique_vertices_ = std::move(updated);
    // Merges and histories are folded into the new numbering, so they restart empty; `cleaned_`
    // makes `updated_unique_vertex` use the stored mapping.
    merged_into_.clear();
    histories_.clear();
    cleaned_ = true;
    return mappings;
}

template <typename Record>
BRepSplitInfo<Record> BRepGeometricModifier::split(
    absl::Span<const index_t> unique_vertices, const Point<3>& point) {
    ++nb_changes_;
    // One cavity per component the simplex lies in; all share the new unique vertex created next.
    const auto cavities = detail::split_cavities(model_, unique_vertices);
    BRepSplitInfo<Record> info;
    info.unique_vertex = builder_.create_unique_vertex();
    for (const auto& cavity : cavities) {
        const auto cavity_split =
            split_cavity(builder_, cavity, point, info.unique_vertex,
                         histories_[cavity.component.id()]);
        Record record;
        record.vertex = cavity_split.vertex;
        for (const auto& [element, moved] : cavity_split.elements) {
            // For edge a-b, an element in which b (position 1) was moved still holds a and goes to
            // `start_elements`.
            if constexpr (std::is_same_v<Record, BRepSplitEdgeRecord>) {
                // Moving the end vertex leaves the start one, and back.
                (moved == 1 ? record.start_elements : record.end_elements)
                    .push_back(element);
            } else {
                record.elements.push_back(element);
            }
        }
        // One record per cavity, so a component with several cavities gets several records.
        info.component_records[cavity.component.id()].push_back(std::move(record));
    }
    return info;
}

void BRepGeometricModifier::lock_unique_vertices(
    absl::Span<const index_t> unique_vertices) {
    // The flags grow on demand with false, so the indices need not arrive in order.
    for (const auto unique_vertex : unique_vertices) {
        if (unique_vertex >= locked_unique_vertices_.size()) {
            locked_unique_vertices_.resize(unique_vertex + 1, false);
        }
        locked_unique_vertices_[unique_vertex] = true;
    }
}

void BRepGeometricModifier::carry_locks_over(absl::Span<const index_t> old_to_new) {
    std::vector<bool> locked;
    // Stops at the shorter of the two tables; a locked vertex that was deleted loses its lock.
    for (index_t old = 0; old < locked_unique_vertices_.size() && old < old_to_new.size();
         ++old) {
        const auto renumbered = old_to_new[old];
        if (!locked_unique_vertices_[old] || renumbered == NO_ID) continue;
        // For example, a locked old vertex 4 renumbered to 2 sets `locked[2]` and makes the table
        // at least three long.
        if (renumbered >= locked.size()) locked.resize(renumbered + 1, false);
        locked[renumbered] = true;
    }
    locked_unique_vertices_ = std::move(locked);
}

}  // namespace ostra
