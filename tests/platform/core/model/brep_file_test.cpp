/*
 * Checks that save_brep_file and load_brep_file choose the format from the file extension:
 * .vx_brep and .msh round trip the hybrid fixture model, .vtu is written and searched as text, and
 * other extensions throw. character_codes turns text into the space-separated decimal character
 * codes the VTU field data uses, so names can be found in the written file.
 */
#include "platform/core/model/io/brep_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/basic/open_ostra_exception.h"
#include "tests/platform/core/model/hybrid_model_fixture.h"

namespace ostra {
namespace {

// The VTU field data lists names as character codes.
std::string character_codes(const std::string& text) {
    std::string codes;
    // Each code is followed by a space, so a name's codes match inside a longer list; "Co" gives
    // "67 111 ".
    for (const char character : text) codes += std::to_string(int{character}) + " ";
    return codes;
}

TEST(BRepFile, ExtensionChoosesTheFormat) {
    const auto model = test::make_hybrid_model();
    // Each format must bring back one block of two polyhedra and nine unique vertices.
    for (const auto* extension : {".vx_brep", ".msh"}) {
        SCOPED_TRACE(extension);
        const auto path = testing::TempDir() + "dispatch" + extension;
        save_brep_file(model, path);
        const auto loaded = load_brep_file(path);
        EXPECT_EQ(loaded.nb_blocks(), 1U);
        EXPECT_EQ(loaded.blocks().begin()->mesh().nb_polyhedra(), 2U);
        EXPECT_EQ(loaded.nb_unique_vertices(), 9U);
    }
    const auto vtu = testing::TempDir() + "dispatch.vtu";
    save_brep_file(model, vtu);
    std::stringstream content;
    content << std::ifstream{vtu}.rdbuf();
    // The corner's name and a block's type plus uuid must appear as field data.
    EXPECT_THAT(content.str(), testing::HasSubstr(character_codes("Corner origin")));
    EXPECT_THAT(content.str(), testing::HasSubstr(character_codes(
                                   "Block " + model.blocks().begin()->id().string())));
}

TEST(BRepFile, UnknownExtensionIsRejected) {
    const auto model = test::make_hybrid_model();
    const auto path = testing::TempDir() + "model.stl";
    try {
        load_brep_file(path);
        ADD_FAILURE() << "no error";
    } catch (const OpenOstraException& error) {
        EXPECT_THAT(error.what(),
                    testing::HasSubstr("Unknown model file extension '.stl' in " + path +
                                       " (known: .msh, .vx_brep)"));
    }
    // Saving refuses the extension too, and no file is created.
    EXPECT_THROW(save_brep_file(model, path), OpenOstraException);
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace ostra
