#pragma once

#include "brep/sampling/element_vertex_sampling.h"
#include "frame_field/extracted_elements.h"

namespace ostra::internal {

// Resamples one surface or block `component` of the sampled model along its
// element-model component: first its element vertices (each inserted, with
// an `Inserter` on the component, from the elements `first_candidates(host
// element)` gives), then the points a `FrontSampler` on (data, component,
// element mesh) keeps, each inserted from `first_candidates(its hosting
// element)`. The front sampler runs without data.mutex(): it only reads.
// Throws std::out_of_range when `host_mappings` has no entry for the element
// component.
template <typename Inserter, typename FrontSampler, typename Component,
          typename FirstCandidates>
void sample_component(HybridSamplingData<BRep>& data, const Component& component,
                      const Component& element_component,
                      const HostMappings& host_mappings,
                      const FirstCandidates& first_candidates) {
    const ElementComponent element{element_component.component_id(),
                                   element_component.mesh(),
                                   host_mappings.at(element_component.id())};
    {
        Inserter inserter{data.model().brep(), data.modifier(), component};
        sample_element_vertices(data, inserter, component.component_id(), element,
                                first_candidates, [](index_t, index_t) {});
    }
    const auto points = FrontSampler{data, component, element_component.mesh()}.sample();
    Inserter inserter{data.model().brep(), data.modifier(), component};
    insert_sampled_points(data, inserter, points, first_candidates);
}

}  // namespace ostra::internal
