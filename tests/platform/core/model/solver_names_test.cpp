/*
 * Checks how solver_names turns group names into names a solver file accepts, using its second
 * argument as the prefix.
 */
#include "platform/core/model/io/solver_names.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace ostra {
namespace {

TEST(SolverNames, AcceptedUniqueAndNumberedWhenEmpty) {
    const std::string long_name(100, 'a');
    const auto names = solver_names(
        {"inlet", "", "wall 1/top", "3d", "Inlet", "", long_name, long_name}, "surface");
    // Empty names become prefix_position counted from 1, spaces and slashes become underscores,
    // and a leading digit gets the prefix. A name repeating an earlier one ignoring case gains _2,
    // and names are cut to 80 characters, or 78 to leave room for the suffix.
    EXPECT_THAT(names,
                testing::ElementsAre("inlet", "surface_2", "wall_1_top", "surface_3d",
                                     "Inlet_2", "surface_6", std::string(80, 'a'),
                                     std::string(78, 'a') + "_2"));
}

}  // namespace
}  // namespace ostra
