#pragma once

#include <memory>
#include <string>

#include "platform/core/basic/binary_file.h"
#include "platform/core/basic/export.h"
#include "platform/core/mesh/edged_curve.h"
#include "platform/core/mesh/mesh_factory.h"
#include "platform/core/mesh/point_set.h"
#include "platform/core/mesh/solid_mesh.h"
#include "platform/core/mesh/surface_mesh.h"

namespace ostra {

// One mesh inside a native file (see binary_file.h), for the file formats
// that hold meshes:
//   type name (string), vertex count (u64), then by kind of mesh
//   - edged curve: edge count (u32), edge vertices (u32 array, two per edge);
//   - surface: polygon sizes (u8 array), polygon vertices (u32 array),
//     adjacent polygon per polygon edge (u32 array, NO_ID for none);
//   - solid: cell types (u8 array, CellType values), polyhedron vertices
//     (u32 array), adjacent polyhedron per polyhedron facet (u32 array);
//   then the vertex attributes (points included) and the element attributes
//   (edges, polygons or polyhedra), as attribute_file.h writes them.
// Reading gives back the same vertices, elements in the same order,
// adjacencies and serialisable attributes (see attribute_file.h for which
// value types are kept). Not stored: attributes of other value types, the
// edge and facet tables (enable them again after reading; they start without
// attributes) and unlinked vertex links (a read mesh has every element corner
// linked to its vertex, in element order).
OPENOSTRA_API void write_mesh(BinaryFileWriter& writer, const PointSet<3>& mesh);
OPENOSTRA_API void write_mesh(BinaryFileWriter& writer, const EdgedCurve<3>& mesh);
OPENOSTRA_API void write_mesh(BinaryFileWriter& writer, const SurfaceMesh<3>& mesh);
OPENOSTRA_API void write_mesh(BinaryFileWriter& writer, const SolidMesh<3>& mesh);

namespace detail {
OPENOSTRA_API void read_mesh_content(BinaryFileReader& reader, PointSet<3>& mesh);
OPENOSTRA_API void read_mesh_content(BinaryFileReader& reader, EdgedCurve<3>& mesh);
OPENOSTRA_API void read_mesh_content(BinaryFileReader& reader, SurfaceMesh<3>& mesh);
OPENOSTRA_API void read_mesh_content(BinaryFileReader& reader, SolidMesh<3>& mesh);
}  // namespace detail

// Reads a mesh written by write_mesh, of the stored class, which must be a
// `Mesh` (PointSet<3>, EdgedCurve<3>, SurfaceMesh<3>, SolidMesh<3> or one of
// their classes). Throws OpenOstraException for an unknown or unexpected
// class, an element that refers to a vertex or element that does not exist,
// a cell type or polygon size the class does not take, an inconsistent count
// or a truncated file; never reads out of bounds.
template <typename Mesh>
std::unique_ptr<Mesh> read_mesh(BinaryFileReader& reader) {
    const auto type_name = reader.read_string("mesh type name");
    auto mesh = create_mesh(type_name);
    auto* typed = dynamic_cast<Mesh*>(mesh.get());
    if (typed == nullptr)
        reader.fail("a " + type_name + " where another kind of mesh was expected");
    mesh.release();
    std::unique_ptr<Mesh> result{typed};
    detail::read_mesh_content(reader, *result);
    return result;
}

}  // namespace ostra
