/*
 * Runs the shared component sampling on each surface of the model, with a SurfaceInserter and a
 * TriangleSampler built over the matching surface of the element model. TriangleSampler changes
 * only how the library sampler starts: which points it seeds and which segments it queues first.
 * Both come from tagged line vertices and the element polygons. Surfaces are processed one after
 * another, and each is counted in the progress log.
 */
#include "brep/sampling/surface_sampling.h"

#include <vector>

#include "brep/sampling/component_sampling.h"
#include "brep/sampling/line_walk.h"
#include "brep/sampling/surface_inserter.h"
#include "platform/core/basic/progress_logger.h"
#include "platform/remeshing/surface_sampler_3d.h"
#include "platform/remeshing/tagged_vertex_points.h"

namespace ostra::internal {
namespace {

// The library's surface sampler, seeded and started along the element
// quadrangles.
class TriangleSampler final : public SurfaceSampler3D {
public:
    TriangleSampler(HybridSamplingData<BRep>& data, const Surface3D& surface,
                    const SurfaceMesh<3>& element_mesh)
        : SurfaceSampler3D(data, surface),
          data_(data),
          model_(data.model().brep()),
          surface_(surface),
          element_mesh_(element_mesh) {}

    void add_initial_points() override {
        // Tagged vertices are seeded first, then one barycentre per element polygon.
        for (const auto& point : detail::tagged_vertex_points(data_, surface_)) {
            add_point_to_cells(point);
        }
        for (index_t polygon = 0; polygon < element_mesh_.nb_polygons(); ++polygon) {
            add_point_to_cells(element_mesh_.polygon_barycenter(polygon));
        }
    }

    std::vector<Edge> initial_queue_elements() override {
        std::vector<Edge> queue;
        for (const auto& line : model_.boundaries(surface_)) add_macro_edges(line, queue);
        for (const auto& line : model_.internal_lines(surface_))
            add_macro_edges(line, queue);
        for (index_t polygon = 0; polygon < element_mesh_.nb_polygons(); ++polygon) {
            for (local_index_t e = 0; e < element_mesh_.nb_polygon_edges(polygon); ++e) {
                // Only border edges of the element mesh are queued; inner edges, shared between
                // element polygons, are not.
                if (!element_mesh_.is_edge_on_border({polygon, e})) continue;
                const auto [from, to] = element_mesh_.polygon_edge_vertices({polygon, e});
                queue.emplace_back(element_mesh_.point(from), element_mesh_.point(to));
            }
        }
        return queue;
    }

private:
    // The segments joining each tagged vertex of the line to the next tagged
    // vertex (or untagged free end) along each of its edges: every stretch
    // once from each end.
    void add_macro_edges(const Line3D& line, std::vector<Edge>& queue) const {
        const auto& mesh = line.mesh();
        for (index_t vertex = 0; vertex < mesh.nb_vertices(); ++vertex) {
            if (!is_tagged(line, vertex)) continue;
            for (const auto& start : mesh.edges_around_vertex(vertex)) {
                // Take a line t0-u-t1 with t0 and t1 tagged. The walk from t0 passes the untagged
                // u and stops at t1, queueing t0-t1; the walk from t1 queues t1-t0.
                const auto end = macro_edge_end(line, opposite_edge_vertex(start));
                queue.emplace_back(mesh.point(vertex), mesh.point(mesh.edge_vertex(end)));
            }
        }
    }

    EdgeVertex macro_edge_end(const Line3D& line, EdgeVertex current) const {
        const auto& mesh = line.mesh();
        while (!is_tagged(line, mesh.edge_vertex(current))) {
            const auto around = mesh.edges_around_vertex(mesh.edge_vertex(current));
            // One edge means a free end, so the walk stops there even when the vertex is untagged.
            if (around.size() == 1) break;
            // Of the two edges at the reached vertex, take the one not just arrived by and move to
            // its far end.
            const auto& next = around.front() == current ? around.back() : around.front();
            current = opposite_edge_vertex(next);
        }
        return current;
    }

    bool is_tagged(const Line3D& line, index_t vertex) const {
        // Tags are read on the unique vertex, so a vertex tagged through any component counts.
        return data_.is_vertex_tagged(
            model_.unique_vertex({line.component_id(), vertex}));
    }

    HybridSamplingData<BRep>& data_;
    const BRep& model_;
    const Surface3D& surface_;
    const SurfaceMesh<3>& element_mesh_;
};

}  // namespace

void sample_surfaces(HybridSamplingData<BRep>& data) {
    const auto& model = data.model().brep();
    ProgressLogger progress{1, "surfaces", model.nb_surfaces()};
    for (const auto& surface : model.surfaces()) {
        const auto& elements = data.elements();
        // The element surface is found by the surface's id, through the component mapping named
        // "Surface".
        const auto& element_surface = elements.brep.surface(
            elements.component_mapping.mapping("Surface").in_to_out(surface.id()));
        sample_component<SurfaceInserter, TriangleSampler>(
            data, surface, element_surface, elements.surface_host_mappings,
            [&data, &surface](index_t triangle) {
                return data.updated_triangles(surface, triangle);
            });
        progress.increment();
    }
}

}  // namespace ostra::internal
