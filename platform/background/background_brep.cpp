/*
 * Couples the caller's model with a tag per unique vertex that marks macro vertices. The tag
 * vector grows on tagging and is rebuilt on renumbering, so the tags follow the model's unique
 * vertex count.
 */
#include "platform/background/background_brep.h"

#include "absl/strings/str_cat.h"
#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/model/brep_clone.h"

namespace ostra {

BackgroundBRep::BackgroundBRep(BRep& model) : model_(model) {}

BRep BackgroundBRep::clone_brep() const {
    return clone(model_);
}

void BackgroundBRep::tag_macro_vertices(absl::Span<const index_t> unique_vertices) {
    const index_t nb_unique_vertices = model_.nb_unique_vertices();
    for (const auto unique_vertex : unique_vertices) {
        // Every index is checked before any tag is set, so a bad span leaves the tags as they
        // were.
        if (unique_vertex >= nb_unique_vertices) {
            throw OpenOstraPlatformException(
                "Background",
                absl::StrCat("[BackgroundBRep::tag_macro_vertices] No unique vertex ",
                             unique_vertex));
        }
    }
    // The vector only grows here; vertices beyond its end read as untagged.
    if (macro_vertices_.size() < nb_unique_vertices)
        macro_vertices_.resize(nb_unique_vertices);
    for (const auto unique_vertex : unique_vertices)
        macro_vertices_[unique_vertex] = true;
}

void BackgroundBRep::renumber_macro_vertices(absl::Span<const index_t> old_to_new) {
    std::vector<bool> renumbered(model_.nb_unique_vertices());
    // Old indices beyond either span are dropped. A kept index must be below the model's current
    // count, or at() throws std::out_of_range. For example, tags on 0 and 2 with old_to_new
    // {NO_ID, 0, 1} leave only new vertex 1 tagged.
    for (index_t old = 0; old < macro_vertices_.size() && old < old_to_new.size();
         ++old) {
        const auto renamed = old_to_new[old];
        if (macro_vertices_[old] && renamed != NO_ID) renumbered.at(renamed) = true;
    }
    macro_vertices_ = std::move(renumbered);
}

}  // namespace ostra
