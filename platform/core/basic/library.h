#pragma once

#include <memory>
#include <mutex>
#include <string_view>
#include <type_traits>
#include <typeindex>

#include "platform/core/basic/export.h"
#include "platform/core/basic/singleton.h"

namespace ostra {

// Base of each module's registration. A module derives from it, overrides
// do_initialize() to bring up the modules it depends on, and gives itself a
// one-line static initialize():
//     void MyLibrary::initialize() { Library::initialize_library<MyLibrary>("My"); }
// MyLibrary must be default-constructible from Library (a public default
// constructor, or a private one with `friend class Library;`).
class OPENOSTRA_API Library : public Singleton {
public:
    ~Library() override;

    // Runs do_initialize() once for this instance. Concurrent callers wait for
    // the running call; calls after a successful one do nothing. An exception
    // from do_initialize() reaches the caller unchanged and leaves the
    // instance uninitialized, so a later call tries again.
    void call_initialize(std::string_view library_name);

    // Registers the one instance of L if absent (under the registry mutex),
    // then, outside the mutex, runs its call_initialize(library_name).
    // Safe from several threads: at most one instance of L is ever created.
    template <typename L>
    static void initialize_library(std::string_view library_name) {
        static_assert(std::is_base_of_v<Library, L>);
        L* library = nullptr;
        {
            const auto registry_lock = lock();
            const std::type_index type{typeid(L)};
            library = static_cast<L*>(instance(type));
            if (library == nullptr) {
                auto created = std::unique_ptr<L>(new L);
                library = created.get();
                set_instance(type, std::move(created));
            }
        }
        library->call_initialize(library_name);
    }

protected:
    Library();

private:
    // Brings up the modules this one depends on. Reached only through
    // call_initialize().
    virtual void do_initialize() = 0;

    std::mutex initialize_mutex_;
    bool initialized_{false};
};

}  // namespace ostra
