/*
 * Plans and applies pyramid closings of hexahedron facets from the tetrahedra on their other side.
 * plan_quad_closing rotates the facet onto its diagonal and finds, through unique vertices, the
 * block facets that list the opposite triangle. covered_facet maps those vertices back to block
 * mesh vertices, and retile_diagonal_shell is asked for a pyramid; the first success wins.
 * close_quads then applies every closing of each block, deletes the replaced polyhedra at once and
 * rebuilds adjacencies, while retile_block_solids binds the new vertices.
 */
#include "brep/transitions/one_sided_quads.h"

#include <vector>

#include "brep/transitions/new_block_vertices.h"
#include "brep/transitions/oriented_triangle.h"
#include "platform/core/mesh/hybrid_solid_builder.h"
#include "platform/core/model/helpers/component_mesh_elements.h"
#include "platform/core/model/helpers/element_unique_vertices.h"

namespace ostra::internal {
namespace {

// The tetrahedron of the block mesh that lists the triangle so.
std::optional<index_t> tetrahedron_with(const HybridSolid<3>& solid,
                                        const OrientedTriangle& triangle) {
    // Candidates share the triangle's vertices; only a tetrahedron listing them in the same cyclic
    // order counts, since the reversed order belongs to the cell on the other side.
    for (const auto& facet :
         solid.polyhedra_from_facet_vertices({triangle[0], triangle[1], triangle[2]})) {
        if (solid.polyhedron_type(facet.polyhedron) == CellType::tetrahedron &&
            same_oriented_triangle(solid.polyhedron_facet_vertices(facet), triangle)) {
            return facet.polyhedron;
        }
    }
    return std::nullopt;
}

// The facet `u` (rotated onto its diagonal u0-u2) seen from the block's
// tetrahedron `first`, which lists (u0, u2, u1); none when no tetrahedron
// of the block lists (u0, u3, u2).
std::optional<CoveredFacet> covered_facet(const BRep& model, const Block3D& block,
                                          const HybridSolid<3>& solid,
                                          const PolyhedronFacet& first,
                                          const std::array<index_t, 4>& u) {
    if (solid.polyhedron_type(first.polyhedron) != CellType::tetrahedron) {
        return std::nullopt;
    }
    std::array<index_t, 4> v{};
    // Each of u0, u1 and u2 is mapped back to the block mesh vertex of this facet whose unique
    // vertex it is.
    for (const auto vertex : solid.polyhedron_facet_vertices(first)) {
        const auto unique_vertex = model.unique_vertex({block.component_id(), vertex});
        for (int k = 0; k < 3; ++k) {
            if (u[k] == unique_vertex) v[k] = vertex;
        }
    }
    // u3 may have several mesh vertices in the block; each is tried until a tetrahedron lists (v0,
    // that vertex, v2).
    for (const auto last_vertex : model.component_mesh_vertices(u[3], block.id())) {
        if (const auto last = tetrahedron_with(solid, {v[0], last_vertex, v[2]})) {
            v[3] = last_vertex;
            return CoveredFacet{v, first.polyhedron, *last};
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<QuadClosing> plan_quad_closing(const BRep& model,
                                             const std::array<index_t, 4>& facet,
                                             std::uint8_t diagonal,
                                             double min_pyramid_quality) {
    // Pattern 1 rotates by one so that the c1-c3 diagonal becomes u0-u2: a facet (a, b, c, d)
    // becomes (b, c, d, a).
    const auto u = diagonal == 0
                       ? facet
                       : std::array<index_t, 4>{facet[1], facet[2], facet[3], facet[0]};
    // Reversed order: the hexahedron lists the facet outwards, so the tetrahedra across it list
    // this triangle the other way round.
    const OrientedTriangle across{u[0], u[2], u[1]};
    const auto polygons = component_mesh_polygons(model, across);
    for (const auto& [block_id, facets] : polygons.block_facets) {
        const auto& block = model.block(block_id);
        const auto& solid = dynamic_cast<const HybridSolid<3>&>(block.mesh());
        for (const auto& candidate : facets) {
            // Block facets of the triangle that list it in the other orientation are skipped.
            if (!same_oriented_triangle(polygon_unique_vertices(model, block, candidate),
                                        across)) {
                continue;
            }
            const auto covered = covered_facet(model, block, solid, candidate, u);
            if (!covered) continue;
            if (auto retiling = retile_diagonal_shell(
                    solid, *covered, min_pyramid_quality, ShellApexes::any)) {
                return QuadClosing{block_id, std::move(*retiling)};
            }
        }
    }
    return std::nullopt;
}

void close_quads(const BRep& model, BRepBuilder& builder,
                 absl::Span<const QuadClosing> closings) {
    retile_block_solids(model, builder,
                        [closings](const Block3D& block, HybridSolid<3>& solid,
                                   HybridSolidBuilder<3>& solid_builder) {
                            // Deletions from all closings of the block are gathered and done once
                            // at the end, so polyhedron indices stay valid between closings.
                            std::vector<bool> to_delete(solid.nb_polyhedra(), false);
                            bool changed = false;
                            for (const auto& closing : closings) {
                                if (closing.block != block.id()) continue;
                                apply_retiling(solid, solid_builder, closing.retiling,
                                               to_delete);
                                changed = true;
                            }
                            // Blocks without a closing skip deletion and the adjacency
                            // recomputation.
                            if (!changed) return;
                            solid_builder.delete_polyhedra(to_delete);
                            solid_builder.compute_polyhedron_adjacencies();
                        });
}

}  // namespace ostra::internal
