#pragma once

#include <memory>

#include "common/export.h"
#include "platform/core/geometry/frame.h"
#include "platform/core/mesh/tetrahedral_solid.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/mesh_element.h"
#include "platform/remeshing/metric.h"

namespace ostra {

// One frame per vertex of a tetrahedral solid merging every block of a model.
//
// Construction refines the model's block meshes in place next to its
// features (a tetrahedron edge joining two corner vertices is split at its
// middle, a facet with three line vertices at its barycenter, a tetrahedron
// with four surface vertices at its barycenter), then merges the blocks into
// one TetrahedralSolid whose vertex i is the model's unique vertex i, block
// after block in the model's order, each block's tetrahedra in its own order.
// Every frame starts as the default (identity) Frame<3>.
//
// The model must outlive the field. Movable, not copyable.
class OSTRA_HYBRID_API FrameField {
public:
    // Throws OstraHybridFrameFieldException, before changing anything, when a
    // block mesh is not a "TetrahedralSolid3D" ("[FrameField] Only Blocks with
    // TetrahedralSolid3D are supported") or has no tetrahedron ("[FrameField]
    // Only meshed Blocks are supported"); errors of the refinement propagate.
    explicit FrameField(BRep& brep);
    FrameField(FrameField&& other) noexcept;
    FrameField& operator=(FrameField&& other) noexcept;
    ~FrameField();

    const TetrahedralSolid<3>& solid() const;
    const BRep& brep() const;
    // The block and block-local index of a solid tetrahedron.
    const MeshElement& block_element(index_t tetrahedron) const;
    const Frame<3>& frame(index_t vertex) const;
    void set_frame(index_t vertex, Frame<3> frame);

    // Each rescales every frame direction, in parallel over the vertices, to
    // unit length, to the metric length h along it, or to 1 / h. A direction
    // of length not above 1e-30 fails with the Point division error, reported
    // after the loop; frames already processed keep their new value.
    void normalize();
    void apply_metric(const Metric<3>& metric);
    void apply_inverse_metric(const Metric<3>& metric);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ostra
