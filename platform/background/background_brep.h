#pragma once

#include <vector>

#include "absl/types/span.h"
#include "platform/core/basic/export.h"
#include "platform/core/model/brep.h"

namespace ostra {

// The working model of a remeshing run: the caller's model, modified in
// place, plus the macro vertices (unique vertices the remeshing placed on
// purpose and that decimation must keep). The caller's model must outlive it;
// once the run is over the model is an ordinary model again.
class OPENOSTRA_API BackgroundBRep {
public:
    explicit BackgroundBRep(BRep& model);
    BackgroundBRep(const BackgroundBRep&) = delete;
    BackgroundBRep& operator=(const BackgroundBRep&) = delete;

    const BRep& brep() const { return model_; }
    BRep& modifiable_brep() { return model_; }

    // A deep copy of the model as it stands, as an ordinary model (the
    // working state stays here).
    BRep clone_brep() const;

    // Unique vertices created after the last call are untagged.
    bool is_macro_vertex(index_t unique_vertex) const {
        return unique_vertex < macro_vertices_.size() && macro_vertices_[unique_vertex];
    }
    // Throws OpenOstraException for an index that is not a unique vertex of
    // the model.
    void tag_macro_vertices(absl::Span<const index_t> unique_vertices);
    // Keeps the tags in step with a renumbering of the unique vertices
    // (old-to-new, NO_ID for removed ones).
    void renumber_macro_vertices(absl::Span<const index_t> old_to_new);

private:
    BRep& model_;
    std::vector<bool> macro_vertices_;
};

}  // namespace ostra
