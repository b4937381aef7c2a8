#pragma once

#include <vector>

#include "platform/background/background_brep.h"
#include "platform/core/basic/export.h"

namespace ostra {

// Decimation operator: offers every unique vertex of the background model
// that is not a macro vertex and that an active element still holds (not one
// collapsed away before), in increasing index order, for removal.
class OPENOSTRA_API BackgroundBRepAllNonMacroVertex {
public:
    explicit BackgroundBRepAllNonMacroVertex(const BackgroundBRep& model);

    // The candidates as the model stands now.
    std::vector<index_t> candidates() const;

private:
    const BackgroundBRep& model_;
};

}  // namespace ostra
