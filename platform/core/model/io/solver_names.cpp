/*
 * Maps each given name, in order, to one that solvers accept, and keeps the results unique
 * ignoring case by appending a numeric suffix.
 */
#include "platform/core/model/io/solver_names.h"

#include <absl/container/flat_hash_set.h>
#include <absl/strings/ascii.h>
#include <absl/strings/str_cat.h>

namespace ostra {
namespace {

constexpr std::size_t max_length = 80;

std::string accepted_name(std::string_view name, std::string_view fallback,
                          std::size_t position) {
    // E.g. an empty third name with fallback "surface" becomes "surface_3"; this result is neither
    // cut nor checked further.
    if (name.empty()) {
        return absl::StrCat(absl::string_view{fallback.data(), fallback.size()}, "_",
                            position + 1);
    }
    std::string result;
    if (!absl::ascii_isalpha(static_cast<unsigned char>(name.front()))) {
        absl::StrAppend(&result, absl::string_view{fallback.data(), fallback.size()},
                        "_");
    }
    for (const char character : name) {
        // Works byte by byte, so each byte of a non-ASCII character becomes its own '_'.
        result +=
            absl::ascii_isalnum(static_cast<unsigned char>(character)) ? character : '_';
    }
    result.resize(std::min(result.size(), max_length));
    return result;
}

}  // namespace

std::vector<std::string> solver_names(const std::vector<std::string_view>& names,
                                      std::string_view fallback) {
    std::vector<std::string> result;
    absl::flat_hash_set<std::string> taken;
    for (std::size_t position = 0; position < names.size(); ++position) {
        const auto base = accepted_name(names[position], fallback, position);
        auto name = base;
        // Each try starts again from base, cut so the suffix still fits in max_length: "Inlet"
        // then "inlet" give "Inlet" and "inlet_2".
        for (int suffix = 2; !taken.insert(absl::AsciiStrToLower(name)).second;
             ++suffix) {
            const auto ending = absl::StrCat("_", suffix);
            name = base.substr(0, max_length - ending.size()) + ending;
        }
        result.push_back(std::move(name));
    }
    return result;
}

}  // namespace ostra
