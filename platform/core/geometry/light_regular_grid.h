#pragma once

#include <array>

#include <absl/container/inlined_vector.h>

#include "platform/core/basic/export.h"
#include "platform/core/geometry/bounding_box.h"
#include "platform/core/geometry/coordinate_system.h"

namespace ostra {

// An axis-aligned regular grid of cells: an origin (the minimum corner), a
// number of cells and a cell length along each axis. A cell is named by its
// indices along the axes (CellIndices) or by its linear index, axis 0 varying
// fastest: i0 + n0 * (i1 + n1 * i2).
//
// The grid holds no per-cell data; cell attributes, once the platform has an
// attribute manager, key their values by the linear cell index.
template <index_t D>
class LightRegularGrid {
public:
    using CellIndices = std::array<index_t, D>;
    // At most 2^D cells share a point.
    using CellsAroundPoint = absl::InlinedVector<CellIndices, (1u << D)>;

    // Throws OpenOstraException when a cell count is 0, a cell length is not
    // positive, or the cell count does not fit an index_t.
    LightRegularGrid(const Point<D>& origin, const CellIndices& cells_number,
                     const std::array<double, D>& cells_length);

    const Point<D>& origin() const { return coordinate_system_.origin(); }
    index_t nb_cells() const { return nb_cells_; }
    index_t nb_cells_in_direction(local_index_t direction) const {
        return cells_number_[direction];
    }
    double cell_length_in_direction(local_index_t direction) const {
        return cells_length_[direction];
    }
    // The box from the origin to the far corner of the last cell.
    BoundingBox<D> bounding_box() const;

    // Origin at the grid's origin, axis k the vector of one cell length along
    // axis k: a point's coordinates are its position counted in cells.
    const CoordinateSystem<D>& grid_coordinate_system() const {
        return coordinate_system_;
    }

    // Requires every index below its axis's cell count.
    index_t cell_index(const CellIndices& cell) const;
    // Requires index < nb_cells().
    CellIndices cell_indices(index_t index) const;

    // The cells that contain the point. A point on a boundary between cells
    // (within GLOBAL_EPSILON_LENGTH) lies in every cell touching it; indices
    // stay inside the grid, so a point on the grid's outer boundary lies only
    // in the cells inside. Empty for a point outside the grid.
    CellsAroundPoint cells(const Point<D>& point) const;
    // The cell containing the point, or the cell nearest to it for a point
    // outside the grid. On a boundary between cells, the cell of larger index.
    CellIndices closest_cell(const Point<D>& point) const;

    Point<D> cell_barycenter(const CellIndices& cell) const;
    BoundingBox<D> cell_bounding_box(const CellIndices& cell) const;

private:
    CellIndices cells_number_;
    std::array<double, D> cells_length_;
    index_t nb_cells_;
    CoordinateSystem<D> coordinate_system_;
};

// The grid over `box` whose cells are as close to `target_length` as the
// budget allows: along each axis, max(1, ceil(extent / length)) cells that
// divide the box's extent exactly, with length = target_length, grown until
// the total number of cells is at most `max_nb_cells`. An axis along which the
// box is flat (thinner than GLOBAL_EPSILON_LENGTH) gets one cell of that
// length starting at the box.
// Throws OpenOstraException when the box is empty, the target length is not
// positive or max_nb_cells is 0.
template <index_t D>
LightRegularGrid<D> build_grid_from_bbox_target_length_and_maximum_cell_number(
    const BoundingBox<D>& box, double target_length, index_t max_nb_cells);

using LightRegularGrid3D = LightRegularGrid<3>;

extern template class OPENOSTRA_API LightRegularGrid<2>;
extern template class OPENOSTRA_API LightRegularGrid<3>;
extern template OPENOSTRA_API LightRegularGrid<2>
build_grid_from_bbox_target_length_and_maximum_cell_number(const BoundingBox<2>&, double,
                                                           index_t);
extern template OPENOSTRA_API LightRegularGrid<3>
build_grid_from_bbox_target_length_and_maximum_cell_number(const BoundingBox<3>&, double,
                                                           index_t);

}  // namespace ostra
