#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "absl/hash/hash.h"
#include "platform/core/basic/export.h"
#include "platform/core/basic/uuid.h"

namespace ostra {

// The type of a model component, known by its name: "Corner", "Line",
// "Surface" or "Block".
class OPENOSTRA_API ComponentType {
public:
    // Throws OpenOstraException for any other name.
    explicit ComponentType(std::string_view name);

    static ComponentType corner() { return ComponentType{Kind::corner}; }
    static ComponentType line() { return ComponentType{Kind::line}; }
    static ComponentType surface() { return ComponentType{Kind::surface}; }
    static ComponentType block() { return ComponentType{Kind::block}; }

    std::string_view name() const;
    // 0 for corners, 1 for lines, 2 for surfaces, 3 for blocks.
    std::uint8_t dimension() const { return static_cast<std::uint8_t>(kind_); }

    bool operator==(const ComponentType&) const = default;
    std::strong_ordering operator<=>(const ComponentType&) const = default;

    template <typename H>
    friend H AbslHashValue(H state, const ComponentType& type) {
        return H::combine(std::move(state), type.kind_);
    }

private:
    enum class Kind : std::uint8_t { corner, line, surface, block };
    explicit ComponentType(Kind kind) : kind_(kind) {}

    Kind kind_;
};

// Identifies a component of a model: its type and its uuid.
class ComponentID {
public:
    ComponentID(ComponentType type, const uuid& id) : type_(type), id_(id) {}

    const ComponentType& type() const { return type_; }
    const uuid& id() const { return id_; }
    // "<type> <uuid>", for messages.
    std::string string() const { return std::string{type_.name()} + " " + id_.string(); }

    bool operator==(const ComponentID&) const = default;
    std::strong_ordering operator<=>(const ComponentID&) const = default;

    template <typename H>
    friend H AbslHashValue(H state, const ComponentID& id) {
        return H::combine(std::move(state), id.type_, id.id_);
    }

private:
    ComponentType type_;
    uuid id_;
};

}  // namespace ostra
