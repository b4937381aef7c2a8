#include "platform/core/mesh/surface_mesh.h"

#include <algorithm>
#include <string>

#include "platform/core/mesh/mesh_exception.h"
#include "platform/core/mesh/slot_grouping.h"

namespace ostra {

PolygonVertex SurfaceMesh<3>::next_polygon_vertex(const PolygonVertex& polygon_vertex) const {
    const auto next = static_cast<local_index_t>(polygon_vertex.vertex_id + 1);
    return {polygon_vertex.polygon,
            next == nb_polygon_vertices(polygon_vertex.polygon) ? local_index_t{0} : next};
}

PolygonVertex SurfaceMesh<3>::previous_polygon_vertex(const PolygonVertex& polygon_vertex) const {
    const auto previous = polygon_vertex.vertex_id == 0
                              ? nb_polygon_vertices(polygon_vertex.polygon) - 1
                              : polygon_vertex.vertex_id - 1;
    return {polygon_vertex.polygon, static_cast<local_index_t>(previous)};
}

std::array<index_t, 2> SurfaceMesh<3>::polygon_edge_vertices(
    const PolygonEdge& polygon_edge) const {
    const PolygonVertex start{polygon_edge};
    return {polygon_vertex(start), polygon_vertex(next_polygon_vertex(start))};
}

std::optional<index_t> SurfaceMesh<3>::polygon_adjacent(const PolygonEdge& polygon_edge) const {
    const auto adjacent = adjacents_[corner(polygon_edge)];
    if (adjacent == NO_ID) return std::nullopt;
    return adjacent;
}

std::optional<PolygonEdge> SurfaceMesh<3>::polygon_adjacent_edge(
    const PolygonEdge& polygon_edge) const {
    const auto adjacent = polygon_adjacent(polygon_edge);
    if (!adjacent) return std::nullopt;
    const auto vertices = polygon_edge_vertices(polygon_edge);
    std::optional<PolygonEdge> same_direction;
    for (local_index_t edge = 0; edge < nb_polygon_edges(*adjacent); ++edge) {
        const auto candidate = polygon_edge_vertices({*adjacent, edge});
        if (candidate[0] == vertices[1] && candidate[1] == vertices[0]) {
            return PolygonEdge{*adjacent, edge};
        }
        if (candidate == vertices && !same_direction) same_direction = PolygonEdge{*adjacent, edge};
    }
    return same_direction;
}

bool SurfaceMesh<3>::is_edge_on_border(const PolygonEdge& polygon_edge) const {
    return adjacents_[corner(polygon_edge)] == NO_ID;
}

bool SurfaceMesh<3>::is_vertex_on_border(index_t vertex) const {
    for (const auto& around : polygons_around_vertex(vertex)) {
        if (is_edge_on_border(PolygonEdge{around}) ||
            is_edge_on_border(PolygonEdge{previous_polygon_vertex(around)})) {
            return true;
        }
    }
    return false;
}

PolygonVertex SurfaceMesh<3>::corner_polygon_vertex(index_t corner) const {
    const auto polygon = ranges_.element(corner);
    return {polygon, static_cast<local_index_t>(corner - ranges_.begin(polygon))};
}

PolygonsAroundVertex SurfaceMesh<3>::polygons_around_vertex(index_t vertex) const {
    PolygonsAroundVertex polygons;
    incidences_.for_each_corner(
        vertex, [&](index_t corner) { polygons.push_back(corner_polygon_vertex(corner)); });
    return polygons;
}

std::optional<PolygonEdge> SurfaceMesh<3>::polygon_edge_from_vertices(
    const std::array<index_t, 2>& vertices) const {
    for (const auto& around : polygons_around_vertex(vertices[0])) {
        if (polygon_vertex(next_polygon_vertex(around)) == vertices[1]) return PolygonEdge{around};
    }
    return std::nullopt;
}

PolygonEdges SurfaceMesh<3>::polygons_from_edge_vertices(
    const std::array<index_t, 2>& vertices) const {
    PolygonEdges edges;
    for (const auto& around : polygons_around_vertex(vertices[0])) {
        if (polygon_vertex(next_polygon_vertex(around)) == vertices[1]) edges.emplace_back(around);
        const auto previous = previous_polygon_vertex(around);
        if (polygon_vertex(previous) == vertices[1]) edges.emplace_back(previous);
    }
    return edges;
}

Point<3> SurfaceMesh<3>::polygon_barycenter(index_t polygon) const {
    Point<3> sum;
    const auto vertices = polygon_vertices(polygon);
    for (const auto vertex : vertices) sum += point(vertex);
    return sum / static_cast<double>(vertices.size());
}

Vector<3> SurfaceMesh<3>::polygon_area_normal(index_t polygon) const {
    const auto vertices = polygon_vertices(polygon);
    Vector<3> normal;
    const auto& origin = point(vertices[0]);
    for (std::size_t i = 1; i + 1 < vertices.size(); ++i) {
        normal = normal + Vector<3>{origin, point(vertices[i])}.cross(
                              Vector<3>{origin, point(vertices[i + 1])});
    }
    return normal;
}

std::optional<Vector<3>> SurfaceMesh<3>::polygon_normal(index_t polygon) const {
    const auto normal = polygon_area_normal(polygon);
    const auto length = normal.length();
    if (length <= GLOBAL_EPSILON) return std::nullopt;
    return normal / length;
}

std::optional<Vector<3>> SurfaceMesh<3>::polygon_vertex_normal(index_t vertex) const {
    Vector<3> sum;
    for (const auto& around : polygons_around_vertex(vertex)) {
        sum = sum + polygon_area_normal(around.polygon);
    }
    const auto length = sum.length();
    if (length <= GLOBAL_EPSILON) return std::nullopt;
    return sum / length;
}

double SurfaceMesh<3>::polygon_area(index_t polygon) const {
    return polygon_area_normal(polygon).length() / 2.;
}

double SurfaceMesh<3>::edge_length(const PolygonEdge& polygon_edge) const {
    const auto vertices = polygon_edge_vertices(polygon_edge);
    return Vector<3>{point(vertices[0]), point(vertices[1])}.length();
}

void SurfaceMesh<3>::enable_edges() const {
    if (edges_) return;
    edges_ = std::make_unique<MeshEdges>();
    for (index_t polygon = 0; polygon < nb_polygons(); ++polygon) add_edge_uses(polygon, 1);
}

const SurfaceEdges<3>& SurfaceMesh<3>::edges() const {
    if (!edges_) detail::throw_mesh_exception("[SurfaceMesh::edges] Edges are not enabled");
    return *edges_;
}

void SurfaceMesh<3>::add_edge_uses(index_t polygon, int delta) const {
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

void SurfaceMesh<3>::resize_vertices(index_t nb_vertices) {
    incidences_.resize_vertices(nb_vertices);
    VertexSet<3>::resize_vertices(nb_vertices);
}

void SurfaceMesh<3>::remove_vertices(const std::vector<bool>& to_delete,
                                     const std::vector<index_t>& old_to_new) {
    for (index_t corner = 0; corner < vertices_.size(); ++corner) {
        if (to_delete[vertices_[corner]]) {
            detail::throw_mesh_exception(
                "[SurfaceMeshBuilder::delete_vertices] Vertex " +
                std::to_string(vertices_[corner]) + " is used by polygon " +
                std::to_string(ranges_.element(corner)));
        }
    }
    for (auto& vertex : vertices_) vertex = old_to_new[vertex];
    incidences_.delete_vertices(to_delete);
    if (edges_) edges_->table().renumber_vertices(old_to_new);
    VertexSet<3>::remove_vertices(to_delete, old_to_new);
}

std::vector<bool> SurfaceMesh<3>::isolated_vertices() const {
    std::vector<bool> isolated(nb_vertices());
    for (index_t vertex = 0; vertex < nb_vertices(); ++vertex) {
        isolated[vertex] = !incidences_.has_corners(vertex);
    }
    return isolated;
}

void SurfaceMesh<3>::check_polygon_size(std::size_t size, std::string_view caller) const {
    const auto fixed_size = ranges_.fixed_size();
    if (size < 3 || (fixed_size != 0 && size != fixed_size)) {
        detail::throw_mesh_exception("[SurfaceMeshBuilder::" + std::string{caller} + "] A " +
                                     std::string{type_name()} + " cannot take a polygon of " +
                                     std::to_string(size) + " vertices");
    }
}

index_t SurfaceMesh<3>::add_polygon(absl::Span<const index_t> vertices) {
    check_polygon_size(vertices.size(), "create_polygon");
    for (const auto vertex : vertices) {
        if (vertex >= nb_vertices()) {
            detail::throw_mesh_exception("[SurfaceMeshBuilder::create_polygon] No vertex " +
                                         std::to_string(vertex));
        }
    }
    const auto polygon = nb_polygons();
    const auto first_corner = static_cast<index_t>(vertices_.size());
    ranges_.push_back(static_cast<index_t>(vertices.size()));
    vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
    adjacents_.resize(vertices_.size(), NO_ID);
    incidences_.resize_corners(static_cast<index_t>(vertices_.size()));
    for (index_t corner = first_corner; corner < vertices_.size(); ++corner) {
        incidences_.link(corner, vertices_[corner]);
    }
    polygon_attributes_.resize(nb_polygons());
    add_edge_uses(polygon, 1);
    return polygon;
}

void SurfaceMesh<3>::set_polygon_vertex(const PolygonVertex& polygon_vertex, index_t vertex) {
    if (vertex >= nb_vertices()) {
        detail::throw_mesh_exception("[SurfaceMeshBuilder::set_polygon_vertex] No vertex " +
                                     std::to_string(vertex));
    }
    const auto changed = corner(polygon_vertex);
    const bool was_linked = incidences_.is_linked(changed);
    add_edge_uses(polygon_vertex.polygon, -1);
    incidences_.unlink(changed, vertices_[changed]);
    vertices_[changed] = vertex;
    if (was_linked) incidences_.link(changed, vertex);
    add_edge_uses(polygon_vertex.polygon, 1);
    if (edges_) edges_->table().remove_unused();
}

void SurfaceMesh<3>::copy_from(const SurfaceMesh<3>& from) {
    if (nb_vertices() != 0 || nb_polygons() != 0) {
        detail::throw_mesh_exception("[SurfaceMeshBuilder::copy] The mesh must be empty");
    }
    for (index_t polygon = 0; polygon < from.nb_polygons(); ++polygon) {
        check_polygon_size(from.nb_polygon_vertices(polygon), "copy");
    }
    copy_vertices(from);
    for (index_t polygon = 0; polygon < from.nb_polygons(); ++polygon) {
        ranges_.push_back(from.nb_polygon_vertices(polygon));
    }
    // Corners are numbered alike in every storage, so the flat arrays and
    // the link lists carry over as they are.
    vertices_ = from.vertices_;
    adjacents_ = from.adjacents_;
    incidences_ = from.incidences_;
    if (from.edges_) edges_ = from.edges_->clone();
    polygon_attributes_.copy(from.polygon_attributes_);
}

index_t SurfaceMesh<3>::compute_adjacencies() {
    index_t nb_non_manifold = 0;
    group_slots_by_vertices<2>(
        static_cast<index_t>(vertices_.size()), nb_vertices(),
        [this](index_t corner) {
            const auto polygon_edge = corner_polygon_vertex(corner);
            auto vertices = polygon_edge_vertices(PolygonEdge{polygon_edge});
            if (vertices[1] < vertices[0]) std::swap(vertices[0], vertices[1]);
            return vertices;
        },
        [&](absl::Span<const index_t> corners) {
            if (corners.size() == 2) {
                adjacents_[corners[0]] = ranges_.element(corners[1]);
                adjacents_[corners[1]] = ranges_.element(corners[0]);
                return;
            }
            nb_non_manifold += corners.size() > 2 ? 1 : 0;
            for (const auto corner : corners) adjacents_[corner] = NO_ID;
        });
    return nb_non_manifold;
}

index_t SurfaceMesh<3>::compute_adjacencies(absl::Span<const index_t> polygons) {
    index_t nb_non_manifold = 0;
    for (const auto polygon : polygons) {
        for (local_index_t edge = 0; edge < nb_polygon_edges(polygon); ++edge) {
            const PolygonEdge polygon_edge{polygon, edge};
            auto others = polygons_from_edge_vertices(polygon_edge_vertices(polygon_edge));
            others.erase(std::remove(others.begin(), others.end(), polygon_edge), others.end());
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

std::vector<index_t> SurfaceMesh<3>::remove_polygons(const std::vector<bool>& to_delete) {
    auto old_to_new =
        deletion_mapping(to_delete, nb_polygons(), "SurfaceMeshBuilder::delete_polygons");
    for (index_t polygon = 0; polygon < nb_polygons(); ++polygon) {
        if (to_delete[polygon]) add_edge_uses(polygon, -1);
    }
    auto linked = incidences_.linked_corners();
    ranges_.compact_slots(vertices_, to_delete);
    ranges_.compact_slots(adjacents_, to_delete);
    ranges_.compact_slots(linked, to_delete);
    ranges_.compact(to_delete);
    for (auto& adjacent : adjacents_) {
        if (adjacent != NO_ID) adjacent = old_to_new[adjacent];
    }
    incidences_.rebuild(nb_vertices(), linked, [this](index_t corner) { return vertices_[corner]; });
    polygon_attributes_.delete_elements(to_delete);
    if (edges_) edges_->table().remove_unused();
    return old_to_new;
}

}  // namespace ostra
