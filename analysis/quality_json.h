#pragma once

#include <ostream>
#include <string>

#include "analysis/mesh_quality.h"

namespace ostra {

// The report as one JSON object (keys in a fixed order, numbers with 12
// significant digits), for files and for the Python module.
OSTRA_HYBRID_API void write_quality_json(const MeshQualityReport& report,
                                         std::ostream& out);

// Writes it into a file under a temporary name renamed when complete. Throws
// OpenOstraException naming the file when it cannot be written.
OSTRA_HYBRID_API void save_quality_json(const MeshQualityReport& report,
                                        const std::string& path);

}  // namespace ostra
