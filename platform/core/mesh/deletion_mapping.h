#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/basic/common.h"
#include "platform/core/mesh/mesh_exception.h"

namespace ostra {

// The old-to-new mapping of a compaction that removes the flagged elements
// and keeps the order of the others (NO_ID for the removed ones). Throws
// OpenOstraMeshException, naming `caller`, unless there is one flag per
// element.
inline std::vector<index_t> deletion_mapping(const std::vector<bool>& to_delete,
                                             index_t nb_elements, std::string_view caller) {
    if (to_delete.size() != nb_elements) {
        detail::throw_mesh_exception("[" + std::string{caller} + "] Expected " +
                                     std::to_string(nb_elements) + " flags, got " +
                                     std::to_string(to_delete.size()));
    }
    std::vector<index_t> old_to_new(nb_elements, NO_ID);
    index_t nb_kept = 0;
    for (index_t element = 0; element < nb_elements; ++element) {
        if (!to_delete[element]) old_to_new[element] = nb_kept++;
    }
    return old_to_new;
}

}  // namespace ostra
