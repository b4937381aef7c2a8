#pragma once

#include <absl/container/fixed_array.h>
#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "common/export.h"
#include "frame_field/extracted_elements.h"
#include "platform/core/basic/bijective_mapping.h"
#include "platform/core/mesh/cell_descriptor.h"
#include "platform/core/mesh/mesh_element_indices.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/brep_builder.h"
#include "platform/modification/brep_geometric_modifier.h"

namespace ostra {
class BRepCutter;
}

namespace ostra::internal {

// Local corners of each hexahedron facet, in the hexahedron's corner order
// (the order create_hexahedron takes): the hexahedron's cell descriptor.
// Hex::diagonals and the block combining use this numbering.
inline constexpr const auto& HEX_FACET_CORNERS = HEXAHEDRON_DESCRIPTOR.facet_vertices;

// The corners of hexahedron facet `facet` among the hexahedron's eight
// `corners` (any indexable of eight vertices, in HEX_FACET_CORNERS order).
template <typename Corners>
std::array<index_t, 4> hex_facet_corners(const Corners& corners, local_index_t facet) {
    std::array<index_t, 4> result;
    for (int k = 0; k < 4; ++k) result[k] = corners[HEX_FACET_CORNERS[facet][k]];
    return result;
}

// The two triangulations of a facet c0..c3, as indices into the facet's
// corners: pattern 0 on the diagonal c0-c2, pattern 1 on c1-c3.
inline constexpr std::array<std::array<std::array<local_index_t, 3>, 2>, 2>
    FACET_PATTERN_TRIANGLES{{{{{0, 1, 2}, {0, 2, 3}}}, {{{0, 1, 3}, {1, 2, 3}}}}};

// What the combining phase found in the model for the element model's
// quadrangles and hexahedra, with the vertex correspondence between the two
// models and the cutter that makes the missing edges and facets.
class OSTRA_HYBRID_API BRepCombiningData {
public:
    // The triangles of a model surface that cover one element quadrangle.
    struct Quad {
        // Corners as vertices of the surface mesh, in the element polygon's
        // corner order.
        std::array<index_t, 4> vertices{NO_ID, NO_ID, NO_ID, NO_ID};
        // edges[j] runs from vertices[j] to vertices[(j + 1) % 4], on the side
        // of the triangle inside the quadrangle.
        std::array<PolygonEdge, 4> edges;
        // The triangles inside, in the order they were found.
        absl::InlinedVector<index_t, 4> polygons;
    };
    // The tetrahedra of a model block that fill one element hexahedron.
    struct Hex {
        // Corners as vertices of the block mesh, in the element hexahedron's
        // corner order.
        std::array<index_t, 8> vertices{};
        // Per facet of HEX_FACET_CORNERS, the triangulation pattern (0 or 1)
        // the block's tetrahedra use on it.
        std::array<std::uint8_t, 6> diagonals{};
    };

    // Throws std::out_of_range ("absl::linked_hash_map::at") when a surface or
    // block of `model` has no counterpart in the element model.
    BRepCombiningData(BRep& model, const ExtractedElements& elements);
    BRepCombiningData(const BRepCombiningData&) = delete;
    BRepCombiningData& operator=(const BRepCombiningData&) = delete;
    ~BRepCombiningData();

    const BRep& model() const;
    BRepBuilder& builder();
    // Valid until clean().
    BRepCutter& modifier();
    // Element-model unique vertex (in) to model unique vertex (out).
    BijectiveMapping<index_t, index_t>& unique_vertices_mapping();
    const ExtractedElements& elements() const;

    // `index` must be below nb_quads(surface); not bounds-checked. Throws
    // std::out_of_range for a surface added after construction.
    void register_quad(const Surface3D& surface, index_t index, Quad quad);
    // The polygon count of the surface's element-model counterpart.
    index_t nb_quads(const Surface3D& surface) const;
    // Bounds-checked (std::out_of_range).
    const std::optional<Quad>& quad(const Surface3D& surface, index_t index) const;
    // Empties the slot (not bounds-checked).
    void unregister_quad(const Surface3D& surface, index_t index);
    void register_hex(const Block3D& block, index_t index, Hex hex);
    void unregister_hex(const Block3D& block, index_t index);
    index_t nb_hexes(const Block3D& block) const;
    const std::optional<Hex>& hex(const Block3D& block, index_t index) const;

    // Surface meshes to PolygonalSurface3D, block meshes to HybridSolid3D.
    void convert_to_hybrid_storage();

    // Cleans the model through the cutter and releases it; brings the
    // recorded quads to the new polygon indices, dropping those that lost a
    // triangle. Returns the clean's mappings.
    BRepGeometricModifier::CleanMappings clean();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ostra::internal
