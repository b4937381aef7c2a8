/*
 * Removes one unique vertex of the background model per call by collapsing it onto the first
 * neighbour that passes both the shape test and the validity test. The candidate order comes from
 * border_constrained_collapse_targets.
 */
#include "platform/background/background_brep_geometric_constraint_modifier.h"

#include "platform/background/collapse_targets.h"
#include "platform/modification/edge_collapse.h"

namespace ostra {

BackgroundBRepGeometricConstraintModifier::BackgroundBRepGeometricConstraintModifier(
    BackgroundBRep& model, BRepGeometricModifier& modifier, BRepBuilder& builder,
    BRepGeometricConstraintModifier::Constraints constraints)
    : model_(model), modifier_(modifier), builder_(builder), constraints_(constraints) {}

BackgroundBRepGeometricConstraintModifier::~BackgroundBRepGeometricConstraintModifier() =
    default;

std::optional<index_t> BackgroundBRepGeometricConstraintModifier::remove_vertex(
    index_t unique_vertex) {
    // A macro vertex is refused before any candidate is looked at, with the model untouched.
    if (model_.is_macro_vertex(unique_vertex)) return std::nullopt;
    const auto& model = model_.brep();
    for (const auto target :
         detail::border_constrained_collapse_targets(model, modifier_, unique_vertex)) {
        // The collapse point is the target's own position, so the target stays put and the removed
        // vertex moves onto it.
        const auto point = detail::unique_vertex_point(model, target);
        // The shape test runs first; the validity test is then run at that same point.
        if (!detail::collapse_keeps_shape(model, unique_vertex, target) ||
            !is_collapse_edge_valid(model, unique_vertex, target, point)) {
            continue;
        }
        modifier_.collapse_edge(unique_vertex, target, point);
        // Only the first accepted target is collapsed; the rest are not tried.
        return target;
    }
    return std::nullopt;
}

}  // namespace ostra
