#pragma once

#include <memory>
#include <string_view>

#include "platform/core/basic/export.h"
#include "platform/core/mesh/solid_mesh.h"

namespace ostra {

template <index_t D>
class HybridSolid;

// A solid of tetrahedra, pyramids, prisms and hexahedra, stored with a type
// and offsets per polyhedron.
template <>
class OPENOSTRA_API HybridSolid<3> : public SolidMesh<3> {
public:
    static std::unique_ptr<HybridSolid> create();
    static std::string_view type_name_static() { return "HybridSolid3D"; }
    std::string_view type_name() const override { return type_name_static(); }

protected:
    HybridSolid() : SolidMesh<3>(std::nullopt) {}
};

using HybridSolid3D = HybridSolid<3>;

}  // namespace ostra
