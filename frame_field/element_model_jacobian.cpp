#include "frame_field/element_model_jacobian.h"

#include <algorithm>
#include <vector>

#include "frame_field/hexes_filter.h"
#include "frame_field/hexes_to_brep.h"
#include "platform/core/mesh/hybrid_solid_builder.h"

namespace ostra::detail {
namespace {

HexSet copy_of(const HexSet& set) {
    HexSet copy{HybridSolid<3>::create(), set.hex_blocks};
    HybridSolidBuilder<3>::create(*copy.hexes)->copy(*set.hexes);
    return copy;
}

// Per hexahedron of the set, whether the element model made it worse than
// `min_jacobian`. Each element block holds the hexahedra the set maps to its
// input block, in the mapping's order.
std::vector<bool> folded_hexes(const FrameField& field, const HexSet& set,
                               const ExtractedElements& elements, double min_jacobian) {
    std::vector<bool> folded(set.hexes->nb_polyhedra(), false);
    const auto& blocks = elements.component_mapping.mapping("Block");
    for (const auto& input : field.brep().blocks()) {
        if (!set.hex_blocks.has_mapping_output(input.id())) continue;
        const auto& hexes = set.hex_blocks.out_to_in(input.id());
        const auto& mesh = elements.brep.block(blocks.in_to_out(input.id())).mesh();
        for (index_t h = 0; h < mesh.nb_polyhedra(); ++h) {
            if (hex_scaled_jacobian(mesh, h) < min_jacobian) folded[hexes[h]] = true;
        }
    }
    return folded;
}

}  // namespace

ExtractedElements build_element_model_above(const FrameField& field, HexSet& set,
                                            double min_jacobian) {
    while (true) {
        auto elements = build_element_model(field, copy_of(set));
        const auto folded = folded_hexes(field, set, elements, min_jacobian);
        if (std::find(folded.begin(), folded.end(), true) == folded.end())
            return elements;
        remove_hexes(set, folded);
    }
}

}  // namespace ostra::detail
