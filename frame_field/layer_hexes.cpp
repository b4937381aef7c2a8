/*
 * Adds one layer of hexahedra on the border of a hexahedral set by joining each border quadrangle
 * to existing vertices about one target size outward. Block membership of vertices, computed at
 * construction, picks each facet's block and restricts which outer vertices may close it. Ray
 * tracing against the field's BRep picks the block each new hexahedron is mapped to. New hexahedra
 * only reuse existing vertices, so the point search and vertex-block attribute built in the
 * constructor stay valid, and only hexahedra present before run are extended.
 */
#include "frame_field/layer_hexes.h"

#include <absl/container/flat_hash_map.h>

#include "frame_field/vertex_blocks.h"
#include "platform/core/geometry/coordinate_system.h"
#include "platform/core/mesh/cell_descriptor.h"
#include "platform/core/mesh/hybrid_solid_builder.h"
#include "platform/core/model/brep_ray_tracing.h"

namespace ostra::detail {
namespace {

// Per block, the blocks sharing a boundary surface with it, itself included.
absl::flat_hash_map<uuid, BlockSet> block_neighbours(const BRep& brep) {
    // Blocks touching only along lines or at corners are not neighbours, since only boundary
    // surfaces are followed.
    absl::flat_hash_map<uuid, BlockSet> neighbours;
    for (const auto& block : brep.blocks()) {
        auto& set = neighbours[block.id()];
        for (const auto& surface : brep.boundaries(block)) {
            for (const auto& incident : brep.incidences(surface))
                set.insert(incident.id());
        }
    }
    return neighbours;
}

class LayerPass {
public:
    // Members are initialised in declaration order, so hexes_ is bound before builder_ and
    // hex_search_ read it.
    LayerPass(const FrameField& field, const NNSearch<3>& vertex_search, HexSet& set,
              const LayerHexOptions& options)
        : options_(options),
          field_(field),
          vertex_search_(vertex_search),
          set_(set),
          hexes_(*set.hexes),
          builder_(HybridSolidBuilder<3>::create(hexes_)),
          hex_search_(hexes_.points()),
          vertex_blocks_(fill_vertex_blocks(set)),
          block_neighbours_(block_neighbours(field.brep())),
          ray_tracing_(field.brep()) {}

    void run() {
        // nb_hexes is read once, so hexahedra added during the loop are never extended themselves.
        const auto nb_hexes = hexes_.nb_polyhedra();
        for (index_t h = 0; h < nb_hexes; ++h) {
            for (local_index_t f = 0; f < 6; ++f) add_layer_hex({h, f});
        }
    }

private:
    void add_layer_hex(const PolyhedronFacet& facet) {
        if (!hexes_.is_polyhedron_facet_on_border(facet)) return;
        const auto normal = hexes_.polyhedron_facet_normal(facet);
        if (!normal) return;
        const auto q = hexes_.polyhedron_facet_vertices(facet);
        // The facet's vertices, reordered as q[2], q[1], q[0], q[3] to reverse its orientation,
        // become the new hexahedron's bottom face, with the outer vertices on top in the same
        // order.
        const std::array<index_t, 4> bottom{q[2], q[1], q[0], q[3]};
        const auto block = facet_block(bottom);
        // A facet whose vertices share no block is skipped.
        if (!block) return;
        std::array<index_t, 8> vertices{bottom[0], bottom[1], bottom[2], bottom[3]};
        for (local_index_t k = 0; k < 4; ++k) {
            const auto outer = find_outer_vertex(bottom[k], *normal, *block);
            // If any corner has no outer vertex, the facet gets no layer hexahedron.
            if (!outer) return;
            vertices[4 + k] = *outer;
        }
        Point<3> centre;
        for (const auto v : vertices) centre += hexes_.point(v);
        centre /= 8.;
        // A hexahedron whose centre matches one already added in this pass is skipped, so a layer
        // cell reached again is not duplicated.
        for (const auto& existing : layer_centres_) {
            if (existing.inexact_equal(centre)) return;
        }
        const Block3D* host = nullptr;
        // The host is the first input block containing the centre, and a centre outside every
        // block drops the hexahedron.
        for (const auto& candidate : field_.brep().blocks()) {
            if (ray_tracing_.is_point_inside_block(centre, candidate)) {
                host = &candidate;
                break;
            }
        }
        if (host == nullptr) return;
        layer_centres_.push_back(centre);
        const auto hexahedron = builder_->create_hexahedron(vertices);
        set_.hex_blocks.map(hexahedron, host->id());
        update_adjacencies(hexahedron, vertices);
    }

    // The block of the first vertex lying in a single block, or else a block
    // holding all four vertices.
    std::optional<uuid> facet_block(const std::array<index_t, 4>& vertices) const {
        // counts grows by one per vertex listing a block, so a count of 4 means all four vertices
        // list it; vertices in no block add nothing.
        absl::flat_hash_map<uuid, index_t> counts;
        for (const auto vertex : vertices) {
            const auto& blocks = vertex_blocks_->value(vertex);
            if (blocks.size() == 1) return blocks[0];
            for (const auto& block : blocks) {
                if (++counts[block] == 4) return block;
            }
        }
        return std::nullopt;
    }

    // An existing vertex one target size beyond `vertex` against the facet's
    // inward `normal`, in `block` or a block next to it.
    std::optional<index_t> find_outer_vertex(index_t vertex, const Vector<3>& normal,
                                             const uuid& block) const {
        const auto& point = hexes_.point(vertex);
        const auto& frame = field_.frame(vertex_search_.closest_neighbor(point));
        const CoordinateSystem<3> system{Point<3>{}, frame};
        // g is the length of the normal in the frame's coordinates, so the target lies 1/g from
        // the point along the unit normal and the search radius is outer_vertex_reach / g; e.g. g
        // = 4 gives a step of 0.25.
        const double g =
            Vector<3>{system.coordinates(Point<3>{normal.values()})}.length();
        const auto target = point - (normal / normal.length()) / g;
        const auto& neighbours = block_neighbours_.at(block);
        // The first neighbour returned that lies in block, or in a block neighbouring it, is
        // taken.
        for (const auto candidate :
             hex_search_.radius_neighbors(target, options_.outer_vertex_reach / g)) {
            const auto& blocks = vertex_blocks_->value(candidate);
            if (blocks.contains(block)) return candidate;
            for (const auto& other : blocks) {
                if (neighbours.contains(other)) return candidate;
            }
        }
        return std::nullopt;
    }

    // Recomputes the adjacencies of the new hexahedron and of those sharing
    // four vertex positions with it.
    void update_adjacencies(index_t hexahedron, const std::array<index_t, 8>& vertices) {
        std::vector<index_t> around{hexahedron};
        // Only hexahedra sharing an edge with the new one by vertex index are considered, then
        // filtered by shares_a_face.
        for (const auto& [a, b] : HEXAHEDRON_DESCRIPTOR.edge_vertices) {
            for (const auto other :
                 hexes_.polyhedra_around_edge({vertices[a], vertices[b]})) {
                if (std::find(around.begin(), around.end(), other) != around.end())
                    continue;
                if (shares_a_face(other, vertices)) around.push_back(other);
            }
        }
        // Adjacencies are recomputed only for these hexahedra rather than for the whole mesh.
        builder_->compute_polyhedron_adjacencies(around);
    }

    bool shares_a_face(index_t other, const std::array<index_t, 8>& vertices) const {
        index_t count = 0;
        // Vertices are compared by position, not index, and the break counts each vertex of other
        // at most once, so four coincident positions mean a shared face.
        for (const auto vertex : hexes_.polyhedron_vertices(other)) {
            const auto& point = hexes_.point(vertex);
            for (const auto mine : vertices) {
                if (point.inexact_equal(hexes_.point(mine))) {
                    if (++count == 4) return true;
                    break;
                }
            }
        }
        return false;
    }

    LayerHexOptions options_;
    const FrameField& field_;
    const NNSearch<3>& vertex_search_;
    HexSet& set_;
    HybridSolid<3>& hexes_;
    std::unique_ptr<HybridSolidBuilder<3>> builder_;
    NNSearch<3> hex_search_;
    std::shared_ptr<VariableAttribute<BlockSet>> vertex_blocks_;
    absl::flat_hash_map<uuid, BlockSet> block_neighbours_;
    BRepRayTracing ray_tracing_;
    std::vector<Point<3>> layer_centres_;
};

}  // namespace

void add_layer_hexes(const FrameField& field, const NNSearch<3>& vertex_search,
                     HexSet& set, const LayerHexOptions& options) {
    LayerPass{field, vertex_search, set, options}.run();
}

}  // namespace ostra::detail
