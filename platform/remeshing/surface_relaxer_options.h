#pragma once

#include <cstdint>

#include "platform/core/basic/common.h"

namespace ostra {

template <index_t D>
struct SurfaceRelaxerOptions;

// How relax_surfaces treats the vertices of surfaces.
template <>
struct SurfaceRelaxerOptions<3> {
    // Whether vertices of lines (not corners) may slide along their line;
    // when false they stay where they are.
    bool move_line_vertices{false};
    // Whether edges of the surfaces may be swapped where that raises the
    // worst quality of the elements around them.
    bool swap_edges{true};
    // Relaxation sweeps over the surface vertices; 0 means the library's
    // default bound.
    std::uint64_t nb_iterations{0};
};

}  // namespace ostra
