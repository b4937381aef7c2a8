// ostra_py_model: the core model library's model, its files and its arrays.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

#include "platform/core/model/brep_arrays.h"
#include "platform/core/model/brep_clone.h"
#include "platform/core/model/io/brep_file.h"
#include "platform/core/model/io/native_brep_file.h"
#include "platform/core/model/open_ostra_model_library.h"
#include "platform/python/library_errors.h"
#include "platform/python/python_logging.h"
#include "platform/python/temporary_folder.h"

namespace py = pybind11;

namespace {

using ostra::ComponentArrays;
using ostra::index_t;
using ostra::python::refusing_values;

// c_style with forcecast makes pybind11 convert any incoming array to a contiguous row-major
// buffer of T, so data() can be read as one flat run of size() values.
template <typename T>
using InputArray = py::array_t<T, py::array::c_style | py::array::forcecast>;

// Allocates an array of the given shape and copies the values into it flat, in row order. The
// caller keeps the product of the shape equal to values.size(): 3n coordinates with shape (n, 3).
template <typename T>
py::array_t<T> to_numpy(const std::vector<T>& values, std::vector<py::ssize_t> shape) {
    py::array_t<T> array(shape);
    std::copy(values.begin(), values.end(), array.mutable_data());
    return array;
}

// One-dimensional case: the shape is just the vector's length.
template <typename T>
py::array_t<T> to_numpy(const std::vector<T>& values) {
    return to_numpy(values, {static_cast<py::ssize_t>(values.size())});
}

// Takes an array of `ndim` dimensions whose last one, if given, is `width`.
template <typename T>
std::vector<T> from_numpy(const InputArray<T>& array, py::ssize_t ndim, py::ssize_t width,
                          const char* what) {
    // A width of 0 leaves the last dimension unchecked. For points (ndim 2, width 3), an (n, 2)
    // array raises ValueError "points has the wrong shape" before anything is copied.
    if (array.ndim() != ndim || (width > 0 && array.shape(ndim - 1) != width)) {
        throw py::value_error(std::string{what} + " has the wrong shape");
    }
    // The input was forced to C order, so this flat copy keeps rows together: row i of a (n, 3)
    // array lands at 3i..3i+2.
    return {array.data(), array.data() + array.size()};
}

// Binds a one-dimensional array field as a numpy property (copied both ways).
template <typename T>
void def_array(py::class_<ComponentArrays>& binding, const char* name,
               std::vector<T> ComponentArrays::*field, const char* doc) {
    // The getter builds a fresh numpy copy on each access, so writing into the returned array
    // leaves the field unchanged. Only assigning the property replaces the whole vector. The name
    // is captured for the shape error message.
    binding.def_property(
        name, [field](const ComponentArrays& arrays) { return to_numpy(arrays.*field); },
        [field, name](ComponentArrays& arrays, const InputArray<T>& values) {
            arrays.*field = from_numpy(values, 1, 0, name);
        },
        doc);
}

// The offsets hold one more entry than there are elements. The width k comes from the first
// element and every element is checked against it. Offsets [0, 4, 8] give a (2, 4) array; [0, 4,
// 7] raises ValueError.
py::array_t<index_t> elements_of_one_size(const ComponentArrays& arrays) {
    const auto& offsets = arrays.element_offsets;
    const auto nb_elements = static_cast<py::ssize_t>(offsets.size() - 1);
    // With a single offset there are no elements, and the result is a (0, 0) array.
    const py::ssize_t size = nb_elements == 0 ? 0 : offsets[1] - offsets[0];
    for (py::ssize_t e = 0; e < nb_elements; ++e) {
        if (static_cast<py::ssize_t>(offsets[e + 1] - offsets[e]) != size) {
            throw py::value_error(
                "the elements differ in size: ostra_hybrid.cells(mesh) gives one array "
                "per cell type, element_offsets and element_vertices all of them");
        }
    }
    // All elements have k vertices, so element_vertices fills the (m, k) grid row by row.
    return to_numpy(arrays.element_vertices, {nb_elements, size});
}

// Accepts any two-dimensional array and rebuilds the offsets from its width. A (3, 4) array gives
// offsets [0, 4, 8, 12]. element_types is not touched, so a caller changing the cell kind sets it
// separately.
void set_elements_of_one_size(ComponentArrays& arrays,
                              const InputArray<index_t>& elements) {
    arrays.element_vertices = from_numpy(elements, 2, 0, "elements");
    const auto size = static_cast<index_t>(elements.shape(1));
    // Resets the offsets to the single leading 0, dropping the previous ones before the running
    // sums are appended.
    arrays.element_offsets.assign(1, 0);
    for (py::ssize_t e = 0; e < elements.shape(0); ++e) {
        arrays.element_offsets.push_back(arrays.element_offsets.back() + size);
    }
}

// Only the relation kind is checked here. The component type names go to ComponentType as given,
// and brep_from_arrays judges them and the indices.
ostra::RelationArrays relation_from_tuple(
    const std::tuple<std::string, std::string, index_t, std::string, index_t>& relation) {
    const auto& [type, from_type, from, to_type, to] = relation;
    if (type != "boundary" && type != "internal") {
        throw py::value_error("a relation is 'boundary' or 'internal', not '" + type +
                              "'");
    }
    return {type == "boundary" ? ostra::RelationType::boundary
                               : ostra::RelationType::internal,
            ostra::ComponentType{from_type}, from, ostra::ComponentType{to_type}, to};
}

// Produces the same five-field layout from_arrays takes, so the output of relations() can be
// passed back in.
py::tuple relation_to_tuple(const ostra::RelationArrays& relation) {
    return py::make_tuple(
        relation.type == ostra::RelationType::boundary ? "boundary" : "internal",
        std::string{relation.from_type.name()}, relation.from,
        std::string{relation.to_type.name()}, relation.to);
}

// Every property returns or takes copies, as the class docstring warns. Changing a ComponentMesh
// means assigning a whole property.
void bind_component_mesh(py::module_& module) {
    py::class_<ComponentArrays> binding(
        module, "ComponentMesh",
        "A component and its mesh as numpy arrays (copies: "
        "assign a property to change it)");
    binding.def(py::init<>())
        .def_readwrite("id", &ComponentArrays::id, "uuid text; empty for a new one")
        .def_readwrite("name", &ComponentArrays::name, "the component's name")
        .def_readwrite("mesh_type", &ComponentArrays::mesh_type,
                       "mesh class such as 'TetrahedralSolid3D'; empty picks one")
        .def_property(
            "points",
            [](const ComponentArrays& arrays) {
                // Points are stored flat as x, y, z per vertex, so 3n values become n rows of 3.
                return to_numpy(arrays.points,
                                {static_cast<py::ssize_t>(arrays.points.size() / 3), 3});
            },
            [](ComponentArrays& arrays, const InputArray<double>& points) {
                arrays.points = from_numpy(points, 2, 3, "points");
            },
            "(n, 3) float64 vertex coordinates")
        .def_property("elements", &elements_of_one_size, &set_elements_of_one_size,
                      "(m, k) uint32 when every element has k vertices")
        .def_property_readonly(
            "nb_vertices",
            [](const ComponentArrays& arrays) { return arrays.unique_vertices.size(); },
            "the number of vertices")
        .def_property_readonly(
            "nb_elements",
            [](const ComponentArrays& arrays) {
                // The offsets hold one more entry than there are elements, hence the subtraction.
                return arrays.element_offsets.size() - 1;
            },
            "the number of elements (edges, polygons or polyhedra)");
    // The flat fields are exposed one-dimensional with no width check. Their consistency with each
    // other is left to the library when the model is built.
    def_array(binding, "unique_vertices", &ComponentArrays::unique_vertices,
              "(n,) uint32 unique vertex of each vertex, 4294967295 when unbound");
    def_array(
        binding, "element_offsets", &ComponentArrays::element_offsets,
        "(m + 1,) uint32: element e is element_vertices[offsets[e]:offsets[e + 1]]");
    def_array(binding, "element_vertices", &ComponentArrays::element_vertices,
              "uint32 vertices of all elements, one after the other");
    def_array(
        binding, "element_types", &ComponentArrays::element_types,
        "(m,) uint8 cell type of each block element in the library's own codes: "
        "0 tetrahedron, 1 pyramid, 2 prism, 3 hexahedron (ostra_hybrid.CellType has "
        "VTK's numbers and converts)");
}

// The component vectors are taken by value and moved into BRepArrays in corner, line, surface,
// block order. Relation conversion runs inside refusing_values too. Its own py::value_error is not
// a library error and passes through unchanged, while errors from brep_from_arrays become
// ValueError.
ostra::BRep from_arrays(
    std::vector<ComponentArrays> corners, std::vector<ComponentArrays> lines,
    std::vector<ComponentArrays> surfaces, std::vector<ComponentArrays> blocks,
    const std::vector<
        std::tuple<std::string, std::string, index_t, std::string, index_t>>& relations,
    index_t nb_unique_vertices) {
    ostra::BRepArrays arrays;
    arrays.components = {std::move(corners), std::move(lines), std::move(surfaces),
                         std::move(blocks)};
    arrays.nb_unique_vertices = nb_unique_vertices;
    return refusing_values([&] {
        for (const auto& relation : relations)
            arrays.relations.push_back(relation_from_tuple(relation));
        return ostra::brep_from_arrays(arrays);
    });
}

// The log level is synced before the library reads. FileError is rethrown by refusing_values and
// reaches the translator registered in the module, becoming OSError; other library errors become
// ValueError.
ostra::BRep load(const std::filesystem::path& path) {
    ostra::python::follow_python_log_level();
    return refusing_values([&] { return ostra::load_brep_file(path.string()); });
}

// Same error split as load. options chooses between the save and save_specified variants below.
void save(const ostra::BRep& brep, const std::filesystem::path& path,
          const ostra::ModelFileOptions& options) {
    ostra::python::follow_python_log_level();
    refusing_values([&] { ostra::save_brep_file(brep, path.string(), options); });
}

// A pickled model is its native file's bytes: everything the file keeps
// (uuids, names, meshes with their attributes, relations, unique vertices)
// comes back.
py::bytes native_bytes(const ostra::BRep& brep) {
    // Saves to a .vx_brep file in a temporary folder and reads it back whole as bytes. The folder
    // lives until this function returns. Errors from saving are not wrapped by refusing_values and
    // keep their default translation.
    const ostra::python::TemporaryFolder folder;
    const auto path = (folder.path() / "model.vx_brep").string();
    ostra::save_brep(brep, path);
    std::ifstream file{path, std::ios::binary};
    return std::string{std::istreambuf_iterator<char>{file}, {}};
}

ostra::BRep from_native_bytes(const py::bytes& bytes) {
    const ostra::python::TemporaryFolder folder;
    const auto path = (folder.path() / "model.vx_brep").string();
    {
        // The inner block closes the stream, so all bytes are flushed to disk before load_brep
        // opens the file.
        std::ofstream file{path, std::ios::binary};
        file << std::string_view{bytes};
    }
    // Bytes that are not a valid native model surface as ValueError on unpickling.
    return refusing_values([&] { return ostra::load_brep(path); });
}

// Used as __repr__. A cube model would show as "<BRep: 8 corners, 12 lines, 6 surfaces, 1 blocks,
// 8 unique vertices>".
std::string description(const ostra::BRep& brep) {
    return "<BRep: " + std::to_string(brep.nb_corners()) + " corners, " +
           std::to_string(brep.nb_lines()) + " lines, " +
           std::to_string(brep.nb_surfaces()) + " surfaces, " +
           std::to_string(brep.nb_blocks()) + " blocks, " +
           std::to_string(brep.nb_unique_vertices()) + " unique vertices>";
}

// Binds `name`: the components of `type` as ComponentMesh copies, in model order.
void def_components(py::class_<ostra::BRep>& binding, const char* name,
                    const ostra::ComponentType& type, const char* doc) {
    // The lambda captures the type by value because the reference parameter does not outlive this
    // call. Each call of the bound method converts the components anew.
    binding.def(
        name,
        [type](const ostra::BRep& brep) {
            // The result is a vector of ComponentArrays, which pybind11's stl support turns into a
            // Python list of ComponentMesh copies.
            return ostra::components_to_arrays(brep, type);
        },
        doc);
}

void bind_brep(py::module_& module) {
    py::class_<ostra::BRep> binding(module, "BRep", "A boundary-representation model");
    def_components(binding, "corners", ostra::ComponentType::corner(),
                   "The corners as ComponentMesh, in model order");
    def_components(binding, "lines", ostra::ComponentType::line(),
                   "The lines as ComponentMesh, in model order");
    def_components(binding, "surfaces", ostra::ComponentType::surface(),
                   "The surfaces as ComponentMesh, in model order");
    def_components(binding, "blocks", ostra::ComponentType::block(),
                   "The blocks as ComponentMesh, in model order");
    // The copy hooks both clone, and __deepcopy__ ignores its memo. Pickling goes through
    // native_bytes and from_native_bytes, so a round trip keeps whatever the native file keeps.
    binding.def(py::init<>(), "An empty model")
        .def_static(
            "load", &load, py::arg("path"),
            "Reads a .msh (gmsh MSH 4.1) or .vx_brep file (a str or os.PathLike); "
            "OSError when it cannot be read, ValueError for another extension or "
            "content that is not a model")
        .def(
            "save",
            [](const ostra::BRep& brep, const std::filesystem::path& path) {
                // best() options are the ones that write .inp hexahedra as C3D8I, per the
                // docstring.
                save(brep, path, ostra::ModelFileOptions::best());
            },
            py::arg("path"),
            "Writes a .vx_brep, .msh, .vtu or .inp (Abaqus, CalculiX; hexahedra as "
            "C3D8I) file, or an OpenFOAM case folder named *.foam; OSError when it "
            "cannot be written, ValueError for another extension")
        .def(
            "save_specified",
            [](const ostra::BRep& brep, const std::filesystem::path& path) {
                // Default-constructed options, which the docstring says write .inp hexahedra as
                // C3D8 instead.
                save(brep, path, {});
            },
            py::arg("path"), "As save, with the hexahedra of .inp files as C3D8")
        .def(
            "__copy__", [](const ostra::BRep& brep) { return ostra::clone(brep); },
            "A copy sharing nothing with the model (a model has no shallow copy)")
        .def(
            "__deepcopy__",
            [](const ostra::BRep& brep, const py::dict&) { return ostra::clone(brep); },
            py::arg("memo"), "A copy sharing nothing with the model")
        .def(py::pickle(&native_bytes, &from_native_bytes))
        .def("__repr__", &description)
        .def("nb_corners", &ostra::BRep::nb_corners, "The number of corners")
        .def("nb_lines", &ostra::BRep::nb_lines, "The number of lines")
        .def("nb_surfaces", &ostra::BRep::nb_surfaces, "The number of surfaces")
        .def("nb_blocks", &ostra::BRep::nb_blocks, "The number of blocks")
        .def("nb_unique_vertices", &ostra::BRep::nb_unique_vertices,
             "The number of unique vertices (the points the components share)")
        .def(
            "relations",
            [](const ostra::BRep& brep) {
                // Each relation becomes a plain tuple, in the order relations_to_arrays returns
                // them.
                py::list result;
                for (const auto& relation : ostra::relations_to_arrays(brep)) {
                    result.append(relation_to_tuple(relation));
                }
                return result;
            },
            "Tuples (kind, from type, from index, to type, to index), kind 'boundary' or "
            "'internal', types 'Corner', 'Line', 'Surface' or 'Block'")
        .def_static("from_arrays", &from_arrays, py::arg("corners"), py::arg("lines"),
                    py::arg("surfaces"), py::arg("blocks"), py::arg("relations"),
                    py::arg("nb_unique_vertices"),
                    "The model these components, relations and unique vertices describe");
}

}  // namespace

// Module entry point. The error translation and log forwarding are installed before the classes
// are bound.
PYBIND11_MODULE(ostra_py_model, module) {
    module.doc() =
        "OpenOstra model: BRep models, their files and their meshes as numpy arrays";

    // The nodelete holder means Python never destroys the library object. Only the static
    // initialize is exposed, and the docstring asks for it to be called once before the rest.
    py::class_<ostra::OpenOstraModelLibrary,
               std::unique_ptr<ostra::OpenOstraModelLibrary, py::nodelete>>(
        module, "OpenOstraModelLibrary")
        .def_static("initialize", &ostra::OpenOstraModelLibrary::initialize,
                    "Registers the core model library; call it once before the rest");

    // The translator is registered locally, so it applies to exceptions leaving this module's
    // functions only.
    ostra::python::translate_file_errors();
    ostra::python::PythonLogForwarding::install();
    bind_component_mesh(module);
    bind_brep(module);
}
