/*
 * Resamples each block of the sampled model, guided by its element-model block. sample_blocks runs
 * one HexSampler per block. The HexSampler first inserts the element block's vertices into the
 * block mesh, then runs a TetraSampler and inserts the points it returns. The TetraSampler is a
 * MeshedBlockSampler whose seeds also include the element hexahedra's barycentres and whose
 * starting front also includes their border quads. Both insertions find the tetrahedra that
 * replaced a given one through the data's record of updated tetrahedra.
 */
#include "brep/block_sampling.h"

#include <vector>

#include "brep/element_vertex_sampling.h"
#include "brep/solid_inserter.h"
#include "platform/core/basic/progress_logger.h"
#include "platform/core/geometry/point_distance.h"
#include "platform/remeshing/meshed_block_sampler.h"

namespace ostra::internal {
namespace {

// The library's block sampler, seeded and started along the element
// hexahedra.
class TetraSampler final : public MeshedBlockSampler {
public:
    TetraSampler(HybridSamplingData<BRep>& data, const Block3D& block,
                 const SolidMesh<3>& element_mesh)
        : MeshedBlockSampler(data, block),
          data_(data),
          model_(data.model().brep()),
          metric_(data.metric()),
          block_(block),
          element_mesh_(element_mesh) {}

    void add_initial_points() override {
        const auto& mesh = block_.mesh();
        // Only block vertices whose unique model vertex the data has tagged seed the cells.
        for (index_t vertex = 0; vertex < mesh.nb_vertices(); ++vertex) {
            if (data_.is_vertex_tagged(model_.unique_vertex({block_.component_id(), vertex}))) {
                add_point_to_cells(mesh.point(vertex));
            }
        }
        // Adds one extra seed per element hexahedron, at its barycentre.
        for (index_t polyhedron = 0; polyhedron < element_mesh_.nb_polyhedra(); ++polyhedron) {
            add_point_to_cells(element_mesh_.polyhedron_barycenter(polyhedron));
        }
    }

    std::vector<Triangle> initial_queue_elements() override {
        auto queue = MeshedBlockSampler::initial_queue_elements();
        for (index_t polyhedron = 0; polyhedron < element_mesh_.nb_polyhedra(); ++polyhedron) {
            for (local_index_t f = 0; f < element_mesh_.nb_polyhedron_facets(polyhedron); ++f) {
                const PolyhedronFacet facet{polyhedron, f};
                // Only border facets of the element mesh join the front; each is taken as a quad
                // with vertices 0-3 and split along the diagonal 0-2 into two triangles.
                if (!element_mesh_.is_polyhedron_facet_on_border(facet)) continue;
                const auto vertices = element_mesh_.polyhedron_facet_vertices(facet);
                const auto point = [&](std::size_t i) { return element_mesh_.point(vertices[i]); };
                queue.emplace_back(point(0), point(1), point(2));
                queue.emplace_back(point(0), point(2), point(3));
            }
        }
        return queue;
    }

    // The triangles (point, a, b) for each pair of neighbours that are neither
    // one point nor too far apart to share a front triangle, in metric units
    // at `point`.
    std::vector<Triangle> compute_new_elements(absl::Span<const Point<3>> neighbours,
                                               const Point<3>& point) override {
        // Neighbours are compared in the metric's coordinate system at `point`, so SAME_POINT and
        // NEIGHBOURHOOD are lengths in metric units, not model lengths.
        const auto system = metric_.coordinate_system(point);
        std::vector<Point<3>> coordinates;
        coordinates.reserve(neighbours.size());
        for (const auto& neighbour : neighbours) coordinates.push_back(system.coordinates(neighbour));
        std::vector<Triangle> triangles;
        for (std::size_t i = 0; i < neighbours.size(); ++i) {
            for (std::size_t j = i + 1; j < neighbours.size(); ++j) {
                const double distance = point_point_distance(coordinates[i], coordinates[j]);
                // Pairs closer than SAME_POINT count as one point, and pairs at NEIGHBOURHOOD or
                // farther give no triangle; every one of the n(n-1)/2 pairs is checked, so four
                // neighbours give at most six triangles.
                if (distance > SAME_POINT && distance < NEIGHBOURHOOD) {
                    triangles.emplace_back(point, neighbours[i], neighbours[j]);
                }
            }
        }
        return triangles;
    }

private:
    HybridSamplingData<BRep>& data_;
    const BRep& model_;
    const Metric<3>& metric_;
    const Block3D& block_;
    const SolidMesh<3>& element_mesh_;
};

// Resamples one block of the sampled model along its element-model block.
class HexSampler {
public:
    // The element block is the one that the "Block" component mapping sends this block's id to,
    // and the host mapping is the one recorded for that element block.
    HexSampler(HybridSamplingData<BRep>& data, const Block3D& block)
        : data_(data),
          block_(block),
          element_block_(data.elements().brep.block(
              data.elements().component_mapping.mapping("Block").in_to_out(block.id()))),
          host_mapping_(data.elements().block_host_mappings.at(element_block_.id())) {}

    // The tetrahedra of the block's current mesh that replaced a tetrahedron.
    auto updated_tetrahedra() const {
        // The lambda captures this, so it must not be called once the HexSampler is gone.
        return [this](index_t tetrahedron) {
            return data_.updated_tetrahedra(block_, tetrahedron);
        };
    }

    void sample() {
        // Element vertices go in first, so the TetraSampler works on the block mesh as that
        // insertion left it.
        sample_element_vertices();
        auto points = TetraSampler{data_, block_, element_block_.mesh()}.sample();
        SolidInserter inserter{data_.model().brep(), data_.modifier(), block_};
        insert_sampled_points(data_, inserter, points, updated_tetrahedra());
    }

private:
    void sample_element_vertices() {
        SolidInserter inserter{data_.model().brep(), data_.modifier(), block_};
        internal::sample_element_vertices(
            data_, inserter, block_.component_id(),
            {element_block_.component_id(), element_block_.mesh(), host_mapping_},
            updated_tetrahedra(), [](index_t, index_t) {});
    }

    HybridSamplingData<BRep>& data_;
    const Block3D& block_;
    const Block3D& element_block_;
    const GenericMapping<index_t, index_t>& host_mapping_;
};

}  // namespace

void sample_blocks(HybridSamplingData<BRep>& data) {
    const auto& model = data.model().brep();
    ProgressLogger progress{0, "Sampling blocks", model.nb_blocks()};
    for (const auto& block : model.blocks()) {
        HexSampler{data, block}.sample();
        progress.increment();
    }
}

}  // namespace ostra::internal
