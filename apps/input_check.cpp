/*
 * Turns the library's input checks and the model readers' failures into InputError messages that
 * name the file, and parses a target size from text. load_computing_input reads the model, then
 * checks it, in that order.
 */
#include "apps/input_check.h"

#include <charconv>
#include <cmath>

#include <absl/strings/str_cat.h>
#include <absl/strings/str_replace.h>

#include "apps/cad_input.h"
#include "platform/core/model/io/brep_file.h"

namespace ostra {
namespace {

std::string advice(const RemeshInputError& error) {
    return error.skippable() ? " (--no-check goes on regardless, at your own risk)" : "";
}

}  // namespace

InputError::InputError(const std::string& message)
    : OpenOstraException("Ostra-Hybrid", "apps", {}, 0, message) {}

InputError::~InputError() = default;

void check_computing_input(const BRep& brep, std::string_view name,
                           const RemeshInputCheckOptions& options) {
    try {
        check_remesh_model(brep, options);
    } catch (const RemeshInputError& error) {
        // Every line of the library's message is indented by two spaces under one heading line,
        // e.g. "a.msh: the model cannot be worked on:\n  first problem\n  second problem".
        throw InputError(absl::StrCat(absl::string_view{name.data(), name.size()},
                                      ": the model cannot be worked on", advice(error),
                                      ":\n  ", absl::StrReplaceAll(error.what(), {{"\n", "\n  "}})));
    }
}

GroupedModel load_input(const std::string& path, double cad_size) {
    // CAD files bypass the translation below because mesh_cad_file already throws InputError.
    if (is_cad_file(path)) return mesh_cad_file(path, cad_size);
    try {
        return load_model_file(path);
    } catch (const OpenOstraException& error) {
        throw InputError(error.what());
    }
}

GroupedModel load_computing_input(const std::string& path,
                                  const RemeshInputCheckOptions& options,
                                  double cad_size) {
    auto model = load_input(path, cad_size);
    check_computing_input(model.brep, path, options);
    return model;
}

double parse_target_size(const std::string& text) {
    double size = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), size);
    // from_chars must consume the whole text, so "3m" or " 3" is not a number. An out-of-range
    // result is let through here, so "1e999" gets the second message instead.
    if (text.empty() || end != text.data() + text.size() ||
        (error != std::errc{} && error != std::errc::result_out_of_range)) {
        throw InputError(absl::StrCat("the target size '", text, "' is not a number"));
    }
    // !(size > 0) rejects NaN as well as zero and negatives. isfinite refuses the infinity that
    // from_chars accepts from "inf".
    if (error != std::errc{} || !std::isfinite(size) || !(size > 0)) {
        throw InputError(absl::StrCat("the target size '", text,
                                      "' must be a finite positive number"));
    }
    return size;
}

void check_target_size(const BRep& brep, double size,
                       const RemeshInputCheckOptions& options) {
    try {
        check_remesh_size(brep, size, options);
    } catch (const RemeshInputError& error) {
        throw InputError(absl::StrCat(error.what(), error.skippable() ? " (--no-check goes on regardless)" : ""));
    }
}

}  // namespace ostra
