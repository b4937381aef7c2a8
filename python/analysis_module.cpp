// ostra_hybrid_py_analysis: the mesh-quality report of a model.
#include <pybind11/pybind11.h>
#include <pybind11/stl/filesystem.h>

#include <filesystem>
#include <sstream>

#include "analysis/mesh_quality.h"
#include "analysis/quality_json.h"
#include "analysis/quality_picture.h"
#include "platform/python/library_errors.h"

namespace py = pybind11;

PYBIND11_MODULE(ostra_hybrid_py_analysis, module) {
    module.doc() = "Ostra-Hybrid mesh-quality report";
    // Registers the model's Python type before the signatures below name it.
    py::module_::import("ostra_py_model");
    ostra::python::translate_file_errors();

    // The dictionary has the keys and values of the tool's JSON report.
    module.def(
        "mesh_quality",
        [](const ostra::BRep& model) {
            std::ostringstream json;
            ostra::write_quality_json(ostra::mesh_quality(model), json);
            return py::module_::import("json").attr("loads")(json.str());
        },
        py::arg("model"), "The quality report of the model's blocks as a dictionary");
    module.def(
        "draw_quality_png",
        [](const ostra::BRep& model, const std::filesystem::path& path) {
            ostra::draw_quality_png(model, ostra::mesh_quality(model), path.string());
        },
        py::arg("model"), py::arg("path"),
        "Writes the cut view and the histograms of the report into a PNG file (a str "
        "or os.PathLike); OSError when it cannot be written");
}
