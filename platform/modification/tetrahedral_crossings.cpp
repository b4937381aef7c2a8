/*
 * Decides, with exact orientation predicates, how segments and triangles pass through the active
 * tetrahedra of a block's solid mesh. segment_crossings runs a SegmentWalk. The walk starts in the
 * corner of a tetrahedron around p that holds q, then steps through facets (cross_facet) and edges
 * (cross_edge), each step reading only the last recorded crossing. triangle_crossing_edges floods
 * the active tetrahedra outward from the triangle's corners, spreading only through tetrahedra
 * that have an edge crossing the triangle. An EdgeCrossings caches each vertex side and each edge
 * crossing it decides. Both paths rest on crossing_from_sides, which segment_triangle_crossing
 * also exposes.
 */
#include "platform/modification/tetrahedral_crossings.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <cstdint>
#include <deque>

#include "platform/core/geometry/orientation_predicates.h"

namespace ostra::detail {
namespace {

// Exact orientation of the four mesh vertices' points; zero when they are coplanar.
Sign orient(const SolidMesh<3>& mesh, index_t a, index_t b, index_t c, index_t d) {
    return orient3d(mesh.point(a), mesh.point(b), mesh.point(c), mesh.point(d));
}

// Positive when the vertex lies on the side of the facet its polyhedron is.
Sign facet_side(const SolidMesh<3>& mesh, const PolyhedronFacet& facet, index_t vertex) {
    // Zero means the vertex lies in the facet's plane, as the facet's own vertices do.
    const auto vertices = mesh.polyhedron_facet_vertices(facet);
    return orient(mesh, vertices[0], vertices[1], vertices[2], vertex);
}

// The vertex must be a corner of the tetrahedron, since value() is taken without a check.
local_index_t local_of(const SolidMesh<3>& mesh, index_t tetrahedron, index_t vertex) {
    return mesh.vertex_in_polyhedron(tetrahedron, vertex).value();
}

// Walks the segment p-q through the tetrahedra, one crossing at a time.
class SegmentWalk {
public:
    // Holds references to the flips and to its mesh, so the walk must not outlive them.
    SegmentWalk(const BlockFlips& flips, index_t p, index_t q)
        : flips_(flips), mesh_(flips.mesh()), p_(p), q_(q) {}

    std::optional<std::vector<TetrahedralCrossing>> run() {
        // p-q is already an edge of some cell around p: nothing is crossed and the list is empty.
        if (flips_.tetrahedron_with_edge(p_, q_)) return crossings_;
        if (!leave_start()) return std::nullopt;
        // The step count is capped at nb_polyhedra + 1, so a walk that keeps going round ends in
        // failure instead of running on.
        for (index_t step = 0; step <= mesh_.nb_polyhedra(); ++step) {
            // `last` refers into crossings_. cross_facet and cross_edge read it before adding a
            // crossing, because push_back may move the vector's storage.
            const auto& last = crossings_.back();
            const auto outcome =
                last.facet ? cross_facet(*last.facet) : cross_edge(last.edge);
            if (outcome == Outcome::reached) return crossings_;
            if (outcome == Outcome::failed) return std::nullopt;
        }
        return std::nullopt;
    }

private:
    // crossed means one more crossing was added, reached means q is a corner of the next cell, and
    // failed means the walk cannot go on.
    enum class Outcome { crossed, reached, failed };

    void add_facet(const PolyhedronFacet& facet) { crossings_.push_back({facet, {}}); }
    void add_edge(index_t u, index_t v) { crossings_.push_back({std::nullopt, {u, v}}); }

    // The tetrahedron around p whose corner at p holds the segment, and what
    // the segment crosses first: its facet opposite p, or the edge opposite
    // p of a facet the segment runs in.
    bool leave_start() {
        // For each cell around p, q is checked against the three facets through p (the facet
        // opposite local vertex f holds p whenever f is not p's local index); a negative side puts
        // q outside that corner and ends the check early.
        for (const auto& around : mesh_.polyhedra_around_vertex(p_)) {
            const auto t = around.polyhedron;
            local_index_t zeros = 0;
            local_index_t zero_facet = 0;
            bool inside = true;
            for (local_index_t f = 0; f < 4 && inside; ++f) {
                if (f == around.vertex_id) continue;
                const auto side = facet_side(mesh_, {t, f}, q_);
                if (side == Sign::negative) inside = false;
                if (side == Sign::zero) {
                    ++zeros;
                    zero_facet = f;
                }
            }
            if (!inside) continue;
            // q is strictly inside the corner, so the segment leaves through the facet opposite p.
            if (zeros == 0) {
                add_facet({t, around.vertex_id});
                return true;
            }
            // q on two facet planes through p lies on the line of the edge they share, so the
            // segment runs along an edge from p, which the walk does not follow.
            if (zeros > 1) return false;
            // With one zero facet, the segment runs in that facet's plane and leaves through its
            // edge opposite p: the two corners that are neither p nor the vertex opposite that
            // facet.
            std::array<index_t, 2> edge{};
            std::size_t next = 0;
            for (local_index_t l = 0; l < 4; ++l) {
                if (l != zero_facet && l != around.vertex_id) {
                    edge[next++] = mesh_.polyhedron_vertex({t, l});
                }
            }
            add_edge(edge[0], edge[1]);
            return true;
        }
        // No corner around p holds q, so the segment leaves the mesh at p.
        return false;
    }

    // Enters the tetrahedron beyond the facet and finds where the segment
    // leaves it, with the signs of (p, q, o, w) for its apex o and the
    // entry facet's vertices w.
    Outcome cross_facet(const PolyhedronFacet& facet) {
        // A border facet or an inactive neighbour ends the walk.
        const auto entered = mesh_.polyhedron_adjacent_facet(facet);
        if (!entered || !flips_.is_active(entered->polyhedron)) return Outcome::failed;
        const auto t = entered->polyhedron;
        const auto apex = mesh_.polyhedron_vertex({t, entered->facet_id});
        if (apex == q_) return Outcome::reached;
        const auto w = mesh_.polyhedron_facet_vertices(*entered);
        // entry_sign is the turn of the line p-q around the entry edge w[0]-w[1]; zero means the
        // line meets that edge's line, and the walk stops.
        const auto entry_sign = orient(mesh_, p_, q_, w[0], w[1]);
        if (entry_sign == Sign::zero) return Outcome::failed;
        std::array<Sign, 3> signs{};
        for (std::size_t i = 0; i < 3; ++i) signs[i] = orient(mesh_, p_, q_, apex, w[i]);
        // Example: with entry_sign positive and signs (+, -, -), i = 0 matches, and the segment
        // leaves through facet (apex, w[0], w[1]), the facet opposite w[2].
        for (std::size_t i = 0; i < 3; ++i) {
            const auto after = (i + 1) % 3;
            const auto before = (i + 2) % 3;
            // Facet (apex, w[i], w[after]) is crossed inside.
            if (signs[i] == entry_sign && signs[after] == opposite(entry_sign)) {
                add_facet({t, local_of(mesh_, t, w[before])});
                return Outcome::crossed;
            }
            // signs[i] is zero while the other two signs are opposite each other, so the line p-q
            // meets edge apex-w[i] between its ends and leaves through that edge.
            if (signs[i] == Sign::zero && signs[after] == opposite(entry_sign) &&
                signs[before] == entry_sign) {
                add_edge(apex, w[i]);
                return Outcome::crossed;
            }
        }
        // Any other pattern ends the walk; one example is a line through the apex, which makes all
        // three signs zero.
        return Outcome::failed;
    }

    // Enters the tetrahedron around the edge whose wedge holds the segment
    // and finds where the segment leaves it.
    Outcome cross_edge(const std::array<index_t, 2>& edge) {
        const auto [u, v] = edge;
        // There is no fan when a non-tetrahedral cell has u-v as an edge or the cells around u-v
        // do not chain into one fan.
        const auto fan = flips_.edge_fan(u, v);
        if (!fan) return Outcome::failed;
        // q is a ring vertex, so it is a corner of a cell the segment enters past the edge.
        if (std::find(fan->ring.begin(), fan->ring.end(), q_) != fan->ring.end()) {
            return Outcome::reached;
        }
        // Wedge i is tetrahedron i between ring vertices c and d. q must be on the inner side of
        // both of its facets through u-v: the one opposite d holds c, and the one opposite c holds
        // d. In an open fan the ring has one vertex more, so i + 1 never wraps.
        for (std::size_t i = 0; i < fan->tetrahedra.size(); ++i) {
            const auto t = fan->tetrahedra[i];
            const auto c = fan->ring[i];
            const auto d = fan->ring[(i + 1) % fan->ring.size()];
            const auto side_c = facet_side(mesh_, {t, local_of(mesh_, t, d)}, q_);
            const auto side_d = facet_side(mesh_, {t, local_of(mesh_, t, c)}, q_);
            if (side_c == Sign::negative || side_d == Sign::negative) continue;
            // q in the plane of a facet around u-v puts the segment in that facet's plane, which
            // the walk does not follow.
            if (side_c == Sign::zero || side_d == Sign::zero) return Outcome::failed;
            // across is the turn of the line p-q around edge c-d, the edge opposite u-v; zero
            // means the line meets c-d, and the segment leaves through it.
            const auto across = orient(mesh_, p_, q_, c, d);
            if (across == Sign::zero) {
                add_edge(c, d);
                return Outcome::crossed;
            }
            // The line turns the same way around all three edges of triangle (u, c, d), so it
            // passes through its inside and leaves through the facet opposite v.
            if (orient(mesh_, p_, q_, u, c) == across &&
                orient(mesh_, p_, q_, d, u) == across) {
                add_facet({t, local_of(mesh_, t, v)});
                return Outcome::crossed;
            }
            if (orient(mesh_, p_, q_, v, c) == across &&
                orient(mesh_, p_, q_, d, v) == across) {
                add_facet({t, local_of(mesh_, t, u)});
                return Outcome::crossed;
            }
            // Only the first wedge holding q is tried.
            return Outcome::failed;
        }
        return Outcome::failed;
    }

    const BlockFlips& flips_;
    const SolidMesh<3>& mesh_;
    index_t p_;
    index_t q_;
    std::vector<TetrahedralCrossing> crossings_;
};

// How the segment x-y meets the triangle, its ends' sides of the triangle's
// plane known.
TriangleCrossing crossing_from_sides(const Point<3>& x, const Point<3>& y, Sign side_x,
                                     Sign side_y, const OwnerTriangle<3>& triangle) {
    const auto& [t0, t1, t2] = triangle.vertices();
    // Ends on the same side, including both ends on the plane, meet nothing.
    if (side_x == side_y) return TriangleCrossing::none;
    // s0, s1 and s2 are the turns of the line x-y around the triangle's three edges, and the line
    // meets the closed triangle only when no two of them disagree. Example: sides (+, -) with s =
    // (+, +, 0) give touching, through edge t2-t0.
    const auto s0 = orient3d(x, y, t0, t1);
    const auto s1 = orient3d(x, y, t1, t2);
    const auto s2 = orient3d(x, y, t2, t0);
    const bool all_positive =
        s0 != Sign::negative && s1 != Sign::negative && s2 != Sign::negative;
    const bool all_negative =
        s0 != Sign::positive && s1 != Sign::positive && s2 != Sign::positive;
    if (!all_positive && !all_negative) return TriangleCrossing::none;
    if (side_x == Sign::zero || side_y == Sign::zero || s0 == Sign::zero ||
        s1 == Sign::zero || s2 == Sign::zero) {
        return TriangleCrossing::touching;
    }
    return TriangleCrossing::inside;
}

// How the mesh's edges meet a triangle. The tetrahedra flooded around a
// triangle share most of their edges and all of their vertices: each
// vertex's side of the plane and each edge's crossing is decided once.
class EdgeCrossings {
public:
    EdgeCrossings(const SolidMesh<3>& mesh, const OwnerTriangle<3>& triangle)
        : mesh_(mesh), triangle_(triangle) {}

    TriangleCrossing operator()(index_t a, index_t b) {
        // The key packs the smaller index into the high 32 bits and the larger into the low bits,
        // so a-b and b-a share one entry; the none placeholder is overwritten at once for a new
        // key.
        const auto [it, is_new] = crossings_.try_emplace(
            std::uint64_t{std::min(a, b)} << 32 | std::max(a, b), TriangleCrossing::none);
        if (is_new) {
            it->second = crossing_from_sides(mesh_.point(a), mesh_.point(b), side(a),
                                             side(b), triangle_);
        }
        return it->second;
    }

private:
    Sign side(index_t vertex) {
        // Each vertex's side of the triangle's plane is computed once; zero is only a placeholder
        // until orient3d runs.
        const auto [it, is_new] = sides_.try_emplace(vertex, Sign::zero);
        if (is_new) {
            const auto& [t0, t1, t2] = triangle_.vertices();
            it->second = orient3d(t0, t1, t2, mesh_.point(vertex));
        }
        return it->second;
    }

    const SolidMesh<3>& mesh_;
    const OwnerTriangle<3>& triangle_;
    absl::flat_hash_map<index_t, Sign> sides_;
    absl::flat_hash_map<std::uint64_t, TriangleCrossing> crossings_;
};

}  // namespace

TriangleCrossing segment_triangle_crossing(const Point<3>& x, const Point<3>& y,
                                           const OwnerTriangle<3>& triangle) {
    const auto& [t0, t1, t2] = triangle.vertices();
    // The sides are computed directly here, without a cache.
    return crossing_from_sides(x, y, orient3d(t0, t1, t2, x), orient3d(t0, t1, t2, y),
                               triangle);
}

std::optional<std::vector<TetrahedralCrossing>> segment_crossings(const BlockFlips& flips,
                                                                  index_t p, index_t q) {
    // A zero-length segment has no crossings to find.
    if (p == q) return std::nullopt;
    return SegmentWalk{flips, p, q}.run();
}

std::optional<std::vector<std::array<index_t, 2>>> triangle_crossing_edges(
    const BlockFlips& flips, const std::array<index_t, 3>& vertices,
    const OwnerTriangle<3>& triangle) {
    const auto& mesh = flips.mesh();
    // visited is searched linearly; it only holds active tetrahedra, and each one is queued once.
    std::vector<index_t> visited;
    std::deque<index_t> queue;
    const auto visit = [&](index_t t) {
        if (!flips.is_active(t) ||
            std::find(visited.begin(), visited.end(), t) != visited.end()) {
            return;
        }
        visited.push_back(t);
        queue.push_back(t);
    };
    // Every active cell around the three corners seeds the search, whether or not it is crossed.
    for (const auto vertex : vertices) {
        for (const auto& around : mesh.polyhedra_around_vertex(vertex))
            visit(around.polyhedron);
    }
    const auto is_corner = [&vertices](index_t v) {
        return std::find(vertices.begin(), vertices.end(), v) != vertices.end();
    };
    EdgeCrossings crossing_of{mesh, triangle};
    std::vector<std::array<index_t, 2>> edges;
    while (!queue.empty()) {
        const auto t = queue.front();
        queue.pop_front();
        bool crossed = false;
        for (auto edge : mesh.polyhedron_edges_vertices(t)) {
            // Edges between two corners are the triangle's own sides.
            if (is_corner(edge[0]) && is_corner(edge[1])) continue;
            const auto crossing = crossing_of(edge[0], edge[1]);
            if (crossing == TriangleCrossing::none) continue;
            if (crossing == TriangleCrossing::touching) {
                // An edge from a corner may lie along the triangle's plane
                // outside it; only a vertex inside the triangle is fatal.
                if (is_corner(edge[0]) || is_corner(edge[1])) continue;
                // A touching edge with no corner end means a vertex on the triangle or an edge
                // through its border.
                return std::nullopt;
            }
            crossed = true;
            // Sorting gives each edge a single form, so the same edge met from another tetrahedron
            // is listed once.
            std::sort(edge.begin(), edge.end());
            if (std::find(edges.begin(), edges.end(), edge) == edges.end()) {
                edges.push_back(edge);
            }
        }
        // Only tetrahedra that an edge crosses spread the search to their neighbours; visit drops
        // inactive ones.
        if (!crossed) continue;
        for (local_index_t f = 0; f < 4; ++f) {
            if (const auto neighbour = mesh.polyhedron_adjacent({t, f}))
                visit(*neighbour);
        }
    }
    // Empty when no edge crosses the triangle's inside.
    return edges;
}

}  // namespace ostra::detail
