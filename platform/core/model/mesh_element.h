#pragma once

#include <utility>

#include "platform/core/basic/common.h"
#include "platform/core/basic/uuid.h"

namespace ostra {

// An element (edge, polygon or polyhedron, by context) of the mesh of the
// component `mesh_id` (all zero bytes by default).
struct MeshElement {
    uuid mesh_id{uuid::Bytes{}};
    index_t element_id{NO_ID};

    bool operator==(const MeshElement&) const = default;

    template <typename H>
    friend H AbslHashValue(H state, const MeshElement& value) {
        return H::combine(std::move(state), value.mesh_id, value.element_id);
    }
};

}  // namespace ostra
