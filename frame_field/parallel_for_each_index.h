#pragma once

#include "platform/core/basic/common.h"
#include "platform/core/basic/parallel.h"

namespace ostra::detail {

// Calls body(index) for every index below `end`, in parallel; the calls must
// be independent of each other.
template <typename Body>
void parallel_for_each_index(index_t end, const Body& body) {
    ostra::parallel_for(tbb::blocked_range<index_t>(0, end),
                        [&body](const tbb::blocked_range<index_t>& range) {
                            for (auto index = range.begin(); index != range.end();
                                 ++index) {
                                body(index);
                            }
                        });
}

}  // namespace ostra::detail
