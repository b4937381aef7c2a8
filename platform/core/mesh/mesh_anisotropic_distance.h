#pragma once

#include "platform/core/geometry/anisotropic_distance.h"
#include "platform/core/mesh/edged_curve.h"
#include "platform/core/mesh/triangulated_surface.h"

namespace ostra {

// Anisotropic distances (geometry/anisotropic_distance.h) from a point to an
// element of a mesh, measured in a coordinate system: callables
// (point, element index) -> distance, for searches over a mesh's elements.
// The mesh and the system are borrowed and must outlive the functor.

class AnisotropicDistanceToCurveEdge {
public:
    AnisotropicDistanceToCurveEdge(const EdgedCurve<3>& curve,
                                   const CoordinateSystem<3>& system)
        : curve_(curve), distance_(system) {}

    double operator()(const Point<3>& point, index_t edge) const {
        return distance_(point, curve_.segment(edge));
    }

private:
    const EdgedCurve<3>& curve_;
    AnisotropicDistanceToEdge distance_;
};

class AnisotropicDistanceToSurfaceTriangle {
public:
    AnisotropicDistanceToSurfaceTriangle(const TriangulatedSurface<3>& surface,
                                         const CoordinateSystem<3>& system)
        : surface_(surface), distance_(system) {}

    double operator()(const Point<3>& point, index_t triangle) const {
        return distance_(point, surface_.triangle(triangle));
    }

private:
    const TriangulatedSurface<3>& surface_;
    AnisotropicDistanceToTriangle distance_;
};

}  // namespace ostra
