// The whole hex-dominant remesh, phase by phase, each timed, with the
// process's peak memory after each: frame field, smoothing,
// parameterization, extraction, sampling phase (samplers, decimation,
// relaxation, clean), combining phase (quadrangles, hexahedra, pyramids);
// the decimation, the relaxation and the pyramid layer inside those phases
// are timed from their progress lines.
// With the tool's default (best) settings, on the demo model (two cubes at size 0.25) and
// on a two-block box model of about 1M tetrahedra whose elements are about twice its
// cells.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "analysis/mesh_quality.h"
#include "bench/peak_memory.h"
#include "brep/combining/combining_phase.h"
#include "brep/compute_elements.h"
#include "brep/hex_dominant_remesh.h"
#include "brep/ostra_hybrid_brep_library.h"
#include "brep/sampling/sampling_phase.h"
#include "frame_field/frame_field_parameterization.h"
#include "frame_field/frame_field_smoother.h"
#include "platform/core/basic/logger.h"
#include "platform/core/model/io/brep_file.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "platform/remeshing/constant_metric.h"

namespace {

// The demo model for side 0, else a box of 6 * 2 * s * 2s * 2s tetrahedra
// (s = 11 gives 64k, s = 28 gives 1.05M) with a metric giving about twice its cells'
// size.
std::pair<ostra::BRep, double> input(std::int64_t side) {
    if (side == 0) {
        return {ostra::load_brep_file(std::string{OSTRA_DATA_DIR} + "/two_cubes.msh"),
                0.25};
    }
    const auto s = static_cast<ostra::index_t>(side);
    return {ostra::create_tetrahedral_box_model(
                {{s, 2 * s, 2 * s}, 2, 1. / s, ostra::BoxInternalLine::none}),
            2.1 / s};
}

class PhaseClock {
public:
    explicit PhaseClock(benchmark::State& state) : state_(state) {}

    template <typename Phase>
    auto run(const char* name, Phase&& phase) {
        const auto start = std::chrono::steady_clock::now();
        if constexpr (std::is_void_v<decltype(phase())>) {
            phase();
            record(name, start);
        } else {
            auto result = phase();
            record(name, start);
            return result;
        }
    }

private:
    void record(const char* name, std::chrono::steady_clock::time_point start) {
        const auto end = std::chrono::steady_clock::now();
        state_.counters[std::string{name} + "_s"] =
            std::chrono::duration<double>(end - start).count();
        state_.counters[std::string{name} + "_peak_MB"] = ostra::bench::peak_memory_mb();
    }

    benchmark::State& state_;
};

// While alive, times the library's progress tasks named in `steps` from
// their "started" and "done" lines, each into the counters of its name (time
// and the process's peak memory when it ends).
class StepClock {
public:
    StepClock(benchmark::State& state, std::map<std::string, std::string> steps)
        : state_(state), steps_(std::move(steps)) {
        ostra::Logger::set_sink(
            [this](ostra::Logger::Level, std::string_view text) { record(text); });
    }
    StepClock(const StepClock&) = delete;
    StepClock& operator=(const StepClock&) = delete;
    ~StepClock() { ostra::Logger::set_sink({}); }

private:
    void record(std::string_view text) {
        for (const auto& [message, counter] : steps_) {
            if (!text.starts_with(message + ": ")) continue;
            const auto now = std::chrono::steady_clock::now();
            if (text.find(": started") != std::string_view::npos) {
                starts_[message] = now;
            } else if (text.find(": done ") != std::string_view::npos) {
                state_.counters[counter + "_s"] =
                    std::chrono::duration<double>(now - starts_[message]).count();
                state_.counters[counter + "_peak_MB"] = ostra::bench::peak_memory_mb();
            }
        }
    }

    benchmark::State& state_;
    std::map<std::string, std::string> steps_;
    std::map<std::string, std::chrono::steady_clock::time_point> starts_;
};

void BM_Remesh(benchmark::State& state) {
    ostra::OstraHybridBRepLibrary::initialize();
    const auto work = std::filesystem::temp_directory_path() / "bench_remesh";
    std::filesystem::create_directories(work);
    std::filesystem::current_path(work);
    for (auto _ : state) {
        state.PauseTiming();
        auto [model, size] = input(state.range(0));
        const ostra::ConstantMetric<3> metric{size};
        state.ResumeTiming();
        PhaseClock clock{state};
        const StepClock steps{state,
                              {{"Decimation", "decimation"},
                               {"Relaxation", "relaxation"},
                               {"Pyramids", "pyramids"}}};
        std::optional<ostra::ExtractedElements> elements;
        {
            auto field = clock.run("frame_field", [&] {
                return std::make_unique<ostra::FrameField>(model);
            });
            ostra::FrameFieldSmoother smoother{*field};
            smoother.add_brep_constraint(1.0);
            clock.run("smoothing", [&] { smoother.smooth_frame_field(); });
            ostra::FrameFieldParameterization parameterization{
                *field, metric, ostra::internal::ElementOptions::best().parameterization};
            clock.run("parameterization",
                      [&] { parameterization.compute_parameterization(); });
            elements = clock.run("extraction",
                                 [&] { return parameterization.extract_elements(); });
        }
        const auto sampled = clock.run("sampling_phase", [&] {
            return ostra::internal::sampling_phase(model, metric, *elements,
                                                   ostra::RemeshOptions::best().sampling);
        });
        clock.run("combining_phase", [&] {
            ostra::internal::run_combining_phase(
                model, *elements, sampled.unique_vertices_mapping, sampled.updated,
                sampled.renumbered, ostra::RemeshOptions::best().combining);
        });
        state.PauseTiming();
        const auto report = ostra::mesh_quality(model);
        state.counters["hexahedra"] = report.nb_polyhedra[3];
        state.counters["hex_volume_share"] = report.hexahedra_volume_share;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Remesh)
    ->Arg(0)
    ->Arg(11)
    ->Arg(28)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
