/*
 * Tests that a hybrid solid survives a save and load through its file, and that bad input is
 * refused. A fixture solid with one polyhedron attribute is saved to a temporary path, loaded back
 * and compared on counts, a point, a cell type, an adjacency and the attribute value. A second
 * test saves once and writes damaged copies of those bytes to another path: cut short,
 * bit-flipped, or with a new leading tag. Each load of a damaged copy, a load from a path with no
 * file, and a save to another extension must throw OpenOstraException.
 */
#include "platform/core/mesh/hybrid_solid_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/basic/open_ostra_exception.h"
#include "tests/platform/core/mesh/mesh_fixtures.h"

namespace ostra {
namespace {

std::string file_path() {
    return testing::TempDir() + "hybrid_solid_file_test.vx_hso3d";
}

std::string read_bytes(const std::string& path) {
    std::ifstream file{path, std::ios::binary};
    // The default-constructed iterator marks the end of the stream, so the whole file is read;
    // binary mode leaves every byte as it is.
    return {std::istreambuf_iterator<char>{file}, {}};
}

void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream{path, std::ios::binary | std::ios::trunc} << bytes;
}

TEST(HybridSolidFileTest, SaveAndLoadGiveTheSameSolid) {
    const auto solid = test::hexahedron_pyramid_tetrahedron();
    solid->polyhedron_attribute_manager()
        .find_or_create_attribute<VariableAttribute>("id", 0)
        ->set_value(1, 3);
    // Saving returns the list of files it wrote, here only the one path.
    EXPECT_EQ(save_hybrid_solid(*solid, file_path()),
              std::vector<std::string>{file_path()});
    const auto loaded = load_hybrid_solid(file_path());
    ASSERT_EQ(loaded->nb_polyhedra(), 3u);
    EXPECT_EQ(loaded->nb_vertices(), 10u);
    EXPECT_EQ(loaded->point(9), solid->point(9));
    EXPECT_EQ(loaded->polyhedron_type(1), CellType::pyramid);
    // Facet 0 of the pyramid, polyhedron 1, must still border the hexahedron, polyhedron 0.
    EXPECT_EQ(loaded->polyhedron_adjacent({1, 0}), 0u);
    EXPECT_EQ((loaded->polyhedron_attribute_manager()
                   .find_attribute<VariableAttribute, int>("id")
                   ->value(1)),
              3);
}

TEST(HybridSolidFileTest, DamagedOrForeignFilesAreRejected) {
    const auto solid = test::hexahedron_pyramid_tetrahedron();
    EXPECT_THROW(save_hybrid_solid(*solid, testing::TempDir() + "solid.vtu"),
                 OpenOstraException);
    save_hybrid_solid(*solid, file_path());
    const auto bytes = read_bytes(file_path());

    const auto damaged = testing::TempDir() + "damaged.vx_hso3d";
    auto corrupted = bytes;
    // Flipping bit 0x10 of the middle byte keeps the size unchanged, so the length alone does not
    // show the damage.
    corrupted[bytes.size() / 2] ^= 0x10;
    // Four cases: the first half of the file, its first 10 bytes, the bit-flipped copy, and the
    // file with its first eight bytes replaced.
    const std::string cases[] = {bytes.substr(0, bytes.size() / 2), bytes.substr(0, 10),
                                 corrupted, "OSTRABRP" + bytes.substr(8)};
    for (const auto& content : cases) {
        write_bytes(damaged, content);
        // The size is streamed into a failure so it shows which case passed.
        EXPECT_THROW(load_hybrid_solid(damaged), OpenOstraException) << content.size();
    }
    EXPECT_THROW(load_hybrid_solid(testing::TempDir() + "missing.vx_hso3d"),
                 OpenOstraException);
}

}  // namespace
}  // namespace ostra
