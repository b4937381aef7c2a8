// ostra_py_remeshing: the metrics of the simplicial remeshing library.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>

#include "platform/python/library_errors.h"
#include "platform/remeshing/constant_metric.h"

namespace py = pybind11;

PYBIND11_MODULE(ostra_py_remeshing, module) {
    module.doc() = "OpenOstra remeshing: target edge-length metrics";

    // No constructor is bound, so Python cannot create a bare Metric3D; its objects come through
    // subclasses such as ConstantMetric3D.
    py::class_<ostra::Metric<3>>(module, "Metric3D",
                                 "A field of target edge lengths (abstract)")
        .def(
            "length",
            [](const ostra::Metric<3>& metric, const std::array<double, 3>& point,
               const std::array<double, 3>& direction) {
                // The direction is used as given, not normalised: ConstantMetric3D(0.5) with
                // direction (2, 0, 0) returns 1/sqrt((2/0.5)²) = 0.25, not 0.5.
                return metric.length(ostra::Point<3>{point}, ostra::Vector<3>{direction});
            },
            py::arg("point"), py::arg("direction"),
            "The target length at a point along a unit direction");

    // Naming Metric3D as base lets a ConstantMetric3D pass wherever a Metric3D is expected and
    // gives it length.
    py::class_<ostra::ConstantMetric<3>, ostra::Metric<3>>(
        module, "ConstantMetric3D", "The same target edge length everywhere")
        .def(py::init([](double length) {
                 return ostra::python::refusing_values([length] {
                     // The metric's constructor throws for zero, negative, infinite or NaN lengths
                     // before any object exists.
                     return std::make_unique<ostra::ConstantMetric<3>>(length);
                 });
             }),
             py::arg("length"),
             "Raises ValueError unless the length is positive and finite");
}
