/*
 * Drives the combining phase in one fixed order. First the element-to-model vertex mapping is
 * composed into the combining data. Quadrangles are then searched on the surfaces and hexahedra in
 * the blocks, optionally twice. The records that would leave the model non-conforming are dropped
 * and the rest are built. Free hexahedra, pyramids, transition improvement and chord balancing
 * then follow, all on the model through the same data.builder(), each reporting what it changed
 * through a ProgressLogger. Isolated block vertices are removed last.
 */
#include "brep/combining/combining_phase.h"

#include <absl/strings/str_cat.h>
#include <absl/strings/str_join.h>

#include <string>
#include <vector>

#include "brep/combining/block_cell_counts.h"
#include "brep/combining/block_combining.h"
#include "brep/combining/brep_combining_data.h"
#include "brep/combining/combining_consistency.h"
#include "brep/combining/enclosed_hexes.h"
#include "brep/combining/isolated_vertex_removal.h"
#include "brep/combining/surface_combining.h"
#include "brep/combining/tetrahedra_hex_combining.h"
#include "brep/snapshot.h"
#include "brep/transitions/one_sided_quads.h"
#include "brep/transitions/pyramid_layer.h"
#include "brep/transitions/transition_improvement.h"
#include "platform/core/basic/logger.h"
#include "platform/core/basic/progress_logger.h"
#include "platform/remeshing/chord_balancing.h"

namespace ostra::internal {
namespace {

// Chains the three maps: an element vertex whose sampled vertex is s ends on
// renumbered[updated[s]], e.g. s = 4, updated[4] = 9, renumbered[9] = 2 gives 2. Both lookups go
// through at, so an index out of range throws instead of reading past either array.
void compose_vertex_mapping(BRepCombiningData& data,
                            const BijectiveMapping<index_t, index_t>& sampled_mapping,
                            const absl::FixedArray<index_t>& updated,
                            const std::vector<index_t>& renumbered) {
    auto& mapping = data.unique_vertices_mapping();
    for (const auto& [element_vertex, sampled_vertex] : sampled_mapping.in_map()) {
        mapping.map(element_vertex, renumbered.at(updated.at(sampled_vertex)));
    }
}

// Index of the hexahedron count in the four-entry arrays that count_block_cells returns.
constexpr auto hexahedron = static_cast<std::size_t>(CellType::hexahedron);

// "hexahedra 1805 -> 1766, pyramids 0 -> 620": the counts a phase changed,
// so that the element model's figures and the final report's add up.
std::string cell_changes(const std::array<index_t, 4>& before,
                         const std::array<index_t, 4>& after) {
    std::vector<std::string> changes;
    // Walks the types from the last index down to 0; testing before the decrement stops after type
    // 0 without wrapping the unsigned counter. Only changed counts are listed, so an empty list
    // means all four matched.
    for (std::size_t type = before.size(); type-- > 0;) {
        if (before[type] == after[type]) continue;
        const auto name = cell_type_plural(static_cast<CellType>(type));
        changes.push_back(absl::StrCat(absl::string_view{name.data(), name.size()}, " ",
                                       before[type], " -> ", after[type]));
    }
    return changes.empty() ? "no polyhedron count changed" : absl::StrJoin(changes, ", ");
}

}  // namespace

void run_combining_phase(BRep& model, const ExtractedElements& elements,
                         const BijectiveMapping<index_t, index_t>& sampled_mapping,
                         const absl::FixedArray<index_t>& updated,
                         const std::vector<index_t>& renumbered) {
    // Default options and no reference geometry, so chord balancing never runs from this overload.
    run_combining_phase(model, elements, sampled_mapping, updated, renumbered,
                        CombiningPhaseOptions{});
}

void run_combining_phase(BRep& model, const ExtractedElements& elements,
                         const BijectiveMapping<index_t, index_t>& sampled_mapping,
                         const absl::FixedArray<index_t>& updated,
                         const std::vector<index_t>& renumbered,
                         const CombiningPhaseOptions& options,
                         const ReferenceGeometry* reference) {
    BRepCombiningData data{model, elements};
    Logger::debug("data.unique_vertices_mapping().in2out_map().size()", " = ",
                  sampled_mapping.size_in());
    // Filled before the first search, which works on this same data.
    compose_vertex_mapping(data, sampled_mapping, updated, renumbered);
    combining_surfaces(data, options.surfaces);
    combining_blocks(data, options.blocks);
    // A second pass of both searches with the same options, surfaces again before blocks.
    if (options.search_again_after_blocks) {
        combining_surfaces(data, options.surfaces);
        combining_blocks(data, options.blocks);
    }
    {
        ProgressLogger phase{0, "Replacing triangles and tetrahedra"};
        // This order meets drop_nonconforming_records' needs: records found, model cleaned, then
        // hybrid storage, which the overload taking surface options needs. Its closings reach the
        // model before any quadrangle or hexahedron is built.
        data.clean();
        data.convert_to_hybrid_storage();
        const auto closings =
            drop_nonconforming_records(data, options.blocks, options.surfaces);
        close_quads(model, data.builder(), closings);
        build_surfaces_quads(data);
        save_snapshot(model, "quad.vx_brep", options.snapshots);
        build_blocks_hexes(data);
        // A group size of 0 skips the enclosed search entirely.
        if (options.enclosed_hexes_max_group_size > 0) {
            build_enclosed_hexes(data, options.enclosed_hexes_max_group_size,
                                 options.enclosed_hexes_min_scaled_jacobian);
        }
        save_snapshot(model, "hex.vx_brep", options.snapshots);
        // Both counts come from count_block_cells, so built and expected hexahedra are counted the
        // same way.
        phase.set_result(absl::StrCat(
            count_block_cells(model)[hexahedron], " of the element model's ",
            count_block_cells(elements.brep)[hexahedron], " hexahedra built"));
    }
    if (options.free_hexes_min_scaled_jacobian > 0) {
        ProgressLogger phase{0, "Hexahedra from the tetrahedra left"};
        // Each move of the chord balancing may take its share of the scaled
        // Jacobian of a hexahedron on a line or surface, and a corner may
        // move more than once (the L part at 0.07: 0.56 -> 0.48 with one
        // share asked); two shares are asked.
        const auto kept = options.chords.min_rating_kept;
        // With threshold 0.5 and min_rating_kept 0.9, hexahedra on a line or surface must reach
        // 0.5 / 0.81, about 0.62. Without balancing, or without a reference, both thresholds are
        // the same.
        const auto on_boundary = options.balance_chords && reference
                                     ? options.free_hexes_min_scaled_jacobian / (kept * kept)
                                     : options.free_hexes_min_scaled_jacobian;
        const auto nb_built = combine_tetrahedra_into_hexes(
            model, data.builder(), options.free_hexes_min_scaled_jacobian, on_boundary);
        phase.set_result(absl::StrCat(nb_built, " hexahedra built"));
    }
    {
        ProgressLogger phase{0, "Pyramids"};
        // Counts taken before and after feed cell_changes, so the report names only the cell types
        // this stage changed.
        const auto before = count_block_cells(model);
        build_pyramid_layer(model, data.builder(), options.pyramids);
        phase.set_result(cell_changes(before, count_block_cells(model)));
    }
    {
        ProgressLogger phase{0, "Transition improvement"};
        const auto before = count_block_cells(model);
        improve_transitions(model, data.builder(), options.transitions, reference);
        phase.set_result(cell_changes(before, count_block_cells(model)));
    }
    // Needs both the option and a reference geometry; reference is dereferenced only inside this
    // branch.
    if (options.balance_chords && reference) {
        ProgressLogger phase{0, "Chord balancing"};
        const auto balancing =
            balance_chords(model, data.builder(), *reference, options.chords);
        phase.set_result(absl::StrCat(balancing.nb_moved, " moves, ", balancing.nb_refused,
                                      " refused"));
    }
    // Runs after every stage, on the same builder they used.
    remove_isolated_block_vertices(model, data.builder());
}

}  // namespace ostra::internal
