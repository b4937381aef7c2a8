#include "apps/hex_elements.h"

#include <filesystem>

#include <unistd.h>

#include "frame_field/frame_field_parameterization.h"
#include "frame_field/frame_field_smoother.h"
#include "frame_field/ostra_hybrid_frame_field_library.h"
#include "platform/core/basic/timer.h"
#include "platform/core/mesh/solid_mesh.h"
#include "platform/remeshing/constant_metric.h"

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

ExtractedElements compute_hex_elements(BRep& brep, double target_size, std::ostream& progress) {
    OstraHybridFrameFieldLibrary::initialize();
    const ScratchDirectory scratch;
    const ConstantMetric<3> metric{target_size};
    const Timer timer;
    FrameField field{brep};
    progress << "Frame field: " << field.solid().nb_polyhedra() << " tetrahedra, "
             << field.solid().nb_vertices() << " vertices (" << timer.duration() << ")"
             << std::endl;
    {
        FrameFieldSmoother smoother{field};
        smoother.add_brep_constraint(1.);
        smoother.smooth_frame_field();
    }
    progress << "Smoothed along the boundary (" << timer.duration() << ")" << std::endl;
    FrameFieldParameterization parameterization{field, metric};
    parameterization.compute_parameterization();
    progress << "Parameterization (" << timer.duration() << ")" << std::endl;
    auto elements = parameterization.extract_elements();
    index_t nb_hexahedra = 0;
    for (const auto& block : elements.brep.blocks()) nb_hexahedra += block.mesh().nb_polyhedra();
    progress << "Extracted " << nb_hexahedra << " hexahedra (" << timer.duration() << ")"
             << std::endl;
    return elements;
}

}  // namespace ostra
