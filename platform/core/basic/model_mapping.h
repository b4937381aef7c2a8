#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "absl/container/flat_hash_map.h"

namespace ostra {

// One Mapping per component type name ("Corner", "Line", "Surface", "Block"),
// e.g. ModelMapping<BijectiveMapping<uuid, uuid>> between two models'
// components. Iteration order is unspecified.
template <typename Mapping>
class ModelMapping {
    using Mappings = absl::flat_hash_map<std::string, Mapping>;

public:
    using const_iterator = typename Mappings::const_iterator;

    // Throw std::out_of_range("absl::container_internal::raw_hash_map<>::at")
    // for a type without mapping.
    const Mapping& mapping(std::string_view type) const {
        return mappings_.at(key(type));
    }
    Mapping& mapping(std::string_view type) { return mappings_.at(key(type)); }

    // The type's mapping, created empty if absent.
    Mapping& mapping_or_create(std::string_view type) { return mappings_[key(type)]; }
    // Adds the type's mapping if absent; returns whether it was added.
    bool emplace(std::string type, Mapping mapping) {
        return mappings_.try_emplace(std::move(type), std::move(mapping)).second;
    }

    bool has_mapping_type(std::string_view type) const {
        return mappings_.contains(key(type));
    }
    std::size_t size() const { return mappings_.size(); }

    const_iterator begin() const { return mappings_.begin(); }
    const_iterator end() const { return mappings_.end(); }

private:
    // Looks up without building a std::string; this Abseil has its own string_view.
    static absl::string_view key(std::string_view type) {
        return {type.data(), type.size()};
    }

    Mappings mappings_;
};

}  // namespace ostra
