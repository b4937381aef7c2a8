/*
 * Merges, block by block, each pair of pyramids standing base to base into four tetrahedra around
 * the segment joining their apexes. PyramidPairMerging::apply walks the pyramids in index order,
 * finds the pyramid across each one's base from the adjacencies as they stood before the walk, and
 * asks merge for the four tetrahedra. It creates them at once but deletes the merged pyramids and
 * recomputes adjacencies only after the walk. merge_pyramid_pairs runs this on every block's solid
 * through retile_block_solids and adds up the pairs merged.
 */
#include "brep/transitions/pyramid_pair_merging.h"

#include <array>
#include <optional>
#include <vector>

#include "brep/transitions/new_block_vertices.h"
#include "platform/core/geometry/orientation_predicates.h"
#include "platform/core/geometry/owner_tetrahedron.h"
#include "platform/core/mesh/hybrid_solid.h"
#include "platform/core/mesh/hybrid_solid_builder.h"
#include "platform/modification/tetrahedral_flips.h"
#include "platform/remeshing/element_quality.h"

namespace ostra::internal {
namespace {

// The base facet of a pyramid, in PYRAMID_DESCRIPTOR.
constexpr local_index_t PYRAMID_BASE = 0;

using Tetrahedra = std::array<std::array<index_t, 4>, 4>;

class PyramidPairMerging {
public:
    PyramidPairMerging(const BRep& model, const Block3D& block, HybridSolid<3>& solid,
                       HybridSolidBuilder<3>& builder, double min_quality)
        : flips_(model, block), solid_(solid), builder_(builder), min_quality_(min_quality) {}

    index_t apply() {
        index_t nb_merged = 0;
        std::vector<bool> to_delete(solid_.nb_polyhedra(), false);
        // Fixed before any tetrahedron is created, so the cells appended during the walk are not
        // visited and every index stays within to_delete's first size.
        const auto nb_polyhedra = solid_.nb_polyhedra();
        for (index_t pyramid = 0; pyramid < nb_polyhedra; ++pyramid) {
            // A pyramid already merged as the partner of an earlier one is skipped, so each pair
            // is merged at most once.
            if (to_delete[pyramid] || !solid_.is_polyhedron_active(pyramid) ||
                solid_.polyhedron_type(pyramid) != CellType::pyramid)
                continue;
            // Adjacencies are not recomputed during the walk, so a pyramid already consumed can
            // still be found here; the to_delete test below rejects it.
            const auto other = solid_.polyhedron_adjacent({pyramid, PYRAMID_BASE});
            if (!other || to_delete[*other] ||
                solid_.polyhedron_type(*other) != CellType::pyramid)
                continue;
            const auto tetrahedra = merge(pyramid, *other);
            if (!tetrahedra) continue;
            to_delete[pyramid] = true;
            to_delete[*other] = true;
            for (const auto& tetrahedron : *tetrahedra)
                builder_.create_tetrahedron(tetrahedron);
            ++nb_merged;
        }
        // No pair merged: the solid is left exactly as it was, without even an adjacency
        // recomputation.
        if (nb_merged == 0) return 0;
        // The created tetrahedra lie past the old size; the new entries are false, so they stay.
        to_delete.resize(solid_.nb_polyhedra(), false);
        builder_.delete_polyhedra(to_delete);
        builder_.compute_polyhedron_adjacencies();
        return nb_merged;
    }

private:
    // The four tetrahedra filling both pyramids, each on an edge of the
    // shared base and the two apexes; none when the base is a surface's or
    // a tetrahedron is not positive or too poor.
    std::optional<Tetrahedra> merge(index_t pyramid, index_t other) const {
        const auto vertices = solid_.polyhedron_vertices(pyramid);
        // The base is looked up by its first three vertices.
        if (flips_.is_facet_on_surface({vertices[0], vertices[1], vertices[2]}))
            return std::nullopt;
        const auto top = vertices[4];
        const auto beyond = solid_.polyhedron_vertices(other)[4];
        Tetrahedra tetrahedra;
        // The tetrahedra stand on the base edges (v1,v0), (v2,v1), (v3,v2) and (v0,v3), each
        // closed by both apexes; for k = 3 this gives {v0, v3, top, beyond}.
        for (local_index_t k = 0; k < 4; ++k) {
            // The base's normal points into the pyramid, towards its apex:
            // (base edge reversed, apex, other apex) is then positive.
            tetrahedra[k] = {vertices[(k + 1) % 4], vertices[k], top, beyond};
            const OwnerTetrahedron tetrahedron{
                solid_.point(tetrahedra[k][0]), solid_.point(tetrahedra[k][1]),
                solid_.point(tetrahedra[k][2]), solid_.point(tetrahedra[k][3])};
            // A single failing tetrahedron rejects the whole pair, and both pyramids stay.
            if (orient3d(tetrahedron.vertex(0), tetrahedron.vertex(1),
                         tetrahedron.vertex(2),
                         tetrahedron.vertex(3)) != Sign::positive ||
                tetrahedron_quality(tetrahedron) < min_quality_)
                return std::nullopt;
        }
        return tetrahedra;
    }

    // Used only to tell whether the shared base lies on a surface.
    detail::BlockFlips flips_;
    HybridSolid<3>& solid_;
    HybridSolidBuilder<3>& builder_;
    double min_quality_;
};

}  // namespace

index_t merge_pyramid_pairs(const BRep& model, BRepBuilder& builder, double min_quality) {
    index_t nb_merged = 0;
    retile_block_solids(model, builder,
                        [&](const Block3D& block, HybridSolid<3>& solid,
                            HybridSolidBuilder<3>& solid_builder) {
                            nb_merged += PyramidPairMerging{model, block, solid,
                                                            solid_builder, min_quality}
                                             .apply();
                        });
    return nb_merged;
}

}  // namespace ostra::internal
