/*
 * Defines BRep's defaulted special members and its four uuid lookups. Each lookup goes through one
 * helper that searches the store for its component type and, when no entry matches, throws a
 * platform exception whose message names the calling method, the component type and the id.
 */
#include "platform/core/model/brep.h"

#include <string>

#include "platform/core/basic/open_ostra_exception.h"

namespace ostra {
namespace {

template <typename Component>
const Component& find_component(const ComponentStore<Component>& store, const uuid& id,
                                std::string_view caller) {
    // The caller's name only feeds the message, so a failed corner lookup reads "[BRep::corner] No
    // <type name> with id <uuid>".
    const auto found = store.find(id);
    if (found == store.end()) {
        throw OpenOstraPlatformException(
            "Model", "[BRep::" + std::string{caller} + "] No " +
                         std::string{Component::component_type_static().name()} +
                         " with id " + id.string());
    }
    // The store entry's second member is dereferenced, so the caller gets a reference to the
    // component itself rather than to the stored handle.
    return *found->second;
}

}  // namespace

BRep::BRep() = default;
BRep::BRep(BRep&&) noexcept = default;
BRep& BRep::operator=(BRep&&) noexcept = default;
BRep::~BRep() = default;

const Corner3D& BRep::corner(const uuid& id) const {
    return find_component(corners_, id, "corner");
}
const Line3D& BRep::line(const uuid& id) const {
    return find_component(lines_, id, "line");
}
const Surface3D& BRep::surface(const uuid& id) const {
    return find_component(surfaces_, id, "surface");
}
const Block3D& BRep::block(const uuid& id) const {
    return find_component(blocks_, id, "block");
}

}  // namespace ostra
