#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "absl/types/span.h"
#include "platform/background/background_brep.h"
#include "platform/core/basic/export.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/brep_builder.h"
#include "platform/modification/brep_geometric_modifier.h"
#include "platform/remeshing/metric.h"

namespace ostra {

template <typename Model>
class SamplingData;

// The shared state of a sampling run on a model: the model held as a
// background model, its one builder and modifier (every split, collapse and
// relocation goes through them), the tagged (macro) vertices and the metric.
// The model is remeshed in place; after release_model() it is an ordinary
// model holding the result. The model and metric must outlive the data.
//
// Not thread-safe: callers that modify the model from several threads hold
// mutex() while they do.
template <>
class OPENOSTRA_API SamplingData<BRep> {
public:
    SamplingData(BRep& model, const Metric<3>& metric);
    SamplingData(const SamplingData&) = delete;
    SamplingData& operator=(const SamplingData&) = delete;
    virtual ~SamplingData();

    BackgroundBRep& model();
    const BackgroundBRep& model() const;
    BRepGeometricModifier& modifier();
    const BRepGeometricModifier& modifier() const;
    BRepBuilder& builder();
    std::mutex& mutex();
    const Metric<3>& metric() const;

    bool is_vertex_tagged(index_t unique_vertex) const;
    // Throws OpenOstraException for an index that is not a unique vertex.
    void tag_unique_vertices(absl::Span<const index_t> unique_vertices);

    // The active triangles of the surface's mesh that replaced `triangle`
    // (an index of the mesh as it was when the data was built or last
    // cleaned, or of any later element), by increasing index: the triangle
    // itself while it is active, none when it vanished. Throws
    // OpenOstraException for an index beyond the mesh.
    std::vector<index_t> updated_triangles(const Surface3D& surface,
                                           index_t triangle) const;
    // As updated_triangles, for the tetrahedra of a block.
    std::vector<index_t> updated_tetrahedra(const Block3D& block,
                                            index_t tetrahedron) const;

    // Removes the replaced elements and the vertices left unused, returns
    // the renumberings, and renumbers the tags with them.
    BRepGeometricModifier::CleanMappings clean_model();
    // Ends the run: the caller's model holds the result as an ordinary model.
    // Only the destructor may be called after it.
    void release_model();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ostra
