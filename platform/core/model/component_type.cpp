/*
 * Maps component type names to the Kind enum and back through one name table. A kind's enum value
 * is its index in the table, so the table's order must match the enum's order.
 */
#include "platform/core/model/component_type.h"

#include <array>
#include <string>

#include "platform/core/basic/open_ostra_exception.h"

namespace ostra {
namespace {

constexpr std::array<std::string_view, 4> TYPE_NAMES{"Corner", "Line", "Surface",
                                                     "Block"};

}  // namespace

ComponentType::ComponentType(std::string_view name) : kind_(Kind::corner) {
    // The search is linear and exact, so "corner" or "Corner " throws.
    for (std::uint8_t kind = 0; kind < TYPE_NAMES.size(); ++kind) {
        if (TYPE_NAMES[kind] == name) {
            kind_ = static_cast<Kind>(kind);
            return;
        }
    }
    throw OpenOstraPlatformException(
        "Model", "[ComponentType] Unknown component type \"" + std::string{name} + "\"");
}

std::string_view ComponentType::name() const {
    return TYPE_NAMES[dimension()];
}

}  // namespace ostra
