#pragma once

#include <memory>
#include <string_view>

#include "platform/core/basic/export.h"
#include "platform/core/geometry/owner_tetrahedron.h"
#include "platform/core/mesh/solid_mesh.h"

namespace ostra {

template <index_t D>
class TetrahedralSolid;

// A solid of tetrahedra only, stored four vertices per tetrahedron without
// types or offsets.
template <>
class OPENOSTRA_API TetrahedralSolid<3> : public SolidMesh<3> {
public:
    static std::unique_ptr<TetrahedralSolid> create();
    static std::string_view type_name_static() { return "TetrahedralSolid3D"; }
    std::string_view type_name() const override { return type_name_static(); }

    // The tetrahedron's points, in its vertex order.
    OwnerTetrahedron tetrahedron(index_t tetrahedron) const {
        const auto vertices = polyhedron_vertices(tetrahedron);
        return {point(vertices[0]), point(vertices[1]), point(vertices[2]), point(vertices[3])};
    }

protected:
    TetrahedralSolid() : SolidMesh<3>(CellType::tetrahedron) {}
};

using TetrahedralSolid3D = TetrahedralSolid<3>;

}  // namespace ostra
