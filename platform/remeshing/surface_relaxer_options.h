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
    // Edges between triangles that are not coplanar may be swapped too when
    // no block's volume changes by more than this times the edge's length
    // cubed (0: only between coplanar triangles, so the shape never moves).
    double max_swap_volume_change{0.};
};

}  // namespace ostra
