/*
 * Implements 3D solid meshes of polyhedra whose shapes come from cell descriptors. ElementMesh
 * holds the corners; facet_ranges_ gives each polyhedron a run of facet slots, adjacents_ holds
 * one neighbour per slot, and types_ is filled only when the mesh is not restricted to a single
 * cell type. Queries derive facets, edges and neighbourhoods from the descriptors' local tables
 * and from the vertices' incident corners. The optional edge and facet tables are built on demand
 * and then kept in step by update_tables, remove_vertices and compact_element_data. Adjacency is
 * set globally, through vertex links, or around a replacement, and is cleared when a polyhedron is
 * deactivated.
 */
#include "platform/core/mesh/solid_mesh.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <tuple>

#include "platform/core/mesh/mesh_exception.h"
#include "platform/core/mesh/slot_grouping.h"
#include "platform/core/mesh/vertex_keys.h"

namespace ostra {
namespace {

// A single cell type gives every polyhedron the same number of corners, so fixed-size ranges
// replace per-element offsets; mixed meshes use variable ranges.
ElementRanges vertex_ranges_for(std::optional<CellType> single_type) {
    return single_type ? ElementRanges::fixed(cell_descriptor(*single_type).nb_vertices)
                       : ElementRanges::variable();
}

// The same choice for facet slots: a fixed facet count per polyhedron when the type is single,
// offsets otherwise.
ElementRanges facet_ranges_for(std::optional<CellType> single_type) {
    return single_type ? ElementRanges::fixed(cell_descriptor(*single_type).nb_facets)
                       : ElementRanges::variable();
}

// Both lists are taken by value, so sorting them leaves the callers' lists untouched. Equal sizes
// and equal sorted lists mean the same vertex set, whatever the starting vertex or orientation.
bool same_vertex_set(PolyhedronFacetVertices first, PolyhedronFacetVertices second) {
    if (first.size() != second.size()) return false;
    std::sort(first.begin(), first.end());
    std::sort(second.begin(), second.end());
    return first == second;
}

}  // namespace

// single_type_ decides both layouts, so corners and facet slots are fixed together or variable
// together.
SolidMesh<3>::SolidMesh(std::optional<CellType> single_type)
    : ElementMesh(vertex_ranges_for(single_type)),
      single_type_(single_type),
      facet_ranges_(facet_ranges_for(single_type)) {}

// The descriptor lists each facet as local corner numbers; these are mapped through the
// polyhedron's corners, keeping the descriptor's order and orientation.
PolyhedronFacetVertices SolidMesh<3>::polyhedron_facet_vertices(
    const PolyhedronFacet& polyhedron_facet) const {
    const auto& descriptor = polyhedron_descriptor(polyhedron_facet.polyhedron);
    const auto vertices = polyhedron_vertices(polyhedron_facet.polyhedron);
    PolyhedronFacetVertices facet_vertices;
    for (local_index_t i = 0; i < descriptor.facet_sizes[polyhedron_facet.facet_id];
         ++i) {
        facet_vertices.push_back(
            vertices[descriptor.facet_vertices[polyhedron_facet.facet_id][i]]);
    }
    return facet_vertices;
}

PolyhedronFacetsVertices SolidMesh<3>::polyhedron_facets_vertices(
    index_t polyhedron) const {
    PolyhedronFacetsVertices facets;
    for (local_index_t facet = 0; facet < nb_polyhedron_facets(polyhedron); ++facet) {
        facets.push_back(polyhedron_facet_vertices({polyhedron, facet}));
    }
    return facets;
}

// One pair per descriptor edge, in descriptor order, mapped from local corners to mesh vertices.
PolyhedronEdgesVertices SolidMesh<3>::polyhedron_edges_vertices(
    index_t polyhedron) const {
    const auto& descriptor = polyhedron_descriptor(polyhedron);
    const auto vertices = polyhedron_vertices(polyhedron);
    PolyhedronEdgesVertices edges;
    for (local_index_t edge = 0; edge < descriptor.nb_edges; ++edge) {
        const auto& ends = descriptor.edge_vertices[edge];
        edges.push_back({vertices[ends[0]], vertices[ends[1]]});
    }
    return edges;
}

// An edge of a facet runs from its vertex edge_id to the next, wrapping around: on a triangle
// facet, edge 2 goes from local vertex 2 to vertex (2+1)%3 = 0.
std::array<index_t, 2> SolidMesh<3>::polyhedron_facet_edge_vertices(
    const PolyhedronFacetEdge& facet_edge) const {
    const auto& facet = facet_edge.polyhedron_facet;
    const auto size = nb_polyhedron_facet_vertices(facet);
    const auto next = static_cast<local_index_t>((facet_edge.edge_id + 1) % size);
    return {polyhedron_facet_vertex({facet, facet_edge.edge_id}),
            polyhedron_facet_vertex({facet, next})};
}

// Slots store only the neighbouring polyhedron, not which of its facets faces back. That facet is
// found by matching sorted vertex keys, and the result is nullopt when there is no neighbour or
// none of its facets has the same vertex set.
std::optional<PolyhedronFacet> SolidMesh<3>::polyhedron_adjacent_facet(
    const PolyhedronFacet& polyhedron_facet) const {
    const auto adjacent = polyhedron_adjacent(polyhedron_facet);
    if (!adjacent) return std::nullopt;
    const auto facet =
        facet_with_sorted_vertices(*adjacent, sorted_facet_vertices(polyhedron_facet));
    if (!facet) return std::nullopt;
    return PolyhedronFacet{*adjacent, *facet};
}

// A triangle key has NO_ID in its last entry. For a tetrahedron with vertices (10,11,12,13) and
// key (10,12,13,NO_ID), only corner 1 is off the triangle, so only facet 1 is compared. Any other
// case falls back to comparing every facet's key.
std::optional<local_index_t> SolidMesh<3>::facet_with_sorted_vertices(
    index_t polyhedron, const std::array<index_t, 4>& sorted) const {
    if (polyhedron_type(polyhedron) == CellType::tetrahedron && sorted[3] == NO_ID) {
        // Facet l of a tetrahedron is the one without its corner l. When one
        // corner lies off the triangle, every other facet holds that corner:
        // only the facet without it can match.
        const auto vertices = polyhedron_vertices(polyhedron);
        std::optional<local_index_t> off;
        index_t nb_off = 0;
        for (local_index_t corner = 0; corner < 4; ++corner) {
            const auto vertex = vertices[corner];
            if (vertex != sorted[0] && vertex != sorted[1] && vertex != sorted[2]) {
                off = corner;
                ++nb_off;
            }
        }
        if (nb_off == 1) {
            if (sorted_facet_vertices({polyhedron, *off}) == sorted) return off;
            return std::nullopt;
        }
    }
    for (local_index_t facet = 0; facet < nb_polyhedron_facets(polyhedron); ++facet) {
        if (sorted_facet_vertices({polyhedron, facet}) == sorted) return facet;
    }
    return std::nullopt;
}

// A vertex is on the border when any polyhedron around it has a facet that contains its local
// corner and is reported on the border.
bool SolidMesh<3>::is_vertex_on_border(index_t vertex) const {
    for (const auto& around : polyhedra_around_vertex(vertex)) {
        const auto& descriptor = polyhedron_descriptor(around.polyhedron);
        for (local_index_t facet = 0; facet < descriptor.nb_facets; ++facet) {
            const auto begin = descriptor.facet_vertices[facet].begin();
            const auto end = begin + descriptor.facet_sizes[facet];
            if (std::find(begin, end, around.vertex_id) != end &&
                is_polyhedron_facet_on_border({around.polyhedron, facet})) {
                return true;
            }
        }
    }
    return false;
}

// The result lists each corner that incidences() holds for the vertex, so a polyhedron appears
// once per such corner.
PolyhedraAroundVertex SolidMesh<3>::polyhedra_around_vertex(index_t vertex) const {
    PolyhedraAroundVertex polyhedra;
    incidences().for_each_corner(vertex, [&](index_t corner) {
        polyhedra.push_back(corner_polyhedron_vertex(corner));
    });
    return polyhedra;
}

// Candidates come from the first vertex's polyhedra and are kept when the second vertex is also
// among their vertices.
PolyhedraAroundEdge SolidMesh<3>::polyhedra_around_edge(
    const std::array<index_t, 2>& vertices) const {
    PolyhedraAroundEdge polyhedra;
    for (const auto& around : polyhedra_around_vertex(vertices[0])) {
        if (vertex_in_polyhedron(around.polyhedron, vertices[1])) {
            polyhedra.push_back(around.polyhedron);
        }
    }
    return polyhedra;
}

// Every matching facet is returned, so an interior facet shared by two cells yields two entries.
// An empty list yields none.
PolyhedronFacets SolidMesh<3>::polyhedra_from_facet_vertices(
    const PolyhedronFacetVertices& vertices) const {
    PolyhedronFacets facets;
    if (vertices.empty()) return facets;
    for (const auto& around : polyhedra_around_vertex(vertices[0])) {
        // Most polyhedra around the first vertex miss another one: skip
        // them before comparing facets.
        const auto corners = polyhedron_vertices(around.polyhedron);
        const auto holds = [&corners](index_t vertex) {
            return std::find(corners.begin(), corners.end(), vertex) != corners.end();
        };
        if (!std::all_of(vertices.begin() + 1, vertices.end(), holds)) continue;
        for (local_index_t facet = 0; facet < nb_polyhedron_facets(around.polyhedron);
             ++facet) {
            const PolyhedronFacet candidate{around.polyhedron, facet};
            if (same_vertex_set(polyhedron_facet_vertices(candidate), vertices)) {
                facets.push_back(candidate);
            }
        }
    }
    return facets;
}

// Takes the first match, in the order polyhedra_around_vertex lists the polyhedra.
std::optional<PolyhedronFacet> SolidMesh<3>::polyhedron_facet_from_vertices(
    const PolyhedronFacetVertices& vertices) const {
    const auto facets = polyhedra_from_facet_vertices(vertices);
    if (facets.empty()) return std::nullopt;
    return facets.front();
}

// An edge oriented from vertices[0] to vertices[1] is returned as soon as one is found; otherwise
// the first reversed one seen is returned, or nullopt.
std::optional<PolyhedronFacetEdge> SolidMesh<3>::polyhedron_facet_edge_from_vertices(
    const std::array<index_t, 2>& vertices) const {
    std::optional<PolyhedronFacetEdge> reversed;
    for (const auto& around : polyhedra_around_vertex(vertices[0])) {
        const auto found =
            polyhedron_facet_edge_from_vertices(vertices, around.polyhedron);
        if (!found) continue;
        if (polyhedron_facet_edge_vertices(*found)[0] == vertices[0]) return found;
        if (!reversed) reversed = found;
    }
    return reversed;
}

// Within one polyhedron, an exactly oriented facet edge wins at once; the first reversed one is
// kept as the fallback.
std::optional<PolyhedronFacetEdge> SolidMesh<3>::polyhedron_facet_edge_from_vertices(
    const std::array<index_t, 2>& vertices, index_t polyhedron) const {
    std::optional<PolyhedronFacetEdge> reversed;
    for (local_index_t facet = 0; facet < nb_polyhedron_facets(polyhedron); ++facet) {
        const PolyhedronFacet polyhedron_facet{polyhedron, facet};
        for (local_index_t edge = 0;
             edge < nb_polyhedron_facet_vertices(polyhedron_facet); ++edge) {
            const PolyhedronFacetEdge candidate{polyhedron_facet, edge};
            const auto ends = polyhedron_facet_edge_vertices(candidate);
            if (ends == vertices) return candidate;
            if (!reversed && ends[0] == vertices[1] && ends[1] == vertices[0])
                reversed = candidate;
        }
    }
    return reversed;
}

// The plain average of the corner points.
Point<3> SolidMesh<3>::polyhedron_barycenter(index_t polyhedron) const {
    Point<3> sum;
    const auto vertices = polyhedron_vertices(polyhedron);
    for (const auto vertex : vertices) sum += point(vertex);
    return sum / static_cast<double>(vertices.size());
}

Point<3> SolidMesh<3>::polyhedron_facet_barycenter(
    const PolyhedronFacet& polyhedron_facet) const {
    Point<3> sum;
    const auto vertices = polyhedron_facet_vertices(polyhedron_facet);
    for (const auto vertex : vertices) sum += point(vertex);
    return sum / static_cast<double>(vertices.size());
}

// The cross products of the fan triangles from the first vertex are summed, so a non-planar facet
// still gets one averaged direction. For the triangle (0,0,0),(1,0,0),(0,1,0), the sum is (0,0,1)
// with length 1. A sum no longer than GLOBAL_EPSILON (collinear or degenerate points) gives
// nullopt.
std::optional<Vector<3>> SolidMesh<3>::polyhedron_facet_normal(
    const PolyhedronFacet& polyhedron_facet) const {
    const auto vertices = polyhedron_facet_vertices(polyhedron_facet);
    const auto& origin = point(vertices[0]);
    Vector<3> normal;
    for (std::size_t i = 1; i + 1 < vertices.size(); ++i) {
        normal = normal + Vector<3>{origin, point(vertices[i])}.cross(
                              Vector<3>{origin, point(vertices[i + 1])});
    }
    const auto length = normal.length();
    if (length <= GLOBAL_EPSILON) return std::nullopt;
    return normal / length;
}

double SolidMesh<3>::polyhedron_volume(index_t polyhedron) const {
    // Facets are cut into triangles joined to the barycenter; each
    // triangle's right-hand normal points inward, hence the minus sign. A
    // quadrangle is cut around its own barycenter, not along a diagonal, so
    // that two cells sharing a warped facet see the same surface whichever
    // vertex each lists first, and their volumes add up.
    const auto center = polyhedron_barycenter(polyhedron);
    // Returns six times the signed volume of the tetrahedron formed by the center and the triangle
    // abc, negated because the facet normals point inward.
    const auto six_volume = [&](const Point<3>& a, const Point<3>& b, const Point<3>& c) {
        return -Vector<3>{center, a}.dot(
            Vector<3>{center, b}.cross(Vector<3>{center, c}));
    };
    double six_volumes = 0;
    for (const auto& facet : polyhedron_facets_vertices(polyhedron)) {
        if (facet.size() == 3) {
            six_volumes += six_volume(point(facet[0]), point(facet[1]), point(facet[2]));
            continue;
        }
        Point<3> facet_center;
        for (const auto vertex : facet) facet_center += point(vertex);
        facet_center /= static_cast<double>(facet.size());
        for (std::size_t i = 0; i < facet.size(); ++i) {
            six_volumes += six_volume(facet_center, point(facet[i]),
                                      point(facet[(i + 1) % facet.size()]));
        }
    }
    // The triple products add up to six times the volume, hence the division.
    return six_volumes / 6.;
}

// Lazy and idempotent: the table is filled once from the edge tuples of every active polyhedron.
// update_tables keeps it current afterwards, and const callers can enable it.
void SolidMesh<3>::enable_edges() const {
    if (edges_) return;
    edges_ = std::make_unique<MeshEdges>();
    // Euler's formula: a tetrahedral solid has about as many edges as
    // vertices and tetrahedra together.
    edges_->table().reserve(nb_vertices() + nb_polyhedra());
    edges_->table().add_uses([this](const auto& add) {
        for (index_t polyhedron = 0; polyhedron < nb_polyhedra(); ++polyhedron) {
            if (is_polyhedron_active(polyhedron)) for_each_edge_tuple(polyhedron, add);
        }
    });
}

// edges() does not build the table: callers must call enable_edges first, or it throws.
const SolidEdges<3>& SolidMesh<3>::edges() const {
    if (!edges_) detail::throw_mesh_exception("[SolidMesh::edges] Edges are not enabled");
    return *edges_;
}

// Mirrors enable_edges for facets; inactive polyhedra contribute no uses.
void SolidMesh<3>::enable_facets() const {
    if (facets_) return;
    facets_ = std::make_unique<MeshFacets>();
    // A tetrahedral solid has about two distinct facets per tetrahedron, since each of its four
    // facets is shared by two cells.
    facets_->table().reserve(2 * nb_polyhedra() + 1);
    facets_->table().add_uses([this](const auto& add) {
        for (index_t polyhedron = 0; polyhedron < nb_polyhedra(); ++polyhedron) {
            if (is_polyhedron_active(polyhedron)) for_each_facet_tuple(polyhedron, add);
        }
    });
}

const SolidFacets<3>& SolidMesh<3>::facets() const {
    if (!facets_)
        detail::throw_mesh_exception("[SolidMesh::facets] Facets are not enabled");
    return *facets_;
}

// The key holds three or four vertex indices, padded with NO_ID for a triangle. Two facets with
// the same vertices in any order or starting point therefore give equal keys.
std::array<index_t, 4> SolidMesh<3>::sorted_facet_vertices(
    const PolyhedronFacet& polyhedron_facet) const {
    // Hot in compute_adjacencies: read the descriptor directly, no temporary list.
    const auto& descriptor = polyhedron_descriptor(polyhedron_facet.polyhedron);
    const auto* vertices = polyhedron_vertices(polyhedron_facet.polyhedron).data();
    const auto& local = descriptor.facet_vertices[polyhedron_facet.facet_id];
    return sorted_key(std::array<index_t, 4>{
        vertices[local[0]], vertices[local[1]], vertices[local[2]],
        descriptor.facet_sizes[polyhedron_facet.facet_id] == 4 ? vertices[local[3]]
                                                               : NO_ID});
}

// A positive delta adds the polyhedron's edge and facet uses to whichever tables are enabled; any
// other delta removes them.
void SolidMesh<3>::update_tables(index_t polyhedron, int delta) const {
    add_edge_uses(polyhedron, delta);
    add_facet_uses(polyhedron, delta);
}

void SolidMesh<3>::add_edge_uses(index_t polyhedron, int delta) const {
    if (!edges_) return;
    auto& table = edges_->table();
    for_each_edge_tuple(polyhedron, [&](const std::array<index_t, 2>& edge_vertices) {
        if (delta > 0) {
            table.add_use(edge_vertices);
        } else {
            table.remove_use(edge_vertices);
        }
    });
}

void SolidMesh<3>::add_facet_uses(index_t polyhedron, int delta) const {
    if (!facets_) return;
    auto& table = facets_->table();
    for_each_facet_tuple(polyhedron, [&](const std::array<index_t, 4>& facet_vertices) {
        if (delta > 0) {
            table.add_use(facet_vertices);
        } else {
            table.remove_use(facet_vertices);
        }
    });
}

// The tables are keyed by vertex indices, so they are renumbered with the same old_to_new as the
// corners.
void SolidMesh<3>::remove_vertices(const std::vector<bool>& to_delete,
                                   const std::vector<index_t>& old_to_new) {
    ElementMesh::remove_vertices(to_delete, old_to_new);
    if (edges_) edges_->table().renumber_vertices(old_to_new);
    if (facets_) facets_->table().renumber_vertices(old_to_new);
}

// Only single-typed meshes restrict types; the caller's name is put in the message.
void SolidMesh<3>::check_cell_type(CellType type, std::string_view caller) const {
    if (single_type_ && type != *single_type_) {
        detail::throw_mesh_exception("[SolidMeshBuilder::" + std::string{caller} +
                                     "] A " + std::string{type_name()} +
                                     " cannot take a " +
                                     std::string{cell_type_name(type)});
    }
}

// Every check runs before any state changes, so a rejected polyhedron leaves the mesh as it was.
// For example, five vertices for a tetrahedron are rejected. The new facet slots start as NO_ID
// until an adjacency computation fills them.
index_t SolidMesh<3>::add_polyhedron(CellType type, absl::Span<const index_t> vertices) {
    check_cell_type(type, "create_polyhedron");
    const auto& descriptor = cell_descriptor(type);
    if (vertices.size() != descriptor.nb_vertices) {
        detail::throw_mesh_exception("[SolidMeshBuilder::create_polyhedron] A " +
                                     std::string{cell_type_name(type)} + " has " +
                                     std::to_string(descriptor.nb_vertices) +
                                     " vertices, not " + std::to_string(vertices.size()));
    }
    check_vertices(vertices, "create_polyhedron");
    // The type and facet slots go first: the table uses counted when the
    // element is appended read them.
    if (!single_type_) types_.push_back(type);
    facet_ranges_.push_back(descriptor.nb_facets);
    adjacents_.resize(adjacents_.size() + descriptor.nb_facets, NO_ID);
    return append_element(vertices, "create_polyhedron");
}

// All types are checked before anything is pushed, so a rejected copy leaves the mesh empty. The
// adjacency and any enabled tables are then copied as they stand.
void SolidMesh<3>::copy_from(const SolidMesh<3>& from) {
    if (nb_vertices() != 0 || nb_polyhedra() != 0) {
        detail::throw_mesh_exception("[SolidMeshBuilder::copy] The mesh must be empty");
    }
    for (index_t polyhedron = 0; polyhedron < from.nb_polyhedra(); ++polyhedron) {
        check_cell_type(from.polyhedron_type(polyhedron), "copy");
    }
    for (index_t polyhedron = 0; polyhedron < from.nb_polyhedra(); ++polyhedron) {
        const auto type = from.polyhedron_type(polyhedron);
        if (!single_type_) types_.push_back(type);
        facet_ranges_.push_back(cell_descriptor(type).nb_facets);
    }
    copy_elements(from);
    adjacents_ = from.adjacents_;
    if (from.edges_) edges_ = from.edges_->clone();
    if (from.facets_) facets_ = from.facets_->clone();
}

// Groups all facet slots by sorted vertex key. Each group first clears its slots, then pairs them
// only when exactly two belong to active polyhedra. A facet shared by three active cells leaves
// all three slots NO_ID and adds one to the returned count. The count is atomic because groups are
// handled on several threads.
index_t SolidMesh<3>::compute_adjacencies() {
    std::atomic<index_t> nb_non_manifold{0};
    group_slots_by_vertices<4>(
        static_cast<index_t>(adjacents_.size()), nb_vertices(),
        [this](index_t slot) {
            // The slot's polyhedron comes from the facet ranges, and its local facet is the slot's
            // offset from that polyhedron's first slot.
            const auto polyhedron = facet_ranges_.element(slot);
            return sorted_facet_vertices(
                {polyhedron,
                 static_cast<local_index_t>(slot - facet_ranges_.begin(polyhedron))});
        },
        [&](absl::Span<const index_t> slots) {
            absl::InlinedVector<index_t, 4> active;
            for (const auto slot : slots) {
                adjacents_[slot] = NO_ID;
                if (is_polyhedron_active(facet_ranges_.element(slot)))
                    active.push_back(slot);
            }
            if (active.size() == 2) {
                adjacents_[active[0]] = facet_ranges_.element(active[1]);
                adjacents_[active[1]] = facet_ranges_.element(active[0]);
            }
            if (active.size() > 2) ++nb_non_manifold;
        });
    return nb_non_manifold.load();
}

// When exactly one other facet shares this vertex set, both sides are linked and false is
// returned. Otherwise only this slot is cleared, and true is returned when two or more others make
// the facet non-manifold.
bool SolidMesh<3>::connect_facet_through_links(const PolyhedronFacet& polyhedron_facet) {
    auto others =
        polyhedra_from_facet_vertices(polyhedron_facet_vertices(polyhedron_facet));
    others.erase(std::remove(others.begin(), others.end(), polyhedron_facet),
                 others.end());
    if (others.size() == 1) {
        adjacents_[facet_slot(polyhedron_facet)] = others[0].polyhedron;
        adjacents_[facet_slot(others[0])] = polyhedron_facet.polyhedron;
        return false;
    }
    adjacents_[facet_slot(polyhedron_facet)] = NO_ID;
    return others.size() > 1;
}

// Rebuilds adjacency for the listed polyhedra only, through vertex links, and counts the facets
// found non-manifold.
index_t SolidMesh<3>::compute_adjacencies(absl::Span<const index_t> polyhedra) {
    index_t nb_non_manifold = 0;
    for (const auto polyhedron : polyhedra) {
        for (local_index_t facet = 0; facet < nb_polyhedron_facets(polyhedron); ++facet) {
            nb_non_manifold += connect_facet_through_links({polyhedron, facet}) ? 1 : 0;
        }
    }
    return nb_non_manifold;
}

namespace {

// A facet slot taking part in a replacement, keyed by its sorted vertices.
struct ReplacementFacet {
    // Packing two indices per 64-bit word lets equal keys be found in two comparisons: the key
    // (3,7,9,NO_ID) gives a head of 3<<32|7.
    ReplacementFacet(const std::array<index_t, 4>& sorted, index_t facet_slot,
                     index_t facet_polyhedron, bool is_created)
        : vertices(sorted),
          head(std::uint64_t{sorted[0]} << 32 | sorted[1]),
          tail(std::uint64_t{sorted[2]} << 32 | sorted[3]),
          slot(facet_slot),
          polyhedron(facet_polyhedron),
          created(is_created) {}

    bool same_vertices(const ReplacementFacet& other) const {
        return head == other.head && tail == other.tail;
    }
    // In the order of the vertex lists, then of the slots.
    bool operator<(const ReplacementFacet& other) const {
        return std::tie(head, tail, slot) < std::tie(other.head, other.tail, other.slot);
    }

    std::array<index_t, 4> vertices;
    // The sorted vertices packed two by two, which order as the lists do
    // and compare in two steps.
    std::uint64_t head;
    std::uint64_t tail;
    index_t slot;
    index_t polyhedron;
    bool created;
};

}  // namespace

// Returns how many facet groups were found non-manifold, plus those reported by the link search
// fallback.
index_t SolidMesh<3>::connect_replacement(absl::Span<const index_t> replaced,
                                          absl::Span<const index_t> created) {
    // The new polyhedra fill the space of the replaced ones, so each new
    // facet faces another new polyhedron, a polyhedron that faced a replaced
    // one from outside, or nothing where a replaced facet faced nothing.
    // Matching those few facets among themselves avoids searching around
    // vertices; a facet matching none of them (a replacement that does not
    // fill the same space) falls back to that search.
    absl::InlinedVector<index_t, 64> inside{replaced.begin(), replaced.end()};
    // The union is sorted once, so that each membership test is a binary search.
    inside.insert(inside.end(), created.begin(), created.end());
    std::sort(inside.begin(), inside.end());
    const auto is_inside = [&inside](index_t polyhedron) {
        return std::binary_search(inside.begin(), inside.end(), polyhedron);
    };
    absl::InlinedVector<ReplacementFacet, 64> facets;
    for (const auto polyhedron : created) {
        for (local_index_t facet = 0; facet < nb_polyhedron_facets(polyhedron); ++facet) {
            const PolyhedronFacet polyhedron_facet{polyhedron, facet};
            facets.push_back({sorted_facet_vertices(polyhedron_facet),
                              facet_slot(polyhedron_facet), polyhedron, true});
        }
    }
    absl::InlinedVector<std::array<index_t, 4>, 16> border;
    // A replaced facet with no neighbour is recorded as border; a facet whose neighbour is
    // inactive or inside is skipped; otherwise the neighbour's facet facing back is added as an
    // outside candidate.
    for (const auto polyhedron : replaced) {
        for (local_index_t facet = 0; facet < nb_polyhedron_facets(polyhedron); ++facet) {
            const auto neighbour = adjacents_[facet_slot({polyhedron, facet})];
            const auto vertices = sorted_facet_vertices({polyhedron, facet});
            if (neighbour == NO_ID) {
                border.push_back(vertices);
                continue;
            }
            if (!is_polyhedron_active(neighbour) || is_inside(neighbour)) continue;
            if (const auto back = facet_with_sorted_vertices(neighbour, vertices)) {
                facets.push_back(
                    {vertices, facet_slot({neighbour, *back}), neighbour, false});
            }
        }
    }
    // Sorting brings equal vertex keys together, with slots in increasing order inside each group.
    std::sort(facets.begin(), facets.end());
    index_t nb_non_manifold = 0;
    for (std::size_t first = 0; first < facets.size();) {
        auto last = first + 1;
        while (last < facets.size() && facets[last].same_vertices(facets[first])) ++last;
        const auto& facet = facets[first];
        // A pair is linked both ways; three or more are all cleared and counted. A lone outside
        // facet lost its partner, and a lone new facet on a former border faces nothing, so both
        // are cleared. Any other lone new facet is searched through the links.
        if (last - first == 2) {
            adjacents_[facet.slot] = facets[first + 1].polyhedron;
            adjacents_[facets[first + 1].slot] = facet.polyhedron;
        } else if (last - first > 2) {
            ++nb_non_manifold;
            for (auto member = first; member < last; ++member)
                adjacents_[facets[member].slot] = NO_ID;
        } else if (!facet.created || std::find(border.begin(), border.end(),
                                               facet.vertices) != border.end()) {
            adjacents_[facet.slot] = NO_ID;
        } else {
            const auto local = static_cast<local_index_t>(
                facet.slot - facet_ranges_.begin(facet.polyhedron));
            nb_non_manifold +=
                connect_facet_through_links({facet.polyhedron, local}) ? 1 : 0;
        }
        first = last;
    }
    return nb_non_manifold;
}

void SolidMesh<3>::compact_element_data(const std::vector<bool>& to_delete,
                                        const std::vector<index_t>& old_to_new) {
    // This runs before the ranges themselves are compacted, while they still describe the old slot
    // layout of adjacents_.
    facet_ranges_.compact_slots(adjacents_, to_delete);
    facet_ranges_.compact(to_delete);
    if (!single_type_) {
        // The predicate sees only the type, so a counter captured in the lambda gives each entry's
        // polyhedron index to look up in to_delete.
        std::erase_if(types_, [&to_delete, index = index_t{0}](CellType) mutable {
            return to_delete[index++];
        });
    }
    // Neighbours are polyhedron indices, so they are renumbered through old_to_new; NO_ID is left
    // unchanged.
    for (auto& adjacent : adjacents_) {
        if (adjacent != NO_ID) adjacent = old_to_new[adjacent];
    }
    if (edges_) edges_->table().remove_unused();
    if (facets_) facets_->table().remove_unused();
}

// The corner index is the polyhedron's first corner plus the local vertex. Only a corner that
// already holds `vertex` may be linked; any other call throws.
void SolidMesh<3>::associate(const PolyhedronVertex& polyhedron_vertex, index_t vertex) {
    const auto corner =
        corner_ranges().begin(polyhedron_vertex.polyhedron) + polyhedron_vertex.vertex_id;
    if (corner_vertex(corner) != vertex) {
        detail::throw_mesh_exception(
            "[SolidMeshBuilder::associate_polyhedron_vertex_to_vertex] Vertex " +
            std::to_string(vertex) + " is not vertex " +
            std::to_string(polyhedron_vertex.vertex_id) + " of polyhedron " +
            std::to_string(polyhedron_vertex.polyhedron));
    }
    link_corner(corner);
}

// Only the neighbours' slots are cleared; the polyhedron's own slots keep their values.
void SolidMesh<3>::deactivate_polyhedron(index_t polyhedron) {
    // Neighbours still pointing back lose that adjacency; a scan of their
    // facet slots is cheaper than matching facet vertices.
    for (auto slot = facet_ranges_.begin(polyhedron);
         slot < facet_ranges_.end(polyhedron); ++slot) {
        const auto neighbour = adjacents_[slot];
        if (neighbour == NO_ID) continue;
        for (auto back = facet_ranges_.begin(neighbour);
             back < facet_ranges_.end(neighbour); ++back) {
            if (adjacents_[back] == polyhedron) adjacents_[back] = NO_ID;
        }
    }
    deactivate_element(polyhedron);
}

}  // namespace ostra
