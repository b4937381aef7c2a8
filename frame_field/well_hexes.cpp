/*
 * Grows a hexahedral set with one column of hexahedra per internal block line. For each line it
 * walks the edges from a corner vertex, building a square cross-section at each vertex and a
 * hexahedron between consecutive squares. Each new hexahedron takes its blocks from the nearest
 * vertex in a search made at construction, using the temporary vertex attribute filled by
 * fill_vertex_blocks. The pass keeps the current block, line and start flag as members that walk
 * and its helpers share.
 */
#include "frame_field/well_hexes.h"

#include <cmath>

#include "frame_field/vertex_blocks.h"
#include "platform/core/basic/logger.h"
#include "platform/core/geometry/nn_search.h"
#include "platform/core/mesh/edged_curve.h"
#include "platform/core/mesh/hybrid_solid_builder.h"

namespace ostra::detail {
namespace {

struct Axes {
    Vector<3> e0;
    Vector<3> e1;
};

// Two unit axes normal to the unit direction d.
Axes cross_section_axes(const Vector<3>& d) {
    // The reference is x unless d lies within about 26 degrees of x, so the cross product below
    // never comes near zero.
    const Vector<3> reference =
        std::fabs(d[0]) < 0.9 ? Vector<3>{{1., 0., 0.}} : Vector<3>{{0., 1., 0.}};
    const auto e0 = d.cross(reference).normalize();
    // Since e1 = d × e0 with unit orthogonal e0 and d, e0 × e1 equals d, so every square faces the
    // walk direction.
    return {e0, d.cross(e0).normalize()};
}

// The last cross-section built: its square's vertices in the hexahedra, the
// line vertex it stands at, and the end, at the vertex the walk came from,
// of the edge walked last.
struct WellState {
    std::array<index_t, 4> square;
    index_t vertex;
    EdgeVertex edge_end;
};

class WellPass {
public:
    // Members are built in declaration order. The search holds the points the set has now, and
    // fill_vertex_blocks tags the existing vertices before any hexahedron is added.
    WellPass(const FrameField& field, const Metric<3>& metric, HexSet& set)
        : brep_(field.brep()),
          metric_(metric),
          set_(set),
          hexes_(*set.hexes),
          builder_(HybridSolidBuilder<3>::create(hexes_)),
          hex_search_(hexes_.points()),
          vertex_blocks_(fill_vertex_blocks(set)) {}

    std::vector<index_t> run() {
        Logger::trace("[FrameFieldParameterization] Extracting well hexes");
        for (const auto& block : brep_.blocks()) {
            // add_hexahedron falls back to this block when no existing vertex is found.
            block_ = &block;
            for (const auto& line : brep_.internal_lines(block)) walk(line);
        }
        // Removes the temporary attribute, so the set keeps only its hexahedra and block mappings.
        hexes_.vertex_attribute_manager().delete_attribute(vertex_blocks_attribute_name);
        return std::move(well_hexes_);
    }

private:
    void walk(const Line3D& line) {
        line_ = &line;
        // start_well resets this after the first square, so well_direction and line_tangent can
        // tell the start from the end of a walk.
        first_ = true;
        const auto& mesh = line.mesh();
        const auto start = well_start();
        // A line with no vertex on a corner gets no column.
        if (!start) return;
        const auto around_start = mesh.edges_around_vertex(*start);
        if (around_start.empty()) return;
        auto state = start_well(*start, around_start.front());
        const auto first_square = state.square;
        auto vertex = other_end(state.edge_end);
        auto around = mesh.edges_around_vertex(vertex);
        // A closed line comes back to its start: the walk stops there, on the
        // first square, so that the ring closes conformingly.
        const auto closes = [&] { return vertex == *start; };
        auto is_last = [&] { return around.size() < 2 || closes(); };
        const auto step = [&] {
            if (closes()) {
                close_well(state, first_square);
            } else {
                extend_well(state, vertex, is_last());
            }
        };
        // This first step runs before the test, so a single-edge line still gets its start square
        // and one hexahedron.
        step();
        while (!is_last()) {
            // This is the edge just walked, seen from the current vertex. At vertex v with around
            // = {(e3,0),(e5,1)}, arriving by e3 whose vertex 0 is v makes walked = (e3,0), which
            // equals the front, so the walk goes on along (e5,1).
            const EdgeVertex walked{
                state.edge_end.edge,
                static_cast<local_index_t>(
                    mesh.edge_vertices(state.edge_end.edge)[0] == vertex ? 0 : 1)};
            state.edge_end = around.front() == walked ? around.back() : around.front();
            vertex = other_end(state.edge_end);
            around = mesh.edges_around_vertex(vertex);
            step();
        }
    }

    index_t other_end(const EdgeVertex& edge_end) const {
        // vertex_id is the local end, 0 or 1, so 1 - vertex_id is the other end.
        return line_->mesh().edge_vertices(edge_end.edge)[1 - edge_end.vertex_id];
    }

    index_t unique_vertex(const Line3D& line, index_t vertex) const {
        return brep_.unique_vertex({line.component_id(), vertex});
    }

    // The first line vertex on a corner.
    std::optional<index_t> well_start() const {
        for (index_t v = 0; v < line_->mesh().nb_vertices(); ++v) {
            if (brep_.has_component_mesh_vertices(unique_vertex(*line_, v),
                                                  ComponentType::corner())) {
                return v;
            }
        }
        return std::nullopt;
    }

    WellState start_well(index_t start, const EdgeVertex& edge_end) {
        WellState state{{}, start, edge_end};
        const auto axes = well_direction(start, state);
        first_ = false;
        state.square = create_square(axes, line_->mesh().point(start));
        return state;
    }

    Axes well_direction(index_t vertex, const WellState& state) const {
        const auto on_lines = brep_.component_mesh_vertices(unique_vertex(*line_, vertex),
                                                            ComponentType::line());
        // Where exactly two lines meet at the vertex, the square's normal is the difference of
        // their tangents. For collinear lines with outward tangents t and -t, that difference is
        // 2t, the line direction; for a right angle it is the mitre between them.
        if (on_lines.size() == 2) {
            const auto& current =
                on_lines[0].component_id.id() == line_->id() ? on_lines[0] : on_lines[1];
            const auto& other = &current == &on_lines[0] ? on_lines[1] : on_lines[0];
            const auto difference =
                line_tangent(brep_.line(current.component_id.id()), current.vertex) -
                line_tangent(brep_.line(other.component_id.id()), other.vertex);
            return cross_section_axes(difference.normalize());
        }
        // At the start the normal follows the first edge; afterwards it follows the edge from the
        // previous square's vertex.
        if (first_) return axes_between(vertex, other_end(state.edge_end));
        return axes_between(state.vertex, vertex);
    }

    Axes axes_between(index_t from, index_t to) const {
        const auto& mesh = line_->mesh();
        return cross_section_axes(
            Vector<3>{mesh.point(from), mesh.point(to)}.normalize());
    }

    Vector<3> line_tangent(const Line3D& line, index_t vertex) const {
        const auto& mesh = line.mesh();
        // Uses the first edge around the vertex. The tangent points from the vertex along that
        // edge at the start and is reversed after it, so at both ends the difference above points
        // the way the walk goes.
        const auto edge_end = mesh.edges_around_vertex(vertex).front();
        const auto other = mesh.edge_vertices(edge_end.edge)[1 - edge_end.vertex_id];
        const Vector<3> outward{mesh.point(vertex), mesh.point(other)};
        return first_ ? outward : -outward;
    }

    // A square centred on `centre` in the plane of the axes, sides the
    // metric's lengths along them; its right-hand normal is e0 × e1.
    std::array<index_t, 4> create_square(const Axes& axes, const Point<3>& centre) {
        // The sides come from the metric at the centre. With a = 2 e0 and b = 4 e1, the corners
        // are (-1,-2), (1,-2), (1,2), (-1,2) in (e0, e1) coordinates, counterclockwise about d.
        const auto a = axes.e0 * metric_.length(centre, axes.e0);
        const auto b = axes.e1 * metric_.length(centre, axes.e1);
        const std::array<Point<3>, 4> corners{
            centre - (a + b) / 2., centre + (a - b) / 2., centre + (a + b) / 2.,
            centre + (b - a) / 2.};
        std::array<index_t, 4> square{};
        for (std::size_t i = 0; i < 4; ++i)
            square[i] = builder_->create_point(corners[i]);
        return square;
    }

    void extend_well(WellState& state, index_t vertex, bool is_last) {
        const auto axes =
            is_last ? well_direction(vertex, state) : axes_between(state.vertex, vertex);
        const auto square = create_square(axes, line_->mesh().point(vertex));
        const auto blocks = add_hexahedron(state.square, square);
        // The new square's vertices take the hexahedron's blocks in the attribute.
        for (const auto v : square) vertex_blocks_->set_value(v, blocks);
        state.square = square;
        state.vertex = vertex;
    }

    void close_well(WellState& state, const std::array<index_t, 4>& first_square) {
        // The ring ends on the existing first square, so no second square is made at the start
        // vertex.
        add_hexahedron(state.square, first_square);
        state.square = first_square;
    }

    // The hexahedron between two squares, mapped to the blocks of the nearest
    // hexahedron vertex present when the pass began, or to the line's block
    // when there was none.
    BlockSet add_hexahedron(const std::array<index_t, 4>& bottom,
                            const std::array<index_t, 4>& top) {
        // Both squares list their corners in the same order, so bottom[i] and top[i] form one
        // lateral edge of the hexahedron.
        const auto hexahedron = builder_->create_hexahedron(
            {bottom[0], bottom[1], bottom[2], bottom[3], top[0], top[1], top[2], top[3]});
        const auto nearest =
            hex_search_.closest_neighbor(hexes_.polyhedron_barycenter(hexahedron));
        // NO_ID means the search held no point, that is, the set was empty when the pass began.
        const auto blocks = nearest == NO_ID ? BlockSet{block_->id()}
                                             : BlockSet{vertex_blocks_->value(nearest)};
        // The hexahedron is mapped to every block of the set, so one near vertices shared by two
        // blocks belongs to both.
        for (const auto& block : blocks) set_.hex_blocks.map(hexahedron, block);
        well_hexes_.push_back(hexahedron);
        return blocks;
    }

    const BRep& brep_;
    const Metric<3>& metric_;
    HexSet& set_;
    HybridSolid<3>& hexes_;
    std::unique_ptr<HybridSolidBuilder<3>> builder_;
    NNSearch<3> hex_search_;
    std::shared_ptr<VariableAttribute<BlockSet>> vertex_blocks_;
    std::vector<index_t> well_hexes_;
    const Block3D* block_{nullptr};
    const Line3D* line_{nullptr};
    bool first_{true};
};

}  // namespace

std::vector<index_t> add_well_hexes(const FrameField& field, const Metric<3>& metric,
                                    HexSet& set) {
    // Each call uses a fresh pass, so no state carries over between calls.
    return WellPass{field, metric, set}.run();
}

}  // namespace ostra::detail
