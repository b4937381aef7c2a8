#include "platform/modification/surface_edge_swap.h"

#include <algorithm>

#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/geometry/orientation_predicates.h"
#include "platform/core/mesh/surface_mesh_builder.h"
#include "platform/modification/brep_geometric_modifier.h"

namespace ostra {
namespace {

// The quadrangle of the flip: p-q the old diagonal, r and s the new one.
struct Quadrangle {
    std::array<index_t, 4> vertices{};  // p, q, r, s
    std::array<index_t, 2> triangles{};
};

std::optional<Quadrangle> quadrangle(const SurfaceMesh<3>& mesh,
                                     const PolygonEdge& edge) {
    if (edge.polygon >= mesh.nb_polygons() ||
        mesh.nb_polygon_vertices(edge.polygon) != 3 || edge.edge_id >= 3 ||
        !mesh.is_polygon_active(edge.polygon)) {
        return std::nullopt;
    }
    const auto other = mesh.polygon_adjacent_edge(edge);
    if (!other || mesh.nb_polygon_vertices(other->polygon) != 3) return std::nullopt;
    const auto [p, q] = mesh.polygon_edge_vertices(edge);
    const auto r = mesh.polygon_vertex(
        {edge.polygon, static_cast<local_index_t>((edge.edge_id + 2) % 3)});
    const auto s = mesh.polygon_vertex(
        {other->polygon, static_cast<local_index_t>((other->edge_id + 2) % 3)});
    if (r == s) return std::nullopt;
    return Quadrangle{{p, q, r, s}, {edge.polygon, other->polygon}};
}

Vector<3> triangle_normal(const SurfaceMesh<3>& mesh, index_t a, index_t b, index_t c) {
    return Vector<3>{mesh.point(a), mesh.point(b)}.cross(
        Vector<3>{mesh.point(a), mesh.point(c)});
}

// Convex in the plane of the mean normal, and the new triangles face the
// same way as the old ones. An old triangle whose vertex lies on the old
// diagonal (or nearly) has no direction of its own: the plane is the other
// one's, and its vertex may lie on the diagonal, the quadrangle being then a
// triangle that the flip cuts in two.
bool is_geometry_valid(const SurfaceMesh<3>& mesh, const Quadrangle& quad) {
    const auto [p, q, r, s] = quad.vertices;
    const std::array<bool, 2> degenerate{
        detail::is_degenerate_triangle(mesh.point(p), mesh.point(q), mesh.point(r)),
        detail::is_degenerate_triangle(mesh.point(q), mesh.point(p), mesh.point(s))};
    if (degenerate[0] && degenerate[1]) return false;
    if (!degenerate[0] && !degenerate[1] &&
        !detail::is_flip_facing_kept(mesh, quad.vertices)) {
        return false;
    }
    const std::array<Vector<3>, 2> old_normals{triangle_normal(mesh, p, q, r),
                                               triangle_normal(mesh, q, p, s)};
    // The mean of the unit normals of the triangles that have one. The old
    // normals are not null (their dot products are positive), but a sliver's
    // may be shorter than any division guard: scale by the inverse lengths.
    Vector<3> normal;
    for (std::size_t i = 0; i < 2; ++i) {
        if (!degenerate[i]) normal += old_normals[i] * (1. / old_normals[i].length());
    }
    if (degenerate[0] || degenerate[1]) {
        for (const auto& fresh :
             {triangle_normal(mesh, p, s, r), triangle_normal(mesh, s, q, r)}) {
            if (!(fresh.dot(normal) > 0.)) return false;
        }
    }
    const auto side = [&mesh, &normal](index_t a, index_t b, index_t x) {
        return orient3d(mesh.point(a), mesh.point(b), mesh.point(a) + normal,
                        mesh.point(x));
    };
    const auto separates = [&side](index_t a, index_t b, index_t x, index_t y) {
        const auto side_x = side(a, b, x);
        return side_x != Sign::zero && side(a, b, y) == opposite(side_x);
    };
    if (!separates(r, s, p, q)) return false;
    return degenerate[0] || degenerate[1] || separates(p, q, r, s);
}

bool surface_has_edge(const SurfaceMesh<3>& mesh, index_t a, index_t b) {
    for (const auto& around : mesh.polygons_around_vertex(a)) {
        const auto vertices = mesh.polygon_vertices(around.polygon);
        if (std::find(vertices.begin(), vertices.end(), b) != vertices.end()) return true;
    }
    return false;
}

// Whether another surface than `surface` has an active edge between the two
// unique vertices.
bool is_edge_shared(const BRep& model, const Surface3D& surface,
                    const std::array<index_t, 2>& uniques) {
    for (const auto& [component, vertex] :
         model.component_mesh_vertices(uniques[0], ComponentType::surface())) {
        if (component.id() == surface.id()) continue;
        const auto& other = model.surface(component.id());
        for (const auto end : model.component_mesh_vertices(uniques[1], component.id())) {
            if (surface_has_edge(other.mesh(), vertex, end)) return true;
        }
    }
    return false;
}

// The part of the fan around p-q that runs from `from` to `to`.
std::optional<detail::EdgeFan> sub_fan(const detail::EdgeFan& fan, index_t from,
                                       index_t to) {
    const auto start = std::find(fan.ring.begin(), fan.ring.end(), from);
    if (start == fan.ring.end()) return std::nullopt;
    detail::EdgeFan result{fan.a, fan.b, {}, {}, false};
    const auto size = fan.ring.size();
    auto index = static_cast<std::size_t>(start - fan.ring.begin());
    result.ring.push_back(from);
    while (fan.ring[index] != to) {
        if (!fan.closed && index + 1 >= size) return std::nullopt;
        result.tetrahedra.push_back(fan.tetrahedra[index]);
        index = (index + 1) % size;
        result.ring.push_back(fan.ring[index]);
        if (result.tetrahedra.size() > size) return std::nullopt;
    }
    return result;
}

// The tetrahedra that replace one side's fan around p-q, whose ring runs
// from r to s: the ring, closed by r-s, triangulated and joined to p and q.
// When no such triangulation is positive, 2-3 flips of the fan's inner
// facets (p, q, w) first take vertices w off the ring; the tetrahedra they
// leave outside the fan are kept.
std::optional<std::vector<detail::TetrahedronVertices>> retetrahedralize_side(
    const detail::BlockFlips& flips, index_t p, index_t q,
    absl::InlinedVector<index_t, 12> ring) {
    const auto& mesh = flips.mesh();
    const auto positive = [&mesh](const detail::TetrahedronVertices& t) {
        return orient3d(mesh.point(t[0]), mesh.point(t[1]), mesh.point(t[2]),
                        mesh.point(t[3])) == Sign::positive;
    };
    std::vector<detail::TetrahedronVertices> outside;
    while (true) {
        if (auto cone = flips.triangulate_fan(p, q, ring)) {
            cone->insert(cone->end(), outside.begin(), outside.end());
            return cone;
        }
        bool shrunk = false;
        for (std::size_t i = 1; i + 1 < ring.size() && !shrunk; ++i) {
            const auto before = ring[i - 1];
            const auto w = ring[i];
            const auto after = ring[i + 1];
            const detail::TetrahedronVertices kept{p, q, before, after};
            const detail::TetrahedronVertices at_q{after, q, before, w};
            const detail::TetrahedronVertices at_p{p, after, before, w};
            if (!positive(kept) || !positive(at_q) || !positive(at_p)) continue;
            outside.push_back(at_q);
            outside.push_back(at_p);
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
            shrunk = true;
        }
        if (!shrunk) return std::nullopt;
    }
}

// Where the block's side of the surface folds inwards along p-q (its open
// fan turns by more than a half turn), the new diagonal r-s lies outside the
// block: the side keeps its tetrahedra and gains (p, q, s, r), the one
// between the old and the new triangles, which closes the fan around p-q.
std::optional<std::vector<detail::TetrahedronVertices>> close_side(
    const detail::BlockFlips& flips, const detail::EdgeFan& fan,
    const detail::EdgeFan& side) {
    if (fan.closed || side.tetrahedra.size() != fan.tetrahedra.size())
        return std::nullopt;
    const auto& mesh = flips.mesh();
    const detail::TetrahedronVertices closing{side.a, side.b, side.ring.back(),
                                              side.ring.front()};
    if (orient3d(mesh.point(closing[0]), mesh.point(closing[1]), mesh.point(closing[2]),
                 mesh.point(closing[3])) != Sign::positive) {
        return std::nullopt;
    }
    std::vector<detail::TetrahedronVertices> tetrahedra;
    for (std::size_t i = 0; i < side.tetrahedra.size(); ++i) {
        tetrahedra.push_back({side.a, side.b, side.ring[i], side.ring[i + 1]});
    }
    tetrahedra.push_back(closing);
    return tetrahedra;
}

// Where no triangulation of the ring fits, a 2-3 flip of a fan tetrahedron
// with its neighbour across a facet away from p-q puts the neighbour's far
// vertex x into the ring; the flip's tetrahedron that lacks p or q stays
// outside the fan. The replacement's old tetrahedra are the neighbour only.
std::optional<detail::TetrahedraReplacement> widen_side(const detail::BlockFlips& flips,
                                                        const detail::EdgeFan& side) {
    const auto p = side.a;
    const auto q = side.b;
    for (std::size_t i = 0; i < side.tetrahedra.size(); ++i) {
        const auto before = side.ring[i];
        const auto after = side.ring[i + 1];
        for (const auto& vertices : {std::array<index_t, 3>{p, before, after},
                                     std::array<index_t, 3>{q, after, before}}) {
            const auto facet = flips.facet(vertices);
            if (!facet) continue;
            const auto flip = flips.plan_flip23(*facet);
            if (!flip) continue;
            const auto neighbour = flip->old_tetrahedra[0] == side.tetrahedra[i]
                                       ? flip->old_tetrahedra[1]
                                       : flip->old_tetrahedra[0];
            const auto& mesh = flips.mesh();
            index_t far = NO_ID;
            for (local_index_t v = 0; v < 4; ++v) {
                const auto vertex = mesh.polyhedron_vertex({neighbour, v});
                if (std::find(vertices.begin(), vertices.end(), vertex) == vertices.end())
                    far = vertex;
            }
            if (std::find(side.ring.begin(), side.ring.end(), far) != side.ring.end())
                continue;
            auto ring = side.ring;
            ring.insert(ring.begin() + static_cast<std::ptrdiff_t>(i + 1), far);
            auto cone = retetrahedralize_side(flips, p, q, ring);
            if (!cone) continue;
            for (const auto& tetrahedron : flip->new_tetrahedra) {
                const auto holds = [&tetrahedron](index_t vertex) {
                    return std::find(tetrahedron.begin(), tetrahedron.end(), vertex) !=
                           tetrahedron.end();
                };
                if (!holds(p) || !holds(q)) cone->push_back(tetrahedron);
            }
            return detail::TetrahedraReplacement{{neighbour}, std::move(*cone)};
        }
    }
    return std::nullopt;
}

// The tetrahedra that replace one side's fan around p-q, and the tetrahedra
// beyond the fan that they replace too.
std::optional<detail::TetrahedraReplacement> replace_side(const detail::BlockFlips& flips,
                                                          const detail::EdgeFan& fan,
                                                          const detail::EdgeFan& side) {
    auto tetrahedra = retetrahedralize_side(flips, side.a, side.b, side.ring);
    if (!tetrahedra) tetrahedra = close_side(flips, fan, side);
    if (tetrahedra) return detail::TetrahedraReplacement{{}, std::move(*tetrahedra)};
    return widen_side(flips, side);
}

// The block's re-tetrahedralization around the new diagonal r-s: each side
// of the surface in the block is a fan from r to s (or s to r) around p-q,
// whose ring, closed by r-s, is triangulated and joined to p and q.
// None when the block cannot follow; an empty replacement when the block
// does not hold the edge.
std::optional<detail::TetrahedraReplacement> plan_block(
    const BRep& model, const Block3D& block, const std::array<index_t, 4>& uniques) {
    std::array<index_t, 4> vertices{};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto found = model.component_mesh_vertices(uniques[i], block.id());
        if (found.size() != 1) {
            if (found.empty() && i < 2) return detail::TetrahedraReplacement{};
            return std::nullopt;
        }
        vertices[i] = found.front();
    }
    const auto [p, q, r, s] = vertices;
    const detail::BlockFlips flips{model, block};
    if (!flips.tetrahedron_with_edge(p, q)) return detail::TetrahedraReplacement{};
    const auto fan = flips.edge_fan(p, q);
    if (!fan) return std::nullopt;
    if (flips.tetrahedron_with_edge(r, s)) return std::nullopt;
    detail::TetrahedraReplacement replacement;
    std::size_t nb_fan_tetrahedra = 0;
    for (const auto& [from, to] : {std::pair{r, s}, std::pair{s, r}}) {
        const auto side = sub_fan(*fan, from, to);
        if (!side) continue;
        if (side->tetrahedra.size() < 2) return std::nullopt;
        auto side_replacement = replace_side(flips, *fan, *side);
        if (!side_replacement) return std::nullopt;
        nb_fan_tetrahedra += side->tetrahedra.size();
        replacement.old_tetrahedra.insert(replacement.old_tetrahedra.end(),
                                          side->tetrahedra.begin(),
                                          side->tetrahedra.end());
        replacement.old_tetrahedra.insert(replacement.old_tetrahedra.end(),
                                          side_replacement->old_tetrahedra.begin(),
                                          side_replacement->old_tetrahedra.end());
        replacement.new_tetrahedra.insert(replacement.new_tetrahedra.end(),
                                          side_replacement->new_tetrahedra.begin(),
                                          side_replacement->new_tetrahedra.end());
    }
    if (nb_fan_tetrahedra != fan->tetrahedra.size()) return std::nullopt;
    // Both sides of an inner surface may have widened into the same
    // tetrahedron.
    auto old_tetrahedra = replacement.old_tetrahedra;
    std::sort(old_tetrahedra.begin(), old_tetrahedra.end());
    if (std::adjacent_find(old_tetrahedra.begin(), old_tetrahedra.end()) !=
        old_tetrahedra.end()) {
        return std::nullopt;
    }
    return replacement;
}

}  // namespace

namespace detail {

bool is_degenerate_triangle(const Point<3>& a, const Point<3>& b, const Point<3>& c) {
    constexpr double DEGENERATE_RATIO = 1e-10;
    const Vector<3> ab{a, b};
    const Vector<3> bc{b, c};
    const Vector<3> ca{c, a};
    const double longest = std::max({ab.length2(), bc.length2(), ca.length2()});
    return ab.cross(Vector<3>{a, c}).length() <= DEGENERATE_RATIO * longest;
}

bool is_flip_facing_kept(const SurfaceMesh<3>& mesh,
                         const std::array<index_t, 4>& vertices) {
    const auto [p, q, r, s] = vertices;
    for (const auto& fresh :
         {triangle_normal(mesh, p, s, r), triangle_normal(mesh, s, q, r)}) {
        for (const auto& old :
             {triangle_normal(mesh, p, q, r), triangle_normal(mesh, q, p, s)}) {
            if (!(fresh.dot(old) > 0.)) return false;
        }
    }
    return true;
}

std::optional<SurfaceEdgeSwap> plan_surface_edge_swap(const BRep& model,
                                                      const Surface3D& surface,
                                                      const PolygonEdge& edge) {
    const auto& mesh = surface.mesh();
    const auto quad = quadrangle(mesh, edge);
    if (!quad) return std::nullopt;
    const auto [p, q, r, s] = quad->vertices;
    std::array<index_t, 4> uniques{};
    for (std::size_t i = 0; i < 4; ++i) {
        uniques[i] = model.unique_vertex({surface.component_id(), quad->vertices[i]});
        if (uniques[i] == NO_ID) return std::nullopt;
    }
    if (surface_has_edge(mesh, r, s) ||
        detail::is_line_edge(model, {uniques[0], uniques[1]}) ||
        is_edge_shared(model, surface, {uniques[0], uniques[1]}) ||
        !is_geometry_valid(mesh, *quad)) {
        return std::nullopt;
    }
    SurfaceEdgeSwap swap;
    swap.old_triangles = quad->triangles;
    swap.new_triangles = {{{p, s, r}, {s, q, r}}};
    for (const auto& block : model.blocks()) {
        if (!model.has_component_mesh_vertices(uniques[0], block.id())) continue;
        auto replacement = plan_block(model, block, uniques);
        if (!replacement) return std::nullopt;
        if (!replacement->old_tetrahedra.empty()) {
            swap.blocks.emplace_back(block.id(), std::move(*replacement));
        }
    }
    return swap;
}

}  // namespace detail

bool is_swap_edge_valid(const BRep& model, const Surface3D& surface,
                        const PolygonEdge& edge) {
    return detail::plan_surface_edge_swap(model, surface, edge).has_value();
}

std::array<index_t, 2> BRepGeometricModifier::swap_edge(const Surface3D& surface,
                                                        const PolygonEdge& edge) {
    const auto swap = detail::plan_surface_edge_swap(model_, surface, edge);
    if (!swap) {
        throw OpenOstraPlatformException(
            "Modification",
            "[BRepGeometricModifier::swap_edge] The edge cannot be swapped");
    }
    for (const auto& [id, replacement] : swap->blocks)
        replace_tetrahedra(id, replacement);
    SurfaceMeshBuilder<3> mesh_builder{
        builder_.modifiable_surface(surface.id()).modifiable_mesh()};
    const std::array<index_t, 2> created{
        mesh_builder.create_polygon(swap->new_triangles[0]),
        mesh_builder.create_polygon(swap->new_triangles[1])};
    replace_elements(surface.component_id(), swap->old_triangles, created);
    return created;
}

}  // namespace ostra
