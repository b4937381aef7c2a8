#include "platform/background/background_brep_all_non_macro_vertex.h"

namespace ostra {

BackgroundBRepAllNonMacroVertex::BackgroundBRepAllNonMacroVertex(
    const BackgroundBRep& model)
    : model_(model) {}

std::vector<index_t> BackgroundBRepAllNonMacroVertex::candidates() const {
    const auto& brep = model_.brep();
    std::vector<index_t> result;
    for (index_t unique_vertex = 0; unique_vertex < brep.nb_unique_vertices();
         ++unique_vertex) {
        if (!model_.is_macro_vertex(unique_vertex) &&
            !brep.component_mesh_vertices(unique_vertex).empty()) {
            result.push_back(unique_vertex);
        }
    }
    return result;
}

}  // namespace ostra
