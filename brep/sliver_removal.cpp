/*
 * Improves the tetrahedra of each block's hybrid solid by edge removal. For an active tetrahedron
 * below the quality bound, an edge is taken only when three conditions hold. The tetrahedra around
 * it must form a closed ring of at most seven, the edge and its triangles must belong to no line
 * or surface, and some fan retiling of the ring must beat the ring's worst quality. The ring is
 * then replaced by that fan. Replaced tetrahedra are deactivated at once and deleted together
 * after the passes, then adjacencies are rebuilt.
 */
#include "brep/sliver_removal.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/core/geometry/orientation_predicates.h"
#include "platform/core/mesh/hybrid_solid.h"
#include "platform/core/mesh/hybrid_solid_builder.h"
#include "platform/core/model/helpers/component_mesh_elements.h"
#include "platform/remeshing/mesh_element_quality.h"

namespace ostra::internal {
namespace {

// Rings of more tetrahedra than this are left: their fans are too thin.
constexpr std::size_t MAX_RING_SIZE = 7;
constexpr int NB_PASSES = 2;

using Tetrahedron = std::array<index_t, 4>;

// The tetrahedra around an edge (a, b) and the ring of their other
// vertices: tetrahedron i holds a, b and ring vertices i and i + 1 (mod n).
struct EdgeShell {
    index_t a;
    index_t b;
    std::vector<index_t> ring;
    std::vector<index_t> tetrahedra;
};

class SliverRemoval {
public:
    SliverRemoval(const BRep& model, const Block3D& block, HybridSolid<3>& solid,
                  HybridSolidBuilder<3>& builder, double max_quality)
        : model_(model),
          block_(block),
          solid_(solid),
          builder_(builder),
          max_quality_(max_quality) {}

    void apply() {
        std::vector<bool> to_delete(solid_.nb_polyhedra(), false);
        for (int pass = 0; pass < NB_PASSES; ++pass) {
            // The count is taken at the start of the pass, so tetrahedra created during it wait
            // for the next pass.
            const auto nb_polyhedra = solid_.nb_polyhedra();
            for (index_t polyhedron = 0; polyhedron < nb_polyhedra; ++polyhedron) {
                if (!is_active_tetrahedron(polyhedron)) continue;
                if (detail::tetrahedron_quality(solid_, polyhedron) >= max_quality_)
                    continue;
                remove(polyhedron, to_delete);
            }
        }
        // Grows the flags over tetrahedra created by the last replacements, before the deletion.
        to_delete.resize(solid_.nb_polyhedra(), false);
        builder_.delete_polyhedra(to_delete);
        builder_.compute_polyhedron_adjacencies();
    }

private:
    bool is_active_tetrahedron(index_t polyhedron) const {
        return solid_.is_polyhedron_active(polyhedron) &&
               solid_.polyhedron_type(polyhedron) == CellType::tetrahedron;
    }

    index_t unique_vertex(index_t vertex) const {
        return model_.unique_vertex({block_.component_id(), vertex});
    }

    // Removes the first edge of the tetrahedron whose removal improves it.
    void remove(index_t tetrahedron, std::vector<bool>& to_delete) {
        const auto vertices = solid_.polyhedron_vertices(tetrahedron);
        // Edges are tried in the descriptor's order. After one replacement the tetrahedron is
        // gone, so the method returns.
        for (local_index_t e = 0; e < TETRAHEDRON_DESCRIPTOR.nb_edges; ++e) {
            const auto [i, j] = TETRAHEDRON_DESCRIPTOR.edge_vertices[e];
            const auto shell = edge_shell(tetrahedron, vertices[i], vertices[j]);
            if (!shell || is_on_feature(*shell)) continue;
            if (const auto retiled = best_fan(*shell)) {
                replace(*shell, *retiled, to_delete);
                return;
            }
        }
    }

    std::optional<EdgeShell> edge_shell(index_t start, index_t a, index_t b) const {
        EdgeShell shell{a, b, {}, {}};
        const auto others = [&](index_t tetrahedron) {
            std::array<index_t, 2> result{NO_ID, NO_ID};
            int k = 0;
            for (const auto v : solid_.polyhedron_vertices(tetrahedron)) {
                if (v != a && v != b) result[k++] = v;
            }
            return result;
        };
        auto tetrahedron = start;
        auto [first, next] = others(start);
        shell.ring.push_back(first);
        // At most MAX_RING_SIZE tetrahedra are taken. A ring of seven closes on the last step; a
        // longer ring falls through to none.
        while (shell.tetrahedra.size() < MAX_RING_SIZE) {
            shell.tetrahedra.push_back(tetrahedron);
            shell.ring.push_back(next);
            // Across the facet (a, b, next), opposite the ring vertex before.
            const auto previous = shell.ring[shell.ring.size() - 2];
            // Take three tetrahedra T0, T1, T2 and ring r0, r1, r2. From T0 the walk crosses (a,
            // b, r1) to T1, then (a, b, r2) to T2, then (a, b, r0) back to T0. There the repeated
            // r0 is popped, leaving three ring vertices for three tetrahedra.
            const auto facet = solid_.vertex_in_polyhedron(tetrahedron, previous);
            const auto adjacent = solid_.polyhedron_adjacent({tetrahedron, *facet});
            // A border facet, or a neighbour that is inactive or not a tetrahedron, leaves the
            // shell open, and open shells are not retiled.
            if (!adjacent || !is_active_tetrahedron(*adjacent)) return std::nullopt;
            tetrahedron = *adjacent;
            if (tetrahedron == start) {
                shell.ring.pop_back();
                return shell.ring.size() == shell.tetrahedra.size()
                           ? std::optional<EdgeShell>{std::move(shell)}
                           : std::nullopt;
            }
            const auto [x, y] = others(tetrahedron);
            // The new tetrahedron shares the last ring vertex with the previous one, so its other
            // vertex is the next ring vertex.
            next = x == shell.ring.back() ? y : x;
        }
        return std::nullopt;
    }

    // The edge and the triangles around it vanish: none may be a line's or a
    // surface's.
    bool is_on_feature(const EdgeShell& shell) const {
        const auto a = unique_vertex(shell.a);
        const auto b = unique_vertex(shell.b);
        if (!detail::line_component_mesh_edges(model_, {a, b}).empty()) return true;
        for (const auto r : shell.ring) {
            if (!detail::surface_component_mesh_polygons(model_, {a, b, unique_vertex(r)})
                     .empty()) {
                return true;
            }
        }
        return false;
    }

    // The fan triangulation of the ring whose worst tetrahedron is best, when
    // it beats the worst of the shell.
    std::optional<std::vector<Tetrahedron>> best_fan(const EdgeShell& shell) const {
        double worst_before = 1;
        for (const auto t : shell.tetrahedra) {
            worst_before = std::min(worst_before, detail::tetrahedron_quality(solid_, t));
        }
        // The shell's own orientation: which of (a, b, r_i, r_i+1) or its
        // mirror is positive.
        const bool positive = orient3d(solid_.point(shell.a), solid_.point(shell.b),
                                       solid_.point(shell.ring[0]),
                                       solid_.point(shell.ring[1])) == Sign::positive;
        std::optional<std::vector<Tetrahedron>> best;
        // Starting from the shell's worst means a fan qualifies only when its worst tetrahedron is
        // strictly better.
        double best_worst = worst_before;
        const auto n = shell.ring.size();
        for (std::size_t pivot = 0; pivot < n; ++pivot) {
            std::vector<Tetrahedron> fan;
            double worst = 1;
            bool valid = true;
            // A fan from one pivot over n ring vertices has n - 2 triangles, each giving one
            // tetrahedron with a and one with b. So 2(n - 2) tetrahedra replace n: 2 for 3, 4 for
            // 4, 6 for 5.
            for (std::size_t k = 1; k + 1 < n && valid; ++k) {
                const auto p = shell.ring[pivot];
                const auto q = shell.ring[(pivot + k) % n];
                const auto r = shell.ring[(pivot + k + 1) % n];
                // The b tetrahedron lists the triangle in reverse order from the a one, since b
                // faces the ring from the other side. `positive` picks which order is upward.
                const Tetrahedron upper = positive ? Tetrahedron{shell.a, p, q, r}
                                                   : Tetrahedron{shell.a, p, r, q};
                const Tetrahedron lower = positive ? Tetrahedron{shell.b, p, r, q}
                                                   : Tetrahedron{shell.b, p, q, r};
                for (const auto& t : {upper, lower}) {
                    // Any tetrahedron that is not strictly positive rejects the whole pivot. The
                    // break and the loop's `valid` test stop it early.
                    if (orient3d(solid_.point(t[0]), solid_.point(t[1]),
                                 solid_.point(t[2]),
                                 solid_.point(t[3])) != Sign::positive) {
                        valid = false;
                        break;
                    }
                    worst = std::min(worst, detail::tetrahedron_quality(solid_, t));
                    fan.push_back(t);
                }
            }
            if (valid && worst > best_worst) {
                best_worst = worst;
                best = std::move(fan);
            }
        }
        return best;
    }

    void replace(const EdgeShell& shell, const std::vector<Tetrahedron>& tetrahedra,
                 std::vector<bool>& to_delete) {
        for (const auto t : shell.tetrahedra) {
            // Old tetrahedra are only deactivated here; apply deletes the flagged ones once the
            // passes end.
            to_delete[t] = true;
            builder_.deactivate_polyhedron(t);
        }
        std::vector<index_t> created;
        for (const auto& t : tetrahedra)
            created.push_back(builder_.create_tetrahedron(t));
        to_delete.resize(solid_.nb_polyhedra(), false);
        // Adjacencies of the new tetrahedra are computed at once, so later shell walks can cross
        // them.
        builder_.compute_polyhedron_adjacencies(created);
    }

    const BRep& model_;
    const Block3D& block_;
    HybridSolid<3>& solid_;
    HybridSolidBuilder<3>& builder_;
    double max_quality_;
};

}  // namespace

void remove_slivers(const BRep& model, BRepBuilder& builder, double max_quality) {
    for (const auto& block : model.blocks()) {
        // This is a reference dynamic_cast: a block whose mesh is not a HybridSolid<3> throws
        // std::bad_cast.
        auto& solid = dynamic_cast<HybridSolid<3>&>(
            builder.modifiable_block(block.id()).modifiable_mesh());
        auto mesh_builder = HybridSolidBuilder<3>::create(solid);
        SliverRemoval{model, block, solid, *mesh_builder, max_quality}.apply();
    }
}

}  // namespace ostra::internal
