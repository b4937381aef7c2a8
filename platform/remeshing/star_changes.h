#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "platform/core/basic/export.h"
#include "platform/core/model/brep.h"
#include "platform/modification/brep_geometric_modifier.h"

namespace ostra::detail {

// Which unique vertices had their star changed between the steps of a
// relaxation that runs in rounds: a step that looked at a vertex and left
// it gives the same answer until the vertex's star changes, so each round
// needs to look again only near what changed since that step last ran. A
// star changes when the vertex or a neighbour moves or when an element
// holding the vertex is created (splits, collapses, flips and swaps append
// their new elements), which is what the changes are found from. Holds
// until a clean() renumbers the model's elements and vertices.
class OPENOSTRA_API StarChanges {
public:
    // Surface relaxations that may swap edges across curved parts find more
    // to do than those that may not, so each kind is a step of its own.
    enum class Step : std::uint8_t {
        splits,
        collapses,
        blocks,
        flat_surface_swaps,
        curved_surface_swaps,
        moves,
        count
    };

    // The unique vertices (one entry each) whose star changed since `step`
    // last asked; every vertex bound to a component at its first asking.
    std::vector<bool> take(const BRep& model, const BRepGeometricModifier& modifier,
                           Step step);

private:
    void record(const BRep& model, const BRepGeometricModifier& modifier);
    void record_new_elements(const BRep& model);
    void stamp(index_t unique_vertex);

    index_t now_{0};
    // Per unique vertex, when its star last changed (0: never).
    std::vector<index_t> changed_;
    std::vector<Point<3>> positions_;
    // Per component, how many elements its mesh had at the last look.
    absl::flat_hash_map<uuid, index_t> nb_elements_;
    // Per step, when it last asked (0: never).
    std::array<index_t, static_cast<std::size_t>(Step::count)> asked_{};
};

}  // namespace ostra::detail
