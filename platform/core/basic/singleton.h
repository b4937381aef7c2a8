#pragma once

#include <memory>
#include <mutex>
#include <typeindex>

#include "platform/core/basic/export.h"

namespace ostra {

// Base of the objects the process holds one of at most, kept in a registry
// keyed by their dynamic type. The registry owns what is registered until the
// process ends.
//
// Callers serialise look-up and registration themselves:
//     auto registry_lock = Singleton::lock();
//     if (Singleton::instance(type) == nullptr) Singleton::set_instance(type, ...);
class OPENOSTRA_API Singleton {
public:
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;
    virtual ~Singleton();

    // Takes the registry mutex; it is released when the lock is destroyed.
    [[nodiscard]] static std::unique_lock<std::mutex> lock();

    // The instance registered for the type, or nullptr. Requires lock() held.
    static Singleton* instance(const std::type_index& type);

    // Registers the instance for the type; the registry owns it from then on.
    // Requires lock() held. Throws OpenOstraException when the type already has
    // an instance or the instance is null.
    static void set_instance(const std::type_index& type,
                             std::unique_ptr<Singleton> instance);

protected:
    Singleton();
};

}  // namespace ostra
