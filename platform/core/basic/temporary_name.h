#pragma once

#include <string>

#include "platform/core/basic/export.h"

namespace ostra {

// A name beside `path` that no other output of this process or of another
// one running at the same time uses: outputs are written there and renamed.
OPENOSTRA_API std::string temporary_name(const std::string& path);

}  // namespace ostra
