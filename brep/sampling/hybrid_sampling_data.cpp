/*
 * Keeps the extra state of a hybrid sampling behind a pointer to an implementation: the element
 * reference and the element-to-sampled unique vertex mapping live in Impl, and the public
 * accessors only forward to it.
 */
#include "brep/sampling/hybrid_sampling_data.h"

namespace ostra::internal {

class HybridSamplingData<BRep>::Impl {
public:
    explicit Impl(const ExtractedElements& elements) : elements_(elements) {}

    const ExtractedElements& elements() const { return elements_; }
    BijectiveMapping<index_t, index_t>& unique_vertices_mapping() {
        return unique_vertices_mapping_;
    }

private:
    // Held by reference, never copied, so the caller's elements must outlive the data.
    const ExtractedElements& elements_;
    BijectiveMapping<index_t, index_t> unique_vertices_mapping_;
};

HybridSamplingData<BRep>::HybridSamplingData(BRep& model, const Metric<3>& metric,
                                             const ExtractedElements& elements)
    : SamplingData<BRep>(model, metric), impl_(std::make_unique<Impl>(elements)) {}

HybridSamplingData<BRep>::~HybridSamplingData() = default;

const ExtractedElements& HybridSamplingData<BRep>::elements() const {
    return impl_->elements();
}

BijectiveMapping<index_t, index_t>& HybridSamplingData<BRep>::unique_vertices_mapping() {
    return impl_->unique_vertices_mapping();
}

}  // namespace ostra::internal
