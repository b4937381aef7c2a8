/*
 * Implements the SurfaceMesh<3> queries and modifications on top of ElementMesh storage. Polygon
 * corners are slots in corner_ranges, a polygon vertex or edge maps to slot begin(polygon) + local
 * index, and adjacents_ holds one adjacent polygon or NO_ID per slot. Queries around a vertex walk
 * the incidence links, and the geometric queries derive from the summed cross-product normal. The
 * optional edge table is built by enable_edges and then kept in step by update_tables,
 * remove_vertices and compact_element_data.
 */
#include "platform/core/mesh/surface_mesh.h"

#include <algorithm>
#include <atomic>
#include <string>

#include <absl/container/inlined_vector.h>

#include "platform/core/mesh/mesh_exception.h"
#include "platform/core/mesh/slot_grouping.h"
#include "platform/core/mesh/vertex_keys.h"

namespace ostra {

PolygonVertex SurfaceMesh<3>::next_polygon_vertex(
    const PolygonVertex& polygon_vertex) const {
    // Wraps to 0 after the last vertex; in a triangle, vertex 2 is followed by vertex 0.
    const auto next = static_cast<local_index_t>(polygon_vertex.vertex_id + 1);
    return {polygon_vertex.polygon, next == nb_polygon_vertices(polygon_vertex.polygon)
                                        ? local_index_t{0}
                                        : next};
}

PolygonVertex SurfaceMesh<3>::previous_polygon_vertex(
    const PolygonVertex& polygon_vertex) const {
    // Wraps from vertex 0 to the last vertex.
    const auto previous = polygon_vertex.vertex_id == 0
                              ? nb_polygon_vertices(polygon_vertex.polygon) - 1
                              : polygon_vertex.vertex_id - 1;
    return {polygon_vertex.polygon, static_cast<local_index_t>(previous)};
}

std::array<index_t, 2> SurfaceMesh<3>::polygon_edge_vertices(
    const PolygonEdge& polygon_edge) const {
    // Edge j starts at polygon vertex j, so the edge converts directly to its start corner.
    const PolygonVertex start{polygon_edge};
    return {polygon_vertex(start), polygon_vertex(next_polygon_vertex(start))};
}

std::optional<index_t> SurfaceMesh<3>::polygon_adjacent(
    const PolygonEdge& polygon_edge) const {
    // The adjacency of an edge is stored at its start corner's slot.
    const auto adjacent = adjacents_[corner(polygon_edge)];
    if (adjacent == NO_ID) return std::nullopt;
    return adjacent;
}

std::optional<PolygonEdge> SurfaceMesh<3>::polygon_adjacent_edge(
    const PolygonEdge& polygon_edge) const {
    // Searches the adjacent polygon for an edge on the same vertex pair. The reversed direction,
    // as in consistently oriented neighbours, is returned at once; the first same-direction match
    // is kept as a fallback. None is returned when neither exists.
    const auto adjacent = polygon_adjacent(polygon_edge);
    if (!adjacent) return std::nullopt;
    const auto vertices = polygon_edge_vertices(polygon_edge);
    std::optional<PolygonEdge> same_direction;
    for (local_index_t edge = 0; edge < nb_polygon_edges(*adjacent); ++edge) {
        const auto candidate = polygon_edge_vertices({*adjacent, edge});
        if (candidate[0] == vertices[1] && candidate[1] == vertices[0]) {
            return PolygonEdge{*adjacent, edge};
        }
        if (candidate == vertices && !same_direction)
            same_direction = PolygonEdge{*adjacent, edge};
    }
    return same_direction;
}

bool SurfaceMesh<3>::is_edge_on_border(const PolygonEdge& polygon_edge) const {
    return adjacents_[corner(polygon_edge)] == NO_ID;
}

bool SurfaceMesh<3>::is_vertex_on_border(index_t vertex) const {
    // A corner at the vertex touches two edges: edge j starting there and the previous corner's
    // edge ending there.
    for (const auto& around : polygons_around_vertex(vertex)) {
        if (is_edge_on_border(PolygonEdge{around}) ||
            is_edge_on_border(PolygonEdge{previous_polygon_vertex(around)})) {
            return true;
        }
    }
    return false;
}

PolygonVertex SurfaceMesh<3>::corner_polygon_vertex(index_t corner) const {
    // element gives the polygon owning the slot, and the offset from its first slot is the local
    // index.
    const auto polygon = corner_ranges().element(corner);
    return {polygon, static_cast<local_index_t>(corner - corner_ranges().begin(polygon))};
}

PolygonsAroundVertex SurfaceMesh<3>::polygons_around_vertex(index_t vertex) const {
    PolygonsAroundVertex polygons;
    // Visits each corner linked to the vertex; a polygon using the vertex twice appears twice.
    incidences().for_each_corner(vertex, [&](index_t corner) {
        polygons.push_back(corner_polygon_vertex(corner));
    });
    return polygons;
}

std::optional<PolygonEdge> SurfaceMesh<3>::polygon_edge_from_vertices(
    const std::array<index_t, 2>& vertices) const {
    // Only an edge directed from vertices[0] to vertices[1] matches; the reversed edge is not
    // found.
    for (const auto& around : polygons_around_vertex(vertices[0])) {
        if (polygon_vertex(next_polygon_vertex(around)) == vertices[1])
            return PolygonEdge{around};
    }
    return std::nullopt;
}

PolygonEdges SurfaceMesh<3>::polygons_from_edge_vertices(
    const std::array<index_t, 2>& vertices) const {
    PolygonEdges edges;
    // Each corner at vertices[0] is tested both ways: the edge leaving it toward vertices[1] and
    // the edge arriving from vertices[1].
    for (const auto& around : polygons_around_vertex(vertices[0])) {
        if (polygon_vertex(next_polygon_vertex(around)) == vertices[1])
            edges.emplace_back(around);
        const auto previous = previous_polygon_vertex(around);
        if (polygon_vertex(previous) == vertices[1]) edges.emplace_back(previous);
    }
    return edges;
}

Point<3> SurfaceMesh<3>::polygon_barycenter(index_t polygon) const {
    Point<3> sum;
    const auto vertices = polygon_vertices(polygon);
    // Plain mean of the vertex positions, not the area centroid.
    for (const auto vertex : vertices) sum += point(vertex);
    return sum / static_cast<double>(vertices.size());
}

Vector<3> SurfaceMesh<3>::polygon_area_normal(index_t polygon) const {
    const auto vertices = polygon_vertices(polygon);
    Vector<3> normal;
    const auto& origin = point(vertices[0]);
    // Fan from vertex 0, summing cross products. The unit square (0,0,0), (1,0,0), (1,1,0),
    // (0,1,0) gives (0,0,1) twice, so (0,0,2): twice the area of 1.
    for (std::size_t i = 1; i + 1 < vertices.size(); ++i) {
        normal = normal + Vector<3>{origin, point(vertices[i])}.cross(
                              Vector<3>{origin, point(vertices[i + 1])});
    }
    return normal;
}

std::optional<Vector<3>> SurfaceMesh<3>::polygon_normal(index_t polygon) const {
    const auto normal = polygon_area_normal(polygon);
    const auto length = normal.length();
    // A normal of length up to GLOBAL_EPSILON counts as degenerate.
    if (length <= GLOBAL_EPSILON) return std::nullopt;
    return normal / length;
}

std::optional<Vector<3>> SurfaceMesh<3>::polygon_vertex_normal(index_t vertex) const {
    Vector<3> sum;
    // Unnormalised area normals, so larger polygons weigh more; a polygon listed twice at the
    // vertex counts twice.
    for (const auto& around : polygons_around_vertex(vertex)) {
        sum = sum + polygon_area_normal(around.polygon);
    }
    const auto length = sum.length();
    if (length <= GLOBAL_EPSILON) return std::nullopt;
    return sum / length;
}

double SurfaceMesh<3>::polygon_area(index_t polygon) const {
    // Half the length of the twice-area vector.
    return polygon_area_normal(polygon).length() / 2.;
}

double SurfaceMesh<3>::edge_length(const PolygonEdge& polygon_edge) const {
    const auto vertices = polygon_edge_vertices(polygon_edge);
    return Vector<3>{point(vertices[0]), point(vertices[1])}.length();
}

void SurfaceMesh<3>::enable_edges() const {
    // Idempotent. The table is built once from the active polygons and then maintained by
    // update_tables; edges_ is mutable so that this const method can fill it.
    if (edges_) return;
    edges_ = std::make_unique<MeshEdges>();
    for (index_t polygon = 0; polygon < nb_polygons(); ++polygon) {
        if (is_polygon_active(polygon)) update_tables(polygon, 1);
    }
}

const SurfaceEdges<3>& SurfaceMesh<3>::edges() const {
    if (!edges_)
        detail::throw_mesh_exception("[SurfaceMesh::edges] Edges are not enabled");
    return *edges_;
}

// Adds one use per edge when delta is positive and removes one otherwise, so adding a triangle
// adds three uses. Does nothing while the edges are not enabled.
void SurfaceMesh<3>::update_tables(index_t polygon, int delta) const {
    if (!edges_) return;
    for (local_index_t edge = 0; edge < nb_polygon_edges(polygon); ++edge) {
        const auto vertices = polygon_edge_vertices({polygon, edge});
        if (delta > 0) {
            edges_->table().add_use(vertices);
        } else {
            edges_->table().remove_use(vertices);
        }
    }
}

void SurfaceMesh<3>::remove_vertices(const std::vector<bool>& to_delete,
                                     const std::vector<index_t>& old_to_new) {
    ElementMesh::remove_vertices(to_delete, old_to_new);
    // The base renumbers the vertices first; the edge table keys are then renumbered with the same
    // map.
    if (edges_) edges_->table().renumber_vertices(old_to_new);
}

void SurfaceMesh<3>::check_polygon_size(std::size_t size, std::string_view caller) const {
    const auto fixed_size = corner_ranges().fixed_size();
    // A fixed_size of 0 allows any size from three up; otherwise the size must match exactly, so a
    // fixed size of 3 rejects a quad.
    if (size < 3 || (fixed_size != 0 && size != fixed_size)) {
        detail::throw_mesh_exception("[SurfaceMeshBuilder::" + std::string{caller} +
                                     "] A " + std::string{type_name()} +
                                     " cannot take a polygon of " + std::to_string(size) +
                                     " vertices");
    }
}

index_t SurfaceMesh<3>::add_polygon(absl::Span<const index_t> vertices) {
    check_polygon_size(vertices.size(), "create_polygon");
    const auto polygon = append_element(vertices, "create_polygon");
    // Grows adjacents_ to the new slot count with NO_ID, keeping one entry per slot and starting
    // the new edges on the border.
    adjacents_.resize(corner_ranges().nb_slots(), NO_ID);
    return polygon;
}

void SurfaceMesh<3>::set_polygon_vertex(const PolygonVertex& polygon_vertex,
                                        index_t vertex) {
    set_corner_vertex(corner(polygon_vertex), vertex, "set_polygon_vertex");
}

void SurfaceMesh<3>::deactivate_polygon(index_t polygon) {
    // Neighbours still pointing back lose that adjacency.
    const auto& ranges = corner_ranges();
    // For each neighbour, clears every slot of that neighbour pointing back here, so several
    // shared edges are all cleared; this polygon's own entries are left as they are.
    for (auto slot = ranges.begin(polygon); slot < ranges.end(polygon); ++slot) {
        const auto neighbour = adjacents_[slot];
        if (neighbour == NO_ID) continue;
        for (auto back = ranges.begin(neighbour); back < ranges.end(neighbour); ++back) {
            if (adjacents_[back] == polygon) adjacents_[back] = NO_ID;
        }
    }
    deactivate_element(polygon);
}

void SurfaceMesh<3>::copy_from(const SurfaceMesh<3>& from) {
    // The sizes are all checked before copy_elements, so a rejected copy leaves this mesh
    // unchanged.
    if (nb_vertices() != 0 || nb_polygons() != 0) {
        detail::throw_mesh_exception("[SurfaceMeshBuilder::copy] The mesh must be empty");
    }
    for (index_t polygon = 0; polygon < from.nb_polygons(); ++polygon) {
        check_polygon_size(from.nb_polygon_vertices(polygon), "copy");
    }
    copy_elements(from);
    adjacents_ = from.adjacents_;
    // The edge table is cloned, so the two meshes do not share it.
    if (from.edges_) edges_ = from.edges_->clone();
}

index_t SurfaceMesh<3>::compute_adjacencies() {
    std::atomic<index_t> nb_non_manifold{0};
    group_slots_by_vertices<2>(
        corner_ranges().nb_slots(), nb_vertices(),
        [this](index_t corner) {
            const auto polygon_edge = corner_polygon_vertex(corner);
            return sorted_key(polygon_edge_vertices(PolygonEdge{polygon_edge}));
        },
        [&](absl::Span<const index_t> corners) {
            absl::InlinedVector<index_t, 4> active;
            for (const auto corner : corners) {
                // Every slot in the group is reset first, clearing stale links and the links of
                // inactive polygons.
                adjacents_[corner] = NO_ID;
                if (is_polygon_active(corner_ranges().element(corner)))
                    active.push_back(corner);
            }
            // Exactly two active corners are linked to each other's polygon, and one corner stays
            // on the border. Three or more stay NO_ID and count once per group, so three polygons
            // sharing an edge add 1.
            if (active.size() == 2) {
                adjacents_[active[0]] = corner_ranges().element(active[1]);
                adjacents_[active[1]] = corner_ranges().element(active[0]);
            }
            if (active.size() > 2) ++nb_non_manifold;
        });
    return nb_non_manifold.load();
}

// Updates only the edges of the listed polygons. A link is made both ways only when exactly one
// other polygon edge has the same vertex pair; otherwise only this side is set to NO_ID, and it
// counts as non-manifold when there are several others.
index_t SurfaceMesh<3>::compute_adjacencies(absl::Span<const index_t> polygons) {
    index_t nb_non_manifold = 0;
    for (const auto polygon : polygons) {
        for (local_index_t edge = 0; edge < nb_polygon_edges(polygon); ++edge) {
            const PolygonEdge polygon_edge{polygon, edge};
            auto others =
                polygons_from_edge_vertices(polygon_edge_vertices(polygon_edge));
            // Drops the edge itself, which polygons_from_edge_vertices also finds.
            others.erase(std::remove(others.begin(), others.end(), polygon_edge),
                         others.end());
            const auto slot = corner(polygon_edge);
            if (others.size() == 1) {
                adjacents_[slot] = others[0].polygon;
                adjacents_[corner(others[0])] = polygon;
            } else {
                nb_non_manifold += others.size() > 1 ? 1 : 0;
                adjacents_[slot] = NO_ID;
            }
        }
    }
    return nb_non_manifold;
}

void SurfaceMesh<3>::compact_element_data(const std::vector<bool>& to_delete,
                                          const std::vector<index_t>& old_to_new) {
    // Removes the adjacency entries of the deleted slots in step with the corners; the remaining
    // values are then renumbered through old_to_new.
    corner_ranges().compact_slots(adjacents_, to_delete);
    for (auto& adjacent : adjacents_) {
        if (adjacent != NO_ID) adjacent = old_to_new[adjacent];
    }
    // Drops the edges left without any use after the deletion.
    if (edges_) edges_->table().remove_unused();
}

}  // namespace ostra
