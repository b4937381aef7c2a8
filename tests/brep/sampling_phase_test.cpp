/*
 * Smoke test: loads the two-cube model, computes elements for a constant metric of 0.25, runs the
 * sampling phase on them and prints how many element unique vertices were mapped, beside the
 * element and model counts. It asserts nothing and fails only if a step throws.
 */
#include "brep/sampling_phase.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "brep/compute_elements.h"
#include "brep/ostra_hybrid_brep_library.h"
#include "platform/core/model/io/brep_file.h"
#include "platform/remeshing/constant_metric.h"

namespace ostra {
namespace {

class SamplingPhaseTest : public testing::Test {
protected:
    static void SetUpTestSuite() { OstraHybridBRepLibrary::initialize(); }
};

TEST_F(SamplingPhaseTest, Smoke) {
    auto model = load_brep_file(std::string{OSTRA_DATA_DIR} + "/two_cubes.msh");
    const ConstantMetric<3> metric{0.25};
    const auto elements = internal::compute_elements(model, metric);
    const auto result = internal::sampling_phase(model, metric, elements);
    std::cerr << "mapped " << result.unique_vertices_mapping.size_in() << " of "
              << elements.brep.nb_unique_vertices() << " model uv "
              << model.nb_unique_vertices() << std::endl;
}

}  // namespace
}  // namespace ostra
