#include "brep/sampling/block_sampling.h"

#include <mutex>
#include <vector>

#include "brep/sampling/component_sampling.h"
#include "brep/sampling/grown_lattice_points.h"
#include "brep/sampling/solid_inserter.h"
#include "platform/core/basic/logger.h"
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

    void add_initial_points() override {
        for (const auto& point : detail::tagged_vertex_points(data_, block_)) {
            add_point_to_cells(point);
        }
        for (index_t polyhedron = 0; polyhedron < element_mesh_.nb_polyhedra();
             ++polyhedron) {
            add_point_to_cells(element_mesh_.polyhedron_barycenter(polyhedron));
        }
        for (const auto& point : data_.front_seeds()) add_point_to_cells(point);
    }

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

void sample_blocks(HybridSamplingData<BRep>& data) { sample_blocks(data, 0, 0.); }

std::vector<index_t> sample_blocks(HybridSamplingData<BRep>& data,
                                   std::size_t lattice_layers, double lattice_clearance) {
    const auto& model = data.model().brep();
    ProgressLogger progress{1, "blocks", model.nb_blocks()};
    std::vector<index_t> lattice_vertices;
    for (const auto& block : model.blocks()) {
        const auto& elements = data.elements();
        const auto& element_block = elements.brep.block(
            elements.component_mapping.mapping("Block").in_to_out(block.id()));
        const auto first_candidates = [&data, &block](index_t tetrahedron) {
            return data.updated_tetrahedra(block, tetrahedron);
        };
        data.front_seeds().clear();
        const auto insert_lattice = [&] {
            if (lattice_layers == 0) return;
            auto lattice = grown_lattice_points(
                element_block.mesh(),
                dynamic_cast<const TetrahedralSolid<3>&>(block.mesh()), lattice_layers,
                lattice_clearance);
            const std::lock_guard lock{data.mutex()};
            SolidInserter inserter{model, data.modifier(), block};
            for (const auto& [point, tetrahedron] : lattice.points) {
                inserter.insert_point(point, first_candidates(tetrahedron));
            }
            data.tag_unique_vertices(inserter.new_unique_vertices());
            Logger::debug("[BlockSampling] Lattice points: ", lattice.points.size(),
                          " placed ", inserter.new_unique_vertices().size());
            data.front_seeds() = std::move(lattice.edge_middles);
            lattice_vertices.insert(lattice_vertices.end(),
                                    inserter.new_unique_vertices().begin(),
                                    inserter.new_unique_vertices().end());
        };
        sample_component<SolidInserter, TetraSampler>(data, block, element_block,
                                                      elements.block_host_mappings,
                                                      first_candidates, insert_lattice);
        progress.increment();
    }
    return lattice_vertices;
}

}  // namespace ostra::internal
