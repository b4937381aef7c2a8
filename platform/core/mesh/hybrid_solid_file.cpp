/*
 * Saves and loads a hybrid solid in the native binary container. The writer and the reader check
 * the magic tag and the version, and write_mesh and read_mesh handle the mesh's content.
 */
#include "platform/core/mesh/hybrid_solid_file.h"

#include "platform/core/basic/binary_file.h"
#include "platform/core/mesh/mesh_file.h"

namespace ostra {
namespace {

constexpr std::string_view MAGIC = "OSTRAHSO";
constexpr std::uint32_t VERSION = 1;
constexpr std::string_view EXTENSION = ".vx_hso3d";

}  // namespace

std::vector<std::string> save_hybrid_solid(const HybridSolid<3>& solid,
                                           std::string_view path) {
    // The extension is checked before the writer is created, so a wrongly named path writes
    // nothing.
    if (!path.ends_with(EXTENSION)) {
        detail::throw_mesh_exception("[save_hybrid_solid] The file name \"" +
                                     std::string{path} + "\" does not end in " +
                                     std::string{EXTENSION});
    }
    BinaryFileWriter writer{std::string{path}, MAGIC, VERSION};
    write_mesh(writer, solid);
    writer.commit();
    return {std::string{path}};
}

std::unique_ptr<HybridSolid<3>> load_hybrid_solid(std::string_view path) {
    BinaryFileReader reader{std::string{path}, MAGIC, VERSION};
    auto solid = read_mesh<HybridSolid<3>>(reader);
    // The reader must stand at the end of the file, so data after the mesh is not silently
    // accepted.
    reader.expect_end();
    return solid;
}

}  // namespace ostra
