#pragma once

#include <array>
#include <vector>

#include "absl/types/span.h"
#include "platform/core/basic/export.h"
#include "platform/core/basic/linked_hash_map.h"
#include "platform/core/model/component_mesh_vertex.h"

namespace ostra {

// Per component, the tuples of its mesh vertices standing for given unique
// vertices, one entry per component, in the order the components appear
// among the first unique vertex's component mesh vertices.
using ComponentMeshVertexPairs = LinkedHashMap<uuid, std::vector<std::array<index_t, 2>>>;
using ComponentMeshVertexTriplets =
    LinkedHashMap<uuid, std::vector<std::array<index_t, 3>>>;
using ComponentMeshVertexGeneric = LinkedHashMap<uuid, std::vector<std::vector<index_t>>>;

// Given the component mesh vertices of each of several unique vertices (in
// the order of VertexIdentifier::component_mesh_vertices), lists, for each
// component of `type` that holds all of them, every tuple of its mesh
// vertices with one vertex per unique vertex, in that order (a component
// with several vertices for one unique vertex gives several tuples; the first
// unique vertex's choice varies slowest). Components lacking one of the
// unique vertices are left out.
OPENOSTRA_API ComponentMeshVertexPairs component_mesh_vertex_pairs(
    absl::Span<const ComponentMeshVertex> first,
    absl::Span<const ComponentMeshVertex> second, const ComponentType& type);
OPENOSTRA_API ComponentMeshVertexTriplets component_mesh_vertex_triplets(
    absl::Span<const ComponentMeshVertex> first,
    absl::Span<const ComponentMeshVertex> second,
    absl::Span<const ComponentMeshVertex> third, const ComponentType& type);
// For any number of unique vertices (none gives no entry).
OPENOSTRA_API ComponentMeshVertexGeneric component_mesh_vertex_generic(
    absl::Span<const ComponentMeshVertices> unique_vertices, const ComponentType& type);

}  // namespace ostra
