#include "apps/hex_elements.h"

#include <filesystem>

#include <unistd.h>

#include "brep/compute_elements.h"
#include "brep/ostra_hybrid_brep_library.h"
#include "platform/core/basic/timer.h"
#include "platform/core/mesh/solid_mesh.h"

namespace ostra {
namespace {

// Runs in a fresh temporary folder while alive, then goes back and removes it.
class ScratchDirectory {
public:
    ScratchDirectory()
        : previous_(std::filesystem::current_path()),
          path_(std::filesystem::temp_directory_path() /
                ("ostra-hybrid-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path_);
        std::filesystem::current_path(path_);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

}  // namespace

ExtractedElements compute_hex_elements(BRep& brep, double target_size,
                                       const internal::ElementOptions& options,
                                       std::ostream& progress) {
    OstraHybridBRepLibrary::initialize();
    const ScratchDirectory scratch;
    const Timer timer;
    auto elements =
        internal::compute_elements(brep, ConstantMetric<3>{target_size}, options);
    index_t nb_hexahedra = 0;
    for (const auto& block : elements.brep.blocks())
        nb_hexahedra += block.mesh().nb_polyhedra();
    progress << "Extracted " << nb_hexahedra << " hexahedra in " << timer.duration()
             << std::endl;
    return elements;
}

}  // namespace ostra
