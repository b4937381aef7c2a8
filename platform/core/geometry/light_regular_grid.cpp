/*
 * Implements a regular grid of axis-aligned cells, given by an origin, a cell count per axis and a
 * cell length per axis. Construction validates the sizes and sets up a coordinate system whose
 * axes are the cell edge vectors. Linear cell indices put axis 0 fastest. Point queries convert a
 * position to cell units and treat cell boundaries with a small tolerance. A builder picks the
 * counts for a box so that the total stays within a bound.
 */
#include "platform/core/geometry/light_regular_grid.h"

#include <algorithm>
#include <cmath>

#include "platform/core/basic/open_ostra_exception.h"

namespace ostra {
namespace {

template <index_t D>
index_t checked_nb_cells(const std::array<index_t, D>& cells_number,
                         const std::array<double, D>& cells_length) {
    // The product is taken in double so a large count cannot overflow index_t before it is
    // compared with NO_ID.
    double total = 1;
    for (index_t d = 0; d < D; ++d) {
        if (cells_number[d] == 0) {
            throw OpenOstraPlatformException(
                "Geometry", "[LightRegularGrid] Cell number should be positive");
        }
        // The negated comparison also rejects NaN lengths.
        if (!(cells_length[d] > 0)) {
            throw OpenOstraPlatformException(
                "Geometry", "[LightRegularGrid] Cell length should be positive");
        }
        total *= cells_number[d];
    }
    // Linear indices run below the cell count and must stay below NO_ID.
    if (total >= NO_ID) {
        throw OpenOstraPlatformException("Geometry", "[LightRegularGrid] Too many cells");
    }
    return static_cast<index_t>(total);
}

template <index_t D>
Frame<D> cell_axes(const std::array<double, D>& cells_length) {
    Frame<D> axes;
    // Identity axes scaled by the cell lengths, so coordinates in this system are measured in
    // cells.
    for (local_index_t d = 0; d < D; ++d)
        axes.set_direction(d, axes.direction(d) * cells_length[d]);
    return axes;
}

// Tolerance on boundaries, in cells. Kept well below half a cell so that a
// point is near at most one boundary per axis.
double boundary_tolerance(double cell_length) {
    // The global length epsilon is expressed in cell units and capped at a quarter cell once cells
    // are shorter than four epsilons.
    return std::min(GLOBAL_EPSILON_LENGTH / cell_length, 0.25);
}

}  // namespace

template <index_t D>
LightRegularGrid<D>::LightRegularGrid(const Point<D>& origin,
                                      const CellIndices& cells_number,
                                      const std::array<double, D>& cells_length)
    : cells_number_(cells_number),
      cells_length_(cells_length),
      nb_cells_(checked_nb_cells<D>(cells_number, cells_length)),
      coordinate_system_(origin, cell_axes<D>(cells_length)) {}

template <index_t D>
BoundingBox<D> LightRegularGrid<D>::bounding_box() const {
    Point<D> far_corner{origin()};
    // The far corner is origin + count * length on each axis.
    for (index_t d = 0; d < D; ++d) far_corner[d] += cells_number_[d] * cells_length_[d];
    return {origin(), far_corner};
}

template <index_t D>
index_t LightRegularGrid<D>::cell_index(const CellIndices& cell) const {
    index_t index = 0;
    // Horner form of c0 + n0 * (c1 + n1 * c2); for counts (4,3,2) and cell (1,2,1) the loop gives
    // 1, then 5, then 21.
    for (index_t d = D; d-- > 0;) index = index * cells_number_[d] + cell[d];
    return index;
}

template <index_t D>
typename LightRegularGrid<D>::CellIndices LightRegularGrid<D>::cell_indices(
    index_t index) const {
    CellIndices cell;
    for (index_t d = 0; d < D; ++d) {
        // Reverses cell_index: 21 gives 21 % 4 = 1, then 5 % 3 = 2, then 1 % 2 = 1, i.e. cell
        // (1,2,1). The index must be below the cell count.
        cell[d] = index % cells_number_[d];
        index /= cells_number_[d];
    }
    return cell;
}

template <index_t D>
typename LightRegularGrid<D>::CellsAroundPoint LightRegularGrid<D>::cells(
    const Point<D>& point) const {
    // Per axis, the one or two indices of the cells holding the point.
    std::array<std::array<index_t, 2>, D> choices;
    std::array<index_t, D> nb_choices{};
    for (index_t d = 0; d < D; ++d) {
        const double position = (point[d] - origin()[d]) / cells_length_[d];
        const double tolerance = boundary_tolerance(cells_length_[d]);
        const index_t count = cells_number_[d];
        // Points beyond the tolerance on either end, or with NaN coordinates, lie in no cell.
        if (!(position >= -tolerance && position <= count + tolerance)) return {};
        const double boundary = std::round(position);
        // Near a boundary, both neighbouring cells are taken, except at the ends of the grid. With
        // count 4, position 2.0 gives cells 1 and 2, position 4.0 gives only 3, and position 0.0
        // gives only 0.
        if (std::fabs(position - boundary) <= tolerance) {
            const auto after = static_cast<index_t>(boundary);
            if (after > 0) choices[d][nb_choices[d]++] = after - 1;
            if (after < count) choices[d][nb_choices[d]++] = after;
        } else {
            // Away from every boundary the position lies in (0, count), so the floor is a valid
            // index.
            choices[d][nb_choices[d]++] = static_cast<index_t>(std::floor(position));
        }
    }
    // At most 2^D combinations, one for each point lying on a corner shared by all neighbouring
    // cells.
    index_t nb_combinations = 1;
    for (index_t d = 0; d < D; ++d) nb_combinations *= nb_choices[d];
    CellsAroundPoint result;
    // Axis 0 varies fastest, so the cells come by increasing linear index.
    for (index_t combination = 0; combination < nb_combinations; ++combination) {
        index_t rest = combination;
        CellIndices cell;
        for (index_t d = 0; d < D; ++d) {
            // Mixed-radix decoding of the combination, with one digit per axis.
            cell[d] = choices[d][rest % nb_choices[d]];
            rest /= nb_choices[d];
        }
        result.push_back(cell);
    }
    return result;
}

template <index_t D>
typename LightRegularGrid<D>::CellIndices LightRegularGrid<D>::closest_cell(
    const Point<D>& point) const {
    CellIndices cell;
    for (index_t d = 0; d < D; ++d) {
        const double position = (point[d] - origin()[d]) / cells_length_[d];
        const double last = cells_number_[d] - 1.;
        // Points outside the grid map to the nearest edge cell on each axis.
        cell[d] = static_cast<index_t>(std::clamp(std::floor(position), 0., last));
    }
    return cell;
}

template <index_t D>
Point<D> LightRegularGrid<D>::cell_barycenter(const CellIndices& cell) const {
    Point<D> barycenter{origin()};
    for (index_t d = 0; d < D; ++d) barycenter[d] += (cell[d] + 0.5) * cells_length_[d];
    return barycenter;
}

template <index_t D>
BoundingBox<D> LightRegularGrid<D>::cell_bounding_box(const CellIndices& cell) const {
    Point<D> min{origin()};
    Point<D> max{origin()};
    for (index_t d = 0; d < D; ++d) {
        min[d] += cell[d] * cells_length_[d];
        // max is computed from cell + 1 rather than min + length, so adjacent cells share
        // bit-identical faces.
        max[d] += (cell[d] + 1.) * cells_length_[d];
    }
    return {min, max};
}

template <index_t D>
LightRegularGrid<D> build_grid_from_bbox_target_length_and_maximum_cell_number(
    const BoundingBox<D>& box, double target_length, index_t max_nb_cells) {
    if (box.empty()) {
        throw OpenOstraPlatformException(
            "Geometry",
            "[build_grid_from_bbox_target_length_and_maximum_cell_number] "
            "Box should not be empty");
    }
    if (!(target_length > 0) || max_nb_cells == 0) {
        throw OpenOstraPlatformException(
            "Geometry",
            "[build_grid_from_bbox_target_length_and_maximum_cell_number] "
            "Target length and maximum cell number should be positive");
    }
    const Vector<D> extent = box.diagonal();
    double length = target_length;
    std::array<double, D> counts;
    while (true) {
        double total = 1;
        index_t nb_split_axes = 0;
        for (index_t d = 0; d < D; ++d) {
            // Each axis gets at least one cell, so a flat axis still has one. For example, extent
            // (10,4,0), target 1 and max 20 give 10 x 4 x 1 = 40; length grows by sqrt(2) to give
            // 8 x 3 = 24, and growth continues until 6 x 3 = 18 at about 1.67.
            counts[d] = std::max(1., std::ceil(extent[d] / length));
            total *= counts[d];
            if (counts[d] > 1) ++nb_split_axes;
        }
        if (total <= max_nb_cells) break;
        // Shrink the count by the excess spread over the axes that have
        // several cells; the ceilings may leave some excess, hence the loop
        // and the minimum growth.
        const double growth = std::pow(total / max_nb_cells, 1. / nb_split_axes);
        // When total exceeds max_nb_cells, some count is above 1, so nb_split_axes is never zero.
        // The minimum growth guarantees progress when the ratio is barely above 1.
        length *= std::max(growth, 1. + 1e-6);
    }
    typename LightRegularGrid<D>::CellIndices cells_number;
    std::array<double, D> cells_length;
    for (index_t d = 0; d < D; ++d) {
        cells_number[d] = static_cast<index_t>(counts[d]);
        // Cells exactly span the box, except on an axis with extent at most epsilon, where the
        // loop length is used so the constructor's positive-length check passes.
        cells_length[d] =
            extent[d] > GLOBAL_EPSILON_LENGTH ? extent[d] / counts[d] : length;
    }
    // The grid starts at the box's min corner.
    return {box.min(), cells_number, cells_length};
}

template class LightRegularGrid<2>;
template class LightRegularGrid<3>;
// Instantiated for D = 2 and D = 3 only.
template LightRegularGrid<2> build_grid_from_bbox_target_length_and_maximum_cell_number(
    const BoundingBox<2>&, double, index_t);
template LightRegularGrid<3> build_grid_from_bbox_target_length_and_maximum_cell_number(
    const BoundingBox<3>&, double, index_t);

}  // namespace ostra
