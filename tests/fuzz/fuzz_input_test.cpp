#include "fuzz/fuzz_input.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace ostra {
namespace {

// Inputs the fuzzers once crashed a reader with, one folder per format: each
// must now be read or refused cleanly (under the sanitizers too).
TEST(FuzzRegressions, EveryKeptInputIsReadOrRefusedCleanly) {
    const std::pair<const char*, FuzzedFormat> formats[] = {
        {"msh", FuzzedFormat::msh},
        {"native_brep", FuzzedFormat::native_brep},
        {"hybrid_solid", FuzzedFormat::hybrid_solid},
        {"vtu", FuzzedFormat::vtu},
    };
    const std::filesystem::path root{OSTRA_FUZZ_REGRESSIONS_DIR};
    int nb_inputs = 0;
    for (const auto& [folder, format] : formats) {
        if (!std::filesystem::exists(root / folder)) continue;
        for (const auto& entry : std::filesystem::directory_iterator{root / folder}) {
            std::ifstream file{entry.path(), std::ios::binary};
            const std::string content{std::istreambuf_iterator<char>{file}, {}};
            SCOPED_TRACE(entry.path().string());
            EXPECT_NO_THROW(read_fuzz_input(format, content));
            ++nb_inputs;
        }
    }
    EXPECT_GT(nb_inputs, 0);
}

}  // namespace
}  // namespace ostra
