#pragma once

#include <memory>
#include <vector>

#include "common/export.h"
#include "frame_field/extracted_elements.h"
#include "frame_field/frame_field.h"

namespace ostra::detail {

// Finds the hexahedra of an element model that are not inside the solid of
// its frame field: a segment between two of their corners leaves the solid
// deeper than a share of its length. Such a hexahedron straddles a hole or a
// notch narrower than itself: its corners sit in the solid around the void,
// and no conforming mesh of the solid holds it. The segments judged are the
// edges that are not edges of the element model's surface polygons, the
// diagonals of the facets that do not run along a surface (three corners or
// more on one), and the body diagonals. The others are chords of the
// surfaces, which leave a concave one by their sagitta, and which the remesh
// lays on the surface.
//
// A segment is followed through the solid's tetrahedra from a tetrahedron
// holding each end (found from the element model's block host mappings);
// where neither walk reaches the other end, its departure is the largest
// distance from the solid's boundary of its points between the two exits.
class OSTRA_HYBRID_API StraddlingHexes {
public:
    // `max_departure_share`: how deep, as a share of its length, a segment
    // may leave the solid. The field must outlive the object.
    StraddlingHexes(const FrameField& field, double max_departure_share);
    StraddlingHexes(const StraddlingHexes&) = delete;
    StraddlingHexes& operator=(const StraddlingHexes&) = delete;
    ~StraddlingHexes();

    // One flag per hexahedron of the element block standing for
    // `input_block` in `elements` (an element model of the field's model).
    // The first call that finds a segment leaving the solid gathers the
    // solid's boundary, kept for the next calls.
    std::vector<bool> find(const ExtractedElements& elements, const uuid& input_block);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ostra::detail
