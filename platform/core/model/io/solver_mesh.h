#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/basic/export.h"
#include "platform/core/geometry/point.h"
#include "platform/core/mesh/cell_descriptor.h"
#include "platform/core/model/brep.h"

namespace ostra {

// The model's blocks as the one cell mesh a solver reads: cells over shared
// points, grouped by block, and the surfaces as sets of cell faces. What the
// solver exports (OpenFOAM, Abaqus-style input) have in common.
struct OPENOSTRA_API SolverMesh {
    // A face or facet by its points in increasing order, NO_ID last for a
    // triangle.
    using FaceKey = std::array<index_t, 4>;

    struct Cell {
        CellType type;
        index_t block;
        // In the cell type's local numbering (CellDescriptor); NO_ID after
        // the cell's vertices.
        std::array<index_t, 8> points;
    };

    // Each point at most once: block vertices bound to one unique vertex
    // share a point, numbered in the order cells first use them; a vertex
    // bound to none has its own. Vertices of no polyhedron have no point.
    std::vector<Point<3>> points;
    // The active polyhedra of the blocks, in model order, each block's in
    // its mesh's order.
    std::vector<Cell> cells;
    // Per block and per surface, in model order: its name, as solvers accept
    // it (solver_names, fallbacks "block" and "surface").
    std::vector<std::string> block_names;
    std::vector<std::string> surface_names;
    // The surface polygons whose vertices are all cell points, by key, sorted
    // by key then surface.
    std::vector<std::pair<FaceKey, index_t>> surface_faces;

    // The first surface (in model order) with a polygon on these points.
    std::optional<index_t> surface_of(const FaceKey& face) const;
    // The sorted points of one of the cell's facets (CellDescriptor numbering).
    static FaceKey facet_key(const Cell& cell, local_index_t facet);
};

OPENOSTRA_API SolverMesh solver_mesh(const BRep& brep);

}  // namespace ostra
