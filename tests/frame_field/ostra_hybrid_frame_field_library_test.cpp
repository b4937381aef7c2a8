/*
 * Checks that the library registers a single instance and that its exception type behaves. Four
 * threads race to initialize it, and only one instance must result. A later call must keep that
 * instance, and the libraries it depends on must be registered too. A second test checks that the
 * exception reports its message, project name, library name and code, and that it can be caught as
 * each of its base types.
 */
#include "frame_field/ostra_hybrid_frame_field_library.h"

#include <thread>
#include <typeindex>
#include <vector>

#include <gtest/gtest.h>

#include "frame_field/ostra_hybrid_frame_field_exception.h"
#include "platform/core/model/open_ostra_model_library.h"
#include "platform/modification/model_modifier_library.h"

namespace ostra {
namespace {

TEST(OstraHybridFrameFieldLibrary, OneInstanceWhateverTheCalls) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] { OstraHybridFrameFieldLibrary::initialize(); });
    }
    // The threads are joined before the registry is read, so every racing call has finished.
    for (auto& thread : threads) thread.join();
    const auto* first = Singleton::instance(typeid(OstraHybridFrameFieldLibrary));
    ASSERT_NE(first, nullptr);
    // A call after the instance exists must leave the same pointer registered.
    OstraHybridFrameFieldLibrary::initialize();
    EXPECT_EQ(Singleton::instance(typeid(OstraHybridFrameFieldLibrary)), first);
    // Its dependencies are up too.
    EXPECT_NE(Singleton::instance(typeid(OpenOstraModelLibrary)), nullptr);
    EXPECT_NE(Singleton::instance(typeid(ModelModifierLibrary)), nullptr);
}

TEST(OstraHybridFrameFieldException, CaughtAsEachBaseWithItsMessage) {
    const std::string message = "[FrameField] Only meshed Blocks are supported";
    const auto raise = [&message] { throw OstraHybridFrameFieldException{nullptr, 0, message}; };
    try {
        raise();
    } catch (const OstraHybridFrameFieldException& error) {
        EXPECT_EQ(error.what(), message);
        EXPECT_EQ(error.project_name(), "OstraHybrid");
        EXPECT_EQ(error.library_name(), "FrameField");
        EXPECT_EQ(error.code(), 0);
    }
    // Each base type catches it, so handlers written for a broader type still see this exception.
    EXPECT_THROW(raise(), OstraHybridException);
    EXPECT_THROW(raise(), OpenOstraException);
    EXPECT_THROW(raise(), std::runtime_error);
}

}  // namespace
}  // namespace ostra
