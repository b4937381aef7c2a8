#pragma once

#include "platform/core/basic/common.h"
#include "platform/core/basic/parallel.h"

namespace ostra::detail {

// Runs `body(i)` for every index below `size`, in parallel over chunks of
// about 512 indices: the solvers' per-vertex loops are short.
template <typename Body>
void for_each_index(index_t size, const Body& body) {
    ostra::parallel_for(tbb::blocked_range<index_t>(0, size, 512),
                        [&](const tbb::blocked_range<index_t>& range) {
                            for (auto i = range.begin(); i != range.end(); ++i) body(i);
                        });
}

}  // namespace ostra::detail
