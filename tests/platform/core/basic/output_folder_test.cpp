/*
 * Tests that OutputFolder gives a temporary folder to write into, replaces the destination with it
 * on commit, and, when destroyed without commit, leaves the destination as it was with nothing
 * added beside it.
 */
#include "platform/core/basic/output_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ostra {
namespace {

// Sorted so the comparisons do not depend on directory iteration order.
std::vector<std::string> entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator{folder}) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OutputFolder, ReplacesOnCommitAndLeavesNothingWhenAbandoned) {
    const auto parent = std::filesystem::path{testing::TempDir()} / "output_folder";
    // Clears leftovers from earlier runs so the entry lists start from known contents.
    std::filesystem::remove_all(parent);
    const auto destination = parent / "result";
    std::filesystem::create_directories(destination);
    std::ofstream{destination / "old"} << "old";

    {
        // The trailing slash checks that such a destination still resolves to the same folder.
        OutputFolder abandoned{destination.string() + "/"};
        std::ofstream{std::filesystem::path{abandoned.temporary_path()} / "new"} << "new";
    }
    EXPECT_EQ(entries(parent), std::vector<std::string>{"result"});
    EXPECT_EQ(entries(destination), std::vector<std::string>{"old"});

    OutputFolder folder{destination.string()};
    std::ofstream{std::filesystem::path{folder.temporary_path()} / "new"} << "new";
    folder.commit();
    EXPECT_EQ(entries(parent), std::vector<std::string>{"result"});
    // commit replaced the whole folder: "old" is gone rather than merged with "new".
    EXPECT_EQ(entries(destination), std::vector<std::string>{"new"});
}

}  // namespace
}  // namespace ostra
