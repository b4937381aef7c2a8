#pragma once

#include <absl/types/span.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/basic/export.h"
#include "platform/core/mesh/solid_mesh.h"
#include "platform/core/mesh/vertex_set.h"

namespace ostra {

// A mesh to write and the name it goes by in the file.
struct NamedMesh {
    std::string name;
    const VertexSet<3>& mesh;
};

// Writes the meshes as one VTK XML unstructured grid (".vtu", as ParaView
// reads it): one piece holding every mesh's points and cells one mesh after
// the other, with the data in an appended raw binary block (little-endian,
// UInt64 block headers). Cells: a vertex cell (VTK type 1) per point of a
// point set, a line (3) per curve edge, a triangle (5), quad (9) or polygon
// (7) per surface polygon, a tetra (10), pyramid (14), wedge (13) or
// hexahedron (12) per polyhedron. VTK orders a wedge's vertices so that its
// first triangle faces away from the second, so prisms are written with
// vertices (0, 2, 1, 3, 5, 4); the other cells keep their vertex order.
// Cell data: "component" (Int32, the mesh's position in `meshes`) and
// "element_type" (UInt8, the VTK cell type). Point data: every vertex
// attribute of value type double or Vector<3>, one array per name (the value
// type of the first mesh that has the name decides; points of meshes without
// it, or with another value type, get NaN). Field data: "component_names",
// the names in mesh order.
//
// The file appears at `path` only once complete (temporary file and rename).
// Throws OpenOstraException when it cannot be written.
OPENOSTRA_API void save_vtu(absl::Span<const NamedMesh> meshes, std::string_view path);

// Values of one cell data array, per mesh: `per_mesh[i]` holds a value per
// cell of meshes[i] in the order above, or is empty (its cells get NaN).
struct CellArray {
    std::string name;
    std::vector<std::vector<double>> per_mesh;
};

// Integer and string arrays written beside those above, for readers that
// rebuild more than the meshes (a model's components, relations, groups).
struct VtuExtraArrays {
    struct Integers {
        std::string name;
        int nb_components{1};
        std::vector<std::int32_t> values;
    };
    struct Strings {
        std::string name;
        std::vector<std::string> values;
    };
    // Int32, after the vertex attributes: one tuple per point, in file order.
    std::vector<Integers> point_data;
    // Int32, after "component" and "element_type": one tuple per cell.
    std::vector<Integers> cell_data;
    // Float64, after the Int32 cell data (measures such as a cell's quality).
    std::vector<CellArray> measure_cell_data;
    // ASCII, after "component_names".
    std::vector<Integers> field_integers;
    std::vector<Strings> field_strings;
};

// As save_vtu above, with the extra arrays. Throws OpenOstraException when an
// array's size does not match the points or cells, or when the file cannot be
// written.
OPENOSTRA_API void save_vtu(absl::Span<const NamedMesh> meshes,
                            const VtuExtraArrays& extra, std::string_view path);

// One solid, named "solid".
OPENOSTRA_API void save_vtu(const SolidMesh<3>& solid, std::string_view path);

}  // namespace ostra
