/*
 * Checks the process-wide Singleton registry and Library::initialize_library: each library type is
 * constructed and registered once, and its do_initialize succeeds only once under repeated or
 * concurrent calls. A failed initialization is rethrown to the caller and retried by the next
 * call.
 */
#include "platform/core/basic/library.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <typeindex>
#include <vector>

#include "platform/core/basic/open_ostra_basic_library.h"
#include "platform/core/basic/open_ostra_exception.h"

namespace ostra {
namespace {

// Reads the registry under its lock, as the Singleton test below also does around set_instance.
Singleton* registered(const std::type_index& type) {
    const auto registry_lock = Singleton::lock();
    return Singleton::instance(type);
}

// The registry is process-wide: each test uses a library type of its own.
template <int Tag>
class CountingLibrary : public Library {
public:
    static void initialize() { Library::initialize_library<CountingLibrary>("Counting"); }

    // Each Tag value makes a distinct type, so these counters and the registry entry are not
    // shared between tests.
    static inline std::atomic<int> nb_constructions{0};
    static inline std::atomic<int> nb_initializations{0};
    // Makes the next do_initialize() calls throw until it reaches zero.
    static inline std::atomic<int> nb_failures_left{0};

private:
    friend class Library;
    CountingLibrary() { ++nb_constructions; }

    void do_initialize() override {
        // Long enough for concurrent callers to arrive while it runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (nb_failures_left > 0) {
            --nb_failures_left;
            throw std::runtime_error("dependency failed");
        }
        ++nb_initializations;
    }
};

TEST(Library, RepeatedInitializeKeepsOneInstanceInitializedOnce) {
    using L = CountingLibrary<0>;
    EXPECT_EQ(registered(typeid(L)), nullptr);
    L::initialize();
    Singleton* const first = registered(typeid(L));
    ASSERT_NE(first, nullptr);
    L::initialize();
    EXPECT_EQ(registered(typeid(L)), first);
    // Calling call_initialize directly on the registered instance after a success does not run
    // do_initialize again.
    static_cast<L*>(first)->call_initialize("Counting");
    EXPECT_EQ(L::nb_constructions, 1);
    EXPECT_EQ(L::nb_initializations, 1);
}

TEST(Library, ConcurrentInitializeCreatesAndInitializesOnce) {
    using L = CountingLibrary<1>;
    std::vector<std::thread> threads;
    // Eight threads start at once; the 20 ms sleep in do_initialize lets the others arrive while
    // the first is still running.
    for (int i = 0; i < 8; ++i) threads.emplace_back(&L::initialize);
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(L::nb_constructions, 1);
    EXPECT_EQ(L::nb_initializations, 1);
}

TEST(Library, FailedInitializationReachesCallerAndIsRetried) {
    using L = CountingLibrary<2>;
    L::nb_failures_left = 1;
    // The failure reaches the caller, yet the constructed instance stays registered and is reused
    // by the retry.
    EXPECT_THROW(L::initialize(), std::runtime_error);
    EXPECT_NE(registered(typeid(L)), nullptr);
    EXPECT_EQ(L::nb_initializations, 0);
    L::initialize();
    // After one success a further call changes nothing: still one construction and one
    // initialization.
    L::initialize();
    EXPECT_EQ(L::nb_constructions, 1);
    EXPECT_EQ(L::nb_initializations, 1);
}

TEST(Singleton, SecondInstanceOfATypeIsRefused) {
    struct Lone : Singleton {};
    const auto registry_lock = Singleton::lock();
    Singleton::set_instance(typeid(Lone), std::make_unique<Lone>());
    Singleton* const first = Singleton::instance(typeid(Lone));
    // A second instance for a registered type and a null instance are both refused, leaving the
    // registry unchanged.
    EXPECT_THROW(Singleton::set_instance(typeid(Lone), std::make_unique<Lone>()),
                 OpenOstraException);
    EXPECT_THROW(Singleton::set_instance(typeid(int), nullptr), OpenOstraException);
    EXPECT_EQ(Singleton::instance(typeid(Lone)), first);
    EXPECT_EQ(Singleton::instance(typeid(int)), nullptr);
}

TEST(OpenOstraBasicLibrary, RegistersItself) {
    OpenOstraBasicLibrary::initialize();
    OpenOstraBasicLibrary::initialize();
    EXPECT_NE(registered(typeid(OpenOstraBasicLibrary)), nullptr);
}

}  // namespace
}  // namespace ostra
