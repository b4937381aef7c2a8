#pragma once

#include "platform/core/basic/export.h"
#include "platform/core/model/brep.h"

namespace ostra {

// What a remeshed model looks like against its target edge length.
struct RemeshMeasures {
    index_t nb_unique_vertices{0};
    index_t nb_line_edges{0};
    index_t nb_surface_triangles{0};
    index_t nb_tetrahedra{0};
    // Edges of all component meshes, each pair of unique vertices once.
    index_t nb_edges{0};
    // Share of those edges whose length lies within [0.7, 1.4] x the target.
    double edge_share_in_range{0.};
    double min_edge_ratio{0.};
    double max_edge_ratio{0.};
    // Tetrahedron quality (element_quality.h) over every block.
    double min_quality{0.};
    double mean_quality{0.};
    // Tetrahedra whose orientation is not positive (exact test).
    index_t nb_inverted{0};
    double volume{0.};
};

// Counts every element of the meshes: measure a cleaned model.
OPENOSTRA_API RemeshMeasures measure_remesh(const BRep& model, double target_length);

}  // namespace ostra
