#include "frame_field/long_edge_refinement.h"

#include <algorithm>
#include <queue>
#include <tuple>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "platform/core/geometry/vector.h"
#include "platform/core/model/brep_builder.h"
#include "platform/modification/brep_geometric_modifier.h"

namespace ostra {
namespace {

// A block edge waiting for its split: its squared length, the block (by its
// place in the model's order) and its vertices.
using LongEdge = std::tuple<double, index_t, index_t, index_t>;

// The longest edge of the whole model goes first, so each split edge is the
// longest of every tetrahedron around it (longest-edge bisection): splitting
// each tetrahedron's own longest edge instead may keep halving the edges
// next to a longer one it never reaches, without end.
class LongEdgeRefinement {
public:
    LongEdgeRefinement(BRep& model, BRepBuilder& builder, double max_length)
        : model_(model),
          modifier_(model, builder),
          max_squared_length_(max_length * max_length) {
        for (const auto& block : model.blocks()) {
            const auto index = static_cast<index_t>(blocks_.size());
            block_indices_.emplace(block.id(), index);
            blocks_.push_back(&block);
            for (index_t t = 0; t < block.mesh().nb_polyhedra(); ++t) push_edges(index, t);
        }
    }

    index_t run() {
        index_t nb_splits = 0;
        while (!queue_.empty()) {
            const auto [length, block, a, b] = queue_.top();
            queue_.pop();
            if (split(block, a, b)) ++nb_splits;
        }
        modifier_.clean();
        return nb_splits;
    }

private:
    void push_edges(index_t block, index_t tetrahedron) {
        const auto& mesh = blocks_[block]->mesh();
        for (const auto& [a, b] : mesh.polyhedron_edges_vertices(tetrahedron)) {
            const auto length = Vector<3>{mesh.point(a), mesh.point(b)}.length2();
            if (length <= max_squared_length_) continue;
            const auto low = std::min(a, b);
            const auto high = std::max(a, b);
            // A split edge never comes back (a split only joins the new
            // vertex to the old ones), so an edge queued once is never
            // queued again: each of its tetrahedra would add it once more.
            if (queued_.insert({block, low, high}).second)
                queue_.emplace(length, block, low, high);
        }
    }

    // False when no active tetrahedron holds the edge.
    bool split(index_t block_index, index_t a, index_t b) {
        const auto& block = *blocks_[block_index];
        const auto& mesh = block.mesh();
        for (const auto& around : mesh.polyhedra_around_vertex(a)) {
            if (!modifier_.is_tetrahedron_active(block, around.polyhedron)) continue;
            // Most tetrahedra around `a` miss `b`: skipped before their edges are searched.
            const auto corners = mesh.polyhedron_vertices(around.polyhedron);
            if (std::find(corners.begin(), corners.end(), b) == corners.end()) continue;
            const auto edge = mesh.polyhedron_facet_edge_from_vertices({a, b}, around.polyhedron);
            if (!edge) continue;
            const auto middle = (mesh.point(a) + mesh.point(b)) * 0.5;
            const auto info = modifier_.split_edge(block, *edge, middle);
            for (const auto& [id, records] : info.component_records) {
                const auto changed = block_indices_.find(id);
                if (changed == block_indices_.end()) continue;
                for (const auto& record : records) {
                    for (const auto t : record.start_elements) push_edges(changed->second, t);
                    for (const auto t : record.end_elements) push_edges(changed->second, t);
                }
            }
            return true;
        }
        return false;
    }

    BRep& model_;
    BRepGeometricModifier modifier_;
    double max_squared_length_;
    std::vector<const Block3D*> blocks_;
    absl::flat_hash_map<uuid, index_t> block_indices_;
    std::priority_queue<LongEdge> queue_;
    absl::flat_hash_set<std::tuple<index_t, index_t, index_t>> queued_;
};

}  // namespace

index_t refine_long_edges(BRep& model, double max_length) {
    BRepBuilder builder{model};
    return LongEdgeRefinement{model, builder, max_length}.run();
}

}  // namespace ostra
