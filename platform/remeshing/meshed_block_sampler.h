#pragma once

#include <memory>

#include "platform/core/model/block.h"
#include "platform/remeshing/sampler.h"
#include "platform/remeshing/sampling_data.h"

namespace ostra {

// Fills a tetrahedral block of the sampled model with points at metric
// distance 1: each front triangle proposes, on each side, the apex of the
// regular tetrahedron of metric edge 1 over its centre, located in the active
// tetrahedron of the block that contains it (points outside the block are
// dropped). The seeds are the block's tagged vertices; the first front is the
// facets of the block's border (the triangles of its surfaces, as sampled).
// Reads the model only; the data and block must outlive the sampler, and the
// model must not change while it samples.
class OPENOSTRA_API MeshedBlockSampler : public Sampler<Triangle> {
public:
    MeshedBlockSampler(SamplingData<BRep>& data, const Block3D& block);
    ~MeshedBlockSampler() override;

    void add_initial_points() override;
    std::vector<Triangle> initial_queue_elements() override;
    std::vector<PotentialPoint> compute_potential_points(
        const Triangle& triangle) override;
    // The triangles (point, a, b) for each pair of neighbours a, b (in
    // neighbour order) that are neither the same point nor farther apart
    // than NEIGHBOURHOOD.
    std::vector<Triangle> compute_new_elements(absl::Span<const Point<3>> neighbours,
                                               const Point<3>& point) override;
    // The box of the block's mesh.
    BoundingBox<3> compute_bbox() override;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ostra
