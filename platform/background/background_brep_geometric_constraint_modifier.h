#pragma once

#include <memory>
#include <optional>

#include "platform/background/background_brep.h"
#include "platform/core/basic/export.h"
#include "platform/core/model/brep_builder.h"
#include "platform/modification/brep_geometric_modifier.h"
#include "platform/modification/constraint_modifier.h"

namespace ostra {

// The constraints a constrained model modifier applies to every change.
struct BRepGeometricConstraintModifier {
    struct Constraints {
        ConstraintModifier::ConstraintMode mode{ConstraintModifier::BORDER_CONSTRAINT};
    };
};

// Removes vertices of a background model by edge collapses that keep it
// valid (no inverted or flat element, no surface fold), conforming across
// components and, under its constraints, keep its features; macro vertices
// are never removed, nor vertices that carry the shape of a curved line or
// surface (collapse_keeps_shape). The model, modifier and builder must
// outlive it.
class OPENOSTRA_API BackgroundBRepGeometricConstraintModifier {
public:
    BackgroundBRepGeometricConstraintModifier(
        BackgroundBRep& model, BRepGeometricModifier& modifier, BRepBuilder& builder,
        BRepGeometricConstraintModifier::Constraints constraints);
    ~BackgroundBRepGeometricConstraintModifier();

    BackgroundBRep& model() { return model_; }
    const BRepGeometricModifier& geometric_modifier() const { return modifier_; }
    const BRepGeometricConstraintModifier::Constraints& constraints() const {
        return constraints_;
    }

    // Removes the unique vertex by collapsing one of its edges onto a
    // neighbour: among the neighbours that keep the model valid and its
    // features, the one nearest in the metric sense. Returns the neighbour's
    // unique vertex, none when no collapse is allowed (the model unchanged).
    std::optional<index_t> remove_vertex(index_t unique_vertex);

private:
    BackgroundBRep& model_;
    BRepGeometricModifier& modifier_;
    BRepBuilder& builder_;
    BRepGeometricConstraintModifier::Constraints constraints_;
};

}  // namespace ostra
