/*
 * Gathers, for a split of the simplex spanned by some unique vertices, the elements of each line,
 * surface and block mesh that hold that simplex. split_cavities walks the component mesh vertices
 * of the first unique vertex and skips components of too low a dimension. It hands each remaining
 * component to a helper that visits the elements around that mesh vertex, matches the other unique
 * vertices through the model's vertex identifier, and files each matching element under a cavity
 * keyed by component and matched mesh vertices. The two accessors then turn a cavity back into its
 * mesh and an element into its vertices, choosing by the component's dimension.
 */
#include "platform/modification/split_cavity.h"

#include <algorithm>
#include <array>

#include "absl/strings/str_cat.h"
#include "platform/core/basic/attribute.h"
#include "platform/core/basic/open_ostra_exception.h"
#include "platform/modification/element_star.h"

namespace ostra::detail {
namespace {

template <typename Component>
void add_component_cavities(const BRep& model, const Component& component, index_t vertex,
                            absl::Span<const index_t> unique_vertices,
                            SplitCavities& cavities) {
    // bound maps each mesh vertex of this component to its unique vertex, and all matching below
    // goes through it.
    const auto& id = component.component_id();
    const auto bound = model.vertex_identifier().component_unique_vertices(id);
    // The elements whose unique vertices include all the simplex's; each must
    // itself be a simplex of the component's dimension.
    visit_elements_around(
        component.mesh(), vertex,
        [&](index_t element, absl::Span<const index_t> vertices) {
            // Most elements around the vertex miss another simplex vertex and
            // leave at the first miss, before anything is stored.
            std::array<index_t, 4> found_vertices;
            // For each unique vertex in order, the first element vertex bound to it is taken, so
            // found_vertices keeps the order of unique_vertices and equal matches build equal
            // tuples. Its four slots cover the simplex of at most four vertices.
            for (std::size_t s = 0; s < unique_vertices.size(); ++s) {
                const auto found = std::find_if(
                    vertices.begin(), vertices.end(),
                    [&](index_t v) { return bound[v] == unique_vertices[s]; });
                if (found == vertices.end()) return;
                found_vertices[s] = *found;
            }
            const absl::Span<const index_t> simplex_vertices{found_vertices.data(),
                                                             unique_vertices.size()};
            // Tested only after a full match, so non-simplicial elements that do not hold the
            // simplex pass without error. A surface (dimension 2) allows 3 vertices: a quad
            // holding the split edge throws.
            if (vertices.size() > static_cast<std::size_t>(id.type().dimension()) + 1) {
                throw OpenOstraPlatformException(
                    "Modification",
                    absl::StrCat("[split_cavities] Component ", id.id().string(),
                                 " has a non-simplicial element around the split"));
            }
            // Cavities are keyed by component and the ordered mesh vertex tuple, so one component
            // gets separate cavities when different mesh vertices stand for the same unique
            // vertices.
            const auto same_simplex = [&](const SplitCavity& cavity) {
                return cavity.component == id &&
                       std::equal(cavity.simplex_vertices.begin(),
                                  cavity.simplex_vertices.end(), simplex_vertices.begin(),
                                  simplex_vertices.end());
            };
            auto cavity = std::find_if(cavities.begin(), cavities.end(), same_simplex);
            if (cavity == cavities.end()) {
                cavities.push_back(
                    {id, {simplex_vertices.begin(), simplex_vertices.end()}, {}});
                // Taken after push_back, since growing the vector can move its storage and
                // invalidate earlier iterators.
                cavity = std::prev(cavities.end());
            }
            // Keeps each element listed once per cavity, however often it is visited.
            if (std::find(cavity->elements.begin(), cavity->elements.end(), element) ==
                cavity->elements.end()) {
                cavity->elements.push_back(element);
            }
        });
}

}  // namespace

SplitCavities split_cavities(const BRep& model,
                             absl::Span<const index_t> unique_vertices) {
    SplitCavities cavities;
    for (const auto& [component_id, vertex] :
         model.component_mesh_vertices(unique_vertices.front())) {
        const auto& id = component_id.id();
        const auto dimension = component_id.type().dimension();
        // Elements of lower dimension cannot hold the simplex.
        if (static_cast<std::size_t>(dimension) + 1 < unique_vertices.size()) continue;
        switch (dimension) {
            case 1:
                add_component_cavities(model, model.line(id), vertex, unique_vertices,
                                       cavities);
                break;
            case 2:
                add_component_cavities(model, model.surface(id), vertex, unique_vertices,
                                       cavities);
                break;
            case 3:
                add_component_cavities(model, model.block(id), vertex, unique_vertices,
                                       cavities);
                break;
            // Any other dimension adds no cavity.
            default:
                break;
        }
    }
    return cavities;
}

const VertexSet<3>& cavity_mesh(const BRep& model, const SplitCavity& cavity) {
    const auto& id = cavity.component.id();
    switch (cavity.component.type().dimension()) {
        case 1:
            return model.line(id).mesh();
        case 2:
            return model.surface(id).mesh();
        // Every dimension other than 1 and 2 is read as a block; cavities from split_cavities are
        // only of lines, surfaces or blocks.
        default:
            return model.block(id).mesh();
    }
}

absl::InlinedVector<index_t, 4> cavity_element_vertices(const BRep& model,
                                                        const SplitCavity& cavity,
                                                        index_t element) {
    const auto& id = cavity.component.id();
    switch (cavity.component.type().dimension()) {
        case 1: {
            const auto vertices = model.line(id).mesh().edge_vertices(element);
            // Copies the element's vertices in the mesh's own order, which need not match the
            // order of simplex_vertices.
            return {vertices.begin(), vertices.end()};
        }
        case 2: {
            const auto vertices = model.surface(id).mesh().polygon_vertices(element);
            return {vertices.begin(), vertices.end()};
        }
        default: {
            const auto vertices = model.block(id).mesh().polyhedron_vertices(element);
            return {vertices.begin(), vertices.end()};
        }
    }
}

}  // namespace ostra::detail
