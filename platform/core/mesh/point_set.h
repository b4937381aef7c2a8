/*
 * Declares the 3D point set, a VertexSet<3> with no elements. Its constructor is protected, so
 * create() makes instances, and its type name is "PointSet3D".
 */
#pragma once

#include <memory>
#include <string_view>

#include "platform/core/basic/export.h"
#include "platform/core/mesh/vertex_set.h"

namespace ostra {

template <index_t D>
class PointSet;

// Points without elements.
template <>
class OPENOSTRA_API PointSet<3> : public VertexSet<3> {
public:
    static std::unique_ptr<PointSet> create();
    static std::string_view type_name_static() { return "PointSet3D"; }
    std::string_view type_name() const override { return type_name_static(); }

protected:
    PointSet() = default;
};

using PointSet3D = PointSet<3>;

}  // namespace ostra
