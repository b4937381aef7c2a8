/*
 * Remeshes each block of the sampled model by following the element-model block that stands for
 * it. sample_blocks finds that element block through the component mapping and hands both blocks
 * to sample_component. sample_component first inserts the element vertices with a SolidInserter,
 * then keeps the points TetraSampler gives. TetraSampler is the library's meshed block sampler
 * with its seeding and its starting front taken from the element hexahedra. For each insertion,
 * the tetrahedra to try first come from data.updated_tetrahedra, given the block and the hosting
 * tetrahedron.
 */
#include "brep/sampling/block_sampling.h"

#include <vector>

#include "brep/sampling/component_sampling.h"
#include "brep/sampling/solid_inserter.h"
#include "platform/core/basic/progress_logger.h"
#include "platform/remeshing/meshed_block_sampler.h"
#include "platform/remeshing/tagged_vertex_points.h"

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
          block_(block),
          element_mesh_(element_mesh) {}

    // Replaces the base class's seeding instead of extending it: first the block's tagged vertex
    // points, then one barycenter per element polyhedron.
    void add_initial_points() override {
        for (const auto& point : detail::tagged_vertex_points(data_, block_)) {
            add_point_to_cells(point);
        }
        for (index_t polyhedron = 0; polyhedron < element_mesh_.nb_polyhedra();
             ++polyhedron) {
            add_point_to_cells(element_mesh_.polyhedron_barycenter(polyhedron));
        }
    }

    // Keeps the base class's starting queue and appends two triangles for each border facet of the
    // element mesh.
    std::vector<Triangle> initial_queue_elements() override {
        auto queue = MeshedBlockSampler::initial_queue_elements();
        for (index_t polyhedron = 0; polyhedron < element_mesh_.nb_polyhedra();
             ++polyhedron) {
            for (local_index_t f = 0; f < element_mesh_.nb_polyhedron_facets(polyhedron);
                 ++f) {
                const PolyhedronFacet facet{polyhedron, f};
                if (!element_mesh_.is_polyhedron_facet_on_border(facet)) continue;
                const auto vertices = element_mesh_.polyhedron_facet_vertices(facet);
                const auto point = [&](std::size_t i) {
                    return element_mesh_.point(vertices[i]);
                };
                // Each border facet is read as a quad and split along its 0–2 diagonal, so
                // vertices (0,1,2,3) give triangles (0,1,2) and (0,2,3).
                queue.emplace_back(point(0), point(1), point(2));
                queue.emplace_back(point(0), point(2), point(3));
            }
        }
        return queue;
    }

private:
    HybridSamplingData<BRep>& data_;
    const BRep& model_;
    const Block3D& block_;
    const SolidMesh<3>& element_mesh_;
};

}  // namespace

void sample_blocks(HybridSamplingData<BRep>& data) {
    const auto& model = data.model().brep();
    ProgressLogger progress{1, "blocks", model.nb_blocks()};
    for (const auto& block : model.blocks()) {
        const auto& elements = data.elements();
        // in_to_out turns the model block's id into the id of its element block through the
        // "Block" mapping.
        const auto& element_block = elements.brep.block(
            elements.component_mapping.mapping("Block").in_to_out(block.id()));
        sample_component<SolidInserter, TetraSampler>(
            data, block, element_block, elements.block_host_mappings,
            [&data, &block](index_t tetrahedron) {
                return data.updated_tetrahedra(block, tetrahedron);
            });
        progress.increment();
    }
}

}  // namespace ostra::internal
