// make_fuzz_seeds DATA_DIR OUT_DIR: the starting corpora of the fuzz targets,
// made from the bundled models and from a one-cell box model (small inputs
// keep the fuzzers fast): OUT_DIR/msh gets the .msh files, OUT_DIR/native_brep
// the payload of each model saved natively, OUT_DIR/hybrid_solid the
// payload of each block mesh saved as a hybrid solid, and OUT_DIR/vtu each
// model saved as .vtu.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/core/mesh/hybrid_solid.h"
#include "platform/core/mesh/hybrid_solid_file.h"
#include "platform/core/mesh/mesh_conversion.h"
#include "platform/core/model/io/brep_vtu_output.h"
#include "platform/core/model/io/msh_brep_input.h"
#include "platform/core/model/io/msh_brep_output.h"
#include "platform/core/model/io/native_brep_file.h"
#include "platform/core/model/open_ostra_model_library.h"
#include "platform/core/model/tetrahedral_box_model.h"

namespace {

namespace fs = std::filesystem;

// A native file less its header (magic and version, 12 bytes) and checksum (8 bytes).
void write_payload(const fs::path& native_file, const fs::path& seed) {
    std::ifstream in{native_file, std::ios::binary};
    const std::string content{std::istreambuf_iterator<char>{in}, {}};
    std::ofstream{seed, std::ios::binary} << content.substr(12, content.size() - 20);
    fs::remove(native_file);
}

void write_native_seeds(const ostra::BRep& brep, const std::string& stem,
                        const fs::path& out) {
    ostra::save_brep_vtu(brep, (out / "vtu" / (stem + ".vtu")).string());
    const auto native = out / (stem + ".vx_brep");
    ostra::save_brep(brep, native.string());
    write_payload(native, out / "native_brep" / stem);
    int block_number = 0;
    for (const auto& block : brep.blocks()) {
        const auto solid = ostra::convert_mesh<ostra::HybridSolid<3>>(block.mesh());
        const auto file = out / (stem + ".vx_hso3d");
        ostra::save_hybrid_solid(*solid, file.string());
        write_payload(
            file, out / "hybrid_solid" / (stem + "_" + std::to_string(++block_number)));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_fuzz_seeds DATA_DIR OUT_DIR\n";
        return 2;
    }
    ostra::OpenOstraModelLibrary::initialize();
    const fs::path out{argv[2]};
    for (const auto* folder : {"msh", "native_brep", "hybrid_solid", "vtu"}) {
        fs::create_directories(out / folder);
    }
    for (const auto& entry : fs::directory_iterator{argv[1]}) {
        if (entry.path().extension() != ".msh") continue;
        fs::copy_file(entry.path(), out / "msh" / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
        write_native_seeds(ostra::import_msh_brep(entry.path().string()),
                           entry.path().stem().string(), out);
    }
    ostra::TetrahedralBoxModelOptions one_cell;
    one_cell.block_cells = {1, 1, 1};
    const auto box = ostra::create_tetrahedral_box_model(one_cell);
    ostra::export_msh_brep(box, (out / "msh" / "box.msh").string());
    write_native_seeds(box, "box", out);
    return 0;
}
