#pragma once

#include <memory>

#include "platform/core/model/surface.h"
#include "platform/remeshing/sampler.h"
#include "platform/remeshing/sampling_data.h"

namespace ostra {

// Samples a surface of the sampled model at metric distance 1: each front
// edge proposes, on each side, the point of the surface that makes a
// near-equilateral triangle with it (metric distance about 1 to both ends),
// located in the active triangle of the surface nearest to it. By default
// the seeds are the surface's tagged vertices and the first front is the
// surface's border edges. Reads the model only; the data and surface must
// outlive the sampler, and the model must not change while it samples.
class OPENOSTRA_API SurfaceSampler3D : public Sampler<Edge> {
public:
    SurfaceSampler3D(SamplingData<BRep>& data, const Surface3D& surface);
    ~SurfaceSampler3D() override;

    void add_initial_points() override;
    std::vector<Edge> initial_queue_elements() override;
    std::vector<PotentialPoint> compute_potential_points(const Edge& edge) override;
    // The edges from `point` to each neighbour that is not the same point.
    std::vector<Edge> compute_new_elements(absl::Span<const Point<3>> neighbours,
                                           const Point<3>& point) override;
    BoundingBox<3> compute_bbox() override;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ostra
