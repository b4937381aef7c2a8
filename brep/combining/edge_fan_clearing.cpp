/*
 * Moves vertices of the tetrahedral fan around a surface edge until swapping that edge becomes
 * valid. fan_vertices collects, block by block, the ring vertices around the edge from corners[0]
 * to corners[1] that stand for no element vertex and whose holders pass a filter.
 * free_fan_vertices keeps those with a single holder, while surface_fan_vertices keeps those on
 * exactly one surface and otherwise only in blocks. relocate_fan_vertex tries relocation_targets
 * for each free vertex and undoes every move that does not make the swap valid.
 */
#include "brep/combining/edge_fan_clearing.h"

#include "platform/background/collapse_targets.h"
#include "platform/core/model/component_type.h"
#include "platform/modification/surface_edge_swap.h"
#include "platform/modification/tetrahedral_flips.h"
#include "platform/modification/vertex_relocation.h"

namespace ostra::internal {
namespace {

// Depths under the new diagonal, as fractions of the edge's length.
constexpr std::array<double, 3> RELOCATION_DEPTHS{0.3, 0.5, 0.7};

// Targets on the side of `point`, below the midpoint of corners[2]-corners[3]. The normals of the
// two triangles on the edge are summed, flipped to face point, and scaled to the edge's length.
// For an edge of length 2, the three points lie 0.6, 1.0 and 1.4 along that normal from the
// midpoint. Each is followed by its midpoint with point, giving six targets in that order.
std::vector<Point<3>> relocation_targets(const BRep& model, const Point<3>& point,
                                         const std::array<index_t, 4>& corners) {
    const auto corner = [&](int k) {
        return detail::unique_vertex_point(model, corners[k]);
    };
    auto normal = Vector<3>{corner(0), corner(2)}.cross(Vector<3>{corner(0), corner(1)}) +
                  Vector<3>{corner(1), corner(3)}.cross(Vector<3>{corner(1), corner(0)});
    if (normal.dot(Vector<3>{corner(0), point}) < 0) normal = normal * -1.;
    const auto length = Vector<3>{corner(0), corner(1)}.length();
    const auto step = normal * (length / normal.length());
    const auto middle = (corner(2) + corner(3)) / 2.;
    std::vector<Point<3>> targets;
    for (const auto depth : RELOCATION_DEPTHS) {
        const auto below = middle + step * depth;
        targets.push_back(below);
        targets.push_back((below + point) / 2.);
    }
    return targets;
}

}  // namespace

namespace {

// The vertices of the fans around the edge corners[0]-corners[1], in the
// blocks' order and then around the edge, that stand for no element vertex
// and whose holders pass `keep`.
template <typename Keep>
std::vector<index_t> fan_vertices(
    const BRep& model, const BijectiveMapping<index_t, index_t>& element_vertices,
    const std::array<index_t, 4>& corners, const Keep& keep) {
    std::vector<index_t> vertices;
    for (const auto& block : model.blocks()) {
        const auto ends =
            std::array{model.component_mesh_vertices(corners[0], block.id()),
                       model.component_mesh_vertices(corners[1], block.id())};
        // Skips blocks that lack either end or hold it more than once, where there is no single
        // fan around the edge.
        if (ends[0].size() != 1 || ends[1].size() != 1) continue;
        const detail::BlockFlips flips{model, block};
        const auto fan = flips.edge_fan(ends[0].front(), ends[1].front());
        // A block without a fan around the edge adds nothing.
        if (!fan) continue;
        for (const auto vertex : fan->ring) {
            const auto unique_vertex =
                model.unique_vertex({block.component_id(), vertex});
            // A ring vertex that several blocks hold can be listed once for each block whose fan
            // contains it.
            if (keep(model.component_mesh_vertices(unique_vertex)) &&
                !element_vertices.has_mapping_output(unique_vertex)) {
                vertices.push_back(unique_vertex);
            }
        }
    }
    return vertices;
}

}  // namespace

std::vector<index_t> free_fan_vertices(
    const BRep& model, const BijectiveMapping<index_t, index_t>& element_vertices,
    const std::array<index_t, 4>& corners) {
    // A single holder: the block whose mesh it was found in, and no other component.
    return fan_vertices(model, element_vertices, corners,
                        [](const auto& holders) { return holders.size() == 1; });
}

std::vector<index_t> surface_fan_vertices(
    const BRep& model, const BijectiveMapping<index_t, index_t>& element_vertices,
    const std::array<index_t, 4>& corners) {
    return fan_vertices(model, element_vertices, corners, [](const auto& holders) {
        // Any holder that is neither a surface nor a block rejects the vertex; exactly one surface
        // is required, with any number of blocks.
        index_t nb_surfaces = 0;
        for (const auto& holder : holders) {
            const auto& type = holder.component_id.type();
            if (type == ComponentType::surface()) {
                ++nb_surfaces;
            } else if (type != ComponentType::block()) {
                return false;
            }
        }
        return nb_surfaces == 1;
    });
}

bool relocate_fan_vertex(BRepGeometricModifier& modifier,
                         const BijectiveMapping<index_t, index_t>& element_vertices,
                         const Surface3D& surface, const PolygonEdge& edge,
                         const std::array<index_t, 4>& corners) {
    const auto& model = modifier.model();
    // Only free vertices move, so no surface, line or corner point is displaced; each vertex's
    // targets are tried in order, and targets the move check refuses are skipped.
    for (const auto unique_vertex : free_fan_vertices(model, element_vertices, corners)) {
        const auto start = detail::unique_vertex_point(model, unique_vertex);
        for (const auto& target : relocation_targets(model, start, corners)) {
            if (!is_move_unique_vertex_valid(model, unique_vertex, target)) continue;
            modifier.move_unique_vertex(unique_vertex, target);
            // The first move that makes the swap valid is kept. Otherwise the vertex returns to
            // its start before the next target, so on false every moved point is back where it
            // was.
            if (is_swap_edge_valid(model, surface, edge)) return true;
            modifier.move_unique_vertex(unique_vertex, start);
        }
    }
    return false;
}

}  // namespace ostra::internal
