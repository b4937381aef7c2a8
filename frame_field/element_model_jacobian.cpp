/*
 * Builds the element model of a hexahedron set again and again until no hexahedron fails. Each
 * round drops from the set the hexahedra whose element-model counterparts straddle the solid or
 * fall below the Jacobian threshold. The model is built from a copy of the set. Failures are
 * flagged per set hexahedron through the set's block mapping and then removed from the set itself.
 */
#include "frame_field/element_model_jacobian.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "frame_field/hexes_filter.h"
#include "frame_field/hexes_to_brep.h"
#include "frame_field/straddling_hexes.h"
#include "platform/core/basic/logger.h"
#include "platform/core/mesh/hybrid_solid_builder.h"

namespace ostra::detail {
namespace {

HexSet copy_of(const HexSet& set) {
    // Keeps the same block mapping with a copied mesh, so the model is built without handing over
    // the set's own mesh, which the failure flags index and remove_hexes shrinks.
    HexSet copy{HybridSolid<3>::create(), set.hex_blocks};
    HybridSolidBuilder<3>::create(*copy.hexes)->copy(*set.hexes);
    return copy;
}

// Per hexahedron of the set, whether it fails a check in the element model.
// Each element block holds the hexahedra the set maps to its input block, in
// the mapping's order.
std::vector<bool> failed_hexes(const FrameField& field, const HexSet& set,
                               const ExtractedElements& elements,
                               const ElementModelChecks& checks,
                               std::optional<StraddlingHexes>& straddling) {
    std::vector<bool> failed(set.hexes->nb_polyhedra(), false);
    const auto& blocks = elements.component_mapping.mapping("Block");
    for (const auto& input : field.brep().blocks()) {
        if (!set.hex_blocks.has_mapping_output(input.id())) continue;
        const auto& hexes = set.hex_blocks.out_to_in(input.id());
        const auto& mesh = elements.brep.block(blocks.in_to_out(input.id())).mesh();
        std::vector<bool> outside;
        // Computed only when the straddling check is on; it is indexed by the element block's
        // polyhedra, like `h`.
        if (straddling) outside = straddling->find(elements, input.id());
        for (index_t h = 0; h < mesh.nb_polyhedra(); ++h) {
            if ((straddling && outside[h]) ||
                (checks.min_jacobian > 0. &&
                 hex_scaled_jacobian(mesh, h) < checks.min_jacobian)) {
                // `hexes[h]` turns the element block's h-th hexahedron into its index in the set.
                failed[hexes[h]] = true;
            }
        }
    }
    return failed;
}

}  // namespace

ExtractedElements build_element_model_above(const FrameField& field, HexSet& set,
                                            const ElementModelChecks& checks) {
    std::optional<StraddlingHexes> straddling;
    // Built once from the field and reused in every round.
    if (checks.max_departure_share > 0.)
        straddling.emplace(field, checks.max_departure_share);
    while (true) {
        auto elements = build_element_model(field, copy_of(set));
        const auto failed = failed_hexes(field, set, elements, checks, straddling);
        const auto nb_failed = std::count(failed.begin(), failed.end(), true);
        // Each round with failures removes them from the set before rebuilding, so the returned
        // model is always one in which no hexahedron failed.
        if (nb_failed == 0) return elements;
        Logger::trace("[FrameFieldParameterization] Left ", nb_failed,
                      " hexes out of the element model");
        remove_hexes(set, failed);
    }
}

}  // namespace ostra::detail
