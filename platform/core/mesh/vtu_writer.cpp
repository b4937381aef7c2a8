/*
 * Writes meshes as one VTK XML unstructured grid (.vtu), with the binary arrays in a raw appended
 * block after the XML. save_vtu concatenates the meshes' points and cells, shifting each mesh's
 * vertex indices by the points written before it. It tags every cell with its mesh's index as
 * "component", and the mesh names go to the field data. Vertex attributes holding double or
 * Vector<3> become point arrays. The caller's extra arrays become point, cell or field arrays,
 * NaN-filled for meshes that lack them. AppendedData gives each DataArray its byte offset when it
 * is registered, keeps pointers to the values, and writes them last.
 */
#include "platform/core/mesh/vtu_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/basic/output_file.h"
#include "platform/core/geometry/vector.h"
#include "platform/core/mesh/edged_curve.h"
#include "platform/core/mesh/point_set.h"
#include "platform/core/mesh/surface_mesh.h"
#include "platform/core/mesh/vtk_cells.h"

namespace ostra {
namespace {

// The cells of all meshes in VTK's flat form. connectivity lists every cell's global point
// indices, one cell after another. offsets, types and components hold one entry per cell, at the
// same position.
struct Cells {
    std::vector<std::int64_t> connectivity;
    std::vector<std::int64_t> offsets;
    std::vector<std::uint8_t> types;
    std::vector<std::int32_t> components;

    // After the cell's vertices: VTK's offsets are the ends of the cells.
    void add(std::uint8_t type, std::int32_t component) {
        // E.g. a triangle then a quad: connectivity reaches 3, then 7, so offsets holds 3 and 7.
        offsets.push_back(static_cast<std::int64_t>(connectivity.size()));
        types.push_back(type);
        components.push_back(component);
    }
};

// Appends the mesh's cells with vertex indices shifted by first_point, the point count of the
// meshes before it. E.g. vertex 2 of a mesh that follows one of 10 vertices becomes point 12.
void add_cells(const VertexSet<3>& mesh, std::int64_t first_point, std::int32_t component,
               Cells& cells) {
    // The mesh kind is found by trying the casts in turn. A mesh that is none of solid, surface or
    // curve is written as one VERTEX cell per vertex.
    if (const auto* solid = dynamic_cast<const SolidMesh<3>*>(&mesh)) {
        for (index_t polyhedron = 0; polyhedron < solid->nb_polyhedra(); ++polyhedron) {
            // SOLID_CELLS is indexed by the cell type's value and gives VTK's code and vertex
            // order.
            const auto& vtk = vtk::SOLID_CELLS[static_cast<std::size_t>(
                solid->polyhedron_type(polyhedron))];
            const auto vertices = solid->polyhedron_vertices(polyhedron);
            for (std::size_t k = 0; k < vertices.size(); ++k) {
                // Position k in VTK's order takes our local vertex local_vertices[k], and only the
                // first vertices.size() table entries are read. E.g. position 1 of a wedge gets
                // our vertex 2.
                cells.connectivity.push_back(first_point +
                                             vertices[vtk.local_vertices[k]]);
            }
            cells.add(vtk.type, component);
        }
    } else if (const auto* surface = dynamic_cast<const SurfaceMesh<3>*>(&mesh)) {
        for (index_t polygon = 0; polygon < surface->nb_polygons(); ++polygon) {
            const auto vertices = surface->polygon_vertices(polygon);
            for (const auto vertex : vertices)
                cells.connectivity.push_back(first_point + vertex);
            const auto size = vertices.size();
            // The polygon's size picks the code: 3 gives a triangle, 4 a quad, any other count a
            // general polygon.
            cells.add(size == 3   ? vtk::TRIANGLE
                      : size == 4 ? vtk::QUAD
                                  : vtk::POLYGON,
                      component);
        }
    } else if (const auto* curve = dynamic_cast<const EdgedCurve<3>*>(&mesh)) {
        for (index_t edge = 0; edge < curve->nb_edges(); ++edge) {
            for (const auto vertex : curve->edge_vertices(edge)) {
                cells.connectivity.push_back(first_point + vertex);
            }
            cells.add(vtk::LINE, component);
        }
    } else {
        // Each vertex is its own one-point cell, so each offset is one more than the previous.
        for (index_t vertex = 0; vertex < mesh.nb_vertices(); ++vertex) {
            cells.connectivity.push_back(first_point + vertex);
            cells.add(vtk::VERTEX, component);
        }
    }
}

// One point-data array: the values of the vertex attribute `name` of every
// mesh, concatenated.
struct PointArray {
    std::string name;
    // 1 for double attributes, 3 for Vector<3>. values holds that many numbers per vertex of every
    // mesh, in mesh order.
    int nb_components;
    std::vector<double> values;
};

// Appends the mesh's attribute as T: one number per vertex for double, or x, y, z for a vector.
// Returns false, appending nothing, when the cast to VariableAttribute<T> fails.
template <typename T>
bool append_values(const VertexSet<3>& mesh, const std::string& name,
                   std::vector<double>& values) {
    const auto attribute = std::dynamic_pointer_cast<VariableAttribute<T>>(
        mesh.vertex_attribute_manager().find_attribute_base(name));
    if (!attribute) return false;
    for (index_t vertex = 0; vertex < mesh.nb_vertices(); ++vertex) {
        if constexpr (std::is_same_v<T, double>) {
            values.push_back(attribute->value(vertex));
        } else {
            for (local_index_t k = 0; k < 3; ++k)
                values.push_back(attribute->value(vertex)[k]);
        }
    }
    return true;
}

// Works in two passes. The first collects distinct names in order of first appearance, keeping
// only double and Vector<3> attributes. The second fills each array's values, mesh after mesh.
std::vector<PointArray> point_arrays(absl::Span<const NamedMesh> meshes) {
    std::vector<PointArray> arrays;
    for (const auto& named : meshes) {
        for (const auto& name : named.mesh.vertex_attribute_manager().attribute_names()) {
            const auto attribute =
                named.mesh.vertex_attribute_manager().find_attribute_base(name);
            // The first mesh to show a name fixes the array's type. A later mesh whose attribute
            // of that name has another type fails in append_values and gets NaN.
            const bool known = std::any_of(
                arrays.begin(), arrays.end(),
                [&name](const PointArray& array) { return array.name == name; });
            if (known) continue;
            if (std::dynamic_pointer_cast<VariableAttribute<double>>(attribute)) {
                arrays.push_back({name, 1, {}});
            } else if (std::dynamic_pointer_cast<VariableAttribute<Vector<3>>>(
                           attribute)) {
                arrays.push_back({name, 3, {}});
            }
        }
    }
    for (auto& array : arrays) {
        for (const auto& named : meshes) {
            const bool found =
                array.nb_components == 1
                    ? append_values<double>(named.mesh, array.name, array.values)
                    : append_values<Vector<3>>(named.mesh, array.name, array.values);
            // A mesh without the attribute still takes its share, so every array lines up with the
            // concatenated points. E.g. 4 vertices with a double "t" followed by 2 without give 4
            // values and 2 NaN.
            if (!found) {
                array.values.resize(
                    array.values.size() +
                        std::size_t{named.mesh.nb_vertices()} * array.nb_components,
                    std::numeric_limits<double>::quiet_NaN());
            }
        }
    }
    return arrays;
}

// Escapes the characters that would break a double-quoted XML attribute value, which is where
// names are written.
std::string xml_escaped(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// The appended block, and the DataArray elements that point into it.
class AppendedData {
public:
    // Registers values as the next appended block and returns its DataArray element. The offset is
    // the block's start, counted from the byte after the '_' marker.
    template <typename T>
    std::string array(std::string_view vtk_type, std::string_view name, int nb_components,
                      const std::vector<T>& values) {
        std::string element = "<DataArray type=\"" + std::string{vtk_type} + "\"";
        // An empty name leaves out the Name attribute, as for the points array.
        if (!name.empty()) element += " Name=\"" + xml_escaped(name) + "\"";
        // The offset is read and the block pushed in the same call, so each element matches its
        // own block in whatever order arrays are registered.
        element += " NumberOfComponents=\"" + std::to_string(nb_components) +
                   "\" format=\"appended\" offset=\"" + std::to_string(size_) + "\"/>\n";
        const auto bytes = values.size() * sizeof(T);
        // Only a pointer is kept: the vector must stay alive and unchanged in size until write.
        blocks_.push_back({reinterpret_cast<const char*>(values.data()), bytes});
        // Each block is an 8-byte length header followed by its bytes. E.g. a first array of 10
        // doubles puts the next offset at 8 + 80 = 88.
        size_ += sizeof(std::uint64_t) + bytes;
        return element;
    }

    void write(std::ostream& out) const {
        out << "  <AppendedData encoding=\"raw\">\n   _";
        for (const auto& [data, bytes] : blocks_) {
            // This 8-byte length header matches header_type="UInt64" in the root element.
            const std::uint64_t header = bytes;
            out.write(reinterpret_cast<const char*>(&header), sizeof(header));
            out.write(data, static_cast<std::streamsize>(bytes));
        }
        out << "\n  </AppendedData>\n";
    }

private:
    struct Block {
        const char* data;
        std::size_t bytes;
    };
    std::vector<Block> blocks_;
    std::uint64_t size_{0};
};

// VTK's ASCII string arrays: each string as its character codes, then 0.
std::string string_array(std::string_view name, const std::vector<std::string>& strings) {
    // Each string becomes its byte values in decimal, then a 0, so "ab" gives 97 98 0. The
    // unsigned cast keeps bytes above 127 from printing as negative numbers.
    std::string codes;
    for (const auto& text : strings) {
        for (const char c : text)
            codes += std::to_string(static_cast<unsigned char>(c)) + " ";
        codes += "0 ";
    }
    return "      <DataArray type=\"String\" Name=\"" + xml_escaped(name) +
           "\" NumberOfTuples=\"" + std::to_string(strings.size()) +
           "\" format=\"ascii\">\n        " + codes + "\n      </DataArray>\n";
}

std::string integer_array(const VtuExtraArrays::Integers& array) {
    std::string values;
    for (const auto value : array.values) values += std::to_string(value) + " ";
    const auto nb_tuples =
        array.values.size() / static_cast<std::size_t>(std::max(array.nb_components, 1));
    return "      <DataArray type=\"Int32\" Name=\"" + xml_escaped(array.name) +
           "\" NumberOfComponents=\"" + std::to_string(array.nb_components) +
           "\" NumberOfTuples=\"" + std::to_string(nb_tuples) +
           "\" format=\"ascii\">\n        " + values + "\n      </DataArray>\n";
}

// Writes component_names first, one name per mesh in input order, so a cell's component value
// indexes it. The caller's integer and string field arrays follow.
std::string field_data(absl::Span<const NamedMesh> meshes, const VtuExtraArrays& extra) {
    std::vector<std::string> names;
    for (const auto& named : meshes) names.push_back(named.name);
    std::string arrays = string_array("component_names", names);
    for (const auto& array : extra.field_integers) arrays += integer_array(array);
    for (const auto& array : extra.field_strings)
        arrays += string_array(array.name, array.values);
    return "    <FieldData>\n" + arrays + "    </FieldData>\n";
}

// The extra point or cell arrays, each checked against the count it must hold.
std::string extra_arrays(const std::vector<VtuExtraArrays::Integers>& arrays,
                         std::size_t nb_tuples, AppendedData& appended) {
    std::string elements;
    for (const auto& array : arrays) {
        // E.g. 5 points with 3 components need exactly 15 values. Any other count throws before
        // the output file is opened.
        if (array.values.size() !=
            nb_tuples * static_cast<std::size_t>(array.nb_components)) {
            throw OpenOstraPlatformException(
                "IO", "[save_vtu] the array \"" + array.name + "\" holds " +
                          std::to_string(array.values.size()) + " values for " +
                          std::to_string(nb_tuples) + " tuples");
        }
        elements += "        " + appended.array("Int32", array.name, array.nb_components,
                                                array.values);
    }
    return elements;
}

// Each array's values one mesh after the other, NaN for the meshes it leaves
// out.
std::vector<std::vector<double>> flat_cell_arrays(
    absl::Span<const CellArray> cell_arrays,
    const std::vector<std::size_t>& nb_cells_per_mesh) {
    std::vector<std::vector<double>> flat;
    for (const auto& array : cell_arrays) {
        auto& values = flat.emplace_back();
        for (std::size_t mesh = 0; mesh < nb_cells_per_mesh.size(); ++mesh) {
            const auto nb_cells = nb_cells_per_mesh[mesh];
            // A missing or empty per-mesh entry gives NaN for all of that mesh's cells. E.g. cell
            // counts {3, 2} with per_mesh {{1, 2, 3}} give 1, 2, 3, NaN, NaN.
            if (mesh >= array.per_mesh.size() || array.per_mesh[mesh].empty()) {
                values.insert(values.end(), nb_cells,
                              std::numeric_limits<double>::quiet_NaN());
                continue;
            }
            if (array.per_mesh[mesh].size() != nb_cells) {
                throw OpenOstraPlatformException(
                    "Mesh", "[save_vtu] cell array '" + array.name + "' has " +
                                std::to_string(array.per_mesh[mesh].size()) +
                                " values for a mesh of " + std::to_string(nb_cells) +
                                " cells");
            }
            values.insert(values.end(), array.per_mesh[mesh].begin(),
                          array.per_mesh[mesh].end());
        }
    }
    return flat;
}

// values[array] is the flattened data for cell_arrays[array]; each becomes a one-component Float64
// array.
std::string cell_arrays_data(absl::Span<const CellArray> cell_arrays,
                             const std::vector<std::vector<double>>& values,
                             AppendedData& appended) {
    std::string data;
    for (std::size_t array = 0; array < cell_arrays.size(); ++array) {
        data += "        " +
                appended.array("Float64", cell_arrays[array].name, 1, values[array]);
    }
    return data;
}

}  // namespace

void save_vtu(absl::Span<const NamedMesh> meshes, std::string_view path) {
    save_vtu(meshes, VtuExtraArrays{}, path);
}

void save_vtu(absl::Span<const NamedMesh> meshes, const VtuExtraArrays& extra,
              std::string_view path) {
    std::vector<double> points;
    Cells cells;
    std::int64_t nb_points = 0;
    std::vector<std::size_t> nb_cells_per_mesh;
    // Each mesh's points go to points as x, y, z, and its cells go to cells. nb_points is the
    // shift for its vertex indices. The number of cells it added is kept for the per-mesh cell
    // arrays.
    for (std::size_t component = 0; component < meshes.size(); ++component) {
        const auto& mesh = meshes[component].mesh;
        for (index_t vertex = 0; vertex < mesh.nb_vertices(); ++vertex) {
            for (local_index_t k = 0; k < 3; ++k) points.push_back(mesh.point(vertex)[k]);
        }
        const auto nb_cells_before = cells.types.size();
        add_cells(mesh, nb_points, static_cast<std::int32_t>(component), cells);
        nb_cells_per_mesh.push_back(cells.types.size() - nb_cells_before);
        nb_points += mesh.nb_vertices();
    }
    // Throws on a cell array of the wrong size, before the output file is opened.
    const auto cell_values = flat_cell_arrays(extra.measure_cell_data, nb_cells_per_mesh);
    const auto arrays = point_arrays(meshes);

    // appended keeps pointers into points, cells, arrays, cell_values and extra. All of these
    // outlive it here and are not changed before appended.write.
    AppendedData appended;
    std::string point_data;
    for (const auto& array : arrays) {
        point_data += "        " + appended.array("Float64", array.name,
                                                  array.nb_components, array.values);
    }
    point_data +=
        extra_arrays(extra.point_data, static_cast<std::size_t>(nb_points), appended);
    // Cell data follows cell order: component and element_type (the VTK cell code) for each cell,
    // then the caller's cell arrays.
    const auto cell_data =
        "        " + appended.array("Int32", "component", 1, cells.components) +
        "        " + appended.array("UInt8", "element_type", 1, cells.types) +
        extra_arrays(extra.cell_data, cells.types.size(), appended) +
        cell_arrays_data(extra.measure_cell_data, cell_values, appended);
    const auto points_array = "        " + appended.array("Float64", "", 3, points);
    const auto cells_arrays =
        "        " + appended.array("Int64", "connectivity", 1, cells.connectivity) +
        "        " + appended.array("Int64", "offsets", 1, cells.offsets) + "        " +
        appended.array("UInt8", "types", 1, cells.types);

    OutputFile file{std::string{path}};
    auto& out = file.stream();
    // header_type must match the 8-byte block headers that AppendedData writes. The appended block
    // comes after the elements that point into it, still inside VTKFile.
    out << "<?xml version=\"1.0\"?>\n"
           "<VTKFile type=\"UnstructuredGrid\" version=\"1.0\" "
           "byte_order=\"LittleEndian\" "
           "header_type=\"UInt64\">\n"
           "  <UnstructuredGrid>\n"
        << field_data(meshes, extra) << "    <Piece NumberOfPoints=\"" << nb_points
        << "\" NumberOfCells=\"" << cells.types.size() << "\">\n"
        << "      <PointData>\n"
        << point_data << "      </PointData>\n"
        << "      <CellData>\n"
        << cell_data << "      </CellData>\n"
        << "      <Points>\n"
        << points_array << "      </Points>\n"
        << "      <Cells>\n"
        << cells_arrays << "      </Cells>\n"
        << "    </Piece>\n  </UnstructuredGrid>\n";
    appended.write(out);
    out << "</VTKFile>\n";
    // commit is called only once the whole document, appended block included, has been written.
    file.commit();
}

// Writes one solid as a single component named "solid".
void save_vtu(const SolidMesh<3>& solid, std::string_view path) {
    const std::array<NamedMesh, 1> meshes{{{"solid", solid}}};
    save_vtu(meshes, path);
}

}  // namespace ostra
