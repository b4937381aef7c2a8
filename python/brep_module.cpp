// ostra_hybrid_py_brep: the remeshing library's registration and entry point.
// The model and metric types are those the platform's modules (ostra_py_model,
// ostra_py_remeshing) register; import them before calling the remesh.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <filesystem>
#include <optional>
#include <string>

#include "brep/hex_dominant_remesh.h"
#include "brep/ostra_hybrid_brep_library.h"
#include "platform/core/model/brep_clone.h"
#include "platform/python/library_errors.h"
#include "platform/python/python_logging.h"
#include "platform/python/temporary_folder.h"

namespace py = pybind11;

namespace {

// Python's own signal handlers run between bytecodes, which a remesh holding
// the interpreter lock never reaches: it lets them run between its steps
// instead and stops with what they raise, KeyboardInterrupt for Ctrl-C.
void run_python_signal_handlers() {
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
}

// As run_python_signal_handlers, also handing the log lines queued so far to
// Python's logging: progress as the remesh goes, at the price of running
// Python code, during which another Python thread may take the lock.
void run_python_signal_handlers_and_log() {
    if (PyErr_CheckSignals() != 0 || Py_MakePendingCalls() != 0)
        throw py::error_already_set();
}

// The remesh behind the module functions: the best settings unless
// `specified`; the snapshots in `snapshots` when given, else in a temporary
// folder that goes with them; `between_steps` between the remesh's steps.
// Stopped by a signal or failing, it leaves the model as it was: the best
// settings remesh a copy already, the specified ones are given one.
void remesh(ostra::BRep& model, const ostra::Metric<3>& metric,
            const std::optional<std::filesystem::path>& snapshots,
            const std::optional<std::string>& following_attribute, bool specified,
            void (*between_steps)()) {
    ostra::python::follow_python_log_level();
    auto options = specified ? ostra::RemeshOptions{} : ostra::RemeshOptions::best();
    std::optional<ostra::python::TemporaryFolder> scratch;
    if (!snapshots) scratch.emplace();
    options.snapshot_folder = snapshots ? *snapshots : scratch->path();
    options.between_phases = between_steps;
    const auto remesh_in_place = [&](ostra::BRep& remeshed) {
        if (following_attribute) {
            ostra::hex_dominant_remesh_following_attribute(remeshed, metric,
                                                           *following_attribute, options);
        } else {
            ostra::hex_dominant_remesh(remeshed, metric, options);
        }
    };
    // The options remesh works on a copy of its own; the specified one is
    // given a copy, so that a stop leaves the model as it was.
    if (options.check_output) {
        remesh_in_place(model);
        return;
    }
    auto remeshed = ostra::clone(model);
    remesh_in_place(remeshed);
    model = std::move(remeshed);
}

// A new exception class of the module. Kept for the process's life: the
// translator may raise it until the very end.
PyObject* add_exception(py::module_& module, const char* name, const char* doc,
                        const py::tuple& bases) {
    auto* type = PyErr_NewExceptionWithDoc(
        (std::string{"ostra_hybrid_py_brep."} + name).c_str(), doc, bases.ptr(), nullptr);
    if (type == nullptr) throw py::error_already_set();
    module.add_object(name, py::handle{type});
    return type;
}

// The remeshing library's refusals are ValueError, and still RuntimeError as
// they were; a result that fails its check is RuntimeError.
void register_remesh_errors(py::module_& module) {
    static PyObject* const input_error = add_exception(
        module, "RemeshInputError",
        "A model or a target size the remesh refuses before changing anything",
        py::make_tuple(py::handle{PyExc_ValueError}, py::handle{PyExc_RuntimeError}));
    static PyObject* const output_error = add_exception(
        module, "RemeshOutputError",
        "A remesh whose result fails the output check; the model is as it was",
        py::make_tuple(py::handle{PyExc_RuntimeError}));
    py::register_local_exception_translator([](std::exception_ptr error) {
        try {
            if (error) std::rethrow_exception(error);
        } catch (const ostra::RemeshInputError& refused) {
            PyErr_SetString(input_error, refused.what());
        } catch (const ostra::RemeshOutputError& failed) {
            PyErr_SetString(output_error, failed.what());
        }
    });
}

}  // namespace

PYBIND11_MODULE(ostra_hybrid_py_brep, module) {
    module.doc() = "Ostra-Hybrid Python binding for brep";

    // No constructor: the library instance lives in the platform's registry.
    py::class_<ostra::OstraHybridBRepLibrary,
               std::unique_ptr<ostra::OstraHybridBRepLibrary>>(module,
                                                               "OstraHybridBRepLibrary")
        .def_static("initialize", &ostra::OstraHybridBRepLibrary::initialize,
                    "Registers the remeshing library and those it builds on; call it "
                    "before the first remesh (importing ostra_hybrid does)");

    ostra::python::translate_file_errors();
    register_remesh_errors(module);

    // Positional arguments only; the interpreter lock is kept for the whole
    // remesh, as the model is the Python object's own (the log lines reach
    // Python when it returns).
    module.def(
        "hex_dominant_remesh",
        [](ostra::BRep& model, const ostra::Metric<3>& metric) {
            remesh(model, metric, std::nullopt, std::nullopt, false,
                   &run_python_signal_handlers);
        },
        "Remeshes the model in place into a hex-dominant mesh with the best settings; "
        "writes no file");
    module.def(
        "hex_dominant_remesh_specified",
        [](ostra::BRep& model, const ostra::Metric<3>& metric) {
            ostra::hex_dominant_remesh(model, metric);
        },
        "Exactly the library's hex_dominant_remesh without options: its snapshots go "
        "into the working directory, and a failure leaves the model as far as it got");
    module.def(
        "remesh",
        [](ostra::BRep& model, const ostra::Metric<3>& metric,
           const std::optional<std::filesystem::path>& snapshots,
           const std::optional<std::string>& following_attribute, bool specified) {
            remesh(model, metric, snapshots, following_attribute, specified,
                   &run_python_signal_handlers_and_log);
        },
        py::arg("model"), py::arg("metric"), py::kw_only(),
        py::arg("snapshots") = py::none(), py::arg("following_attribute") = py::none(),
        py::arg("specified") = false,
        R"(Remeshes the model in place into a hex-dominant mesh.

metric: a ConstantMetric3D, the target edge length.
snapshots: a folder (str or os.PathLike) that receives the debug snapshots
    (param.vx_brep, decim.vx_brep, relax.vx_brep, quad.vx_brep, hex.vx_brep,
    hexes.vx_hso3d); None writes no file.
following_attribute: the name of a double vertex attribute of the blocks
    whose gradient the hexahedra also follow; RemeshInputError when no block
    has it.
specified: compute exactly as the library's function without options instead
    of with the best settings.

The library's log lines reach Python's logging between the steps: that runs
Python code, during which another Python thread may run for a moment
(hex_dominant_remesh keeps the lock throughout and hands them over when it
returns).

Raises RemeshInputError (a ValueError) for a model or size it refuses,
RemeshOutputError when the result fails its check, KeyboardInterrupt when
Ctrl-C arrives (seen between phases and between the sampling's steps); in
each case the model is as it was.)");
}
