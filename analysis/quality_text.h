#pragma once

#include <ostream>

#include "analysis/mesh_quality.h"

namespace ostra {

// The report in a few lines for people.
OSTRA_HYBRID_API void write_quality_text(const MeshQualityReport& report,
                                         std::ostream& out);

}  // namespace ostra
