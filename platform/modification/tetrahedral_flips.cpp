/*
 * Plans and applies flips of a block's tetrahedra: 2-3 facet flips, and edge removals that replace
 * the fan of tetrahedra around an edge with a triangulation of its ring chosen for quality.
 * BlockFlips answers adjacency questions about the block's mesh, refuses flips that would change a
 * model line edge or a surface facet, and builds TetrahedraReplacement plans without changing the
 * mesh. BRepGeometricModifier checks a request through an is_*_valid call, which stores the plan
 * in a one-entry FlipPlanCache. The matching flip call takes that plan back when nothing relevant
 * changed, and plans again otherwise. It then creates the new tetrahedra and replaces the old ones
 * with them.
 */
#include "platform/modification/tetrahedral_flips.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "absl/strings/str_cat.h"

#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/geometry/orientation_predicates.h"
#include "platform/core/mesh/solid_mesh_builder.h"
#include "platform/modification/brep_geometric_modifier.h"

namespace ostra::detail {
namespace {

using FacetKey = std::array<index_t, 3>;

// Sorted, so any order of the same three vertices gives one key.
FacetKey facet_key(FacetKey vertices) {
    std::sort(vertices.begin(), vertices.end());
    return vertices;
}

FacetKey facet_key(const SolidMesh<3>& mesh, const PolyhedronFacet& facet) {
    const auto vertices = mesh.polyhedron_facet_vertices(facet);
    return facet_key(FacetKey{vertices[0], vertices[1], vertices[2]});
}

// The facets that two of the tetrahedra share (inside the region they fill).
std::vector<FacetKey> inner_facets(absl::Span<const TetrahedronVertices> tetrahedra) {
    // Each tetrahedron adds its four facets; after sorting, a facet listed by two tetrahedra sits
    // next to its copy.
    std::vector<FacetKey> facets;
    for (const auto& t : tetrahedra) {
        for (local_index_t skipped = 0; skipped < 4; ++skipped) {
            FacetKey facet{};
            std::size_t k = 0;
            for (local_index_t v = 0; v < 4; ++v) {
                if (v != skipped) facet[k++] = t[v];
            }
            facets.push_back(facet_key(facet));
        }
    }
    std::sort(facets.begin(), facets.end());
    std::vector<FacetKey> shared;
    for (std::size_t i = 0; i + 1 < facets.size(); ++i) {
        if (facets[i] == facets[i + 1]) shared.push_back(facets[i]);
    }
    return shared;
}

// Whether the permutation of 0..3 is even.
bool is_even(const std::array<local_index_t, 4>& permutation) {
    // Example: (1, 0, 2, 3) has one inversion and is odd, while (1, 0, 3, 2) has two and is even.
    int inversions = 0;
    for (int i = 0; i < 4; ++i) {
        for (int j = i + 1; j < 4; ++j) {
            if (permutation[i] > permutation[j]) ++inversions;
        }
    }
    return inversions % 2 == 0;
}

// Mean-ratio-like quality in (0, 1] of a positive tetrahedron (1 for the
// regular one), -infinity when it is not positive.
double tetrahedron_quality(const SolidMesh<3>& mesh,
                           const TetrahedronVertices& vertices) {
    const auto& p0 = mesh.point(vertices[0]);
    const auto& p1 = mesh.point(vertices[1]);
    const auto& p2 = mesh.point(vertices[2]);
    const auto& p3 = mesh.point(vertices[3]);
    // The exact test comes first; the floating volume below is only used once the orientation is
    // known to be positive.
    if (orient3d(p0, p1, p2, p3) != Sign::positive) {
        return -std::numeric_limits<double>::infinity();
    }
    const Vector<3> e01{p0, p1};
    const Vector<3> e02{p0, p2};
    const Vector<3> e03{p0, p3};
    // 6√2·V/rms³ is 1 for a regular tetrahedron: with edge L, V = L³/(6√2) and rms = L.
    const auto volume = e01.cross(e02).dot(e03) / 6.;
    const auto squares = e01.length2() + e02.length2() + e03.length2() +
                         Vector<3>{p1, p2}.length2() + Vector<3>{p1, p3}.length2() +
                         Vector<3>{p2, p3}.length2();
    const auto rms = std::sqrt(squares / 6.);
    // A rounded volume of a barely positive tetrahedron may still be 0.
    return std::max(6. * std::sqrt(2.) * volume / (rms * rms * rms),
                    std::numeric_limits<double>::min());
}

// Whether an active triangle of the surface around the vertex has all the
// other unique vertices.
bool surface_has_element(const BRep& model, const Surface3D& surface, index_t vertex,
                         absl::Span<const index_t> other_uniques) {
    const auto& mesh = surface.mesh();
    // bound maps the surface's mesh vertices to the model's unique vertices.
    const auto bound =
        model.vertex_identifier().component_unique_vertices(surface.component_id());
    // Each polygon around the vertex is checked for all of other_uniques among its vertices'
    // unique ids; an empty other_uniques matches the first polygon found.
    for (const auto& around : mesh.polygons_around_vertex(vertex)) {
        const auto vertices = mesh.polygon_vertices(around.polygon);
        const auto has = [&](index_t unique) {
            return std::any_of(vertices.begin(), vertices.end(),
                               [&](index_t v) { return bound[v] == unique; });
        };
        if (std::all_of(other_uniques.begin(), other_uniques.end(), has)) return true;
    }
    return false;
}

}  // namespace

// Visits every line mesh vertex of the first unique vertex and the far end of each edge around it
// (1 - vertex_id picks the other end).
bool is_line_edge(const BRep& model, const std::array<index_t, 2>& unique_vertices) {
    for (const auto& [component, vertex] :
         model.component_mesh_vertices(unique_vertices[0], ComponentType::line())) {
        const auto& mesh = model.line(component.id()).mesh();
        const auto bound = model.vertex_identifier().component_unique_vertices(component);
        for (const auto& around : mesh.edges_around_vertex(vertex)) {
            const auto other = mesh.edge_vertex(
                {around.edge, static_cast<local_index_t>(1 - around.vertex_id)});
            if (bound[other] == unique_vertices[1]) return true;
        }
    }
    return false;
}

// Keeps references to the model and the block's mesh, so the BlockFlips must not outlive them.
BlockFlips::BlockFlips(const BRep& model, const Block3D& block)
    : model_(model), block_(block.component_id()), mesh_(block.mesh()) {}

std::optional<index_t> BlockFlips::tetrahedron_with_edge(index_t a, index_t b) const {
    // The first polyhedron around a that has b as a corner, of any cell type.
    const auto found =
        mesh_.find_polyhedron_around_vertex(a, [&](const PolyhedronVertex& around) {
            return mesh_.vertex_in_polyhedron(around.polyhedron, b).has_value();
        });
    if (!found) return std::nullopt;
    return found->polyhedron;
}

bool BlockFlips::has_tetrahedron_with(const std::array<index_t, 3>& vertices) const {
    // Any cell around vertices[0] that also has vertices[1] and vertices[2]; the order of the
    // three does not matter.
    return mesh_
        .find_polyhedron_around_vertex(
            vertices[0],
            [&](const PolyhedronVertex& around) {
                return mesh_.vertex_in_polyhedron(around.polyhedron, vertices[1]) &&
                       mesh_.vertex_in_polyhedron(around.polyhedron, vertices[2]);
            })
        .has_value();
}

std::optional<PolyhedronFacetEdge> BlockFlips::facet_edge(index_t a, index_t b) const {
    const auto tetrahedron = tetrahedron_with_edge(a, b);
    if (!tetrahedron) return std::nullopt;
    return mesh_.polyhedron_facet_edge_from_vertices({a, b}, *tetrahedron);
}

std::optional<PolyhedronFacet> BlockFlips::facet(
    const std::array<index_t, 3>& vertices) const {
    // Facets are compared by sorted key, so any vertex order matches. The first tetrahedron found
    // is returned, which may be either of the two that share an inner facet.
    const auto key = facet_key(vertices);
    for (const auto& around : mesh_.polyhedra_around_vertex(vertices[0])) {
        for (local_index_t f = 0; f < 4; ++f) {
            // The facet opposite vertices[0]'s local index cannot hold vertices[0].
            if (f == around.vertex_id) continue;
            if (facet_key(mesh_, {around.polyhedron, f}) == key) {
                return PolyhedronFacet{around.polyhedron, f};
            }
        }
    }
    return std::nullopt;
}

std::optional<EdgeFan> BlockFlips::edge_fan(index_t a, index_t b) const {
    return detail::edge_fan(mesh_, a, b);
}

namespace {

bool is_cell_edge(const SolidMesh<3>& mesh, index_t polyhedron, local_index_t first,
                  local_index_t second) {
    const auto& descriptor = mesh.polyhedron_descriptor(polyhedron);
    for (local_index_t e = 0; e < descriptor.nb_edges; ++e) {
        const auto [i, j] = descriptor.edge_vertices[e];
        if ((i == first && j == second) || (i == second && j == first)) return true;
    }
    return false;
}

}  // namespace

// Gathers one wedge per tetrahedron that has both a and b as corners, then chains the wedges
// through shared ring vertices. Example: wedges c0→c1, c1→c2 and c2→c0 give a closed fan with ring
// (c0, c1, c2). An open fan's ring has one vertex more than it has tetrahedra.
std::optional<EdgeFan> edge_fan(const SolidMesh<3>& mesh, index_t a, index_t b) {
    struct Wedge {
        index_t from;
        index_t to;
        index_t tetrahedron;
    };
    absl::InlinedVector<Wedge, 12> wedges;
    for (const auto& around : mesh.polyhedra_around_vertex(a)) {
        const auto t = around.polyhedron;
        const auto local_b = mesh.vertex_in_polyhedron(t, b);
        if (!local_b) continue;
        // A non-tetrahedral cell with a-b as an edge makes the fan unusable; one that has a and b
        // only as non-adjacent corners is skipped.
        if (mesh.polyhedron_type(t) != CellType::tetrahedron) {
            if (is_cell_edge(mesh, t, around.vertex_id, *local_b)) return std::nullopt;
            continue;
        }
        std::array<local_index_t, 4> order{around.vertex_id, *local_b, 0, 0};
        local_index_t next = 2;
        for (local_index_t l = 0; l < 4; ++l) {
            if (l != order[0] && l != order[1]) order[next++] = l;
        }
        // Making (a's local, b's local, from, to) an even permutation gives (a, b, from, to) the
        // tetrahedron's own orientation, so in a consistently oriented mesh every wedge turns the
        // same way around a-b.
        if (!is_even(order)) std::swap(order[2], order[3]);
        wedges.push_back({mesh.polyhedron_vertex({t, order[2]}),
                          mesh.polyhedron_vertex({t, order[3]}), t});
    }
    if (wedges.empty()) return std::nullopt;
    const auto wedge_from = [&wedges](index_t vertex) {
        return std::find_if(wedges.begin(), wedges.end(),
                            [vertex](const Wedge& w) { return w.from == vertex; });
    };
    // An open fan starts at the one wedge no other wedge leads to.
    auto start = wedges.begin();
    bool closed = true;
    // The fan is closed when each wedge's start is some wedge's end; start then stays at the first
    // wedge.
    for (auto w = wedges.begin(); w != wedges.end(); ++w) {
        if (std::none_of(wedges.begin(), wedges.end(),
                         [&w](const Wedge& other) { return other.to == w->from; })) {
            start = w;
            closed = false;
            break;
        }
    }
    EdgeFan fan{a, b, {}, {}, closed};
    // The size check bounds the walk to one pass over the wedges.
    for (auto current = start; fan.tetrahedra.size() < wedges.size();) {
        fan.ring.push_back(current->from);
        fan.tetrahedra.push_back(current->tetrahedron);
        const auto next = wedge_from(current->to);
        if (next == wedges.end() || next == start) {
            // Reaching the start in an open fan, or a dead end in a closed one, means the wedges
            // do not form the kind of fan found above.
            if (closed != (next == start)) return std::nullopt;
            if (!closed) fan.ring.push_back(current->to);
            break;
        }
        current = next;
    }
    // Wedges the walk did not reach, as with two separate fans, leave the edge without a fan.
    if (fan.tetrahedra.size() != wedges.size()) return std::nullopt;
    return fan;
}

bool BlockFlips::is_edge_on_feature(index_t a, index_t b) const {
    const auto bound = model_.vertex_identifier().component_unique_vertices(block_);
    const auto ua = bound[a];
    const auto ub = bound[b];
    // A vertex with no unique vertex is on no model component, so the edge is on no feature.
    if (ua == NO_ID || ub == NO_ID) return false;
    if (is_line_edge(model_, {ua, ub})) return true;
    // others holds only ub: a surface polygon around ua's mesh vertex that also has ub as a vertex
    // counts as a feature.
    const std::array<index_t, 1> others{ub};
    for (const auto& [component, vertex] :
         model_.component_mesh_vertices(ua, ComponentType::surface())) {
        if (surface_has_element(model_, model_.surface(component.id()), vertex, others)) {
            return true;
        }
    }
    return false;
}

bool BlockFlips::is_facet_on_surface(const std::array<index_t, 3>& vertices) const {
    const auto bound = model_.vertex_identifier().component_unique_vertices(block_);
    std::array<index_t, 3> uniques{};
    for (std::size_t i = 0; i < 3; ++i) {
        uniques[i] = bound[vertices[i]];
        if (uniques[i] == NO_ID) return false;
    }
    // Only surface components count; a polygon around uniques[0]'s mesh vertex that has the other
    // two ids puts the facet on that surface.
    for (const auto& [component, vertex] : model_.component_mesh_vertices(uniques[0])) {
        if (component.type() != ComponentType::surface()) continue;
        const std::array<index_t, 2> others{uniques[1], uniques[2]};
        if (surface_has_element(model_, model_.surface(component.id()), vertex, others)) {
            return true;
        }
    }
    return false;
}

std::optional<TetrahedraReplacement> BlockFlips::plan_flip23(
    const PolyhedronFacet& facet) const {
    // Only the four facets of an active cell can be flipped.
    if (facet.facet_id >= 4 || !is_active(facet.polyhedron)) return std::nullopt;
    const auto neighbour = mesh_.polyhedron_adjacent_facet(facet);
    // A border facet has no tetrahedron beyond it.
    if (!neighbour) return std::nullopt;
    const auto vertices = mesh_.polyhedron_facet_vertices(facet);
    // The facet's order turns its normal toward d, so (e, d, p, q) and its
    // rotations are positive orders.
    const auto d = mesh_.polyhedron_vertex({facet.polyhedron, facet.facet_id});
    const auto e = mesh_.polyhedron_vertex({neighbour->polyhedron, neighbour->facet_id});
    // The orientations first: most flips asked about fail there, and they
    // cost less than the search for an edge d-e around d.
    TetrahedraReplacement replacement;
    replacement.old_tetrahedra = {facet.polyhedron, neighbour->polyhedron};
    // Each side (v[i], v[i+1]) of the facet gives one new tetrahedron around the new edge e-d. If
    // any of them is not positive, d-e does not pass through the facet's inside, and the flip is
    // refused.
    for (std::size_t i = 0; i < 3; ++i) {
        const TetrahedronVertices tetrahedron{e, d, vertices[i], vertices[(i + 1) % 3]};
        if (orient3d(mesh_.point(e), mesh_.point(d), mesh_.point(tetrahedron[2]),
                     mesh_.point(tetrahedron[3])) != Sign::positive) {
            return std::nullopt;
        }
        replacement.new_tetrahedra.push_back(tetrahedron);
    }
    // An existing edge d-e would be duplicated.
    if (tetrahedron_with_edge(d, e)) return std::nullopt;
    // A facet on a model surface must stay.
    if (is_facet_on_surface({vertices[0], vertices[1], vertices[2]})) return std::nullopt;
    return replacement;
}

std::optional<TetrahedraReplacement> BlockFlips::plan_edge_removal(
    index_t a, index_t b, const std::optional<std::array<index_t, 2>>& chord) const {
    const auto fan = edge_fan(a, b);
    if (!fan) return std::nullopt;
    return plan_edge_removal(*fan, chord);
}

std::optional<TetrahedraReplacement> BlockFlips::plan_edge_removal(
    const EdgeFan& fan, const std::optional<std::array<index_t, 2>>& chord) const {
    // has_existing_inner_facet is only checked here, not in plan_ring_triangulation.
    auto plan = ring_triangulation(fan, chord);
    if (!plan || has_existing_inner_facet(*plan)) return std::nullopt;
    return plan;
}

std::optional<TetrahedraReplacement> BlockFlips::plan_ring_triangulation(
    index_t a, index_t b, const std::optional<std::array<index_t, 2>>& chord) const {
    const auto fan = edge_fan(a, b);
    if (!fan) return std::nullopt;
    return ring_triangulation(*fan, chord);
}

std::optional<TetrahedraReplacement> BlockFlips::ring_triangulation(
    const EdgeFan& fan, const std::optional<std::array<index_t, 2>>& chord) const {
    // Only a closed ring can be triangulated; MAX_RING_SIZE bounds the cubic search in
    // triangulate_fan.
    if (!fan.closed || fan.ring.size() > MAX_RING_SIZE) return std::nullopt;
    if (is_edge_on_feature(fan.a, fan.b)) return std::nullopt;
    auto tetrahedra = triangulate_fan(fan.a, fan.b, fan.ring, chord);
    if (!tetrahedra) return std::nullopt;
    // The old tetrahedra come in fan order, and the new ones in the order triangulate_fan builds
    // them.
    return TetrahedraReplacement{{fan.tetrahedra.begin(), fan.tetrahedra.end()},
                                 std::move(*tetrahedra)};
}

bool BlockFlips::has_existing_inner_facet(const TetrahedraReplacement& plan) const {
    // A tetrahedron that has one of those facets lies outside the ring, where
    // the mesh folds over it, and the facet would end shared by three.
    for (const auto& facet : inner_facets(plan.new_tetrahedra)) {
        if (has_tetrahedron_with(facet)) return true;
    }
    return false;
}

std::optional<std::vector<TetrahedronVertices>> BlockFlips::triangulate_fan(
    index_t a, index_t b, absl::Span<const index_t> ring,
    const std::optional<std::array<index_t, 2>>& chord) const {
    const auto n = ring.size();
    // Fewer than three ring vertices form no triangle.
    if (n < 3) return std::nullopt;
    // Positions of the chord's ends; sides that cross it are not allowed.
    std::size_t chord_first = n;
    std::size_t chord_last = n;
    if (chord) {
        const auto first = std::find(ring.begin(), ring.end(), (*chord)[0]);
        const auto last = std::find(ring.begin(), ring.end(), (*chord)[1]);
        if (first == ring.end() || last == ring.end()) return std::nullopt;
        chord_first = static_cast<std::size_t>(std::min(first, last) - ring.begin());
        chord_last = static_cast<std::size_t>(std::max(first, last) - ring.begin());
    }
    // Side i-j (with i < j) crosses the chord when one end lies strictly between the chord's
    // positions and the other strictly outside; sides that share a chord end do not. Since no
    // chosen side crosses it, every full triangulation has the chord as a side. Example: with n =
    // 6 and the chord at 1 and 4, side 2-5 crosses it and side 1-3 does not.
    const auto crosses_chord = [&](std::size_t i, std::size_t j) {
        return chord_last < n &&
               ((i < chord_first && chord_first < j && j < chord_last) ||
                (chord_first < i && i < chord_last && chord_last < j));
    };
    constexpr auto none = -std::numeric_limits<double>::infinity();
    // best[i][j]: largest smallest quality of the triangulations of
    // ring[i..j]; split[i][j]: the apex k of its triangle on side i-j.
    std::vector<double> best(n * n, std::numeric_limits<double>::infinity());
    std::vector<std::size_t> split(n * n, 0);
    // The smallest quality of the triangle's two tetrahedra when above
    // `floor` (the second is not measured when the first is not).
    const auto triangle_quality = [&](std::size_t i, std::size_t k, std::size_t j,
                                      double floor) {
        if (crosses_chord(i, k) || crosses_chord(k, j) || crosses_chord(i, j))
            return none;
        // The two tetrahedra take the triangle in opposite orders, one with b and one with a, so
        // both are positive only when the triangle strictly separates a from b.
        const auto first = tetrahedron_quality(mesh_, {ring[i], ring[k], ring[j], b});
        // When first is already no better than floor, the candidate cannot beat the best apex so
        // far, so the second tetrahedron is not measured.
        if (first <= floor) return first;
        return std::min(first,
                        tetrahedron_quality(mesh_, {ring[i], ring[j], ring[k], a}));
    };
    // Spans grow from two ring steps upward. best starts at +infinity, so a ring side (j = i + 1),
    // which needs no triangle, never limits the minimum.
    for (std::size_t length = 2; length < n; ++length) {
        for (std::size_t i = 0; i + length < n; ++i) {
            const auto j = i + length;
            auto& value = best[i * n + j];
            value = none;
            for (std::size_t k = i + 1; k < j; ++k) {
                // A triangle only lowers the smallest quality of its sides'
                // triangulations: when those do not beat the best apex so
                // far, it is not measured.
                const auto sides = std::min(best[i * n + k], best[k * n + j]);
                if (sides <= value) continue;
                const auto candidate = std::min(sides, triangle_quality(i, k, j, value));
                if (candidate > value) {
                    value = candidate;
                    split[i * n + j] = k;
                }
            }
        }
    }
    // best[n - 1] is the span of the whole ring, from 0 to n - 1. none there means every
    // triangulation either has a non-positive tetrahedron or crosses the chord.
    if (best[n - 1] == none) return std::nullopt;
    std::vector<TetrahedronVertices> tetrahedra;
    // Each of the n - 2 triangles gives two tetrahedra. For n = 3, the fan's 3 tetrahedra become 2
    // (a 3-2 flip); for n = 4, 4 become 4.
    tetrahedra.reserve(2 * (n - 2));
    absl::InlinedVector<std::pair<std::size_t, std::size_t>, 16> sides{{0, n - 1}};
    while (!sides.empty()) {
        const auto [i, j] = sides.back();
        sides.pop_back();
        // A span of one ring step is a ring side and has no triangle.
        if (j - i < 2) continue;
        const auto k = split[i * n + j];
        tetrahedra.push_back({ring[i], ring[k], ring[j], b});
        tetrahedra.push_back({ring[i], ring[j], ring[k], a});
        sides.push_back({k, j});
        sides.push_back({i, k});
    }
    return tetrahedra;
}

// The current points of the plan's new tetrahedra corners, in order; comparing them shows whether
// any of those vertices moved.
FlipPlanCache::PlanPoints FlipPlanCache::plan_points(const SolidMesh<3>& mesh,
                                                     const TetrahedraReplacement& plan) {
    PlanPoints points;
    for (const auto& tetrahedron : plan.new_tetrahedra) {
        for (const auto vertex : tetrahedron) points.push_back(mesh.point(vertex));
    }
    return points;
}

void FlipPlanCache::keep(const FlipRequest& request, std::uint64_t nb_changes,
                         const SolidMesh<3>& mesh, const TetrahedraReplacement& plan) {
    auto points = plan_points(mesh, plan);
    // Points are gathered before locking, and the single entry replaces any plan kept earlier.
    const std::lock_guard lock{mutex_};
    entry_ = Entry{request, nb_changes, polyhedron_counts(mesh), std::move(points), plan};
}

std::optional<TetrahedraReplacement> FlipPlanCache::take(const FlipRequest& request,
                                                         std::uint64_t nb_changes,
                                                         const SolidMesh<3>& mesh) {
    const std::lock_guard lock{mutex_};
    if (!entry_) return std::nullopt;
    // The entry is removed whatever the checks give, so a kept plan is used at most once.
    auto entry = std::move(*entry_);
    entry_.reset();
    // The plan is reused only when the request, the change count, the polyhedron counts and the
    // current points of its vertices all match what was kept.
    if (entry.request != request || entry.nb_changes != nb_changes ||
        entry.nb_polyhedra != polyhedron_counts(mesh) ||
        plan_points(mesh, entry.plan) != entry.points) {
        return std::nullopt;
    }
    return std::move(entry.plan);
}

}  // namespace ostra::detail

namespace ostra {
namespace {

// The plan of an edge flip whose ring has `ring_size` tetrahedra (any size
// for none).
std::optional<detail::TetrahedraReplacement> plan_edge_flip(
    const BRep& model, const Block3D& block, const PolyhedronFacetEdge& edge,
    std::optional<std::size_t> ring_size) {
    const auto& mesh = block.mesh();
    const auto tetrahedron = edge.polyhedron_facet.polyhedron;
    // Out-of-range ids give no plan instead of reaching the mesh.
    if (tetrahedron >= mesh.nb_polyhedra() || edge.polyhedron_facet.facet_id >= 4 ||
        edge.edge_id >= 3) {
        return std::nullopt;
    }
    const detail::BlockFlips flips{model, block};
    if (!flips.is_active(tetrahedron)) return std::nullopt;
    const auto [a, b] = mesh.polyhedron_facet_edge_vertices(edge);
    // The chord argument is left at its default.
    auto plan = flips.plan_edge_removal(a, b);
    // flip32 and flip44 also need a ring of exactly 3 or 4 tetrahedra; edge removal takes any
    // size.
    if (plan && ring_size && plan->old_tetrahedra.size() != *ring_size)
        return std::nullopt;
    return plan;
}

std::optional<detail::TetrahedraReplacement> plan_facet_flip(
    const BRep& model, const Block3D& block, const PolyhedronFacet& facet) {
    // plan_flip23 checks the facet id and the cell's activity itself.
    if (facet.polyhedron >= block.mesh().nb_polyhedra()) return std::nullopt;
    return detail::BlockFlips{model, block}.plan_flip23(facet);
}

std::optional<detail::TetrahedraReplacement> plan_flip(
    const BRep& model, const Block3D& block, const detail::FlipRequest& request) {
    switch (request.kind) {
        case detail::FlipKind::flip23:
            return plan_facet_flip(model, block, request.element.polyhedron_facet);
        case detail::FlipKind::flip32:
            return plan_edge_flip(model, block, request.element, 3);
        case detail::FlipKind::flip44:
            return plan_edge_flip(model, block, request.element, 4);
        default:
            // edge_removal and any other kind accept any ring size.
            return plan_edge_flip(model, block, request.element, std::nullopt);
    }
}

detail::FlipRequest facet_request(const Block3D& block, const PolyhedronFacet& facet) {
    // NO_LID fills the edge id, so a facet request only equals another one on the same facet.
    return {detail::FlipKind::flip23, block.id(), {facet, NO_LID}};
}

detail::FlipRequest edge_request(detail::FlipKind kind, const Block3D& block,
                                 const PolyhedronFacetEdge& edge) {
    return {kind, block.id(), edge};
}

}  // namespace

bool BRepGeometricModifier::is_flip_valid(const Block3D& block,
                                          const detail::FlipRequest& request) const {
    // On success the plan is kept with the current change count, ready for a flip call that may
    // follow.
    const auto plan = plan_flip(model_, block, request);
    if (!plan) return false;
    flip_plans_.keep(request, nb_changes_, block.mesh(), *plan);
    return true;
}

std::vector<index_t> BRepGeometricModifier::flip(const Block3D& block,
                                                 const detail::FlipRequest& request,
                                                 const char* name) {
    // A plan kept by an is_*_valid call is reused when it still matches; otherwise the flip is
    // planned again.
    auto plan = flip_plans_.take(request, nb_changes_, block.mesh());
    if (!plan) plan = plan_flip(model_, block, request);
    if (!plan) {
        throw OpenOstraPlatformException(
            "Modification",
            absl::StrCat("[BRepGeometricModifier::", name, "] The flip is not valid"));
    }
    // The caller receives the ids of the new tetrahedra.
    return replace_tetrahedra(block.id(), *plan);
}

bool BRepGeometricModifier::is_flip23_valid(const Block3D& block,
                                            const PolyhedronFacet& facet) const {
    return is_flip_valid(block, facet_request(block, facet));
}

std::vector<index_t> BRepGeometricModifier::flip23(const Block3D& block,
                                                   const PolyhedronFacet& facet) {
    return flip(block, facet_request(block, facet), "flip23");
}

bool BRepGeometricModifier::is_flip32_valid(const Block3D& block,
                                            const PolyhedronFacetEdge& edge) const {
    return is_flip_valid(block, edge_request(detail::FlipKind::flip32, block, edge));
}

std::vector<index_t> BRepGeometricModifier::flip32(const Block3D& block,
                                                   const PolyhedronFacetEdge& edge) {
    return flip(block, edge_request(detail::FlipKind::flip32, block, edge), "flip32");
}

bool BRepGeometricModifier::is_flip44_valid(const Block3D& block,
                                            const PolyhedronFacetEdge& edge) const {
    return is_flip_valid(block, edge_request(detail::FlipKind::flip44, block, edge));
}

std::vector<index_t> BRepGeometricModifier::flip44(const Block3D& block,
                                                   const PolyhedronFacetEdge& edge) {
    return flip(block, edge_request(detail::FlipKind::flip44, block, edge), "flip44");
}

bool BRepGeometricModifier::is_edge_removal_valid(const Block3D& block,
                                                  const PolyhedronFacetEdge& edge) const {
    return is_flip_valid(block,
                         edge_request(detail::FlipKind::edge_removal, block, edge));
}

std::vector<index_t> BRepGeometricModifier::remove_edge(const Block3D& block,
                                                        const PolyhedronFacetEdge& edge) {
    return flip(block, edge_request(detail::FlipKind::edge_removal, block, edge),
                "remove_edge");
}

std::vector<index_t> BRepGeometricModifier::replace_tetrahedra(
    const uuid& block, const detail::TetrahedraReplacement& replacement) {
    // The new tetrahedra are created first, then replace_elements is given the old tetrahedra and
    // the created ids; the ids are returned in the plan's order.
    SolidMeshBuilder<3> mesh_builder{builder_.modifiable_block(block).modifiable_mesh()};
    std::vector<index_t> created;
    created.reserve(replacement.new_tetrahedra.size());
    for (const auto& vertices : replacement.new_tetrahedra) {
        created.push_back(
            mesh_builder.create_polyhedron(CellType::tetrahedron, vertices));
    }
    replace_elements(model_.block(block).component_id(), replacement.old_tetrahedra,
                     created);
    return created;
}

}  // namespace ostra
