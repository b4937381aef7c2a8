#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "brep/ostra_hybrid_brep_exception.h"
#include "common/export.h"
#include "platform/core/model/brep.h"

namespace ostra {

// A model or a target size the remeshing entry points refuse before they
// change anything: the message lists, one per line, each component and what
// is wrong with it (or the size and why it cannot be used). Code 1.
class OSTRA_HYBRID_API RemeshInputError : public OstraHybridBRepException {
public:
    RemeshInputError(const std::vector<std::string>& problems, bool skippable);
    RemeshInputError(RemeshInputError&& other) noexcept;
    ~RemeshInputError() override;

    // Whether every problem comes from a check the options can turn off
    // (the topology check, the element-count limit).
    bool skippable() const { return skippable_; }

private:
    bool skippable_;
};

struct RemeshInputCheckOptions {
    // Off, the topology check is skipped and the computation runs at the
    // caller's own risk on inverted or flat elements, surfaces that are not
    // made of block facets, empty components and the like.
    bool check_topology{true};
    // The most elements a target size may ask for: far more than memory
    // holds, while a size tiny for its model (or a model stretched by a wild
    // coordinate) would otherwise run for hours before failing.
    double max_elements{1e8};
};

// Throws RemeshInputError listing every reason why the remesh cannot work
// on `model`:
//  - it has no block, or a block not meshed with tetrahedra only;
//  - a vertex coordinate is not finite or not below 1e100 in magnitude (the
//    lengths, areas and volumes computed from it would not be finite);
//  - when `options` ask for it, check_brep_topology finds a problem.
// The first two are always checked: nothing can be computed without them.
OSTRA_HYBRID_API void check_remesh_model(const BRep& model,
                                         const RemeshInputCheckOptions& options);

// Throws RemeshInputError naming `size` when it is not a finite positive
// length, when it exceeds the model's extent (its bounding-box diagonal) a
// thousand times over (the computation's tolerances, relative to the size,
// then swallow the whole part), or when it would give more than
// options.max_elements elements for the model's volume.
// \pre check_remesh_model(model, ...) passed.
OSTRA_HYBRID_API void check_remesh_size(const BRep& model, double size,
                                        const RemeshInputCheckOptions& options);

// Throws RemeshInputError naming `attribute_name` when no block of `model`
// has a double vertex attribute of that name (the field would then follow
// nothing, silently).
OSTRA_HYBRID_API void check_remesh_attribute(const BRep& model,
                                             std::string_view attribute_name);

}  // namespace ostra
