/*
 * Lists decimation candidates by scanning every unique vertex in index order. It skips the
 * background model's macro vertices and those no active element holds; the latter are judged on
 * the vertex's first component binding alone.
 */
#include "platform/background/background_brep_all_non_macro_vertex.h"

namespace ostra {

BackgroundBRepAllNonMacroVertex::BackgroundBRepAllNonMacroVertex(
    const BackgroundBRep& model)
    : model_(model) {}

namespace {

// Whether an active element holds the unique vertex: a vertex collapsed away
// stays bound to isolated mesh vertices until the clean, and is gone.
bool is_in_use(const BRep& model, index_t unique_vertex) {
    const auto& vertices = model.component_mesh_vertices(unique_vertex);
    if (vertices.empty()) return false;
    // Only the first binding is looked at: a collapsed vertex loses its elements in every
    // component together, so one component decides.
    const auto& vertex = vertices.front();
    const auto& id = vertex.component_id.id();
    const auto& type = vertex.component_id.type();
    // A corner vertex has no elements to lose and counts as in use.
    if (type == ComponentType::corner()) return true;
    if (type == ComponentType::line()) {
        return !model.line(id).mesh().edges_around_vertex(vertex.vertex).empty();
    }
    if (type == ComponentType::surface()) {
        return !model.surface(id).mesh().polygons_around_vertex(vertex.vertex).empty();
    }
    // Any other type is taken as a block, which is in use while a polyhedron surrounds the vertex.
    return !model.block(id).mesh().polyhedra_around_vertex(vertex.vertex).empty();
}

}  // namespace

std::vector<index_t> BackgroundBRepAllNonMacroVertex::candidates() const {
    const auto& brep = model_.brep();
    std::vector<index_t> result;
    for (index_t unique_vertex = 0; unique_vertex < brep.nb_unique_vertices();
         ++unique_vertex) {
        // The cheap tag test runs first, so the mesh queries run only for untagged vertices.
        if (!model_.is_macro_vertex(unique_vertex) && is_in_use(brep, unique_vertex)) {
            result.push_back(unique_vertex);
        }
    }
    return result;
}

}  // namespace ostra
