/*
 * Runs the hex-dominant remesh under a constant metric, using the attribute-following variant when
 * an attribute is given. When snapshots are kept, it converts each .vx_brep snapshot found in the
 * folder into a .vtu view beside it. snapshot_view_names derives those views' names from the same
 * name list, so both stay in step.
 */
#include "apps/hex_remesh.h"

#include "analysis/figure_text.h"
#include "brep/hex_dominant_remesh.h"
#include "brep/ostra_hybrid_brep_library.h"
#include "brep/scratch_directory.h"
#include "platform/core/basic/timer.h"
#include "platform/core/model/io/brep_vtu_output.h"
#include "platform/core/model/io/native_brep_file.h"
#include "platform/remeshing/constant_metric.h"

namespace ostra {
namespace {

constexpr std::string_view snapshot_extension = ".vx_brep";

// The model snapshots of this run, as .vtu beside them.
void write_snapshot_views(const std::filesystem::path& folder) {
    for (const auto name : remesh_snapshot_names) {
        // Only names with the model extension are loaded; other snapshot files stay as written.
        if (!name.ends_with(snapshot_extension)) continue;
        const auto snapshot = folder / name;
        std::error_code ignored;
        // A listed snapshot that this run did not produce is skipped rather than failing the load.
        if (!std::filesystem::exists(snapshot, ignored)) continue;
        save_brep_vtu(load_brep(snapshot.string()),
                      std::filesystem::path{snapshot}.replace_extension(".vtu").string());
    }
}

}  // namespace

std::vector<std::string> snapshot_view_names() {
    std::vector<std::string> names;
    for (const auto name : remesh_snapshot_names) {
        if (!name.ends_with(snapshot_extension)) continue;
        // Cuts the eight characters of ".vx_brep": "hex.vx_brep" becomes "hex", then "hex.vtu".
        names.push_back(
            std::string{name.substr(0, name.size() - snapshot_extension.size())} +
            ".vtu");
    }
    return names;
}

void hex_remesh(BRep& brep, double target_size, const HexRemeshOptions& options,
                std::ostream& progress) {
    OstraHybridBRepLibrary::initialize();
    const ScratchDirectory scratch{options.snapshots};
    const Timer timer;
    const ConstantMetric<3> metric{target_size};
    if (options.following_attribute) {
        hex_dominant_remesh_following_attribute(
            brep, metric, *options.following_attribute, options.remesh);
    } else {
        hex_dominant_remesh(brep, metric, options.remesh);
    }
    progress << "Remeshed in " << seconds_text(timer.elapsed_seconds()) << std::endl;
    if (options.snapshots) {
        // The views are written while scratch is still in scope, so its folder still exists.
        write_snapshot_views(scratch.path());
        progress << "Snapshots kept in " << scratch.path().string()
                 << " (the models also as .vtu)\n";
    }
}

}  // namespace ostra
