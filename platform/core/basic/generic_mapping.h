#pragma once

#include <algorithm>

#include "platform/core/basic/two_way_mapping.h"

namespace ostra {

// A two-way many-to-many mapping: each input lists the outputs mapped to it
// and each output the inputs, both in the order the pairs were recorded, and
// both sides iterate in insertion order (in_map(), out_map()).
// in_to_out(in) / out_to_in(out) give the lists.
template <typename In, typename Out>
class GenericMapping : public detail::TwoWayMapping<In, Out, detail::ManyValues> {
public:
    // Records the pair unless it is already there.
    void map(const In& in, const Out& out) {
        auto& outs = this->in_map_[in];
        if (std::find(outs.begin(), outs.end(), out) != outs.end()) return;
        outs.push_back(out);
        this->out_map_[out].push_back(in);
    }
};

}  // namespace ostra
