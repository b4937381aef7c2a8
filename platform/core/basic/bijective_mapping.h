#pragma once

#include "platform/core/basic/two_way_mapping.h"

namespace ostra {

// A two-way one-to-one mapping. Both sides iterate in the order the pairs
// were recorded (in_map(), out_map()); in_to_out(in) / out_to_in(out) give the
// value on the other side.
template <typename In, typename Out>
class BijectiveMapping : public detail::TwoWayMapping<In, Out, detail::OneValue> {
public:
    // Removes any earlier pair with this in or this out, then records the pair
    // as the last one: the mapping stays one-to-one and the last pair wins.
    // Takes copies: the values may come from the pairs about to be removed.
    void map(In in, Out out) {
        this->erase_in(in);
        this->erase_out(out);
        this->in_map_.try_emplace(in, out);
        this->out_map_.try_emplace(out, in);
    }
};

}  // namespace ostra
