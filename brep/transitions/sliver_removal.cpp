#include "brep/transitions/sliver_removal.h"

#include <algorithm>
#include <vector>

#include "brep/transitions/new_block_vertices.h"
#include "brep/transitions/tetrahedra_replacement.h"
#include "platform/core/mesh/hybrid_solid.h"
#include "platform/core/mesh/hybrid_solid_builder.h"
#include "platform/modification/tetrahedral_flips.h"
#include "platform/remeshing/mesh_element_quality.h"

namespace ostra::internal {
namespace {

// Rings of more tetrahedra than this are left: their triangulations are too
// thin.
constexpr std::size_t MAX_RING_SIZE = 7;
constexpr int NB_PASSES = 2;

class SliverRemoval {
public:
    SliverRemoval(const BRep& model, const Block3D& block, HybridSolid<3>& solid,
                  HybridSolidBuilder<3>& builder, double max_quality)
        : flips_(model, block),
          solid_(solid),
          builder_(builder),
          max_quality_(max_quality) {}

    void apply() {
        visit_tetrahedra(
            solid_, builder_, NB_PASSES,
            [this](index_t tetrahedron, std::vector<bool>& to_delete) {
                if (detail::tetrahedron_quality(solid_, tetrahedron) < max_quality_)
                    remove(tetrahedron, to_delete);
            });
    }

private:
    bool is_active_tetrahedron(index_t polyhedron) const {
        return solid_.is_polyhedron_active(polyhedron) &&
               solid_.polyhedron_type(polyhedron) == CellType::tetrahedron;
    }

    // The lowest quality of the tetrahedra, given by index or by vertices.
    template <typename Tetrahedra>
    double worst_quality(const Tetrahedra& tetrahedra) const {
        double worst = 1;
        for (const auto& t : tetrahedra) {
            worst = std::min(worst, detail::tetrahedron_quality(solid_, t));
        }
        return worst;
    }

    bool improves(const detail::TetrahedraReplacement& plan) const {
        return worst_quality(plan.new_tetrahedra) > worst_quality(plan.old_tetrahedra);
    }

    // Removes the first edge of the tetrahedron whose removal improves the
    // worst tetrahedron around it; failing that, flips the first facet whose
    // 2-3 flip does (a sliver between two well-shaped neighbours has no
    // edge whose ring helps, but its flat facets do).
    void remove(index_t tetrahedron, std::vector<bool>& to_delete) {
        const auto vertices = solid_.polyhedron_vertices(tetrahedron);
        for (local_index_t e = 0; e < TETRAHEDRON_DESCRIPTOR.nb_edges; ++e) {
            const auto [i, j] = TETRAHEDRON_DESCRIPTOR.edge_vertices[e];
            const auto plan = flips_.plan_edge_removal(vertices[i], vertices[j]);
            if (plan && plan->old_tetrahedra.size() <= MAX_RING_SIZE && improves(*plan)) {
                replace_tetrahedra(builder_, *plan, to_delete);
                return;
            }
        }
        for (local_index_t f = 0; f < 4; ++f) {
            const auto beyond = solid_.polyhedron_adjacent({tetrahedron, f});
            if (!beyond || !is_active_tetrahedron(*beyond)) continue;
            const auto plan = flips_.plan_flip23({tetrahedron, f});
            if (plan && improves(*plan)) {
                replace_tetrahedra(builder_, *plan, to_delete);
                return;
            }
        }
    }

    detail::BlockFlips flips_;
    HybridSolid<3>& solid_;
    HybridSolidBuilder<3>& builder_;
    double max_quality_;
};

}  // namespace

void remove_slivers(const BRep& model, BRepBuilder& builder, double max_quality) {
    retile_block_solids(
        model, builder,
        [&](const Block3D& block, HybridSolid<3>& solid,
            HybridSolidBuilder<3>& solid_builder) {
            SliverRemoval{model, block, solid, solid_builder, max_quality}.apply();
        });
}

}  // namespace ostra::internal
