// ostra_hybrid_py_brep: the remeshing library's registration and entry point.
// The model and metric types are those the platform's modules (ostra_py_model,
// ostra_py_remeshing) register; import them before calling the remesh.
#include <filesystem>

#include <pybind11/pybind11.h>

#include "brep/hex_dominant_remesh.h"
#include "brep/ostra_hybrid_brep_library.h"
#include "brep/scratch_directory.h"

namespace py = pybind11;

PYBIND11_MODULE(ostra_hybrid_py_brep, module) {
    module.doc() = "Ostra-Hybrid Python binding for brep";

    // No constructor: the library instance lives in the platform's registry.
    py::class_<ostra::OstraHybridBRepLibrary,
               std::unique_ptr<ostra::OstraHybridBRepLibrary>>(module,
                                                               "OstraHybridBRepLibrary")
        .def_static("initialize", &ostra::OstraHybridBRepLibrary::initialize);

    // Positional arguments only; the interpreter lock is kept for the whole
    // remesh, as the model is the Python object's own. The best settings by
    // default, with the snapshots in a new folder of the working directory
    // (whose name is logged), so that no file of the user's is replaced; the
    // second function computes exactly as the library's function without
    // options.
    module.def("hex_dominant_remesh",
               [](ostra::BRep& model, const ostra::Metric<3>& metric) {
                   auto options = ostra::RemeshOptions::best();
                   options.snapshot_folder =
                       ostra::create_run_folder(std::filesystem::current_path());
                   try {
                       ostra::hex_dominant_remesh(model, metric, options);
                   } catch (...) {
                       // A refused input wrote nothing: its folder goes (only when
                       // empty).
                       std::error_code ignored;
                       std::filesystem::remove(*options.snapshot_folder, ignored);
                       throw;
                   }
               });
    module.def("hex_dominant_remesh_specified",
               [](ostra::BRep& model, const ostra::Metric<3>& metric) {
                   ostra::hex_dominant_remesh(model, metric);
               });
}
