#include "brep/sampling/sampling_phase.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "brep/compute_elements.h"
#include "brep/ostra_hybrid_brep_library.h"
#include "platform/core/geometry/orientation_predicates.h"
#include "platform/core/geometry/point_distance.h"
#include "platform/core/model/brep_topology_check.h"
#include "platform/core/model/io/brep_file.h"
#include "platform/core/model/io/native_brep_file.h"
#include "platform/remeshing/constant_metric.h"
#include "tests/platform/core/model/model_checks.h"

namespace ostra {
namespace {

namespace fs = std::filesystem;

using VertexPair = std::pair<index_t, index_t>;

VertexPair ordered(index_t a, index_t b) {
    return {std::min(a, b), std::max(a, b)};
}

const Point<3>& unique_vertex_point(const BRep& model, index_t unique_vertex) {
    return test::point_of(model, model.component_mesh_vertices(unique_vertex).front());
}

// Of the tetrahedra no split replaced.
double total_volume(const BRep& model) {
    double volume = 0;
    for (const auto& block : model.blocks()) {
        for (index_t t = 0; t < block.mesh().nb_polyhedra(); ++t) {
            if (!block.mesh().is_polyhedron_active(t)) continue;
            volume += std::abs(block.mesh().polyhedron_volume(t));
        }
    }
    return volume;
}

std::array<index_t, 4> component_counts(const BRep& model) {
    return {model.nb_corners(), model.nb_lines(), model.nb_surfaces(), model.nb_blocks()};
}

// Runs the test in a directory of its own, where the phase writes its files.
class ScopedDirectory {
public:
    explicit ScopedDirectory(const std::string& name)
        : previous_(fs::current_path()),
          path_(fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
        fs::remove_all(path_);
        fs::create_directories(path_);
        fs::current_path(path_);
    }
    ~ScopedDirectory() {
        fs::current_path(previous_);
        fs::remove_all(path_);
    }

private:
    fs::path previous_;
    fs::path path_;
};

struct Sample {
    const char* file;
    double size;
};

class SamplingPhaseTest : public testing::TestWithParam<Sample> {
protected:
    static void SetUpTestSuite() { OstraHybridBRepLibrary::initialize(); }
};

std::string sample_name(const testing::TestParamInfo<Sample>& info) {
    const auto stem = fs::path{info.param.file}.stem().string();
    return stem + "_" + std::to_string(std::lround(info.param.size * 100));
}

// The final unique vertices standing for element vertices.
std::set<index_t> element_vertex_images(const internal::SampledModel& sampled) {
    std::set<index_t> images;
    for (const auto& [element_vertex, sampled_vertex] :
         sampled.unique_vertices_mapping.in_map()) {
        const auto updated = sampled.updated[sampled_vertex];
        if (updated != NO_ID && sampled.renumbered[updated] != NO_ID) {
            images.insert(sampled.renumbered[updated]);
        }
    }
    return images;
}

// Calls edge(block, a, b) for every pair of vertices of every tetrahedron.
template <typename Edge>
void for_each_tetrahedron_edge(const BRep& model, const Edge& edge) {
    for (const auto& block : model.blocks()) {
        const auto& mesh = block.mesh();
        for (index_t t = 0; t < mesh.nb_polyhedra(); ++t) {
            const auto v = mesh.polyhedron_vertices(t);
            for (local_index_t i = 0; i < 4; ++i) {
                for (local_index_t j = i + 1; j < 4; ++j) edge(block, v[i], v[j]);
            }
        }
    }
}

// The longest edge of the model's tetrahedra.
double longest_edge(const BRep& model) {
    double longest = 0;
    for_each_tetrahedron_edge(
        model, [&longest](const Block3D& block, index_t a, index_t b) {
            longest = std::max(longest, point_point_distance(block.mesh().point(a),
                                                             block.mesh().point(b)));
        });
    return longest;
}

// Unique vertices in the mapping are numbered as before decimation, as in
// the decimation snapshot, and tagged: decimation neither removes nor moves
// them. Each stands at its element vertex, or within the snapping distance
// (a hundredth of an edge of the element it snapped in).
void expect_element_vertices_followed(const ExtractedElements& elements,
                                      const internal::SampledModel& sampled,
                                      const BRep& decimated) {
    const auto& mapping = sampled.unique_vertices_mapping;
    EXPECT_GE(static_cast<double>(mapping.size_in()),
              0.99 * elements.brep.nb_unique_vertices());
    const double snapping_distance = 1e-2 * longest_edge(decimated);
    for (const auto& [element_vertex, sampled_vertex] : mapping.in_map()) {
        EXPECT_LE(point_point_distance(unique_vertex_point(elements.brep, element_vertex),
                                       unique_vertex_point(decimated, sampled_vertex)),
                  snapping_distance);
    }
}

// Topology, components and orientation (exact) of the model.
void expect_valid_model(const BRep& model, const std::array<index_t, 4>& counts) {
    EXPECT_TRUE(check_brep_topology(model).empty());
    EXPECT_EQ(component_counts(model), counts);
    for (const auto& corner : model.corners()) EXPECT_EQ(corner.mesh().nb_vertices(), 1);
    for (const auto& line : model.lines()) EXPECT_GT(line.mesh().nb_edges(), 0);
    for (const auto& surface : model.surfaces())
        EXPECT_GT(surface.mesh().nb_polygons(), 0);
    for (const auto& block : model.blocks()) {
        const auto& mesh = block.mesh();
        ASSERT_GT(mesh.nb_polyhedra(), 0);
        const auto orientation = [&mesh](index_t t) {
            const auto v = mesh.polyhedron_vertices(t);
            return orient3d(mesh.point(v[0]), mesh.point(v[1]), mesh.point(v[2]),
                            mesh.point(v[3]));
        };
        const auto first = orientation(0);
        EXPECT_NE(first, Sign::zero);
        index_t nb_other = 0;
        for (index_t t = 0; t < mesh.nb_polyhedra(); ++t)
            nb_other += orientation(t) != first;
        EXPECT_EQ(nb_other, 0);
    }
}

// At least 90 % of the edges with an end that is not an element vertex (an
// edge between two element vertices lies in the element hexahedra, which the
// combining phase turns into hexahedra) are within [0.7, 1.4] times the
// target size.
void expect_metric_spread(const BRep& model, const std::set<index_t>& element_vertices,
                          double size) {
    std::set<VertexPair> edges;
    for_each_tetrahedron_edge(model, [&](const Block3D& block, index_t a, index_t b) {
        edges.insert(ordered(model.unique_vertex({block.component_id(), a}),
                             model.unique_vertex({block.component_id(), b})));
    });
    index_t nb_counted = 0;
    index_t nb_within = 0;
    for (const auto& edge : edges) {
        if (element_vertices.contains(edge.first) &&
            element_vertices.contains(edge.second)) {
            continue;
        }
        ++nb_counted;
        const auto length = point_point_distance(unique_vertex_point(model, edge.first),
                                                 unique_vertex_point(model, edge.second));
        nb_within += length >= 0.7 * size && length <= 1.4 * size;
    }
    EXPECT_GE(static_cast<double>(nb_within), 0.9 * nb_counted);
}

// A sample model before and after the sampling phase.
struct SampledRun {
    BRep model;
    std::array<index_t, 4> counts{};
    double volume{0};
    ExtractedElements elements{};
    // FixedArray cannot be assigned: the result is built in place.
    std::optional<internal::SampledModel> sampled{};
    BRep decimated{};
};

SampledRun run_sampling_phase(const Sample& sample,
                              const internal::SamplingPhaseOptions& options = {}) {
    SampledRun run{load_brep_file(std::string{OSTRA_DATA_DIR} + "/" + sample.file)};
    run.counts = component_counts(run.model);
    run.volume = total_volume(run.model);
    const ConstantMetric<3> metric{sample.size};
    run.elements = internal::compute_elements(run.model, metric);
    const ScopedDirectory directory{"sampling_phase_test"};
    run.sampled.emplace(
        internal::sampling_phase(run.model, metric, run.elements, options));
    for (const auto* snapshot : {"param.vx_brep", "decim.vx_brep", "relax.vx_brep"}) {
        EXPECT_TRUE(fs::exists(snapshot)) << snapshot;
    }
    run.decimated = load_brep("decim.vx_brep");
    return run;
}

TEST_P(SamplingPhaseTest, ModelFollowsTheElements) {
    const auto run = run_sampling_phase(GetParam());
    EXPECT_EQ(run.sampled->updated.size(), run.sampled->renumbered.size());
    expect_element_vertices_followed(run.elements, *run.sampled, run.decimated);
    expect_valid_model(run.model, run.counts);
    EXPECT_NEAR(total_volume(run.model), run.volume, 1e-3 * run.volume);
}

INSTANTIATE_TEST_SUITE_P(
    SampleModels, SamplingPhaseTest,
    testing::Values(Sample{"two_cubes.msh", 0.25}, Sample{"two_cubes.msh", 0.2},
                    Sample{"cylinder.msh", 0.25}, Sample{"cylinder.msh", 0.2},
                    Sample{"sphere_in_cube.msh", 0.4}, Sample{"sphere_in_cube.msh", 0.3},
                    Sample{"cube_internal_line.msh", 0.25},
                    Sample{"cube_internal_line.msh", 0.2}, Sample{"l_part.msh", 0.08},
                    Sample{"l_part.msh", 0.07}),
    sample_name);

// With the edges adapted (the plain decimation and relaxation leave 70 to
// 82 % of these edges within the band). Not on the sphere in a cube at 0.4,
// a size close to the sphere's radius: its sphere would have to lose its
// shape (81 % there).
using MetricSpreadTest = SamplingPhaseTest;

TEST_P(MetricSpreadTest, VerticesBetweenElementVerticesFollowTheMetric) {
    const auto run =
        run_sampling_phase(GetParam(), internal::SamplingPhaseOptions{true, true});
    expect_element_vertices_followed(run.elements, *run.sampled, run.decimated);
    expect_valid_model(run.model, run.counts);
    EXPECT_NEAR(total_volume(run.model), run.volume, 1e-3 * run.volume);
    expect_metric_spread(run.model, element_vertex_images(*run.sampled), GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(
    SampleModels, MetricSpreadTest,
    testing::Values(Sample{"two_cubes.msh", 0.25}, Sample{"two_cubes.msh", 0.2},
                    Sample{"cylinder.msh", 0.25}, Sample{"cylinder.msh", 0.2},
                    Sample{"cube_internal_line.msh", 0.25},
                    Sample{"cube_internal_line.msh", 0.2},
                    Sample{"sphere_in_cube.msh", 0.3}, Sample{"sphere_in_cube.msh", 0.25},
                    Sample{"l_part.msh", 0.08}, Sample{"l_part.msh", 0.07}),
    sample_name);

}  // namespace
}  // namespace ostra
