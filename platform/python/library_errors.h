#pragma once
// How the modules turn the library's exceptions into the Python exceptions
// a Python user expects: OSError (FileNotFoundError, PermissionError, ...)
// for a file the system refused, ValueError for an argument the library
// refuses. Other library errors keep pybind11's RuntimeError.

#include <pybind11/pybind11.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "platform/core/basic/file_error.h"
#include "platform/core/basic/open_ostra_exception.h"

namespace ostra::python {

// Sets the OSError Python builds from an errno value, its text and a path:
// the subclass the errno value picks (FileNotFoundError, PermissionError,
// ...), as the os module's own functions raise.
inline void set_os_error(const std::error_code& error, const std::string& path,
                         const char* message) {
    namespace py = pybind11;
    // On POSIX both categories hold errno values.
    if (!error || (error.category() != std::generic_category() &&
                   error.category() != std::system_category())) {
        PyErr_SetString(PyExc_OSError, message);
        return;
    }
    const auto arguments = py::make_tuple(error.value(), error.message(), path);
    const auto instance = py::reinterpret_steal<py::object>(
        PyObject_CallObject(PyExc_OSError, arguments.ptr()));
    if (instance)
        PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(instance.ptr())),
                        instance.ptr());
}

// Registers, for the functions of the module being defined, the translation
// of FileError and std::filesystem's errors into OSError.
inline void translate_file_errors() {
    pybind11::register_local_exception_translator([](std::exception_ptr error) {
        try {
            if (error) std::rethrow_exception(error);
        } catch (const FileError& file_error) {
            set_os_error(file_error.error(), file_error.path(), file_error.what());
        } catch (const std::filesystem::filesystem_error& file_error) {
            set_os_error(file_error.code(), file_error.path1().string(),
                         file_error.what());
        }
    });
}

// Runs `call`, whose library errors other than a file's mean that the
// caller's arguments (a value, a path's extension, a file's content) are
// refused: they become ValueError with the library's message.
template <typename Call>
decltype(auto) refusing_values(Call&& call) {
    try {
        return std::forward<Call>(call)();
    } catch (const FileError&) {
        throw;
    } catch (const OpenOstraException& error) {
        throw pybind11::value_error(error.what());
    }
}

}  // namespace ostra::python
