#pragma once

#include <memory>

#include "common/export.h"
#include "frame_field/extracted_elements.h"
#include "platform/core/basic/bijective_mapping.h"
#include "platform/remeshing/sampling_data.h"

namespace ostra::internal {

template <typename Model>
class HybridSamplingData;

// The sampling data of a remesh along extracted elements: the remeshing
// library's state on the model, plus the elements the samplers follow and the
// correspondence they build, from an element-model unique vertex (in) to the
// sampled-model unique vertex standing for it (out). The mapping is one-to-one,
// the last recorded pair wins, and both sides iterate in recording order.
// `model`, `metric` and `elements` must outlive the data.
template <>
class OSTRA_HYBRID_API HybridSamplingData<BRep> : public SamplingData<BRep> {
public:
    HybridSamplingData(BRep& model, const Metric<3>& metric,
                       const ExtractedElements& elements);
    HybridSamplingData(const HybridSamplingData&) = delete;
    HybridSamplingData& operator=(const HybridSamplingData&) = delete;
    ~HybridSamplingData() override;

    const ExtractedElements& elements() const;
    BijectiveMapping<index_t, index_t>& unique_vertices_mapping();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ostra::internal
