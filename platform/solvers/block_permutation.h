#pragma once

#include <cstddef>
#include <vector>

#include <Eigen/Core>

#include "platform/core/basic/common.h"
#include "platform/core/basic/index_loop.h"

namespace ostra::detail {

// The solvers' vectors hold `Size` values per vertex. Their products read
// each vertex's neighbours: on a mesh numbered at random every read misses
// the cache, so they work in an order where neighbours get close numbers
// (vertex order[i] of the caller is vertex i of theirs) and copy the
// caller's vectors in and out.

// result block i = x block order[i].
template <index_t Size>
void gather_blocks(const std::vector<index_t>& order, const Eigen::VectorXd& x,
                   Eigen::VectorXd& result) {
    result.resize(x.size());
    for_each_index(static_cast<index_t>(order.size()), [&](index_t i) {
        result.template segment<Size>(std::size_t{Size} * i) =
            x.template segment<Size>(std::size_t{Size} * order[i]);
    });
}

// result block order[i] = x block i.
template <index_t Size>
void scatter_blocks(const std::vector<index_t>& order, const Eigen::VectorXd& x,
                    Eigen::VectorXd& result) {
    result.resize(x.size());
    for_each_index(static_cast<index_t>(order.size()), [&](index_t i) {
        result.template segment<Size>(std::size_t{Size} * order[i]) =
            x.template segment<Size>(std::size_t{Size} * i);
    });
}

}  // namespace ostra::detail
