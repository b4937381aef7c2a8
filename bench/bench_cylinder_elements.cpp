// The element model of a fine part, phase by phase: a cylinder of radius 0.5
// and height 1 meshed by gmsh at 0.0125 (about 1.8M tetrahedra; made by
// bench/make_cylinder.py on the first run and kept under the build folder),
// hexahedra of size 0.05, with the default settings and with the tool's
// (ParameterizationOptions::best()). Prints, per phase, the wall time, the process
// CPU time (all threads; on a shared machine it compares runs better) and the peak
// resident memory during the phase, and the hexahedra's count, coverage (their volume
// over the solid's) and smallest scaled Jacobian.
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/peak_memory.h"
#include "bench/timed_log.h"
#include "frame_field/frame_field_parameterization.h"
#include "frame_field/frame_field_smoother.h"
#include "frame_field/ostra_hybrid_frame_field_library.h"
#include "platform/core/mesh/hybrid_solid.h"
#include "platform/core/model/io/brep_file.h"
#include "platform/remeshing/constant_metric.h"

namespace {

using ostra::index_t;

constexpr double mesh_size = 0.0125;
constexpr double element_size = 0.05;

std::filesystem::path cylinder_path() {
    const std::filesystem::path path =
        std::filesystem::path{OSTRA_BENCH_MODELS_DIR} / "cylinder_0.0125.msh";
    if (std::filesystem::exists(path)) return path;
    std::filesystem::create_directories(path.parent_path());
    // Both paths come from the build configuration, never from outside input.
    const std::string command = "/usr/bin/python3 '" OSTRA_SOURCE_DIR
                                "/bench/make_cylinder.py' 0.0125 '" +
                                path.string() + "'";
    if (std::system(command.c_str()) != 0 || !std::filesystem::exists(path)) {
        throw std::runtime_error("could not make " + path.string() +
                                 " (needs Debian's gmsh and python3-gmsh)");
    }
    return path;
}

ostra::Vector<3> edge(const ostra::SolidMesh<3>& mesh, index_t polyhedron, index_t from,
                      index_t to) {
    return {mesh.point(mesh.polyhedron_vertex(
                {polyhedron, static_cast<ostra::local_index_t>(from)})),
            mesh.point(mesh.polyhedron_vertex(
                {polyhedron, static_cast<ostra::local_index_t>(to)}))};
}

double determinant(const ostra::Vector<3>& a, const ostra::Vector<3>& b,
                   const ostra::Vector<3>& c) {
    return a.dot(b.cross(c));
}

struct HexQuality {
    index_t nb_hexahedra{0};
    double volume{0};
    double smallest_scaled_jacobian{1};
};

// Each corner's three neighbours, ordered so that a cube with the library's
// local numbering has positive corner determinants.
constexpr std::array<std::array<index_t, 3>, 8> corner_neighbours{{{1, 3, 4},
                                                                   {2, 0, 5},
                                                                   {3, 1, 6},
                                                                   {0, 2, 7},
                                                                   {7, 5, 0},
                                                                   {4, 6, 1},
                                                                   {5, 7, 2},
                                                                   {6, 4, 3}}};

// Six tetrahedra around the diagonal from vertex 0 to vertex 6.
constexpr std::array<std::array<index_t, 2>, 6> diagonal_fans{
    {{1, 2}, {2, 3}, {3, 7}, {7, 4}, {4, 5}, {5, 1}}};

HexQuality hex_quality(const ostra::BRep& elements) {
    HexQuality quality;
    for (const auto& block : elements.blocks()) {
        const auto& mesh = block.mesh();
        for (index_t h = 0; h < mesh.nb_polyhedra(); ++h) {
            if (mesh.polyhedron_type(h) != ostra::CellType::hexahedron) continue;
            ++quality.nb_hexahedra;
            const auto diagonal = edge(mesh, h, 0, 6);
            for (const auto& [a, b] : diagonal_fans) {
                quality.volume +=
                    determinant(edge(mesh, h, 0, a), edge(mesh, h, 0, b), diagonal) / 6.;
            }
            for (index_t c = 0; c < 8; ++c) {
                const auto& n = corner_neighbours[c];
                const auto u = edge(mesh, h, c, n[0]), v = edge(mesh, h, c, n[1]),
                           w = edge(mesh, h, c, n[2]);
                const double lengths = u.length() * v.length() * w.length();
                const double scaled = lengths > 0 ? determinant(u, v, w) / lengths : -1.;
                quality.smallest_scaled_jacobian =
                    std::min(quality.smallest_scaled_jacobian, scaled);
            }
        }
    }
    return quality;
}

double solid_volume(const ostra::TetrahedralSolid<3>& solid) {
    double volume = 0;
    for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
        volume += std::fabs(determinant(edge(solid, t, 0, 1), edge(solid, t, 0, 2),
                                        edge(solid, t, 0, 3))) /
                  6.;
    }
    return volume;
}

// Runs one phase and records its time and peak memory as counters.
void phase(benchmark::State& state, const std::string& name,
           const std::function<void()>& run) {
    ostra::bench::reset_peak_memory();
    const auto start = std::chrono::steady_clock::now();
    const auto start_cpu = std::clock();
    run();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu_seconds =
        static_cast<double>(std::clock() - start_cpu) / CLOCKS_PER_SEC;
    const double peak = ostra::bench::phase_peak_memory_mb();
    std::fprintf(stderr, "== %-18s %8.2f s %8.2f s CPU %8.0f MB peak\n", name.c_str(),
                 seconds, cpu_seconds, peak);
    state.counters[name + "_s"] = seconds;
    state.counters[name + "_cpu_s"] = cpu_seconds;
    state.counters[name + "_MB"] = peak;
}

void BM_CylinderElements(benchmark::State& state) {
    ostra::OstraHybridFrameFieldLibrary::initialize();
    const auto path = cylinder_path();
    const auto work = std::filesystem::temp_directory_path() / "bench_cylinder_elements";
    std::filesystem::create_directories(work);
    std::filesystem::current_path(work);
    for (auto _ : state) {
        const ostra::bench::TimedLog log;
        const auto start = std::chrono::steady_clock::now();
        std::optional<ostra::BRep> brep;
        std::optional<ostra::FrameField> field;
        std::optional<ostra::FrameFieldParameterization> parameterization;
        std::optional<ostra::ExtractedElements> elements;
        const ostra::ConstantMetric<3> metric{element_size};
        phase(state, "load", [&] { brep.emplace(ostra::load_brep_file(path.string())); });
        phase(state, "frame_field", [&] { field.emplace(*brep); });
        phase(state, "smoother", [&] {
            ostra::FrameFieldSmoother smoother{*field};
            smoother.add_brep_constraint(1.0);
            smoother.smooth_frame_field();
        });
        phase(state, "parameterization", [&] {
            auto options = state.range(1) == 0 ? ostra::ParameterizationOptions{}
                                               : ostra::ParameterizationOptions::best();
            options.solver.method =
                static_cast<ostra::LinearSolverMethod>(state.range(0));
            parameterization.emplace(*field, metric, options);
            parameterization->compute_parameterization();
        });
        phase(state, "extraction",
              [&] { elements.emplace(parameterization->extract_elements()); });
        state.counters["total_s"] =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                .count();
        const auto quality = hex_quality(elements->brep);
        state.counters["tetrahedra"] = field->solid().nb_polyhedra();
        state.counters["vertices"] = field->solid().nb_vertices();
        state.counters["hexahedra"] = quality.nb_hexahedra;
        state.counters["coverage"] = quality.volume / solid_volume(field->solid());
        state.counters["min_scaled_jacobian"] = quality.smallest_scaled_jacobian;
    }
    state.counters["peak_MB"] = ostra::bench::peak_memory_mb();
}
// Arguments: the parameterization's solver method (2 pair multigrid, the
// default; 0 Jacobi conjugate gradients), then its settings (0 the default,
// 1 best(), the command-line tool's).
BENCHMARK(BM_CylinderElements)
    ->ArgNames({"method", "best"})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
