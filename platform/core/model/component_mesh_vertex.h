#pragma once

#include <utility>

#include "absl/container/inlined_vector.h"
#include "platform/core/basic/common.h"
#include "platform/core/model/component_type.h"

namespace ostra {

// A vertex of one component's mesh.
struct ComponentMeshVertex {
    ComponentID component_id;
    index_t vertex{NO_ID};

    bool operator==(const ComponentMeshVertex&) const = default;

    template <typename H>
    friend H AbslHashValue(H state, const ComponentMeshVertex& value) {
        return H::combine(std::move(state), value.component_id, value.vertex);
    }
};

// The component mesh vertices of one unique vertex.
using ComponentMeshVertices = absl::InlinedVector<ComponentMeshVertex, 2>;

}  // namespace ostra
