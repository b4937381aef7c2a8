/*
 * Extracts hexahedral elements from a tetrahedral model under a constant metric and reports the
 * hexahedra's count and volume share. It then carries the input's physical groups over to the
 * element model through the component mapping the extraction returns.
 */
#include "apps/hex_elements.h"

#include <array>
#include <optional>
#include <string_view>

#include "analysis/figure_text.h"
#include "analysis/mesh_quality.h"
#include "brep/compute_elements.h"
#include "brep/ostra_hybrid_brep_library.h"
#include "brep/scratch_directory.h"
#include "platform/core/basic/timer.h"

namespace ostra {
ExtractedElements compute_hex_elements(BRep& brep, double target_size,
                                       const internal::ElementOptions& options,
                                       std::ostream& progress) {
    OstraHybridBRepLibrary::initialize();
    // The scratch directory is held for the whole extraction and released on return.
    const ScratchDirectory scratch;
    const Timer timer;
    auto elements =
        internal::compute_elements(brep, ConstantMetric<3>{target_size}, options);
    const auto hexahedra = mesh_quality(elements.brep);
    // The input model's volume is the denominator: hexahedra of volume 6 in a model of 8 give a
    // share of 0.75.
    const double volume = mesh_quality(brep).volume;
    progress << "Extracted "
             << hexahedra.nb_polyhedra[static_cast<int>(CellType::hexahedron)]
             << " hexahedra in " << seconds_text(timer.elapsed_seconds()) << ", covering "
             << percent_text(hexahedra.volume / volume) << " of the model's volume ("
             << figure_text(hexahedra.volume) << " of " << figure_text(volume) << ")"
             << std::endl;
    return elements;
}

PhysicalGroups element_model_groups(const PhysicalGroups& groups,
                                    const ExtractedElements& elements) {
    constexpr std::array<std::string_view, 4> types{"Corner", "Line", "Surface", "Block"};
    PhysicalGroups mapped;
    for (const auto& group : groups) {
        // group.dimension must lie in 0..3 to index these type names.
        const auto type = types[static_cast<std::size_t>(group.dimension)];
        PhysicalGroup element_group{group.dimension, group.tag, group.name, {}};
        // A group whose type has no mapping is kept with no members, as is one with none of its
        // members mapped. The output thus has one group per input group, in the same order.
        if (elements.component_mapping.has_mapping_type(type)) {
            const auto& mapping = elements.component_mapping.mapping(type);
            for (const auto& member : group.members) {
                if (mapping.has_mapping_input(member))
                    element_group.members.push_back(mapping.in_to_out(member));
            }
        }
        mapped.push_back(std::move(element_group));
    }
    return mapped;
}

}  // namespace ostra
