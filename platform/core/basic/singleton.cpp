/*
 * Keeps one instance per type in a process-wide registry that owns the instances, keyed by
 * std::type_index. lock() returns a held lock on the registry's mutex; instance() and
 * set_instance() take no lock themselves.
 */
#include "platform/core/basic/singleton.h"

#include <unordered_map>

#include "absl/strings/str_cat.h"
#include "platform/core/basic/open_ostra_exception.h"

namespace ostra {
namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::type_index, std::unique_ptr<Singleton>> instances;
};

Registry& registry() {
    static Registry the_registry;
    return the_registry;
}

}  // namespace

Singleton::Singleton() = default;

Singleton::~Singleton() = default;

std::unique_lock<std::mutex> Singleton::lock() {
    return std::unique_lock<std::mutex>{registry().mutex};
}

Singleton* Singleton::instance(const std::type_index& type) {
    const auto& instances = registry().instances;
    const auto found = instances.find(type);
    // An unregistered type gives null rather than an exception.
    return found == instances.end() ? nullptr : found->second.get();
}

void Singleton::set_instance(const std::type_index& type,
                             std::unique_ptr<Singleton> instance) {
    if (!instance) {
        throw OpenOstraPlatformException(
            "Basic", absl::StrCat("[Singleton::set_instance] Null instance given for ",
                                  type.name()));
    }
    // For a type already present, try_emplace leaves both the registered instance and the argument
    // untouched. The argument is then destroyed as the exception leaves.
    const auto [slot, inserted] =
        registry().instances.try_emplace(type, std::move(instance));
    if (!inserted) {
        throw OpenOstraPlatformException(
            "Basic", absl::StrCat("[Singleton::set_instance] An instance of ",
                                  type.name(), " is already registered"));
    }
}

}  // namespace ostra
