/*
 * Applies flip plans to a block mesh and runs visits over its tetrahedra, both sharing one vector
 * of deletion marks indexed by polyhedron. replace_tetrahedra only deactivates and marks the old
 * cells, and visit_tetrahedra deletes every marked cell once its passes end, so indices stay valid
 * throughout.
 */
#include "brep/transitions/tetrahedra_replacement.h"

namespace ostra::internal {

void replace_tetrahedra(HybridSolidBuilder<3>& builder,
                        const detail::TetrahedraReplacement& replacement,
                        std::vector<bool>& to_delete) {
    for (const auto t : replacement.old_tetrahedra) {
        to_delete[t] = true;
        builder.deactivate_polyhedron(t);
    }
    std::vector<index_t> created;
    for (const auto& t : replacement.new_tetrahedra)
        created.push_back(builder.create_tetrahedron(t));
    // The marks grow by one unmarked entry per created cell, keeping one entry per polyhedron.
    to_delete.resize(to_delete.size() + created.size(), false);
    builder.compute_polyhedron_adjacencies(created);
}

void visit_tetrahedra(const HybridSolid<3>& solid, HybridSolidBuilder<3>& builder,
                      int nb_passes,
                      absl::FunctionRef<void(index_t, std::vector<bool>&)> visit) {
    std::vector<bool> to_delete(solid.nb_polyhedra(), false);
    for (int pass = 0; pass < nb_passes; ++pass) {
        // Read once per pass: tetrahedra created during a pass are first visited in the next.
        const auto nb_polyhedra = solid.nb_polyhedra();
        for (index_t polyhedron = 0; polyhedron < nb_polyhedra; ++polyhedron) {
            if (solid.is_polyhedron_active(polyhedron) &&
                solid.polyhedron_type(polyhedron) == CellType::tetrahedron)
                visit(polyhedron, to_delete);
        }
    }
    to_delete.resize(solid.nb_polyhedra(), false);
    builder.delete_polyhedra(to_delete);
    builder.compute_polyhedron_adjacencies();
}

}  // namespace ostra::internal
