#pragma once

#include <memory>

#include "platform/core/basic/export.h"
#include "platform/core/mesh/point_set.h"
#include "platform/core/mesh/vertex_set_builder.h"

namespace ostra {

template <index_t D>
class PointSetBuilder;

template <>
class OPENOSTRA_API PointSetBuilder<3> : public VertexSetBuilder<3> {
public:
    static std::unique_ptr<PointSetBuilder> create(PointSet<3>& mesh);

    // Makes the empty mesh a copy of `from`: same vertices and deep copies
    // of the vertex attributes. Throws OpenOstraMeshException when the mesh
    // has vertices already.
    void copy(const PointSet<3>& from) { copy_vertices(from, "PointSetBuilder"); }

private:
    explicit PointSetBuilder(PointSet<3>& mesh) : VertexSetBuilder<3>(mesh) {}
};

}  // namespace ostra
