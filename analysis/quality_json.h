#pragma once

#include <ostream>

#include "analysis/mesh_quality.h"

namespace ostra {

// The report as one JSON object (keys in a fixed order, numbers with 12
// significant digits), for files and for the Python module.
OSTRA_HYBRID_API void write_quality_json(const MeshQualityReport& report,
                                         std::ostream& out);

}  // namespace ostra
