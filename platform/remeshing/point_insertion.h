#pragma once

#include "platform/core/basic/export.h"
#include "platform/core/model/block.h"
#include "platform/core/model/line.h"
#include "platform/core/model/surface.h"
#include "platform/remeshing/line_remesher_output.h"
#include "platform/remeshing/sampler.h"
#include "platform/remeshing/sampling_data.h"

namespace ostra {

struct PointInsertionStatistics {
    index_t nb_inserted{0};
    index_t nb_snapped{0};
    index_t nb_dropped{0};
};

// Inserts sampled points into one component of the sampling data's model,
// each point into the first of its candidate elements that takes it: the
// element given with the point, or the active elements that replaced it, and
// after each insertion the elements around the new vertex. An element takes
// a point by snapping it to one of its vertices (snapping_detection), else by
// splitting an edge (then, in a block, a facet) the point lies on within
// ON_ELEMENT when that split is valid, else by splitting itself when that is
// valid. A point no candidate takes is dropped. Every unique vertex created
// or snapped to is tagged. Holds data.mutex() while it modifies the model.
constexpr double ON_ELEMENT = 1e-6;

OPENOSTRA_API PointInsertionStatistics insert_line_points(
    SamplingData<BRep>& data, const Line3D& line, const LineRemesherOutput<3>& points);
OPENOSTRA_API PointInsertionStatistics
insert_surface_points(SamplingData<BRep>& data, const Surface3D& surface,
                      const Sampler<Edge>::Result& points);
OPENOSTRA_API PointInsertionStatistics
insert_block_points(SamplingData<BRep>& data, const Block3D& block,
                    const Sampler<Triangle>::Result& points);

}  // namespace ostra
