#pragma once

#include <vector>

#include "absl/container/flat_hash_map.h"
#include "platform/core/basic/export.h"
#include "platform/core/geometry/aabb_tree.h"
#include "platform/core/model/brep.h"

namespace ostra {

// A frozen copy of the shape of a model's lines and surfaces, taken before a
// remesh changes them. Relaxation brings the vertices it slides along a line
// or a surface back onto this shape, so that a curved line or surface keeps
// its shape however often its vertices move. Queries are const and may run
// from several threads at once.
class OPENOSTRA_API ReferenceGeometry {
public:
    // Copies the active edges of every line and triangles of every surface.
    explicit ReferenceGeometry(const BRep& model);

    // Where a unique vertex of `model` standing at `point` belongs: itself
    // for a corner vertex, the nearest point of its line for a line vertex,
    // of its surface for a surface vertex (the first line or surface among its
    // component mesh vertices), `point` for a vertex inside blocks or of a
    // component the copy does not know.
    Point<3> project(const BRep& model, index_t unique_vertex,
                     const Point<3>& point) const;

    // The nearest point to `point` of the line or surface `component`;
    // `point` itself for a component the copy does not know.
    Point<3> nearest_point(const uuid& component, const Point<3>& point) const;

    // Whether the line is straight or the surface planar (to rounding), or
    // the copy does not know the component.
    bool is_flat(const uuid& component) const;

private:
    // The segments (two points each) or triangles (three) of one component.
    struct Shape {
        index_t nb_simplex_points{0};
        std::vector<Point<3>> points;
        AABBTree3D tree;
        bool flat{false};
    };

    Point<3> nearest_point(const Shape& shape, const Point<3>& point) const;

    // Looked up by component, never iterated.
    absl::flat_hash_map<uuid, Shape> shapes_;
};

}  // namespace ostra
