/*
 * Builds a box BRep on a regular grid: options are checked, then one maker object creates every
 * unique vertex up front and adds corners, lines, surfaces and blocks in a fixed order, filling
 * each component's mesh by walking its sub-box of grid points. Because each mesh gets its vertices
 * in the sub-box's x-fastest order, a grid point's local index in that sub-box is its mesh vertex,
 * which the edge, triangle and tetrahedron loops use directly, while set_unique_vertex ties it to
 * the box-wide index. Boundary relations are added as each component is made, linking it to the
 * components already made around it.
 */
#include "platform/core/model/tetrahedral_box_model.h"

#include <string>
#include <vector>

#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/mesh/edged_curve_builder.h"
#include "platform/core/mesh/point_set_builder.h"
#include "platform/core/mesh/tetrahedral_solid.h"
#include "platform/core/mesh/tetrahedral_solid_builder.h"
#include "platform/core/mesh/triangulated_surface.h"
#include "platform/core/mesh/triangulated_surface_builder.h"
#include "platform/core/model/brep_builder.h"

namespace ostra {
namespace {

using GridPoint = std::array<index_t, 3>;

// The grid points from `low` to `high` included, numbered x fastest, then y,
// then z.
struct GridBox {
    GridPoint low;
    GridPoint high;

    // Counts points, not cells: low 2 and high 4 give 3.
    index_t extent(int axis) const { return high[axis] - low[axis] + 1; }
    index_t nb_points() const { return extent(0) * extent(1) * extent(2); }
    // Offset of a point inside the box, x fastest: with low {2,0,0} and high {4,1,3} (extents 3,
    // 2, 4), point {3,1,2} gives 1 + 3 * (1 + 2 * 2) = 16, and nb_points is 24.
    index_t local(const GridPoint& point) const {
        return point[0] - low[0] +
               extent(0) * (point[1] - low[1] + extent(1) * (point[2] - low[2]));
    }
    // Visits points in the same order local numbers them, so the n-th visited point has local
    // index n.
    template <typename Action>
    void for_each_point(const Action& action) const {
        for (index_t k = low[2]; k <= high[2]; ++k) {
            for (index_t j = low[1]; j <= high[1]; ++j) {
                for (index_t i = low[0]; i <= high[0]; ++i) action(GridPoint{i, j, k});
            }
        }
    }
};

// The point is taken by value, so the caller's point is unchanged; nested calls step along two
// axes.
GridPoint shifted(GridPoint point, int axis, index_t offset = 1) {
    point[axis] += offset;
    return point;
}

// The six tetrahedra of a cell around its diagonal from the lowest corner:
// one per order of the three axes, stepping one axis at a time; an odd order
// gives a negative volume, mended by swapping its last two vertices.
constexpr std::array<std::array<int, 3>, 6> AXIS_ORDERS{
    {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}}};
// Parity of each permutation above: {0, 2, 1}, {1, 0, 2} and {2, 1, 0} are one swap away from {0,
// 1, 2}, and the two cyclic ones are even.
constexpr std::array<bool, 6> IS_ODD_ORDER{false, true, true, false, false, true};

// Every failed check is reported under the "Model" library, with the function name as prefix.
[[noreturn]] void throw_error(const std::string& message) {
    throw OpenOstraPlatformException("Model",
                                     "[create_tetrahedral_box_model] " + message);
}

void check(const TetrahedralBoxModelOptions& options) {
    // A zero cell count on any axis is reported before the block count and the cell size are
    // looked at.
    for (const auto nb_cells : options.block_cells) {
        if (nb_cells == 0)
            throw_error("Every block needs at least one cell along each axis");
    }
    if (options.nb_blocks == 0) throw_error("The model needs at least one block");
    // Written as a negation so that a NaN cell size is rejected too, not just zero and negative
    // ones.
    if (!(options.cell_size > 0)) throw_error("The cell size must be positive");
    const auto& cells = options.block_cells;
    // The line sits at grid x = block_cells[0] / 2, which lies strictly inside the first block
    // only from 2 cells on (2 gives 1), and the same holds for y; it runs from z level 1 to nz -
    // 1, which differ only from 3 cells on.
    if (options.internal_line == BoxInternalLine::along_z &&
        (cells[0] < 2 || cells[1] < 2 || cells[2] < 3)) {
        throw_error(
            "An internal line needs at least 2, 2 and 3 cells per block along x, y, z");
    }
}

class BoxModelMaker {
public:
    // Only x is multiplied by the block count, as blocks line up along x; y and z keep the cell
    // counts of one block.
    explicit BoxModelMaker(const TetrahedralBoxModelOptions& options)
        : options_(options),
          nb_cells_{options.block_cells[0] * options.nb_blocks, options.block_cells[1],
                    options.block_cells[2]} {
        // All grid points get their unique vertices here, before any component exists: 2 blocks of
        // 2 x 2 x 2 cells give nx = 4 and 5 * 3 * 3 = 45 unique vertices, numbered as
        // unique_vertex computes.
        const auto nb_points =
            (nb_cells_[0] + 1) * (nb_cells_[1] + 1) * (nb_cells_[2] + 1);
        builder_.create_unique_vertices(nb_points);
    }

    // Meant to be called once: it moves the model out at the end, leaving the builder bound to a
    // moved-from BRep.
    BRep make() {
        // One x-plane per block side, shared by neighbours: n blocks need n + 1 planes.
        const auto nb_planes = options_.nb_blocks + 1;
        const std::array<index_t, 2> y_ends{0, nb_cells_[1]};
        const std::array<index_t, 2> z_ends{0, nb_cells_[2]};
        // corners[p][s][t]: on x-plane p, at the y end s and the z end t.
        std::vector<std::array<std::array<ComponentID, 2>, 2>> corners;
        // The braced list creates a plane's four corners in the order [0][0], [0][1], [1][0],
        // [1][1], which fixes the corners' creation order.
        for (index_t plane = 0; plane < nb_planes; ++plane) {
            corners.push_back({{{add_corner({plane_x(plane), 0, 0}),
                                 add_corner({plane_x(plane), 0, z_ends[1]})},
                                {add_corner({plane_x(plane), y_ends[1], 0}),
                                 add_corner({plane_x(plane), y_ends[1], z_ends[1]})}}});
        }
        // x_lines[b][s][t], y_lines[p][t], z_lines[p][s].
        std::vector<std::array<std::array<ComponentID, 2>, 2>> x_lines;
        for (index_t block = 0; block < options_.nb_blocks; ++block) {
            // The line of `block` along x at y end s and z end t, bounded by the corners with the
            // same s and t on the block's two planes.
            const auto x_line = [&](int s, int t) {
                return add_line({{plane_x(block), y_ends[s], z_ends[t]},
                                 {plane_x(block + 1), y_ends[s], z_ends[t]}},
                                {corners[block][s][t], corners[block + 1][s][t]});
            };
            // Braced lists are evaluated in order.
            x_lines.push_back(
                {{{x_line(0, 0), x_line(0, 1)}, {x_line(1, 0), x_line(1, 1)}}});
        }
        std::vector<std::array<ComponentID, 2>> y_lines;
        std::vector<std::array<ComponentID, 2>> z_lines;
        // Per plane, the two y-lines (z ends 0 then 1) are created before the two z-lines (y ends
        // 0 then 1).
        for (index_t plane = 0; plane < nb_planes; ++plane) {
            const auto x = plane_x(plane);
            y_lines.push_back({add_line({{x, 0, 0}, {x, y_ends[1], 0}},
                                        {corners[plane][0][0], corners[plane][1][0]}),
                               add_line({{x, 0, z_ends[1]}, {x, y_ends[1], z_ends[1]}},
                                        {corners[plane][0][1], corners[plane][1][1]})});
            z_lines.push_back({add_line({{x, 0, 0}, {x, 0, z_ends[1]}},
                                        {corners[plane][0][0], corners[plane][0][1]}),
                               add_line({{x, y_ends[1], 0}, {x, y_ends[1], z_ends[1]}},
                                        {corners[plane][1][0], corners[plane][1][1]})});
        }
        std::vector<ComponentID> x_surfaces;
        for (index_t plane = 0; plane < nb_planes; ++plane) {
            const auto x = plane_x(plane);
            // Bounded by that plane's two y-lines and two z-lines; block b later takes surfaces b
            // and b + 1, so neighbouring blocks share the one between them.
            x_surfaces.push_back(add_surface({{x, 0, 0}, {x, y_ends[1], z_ends[1]}},
                                             {y_lines[plane][0], y_lines[plane][1],
                                              z_lines[plane][0], z_lines[plane][1]}));
        }
        for (index_t block = 0; block < options_.nb_blocks; ++block) {
            const auto low = plane_x(block);
            const auto high = plane_x(block + 1);
            // A block's six surfaces in order: low and high x-plane, then y ends 0 and 1, then z
            // ends 0 and 1.
            std::vector<ComponentID> sides{x_surfaces[block], x_surfaces[block + 1]};
            for (int s = 0; s < 2; ++s) {
                // Side at y end s: spans x between the block's planes and all of z, bounded by the
                // block's two x-lines at that y end and by the z-lines at that y end on both
                // planes.
                sides.push_back(
                    add_surface({{low, y_ends[s], 0}, {high, y_ends[s], z_ends[1]}},
                                {x_lines[block][s][0], x_lines[block][s][1],
                                 z_lines[block][s], z_lines[block + 1][s]}));
            }
            for (int t = 0; t < 2; ++t) {
                // Side at z end t: bounded by the block's x-lines at that z end and by the y-lines
                // at that z end on both planes.
                sides.push_back(
                    add_surface({{low, 0, z_ends[t]}, {high, y_ends[1], z_ends[t]}},
                                {x_lines[block][0][t], x_lines[block][1][t],
                                 y_lines[block][t], y_lines[block + 1][t]}));
            }
            blocks_.push_back(
                add_block({{low, 0, 0}, {high, y_ends[1], z_ends[1]}}, sides));
        }
        // Added last, so its corners and line follow every other component, and blocks_ already
        // holds the first block they are placed in.
        if (options_.internal_line == BoxInternalLine::along_z) add_internal_line();
        return std::move(model_);
    }

private:
    // Grid x index of a plane: with 2 cells per block, planes lie at x = 0, 2, 4.
    index_t plane_x(index_t plane) const { return plane * options_.block_cells[0]; }
    // Box-wide numbering, x fastest: with nx = 4 and ny = 2, point {3,1,2} gives 3 + 5 * (1 + 3 *
    // 2) = 38.
    index_t unique_vertex(const GridPoint& point) const {
        return point[0] + (nb_cells_[0] + 1) * (point[1] + (nb_cells_[1] + 1) * point[2]);
    }
    // Grid indices scaled by the cell size, so the box starts at the origin.
    Point3D position(const GridPoint& point) const {
        return Point3D{{point[0] * options_.cell_size, point[1] * options_.cell_size,
                        point[2] * options_.cell_size}};
    }

    // Creates the component mesh's vertices at the box's grid points and
    // binds them to their unique vertices.
    void add_vertices(const ComponentID& component, VertexSetBuilder<3>& mesh_builder,
                      const GridBox& box) {
        // Vertices are created in for_each_point order into a new component's mesh, so each gets
        // index box.local(point), the numbering the callers use for edges, triangles and
        // tetrahedra.
        box.for_each_point([&](const GridPoint& point) {
            const auto vertex = mesh_builder.create_point(position(point));
            builder_.set_unique_vertex({component, vertex}, unique_vertex(point));
        });
    }

    ComponentID add_corner(const GridPoint& point) {
        // A corner's box is a single point, so its mesh holds one vertex, bound to that grid
        // point's unique vertex.
        const ComponentID id{Corner3D::component_type_static(), builder_.add_corner()};
        add_vertices(id,
                     *PointSetBuilder<3>::create(
                         builder_.modifiable_corner(id.id()).modifiable_mesh()),
                     {point, point});
        return id;
    }

    ComponentID add_line(const GridBox& box, const std::array<ComponentID, 2>& ends) {
        const ComponentID id{Line3D::component_type_static(), builder_.add_line()};
        auto mesh_builder = EdgedCurveBuilder<3>::create(
            builder_.modifiable_line(id.id()).modifiable_mesh());
        add_vertices(id, *mesh_builder, box);
        // A line's box has extent 1 on two axes, so its points are consecutive vertices: three
        // points give edges 0-1 and 1-2.
        for (index_t vertex = 0; vertex + 1 < box.nb_points(); ++vertex) {
            mesh_builder->create_edge(vertex, vertex + 1);
        }
        // Each end corner is recorded as a boundary of the line.
        for (const auto& end : ends) builder_.add_boundary_relation(end, id);
        return id;
    }

    ComponentID add_surface(const GridBox& box,
                            const std::vector<ComponentID>& boundaries) {
        const ComponentID id{Surface3D::component_type_static(), builder_.add_surface()};
        // The reference cast throws std::bad_cast unless the surface was given a triangulated
        // mesh.
        auto& mesh = dynamic_cast<TriangulatedSurface3D&>(
            builder_.modifiable_surface(id.id()).modifiable_mesh());
        auto mesh_builder = TriangulatedSurfaceBuilder<3>::create(mesh);
        add_vertices(id, *mesh_builder, box);
        // The first axis of extent 1 is the surface's normal axis; every caller passes a box that
        // is flat on x, y or z.
        int fixed = 0;
        while (box.extent(fixed) != 1) ++fixed;
        // u and v are the two other axes in increasing order: fixed 0 gives (y, z), 1 gives (x,
        // z), 2 gives (x, y).
        const int u = fixed == 0 ? 1 : 0;
        const int v = fixed == 2 ? 1 : 2;
        // (u, v) right-handed about +fixed unless fixed is y.
        const bool flip = fixed == 1;
        for (index_t b = box.low[v]; b < box.high[v]; ++b) {
            for (index_t a = box.low[u]; a < box.high[u]; ++a) {
                GridPoint corner = box.low;
                corner[u] = a;
                corner[v] = b;
                // The four corners of one grid square as local vertex indices; both triangles
                // share the diagonal c00-c11, the diagonal the tetrahedra's faces use on that
                // square.
                const auto c00 = box.local(corner);
                const auto c10 = box.local(shifted(corner, u));
                const auto c11 = box.local(shifted(shifted(corner, u), v));
                const auto c01 = box.local(shifted(corner, v));
                if (flip) {
                    mesh_builder->create_triangle({c00, c11, c10});
                    mesh_builder->create_triangle({c00, c01, c11});
                } else {
                    mesh_builder->create_triangle({c00, c10, c11});
                    mesh_builder->create_triangle({c00, c11, c01});
                }
            }
        }
        // Run once all triangles exist, so each can be matched with its neighbours.
        mesh_builder->compute_polygon_adjacencies();
        for (const auto& boundary : boundaries)
            builder_.add_boundary_relation(boundary, id);
        return id;
    }

    ComponentID add_block(const GridBox& box,
                          const std::vector<ComponentID>& boundaries) {
        // The reference cast throws std::bad_cast unless the block was given a tetrahedral mesh.
        const ComponentID id{Block3D::component_type_static(), builder_.add_block()};
        auto& mesh = dynamic_cast<TetrahedralSolid3D&>(
            builder_.modifiable_block(id.id()).modifiable_mesh());
        auto mesh_builder = TetrahedralSolidBuilder<3>::create(mesh);
        add_vertices(id, *mesh_builder, box);
        for (index_t k = box.low[2]; k < box.high[2]; ++k) {
            for (index_t j = box.low[1]; j < box.high[1]; ++j) {
                for (index_t i = box.low[0]; i < box.high[0]; ++i) {
                    // Each tetrahedron starts at the cell's lowest corner and steps one axis per
                    // vertex up to the highest: order {0, 1, 2} gives (i,j,k), (i+1,j,k),
                    // (i+1,j+1,k), (i+1,j+1,k+1). The n-th cell, x fastest, gets tetrahedra 6n to
                    // 6n + 5.
                    for (std::size_t order = 0; order < AXIS_ORDERS.size(); ++order) {
                        std::array<index_t, 4> tetrahedron;
                        GridPoint point{i, j, k};
                        tetrahedron[0] = box.local(point);
                        for (int step = 0; step < 3; ++step) {
                            point = shifted(point, AXIS_ORDERS[order][step]);
                            tetrahedron[step + 1] = box.local(point);
                        }
                        if (IS_ODD_ORDER[order])
                            std::swap(tetrahedron[2], tetrahedron[3]);
                        mesh_builder->create_tetrahedron(tetrahedron);
                    }
                }
            }
        }
        // Run once after all tetrahedra, so faces shared between cells are matched.
        mesh_builder->compute_polyhedron_adjacencies();
        for (const auto& boundary : boundaries)
            builder_.add_boundary_relation(boundary, id);
        return id;
    }

    void add_internal_line() {
        // Grid indices in the first block, which starts at x = 0, so no plane offset is added;
        // with 4 x 4 x 5 cells per block the line runs from {2,2,1} to {2,2,4}.
        const auto i = options_.block_cells[0] / 2;
        const auto j = options_.block_cells[1] / 2;
        const GridPoint bottom{i, j, 1};
        const GridPoint top{i, j, nb_cells_[2] - 1};
        const std::array<ComponentID, 2> ends{add_corner(bottom), add_corner(top)};
        // The line's vertices bind to the unique vertices of the grid column the block already
        // covers; the block mesh itself is not changed.
        const auto line = add_line({bottom, top}, ends);
        // Both corners and the line are recorded as lying inside the first block, with no boundary
        // relation to it.
        for (const auto& end : ends) builder_.add_internal_relation(end, blocks_.front());
        builder_.add_internal_relation(line, blocks_.front());
    }

    // A reference, so the maker must not outlive the options it was built from.
    const TetrahedralBoxModelOptions& options_;
    GridPoint nb_cells_;
    BRep model_;
    // Members are built in declaration order, so the builder binds to an already constructed
    // model_.
    BRepBuilder builder_{model_};
    std::vector<ComponentID> blocks_;
};

}  // namespace

BRep create_tetrahedral_box_model(const TetrahedralBoxModelOptions& options) {
    // Options are checked before the maker sizes and creates the unique vertices from them.
    check(options);
    return BoxModelMaker{options}.make();
}

}  // namespace ostra
