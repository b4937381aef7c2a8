/*
 * Builds tetrahedral solids: create_tetrahedron passes four vertices to SolidMeshBuilder<3> as a
 * tetrahedron cell, and every other operation is inherited. The constructor is private, so
 * builders come only from create, which accepts only a TetrahedralSolid<3>.
 */
#pragma once

#include <array>
#include <memory>

#include "platform/core/basic/export.h"
#include "platform/core/mesh/solid_mesh_builder.h"
#include "platform/core/mesh/tetrahedral_solid.h"

namespace ostra {

template <index_t D>
class TetrahedralSolidBuilder;

template <>
class OPENOSTRA_API TetrahedralSolidBuilder<3> : public SolidMeshBuilder<3> {
public:
    static std::unique_ptr<TetrahedralSolidBuilder> create(TetrahedralSolid<3>& mesh);

    // Throws OpenOstraMeshException when a vertex does not exist.
    index_t create_tetrahedron(const std::array<index_t, 4>& vertices) {
        return create_polyhedron(CellType::tetrahedron, vertices);
    }

private:
    explicit TetrahedralSolidBuilder(TetrahedralSolid<3>& mesh) : SolidMeshBuilder<3>(mesh) {}
};

using TetrahedralSolidBuilder3D = TetrahedralSolidBuilder<3>;

}  // namespace ostra
