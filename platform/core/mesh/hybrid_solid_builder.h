/*
 * Declares the builder for hybrid solids, with one creation method per cell type. Each method
 * passes its cell type and vertex array to create_polyhedron of the solid builder. Because each
 * array has a fixed length, a wrong vertex count for the cell type is rejected at compile time.
 * Builders come only from create, since the constructor is private.
 */
#pragma once

#include <array>
#include <memory>

#include "platform/core/basic/export.h"
#include "platform/core/mesh/hybrid_solid.h"
#include "platform/core/mesh/solid_mesh_builder.h"

namespace ostra {

template <index_t D>
class HybridSolidBuilder;

// Vertex orders are those of the cell descriptors (cell_descriptor.h).
// Each creation throws OpenOstraMeshException when a vertex does not exist.
template <>
class OPENOSTRA_API HybridSolidBuilder<3> : public SolidMeshBuilder<3> {
public:
    static std::unique_ptr<HybridSolidBuilder> create(HybridSolid<3>& mesh);

    // Returns the index that create_polyhedron gives the new polyhedron.
    index_t create_tetrahedron(const std::array<index_t, 4>& vertices) {
        return create_polyhedron(CellType::tetrahedron, vertices);
    }
    index_t create_pyramid(const std::array<index_t, 5>& vertices) {
        return create_polyhedron(CellType::pyramid, vertices);
    }
    index_t create_prism(const std::array<index_t, 6>& vertices) {
        return create_polyhedron(CellType::prism, vertices);
    }
    index_t create_hexahedron(const std::array<index_t, 8>& vertices) {
        return create_polyhedron(CellType::hexahedron, vertices);
    }

private:
    explicit HybridSolidBuilder(HybridSolid<3>& mesh) : SolidMeshBuilder<3>(mesh) {}
};

using HybridSolidBuilder3D = HybridSolidBuilder<3>;

}  // namespace ostra
