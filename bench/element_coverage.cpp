// Prints, for each curved model, with the specified computation and with the
// best settings (the tool's default): how much of its volume the element
// model's hexahedra cover, the number of singular facets of the
// parameterization (those whose frames do not close up, and the others), and
// the smallest and mean scaled Jacobian of the hexahedra, and where the
// volume they leave uncovered lies: within one cell of a block's boundary
// (lost.srf), else within one cell of a facet whose frames do not close up
// (lost.sng), else deeper inside (lost.in).
//
//     element_coverage FOLDER [SIZE]
//
// FOLDER holds the models that bench/make_curved_models.py writes; SIZE is
// the target element size (default 0.05).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "brep/compute_elements.h"
#include "brep/ostra_hybrid_brep_library.h"
#include "frame_field/block_boundary.h"
#include "frame_field/frame_field_parameterization.h"
#include "frame_field/frame_field_smoother.h"
#include "frame_field/long_edge_refinement.h"
#include "platform/core/basic/attribute.h"
#include "platform/core/basic/timer.h"
#include "platform/core/geometry/aabb_tree.h"
#include "platform/core/geometry/barycentric_coordinates.h"
#include "platform/core/geometry/frame_transform.h"
#include "platform/core/geometry/nn_search.h"
#include "platform/core/geometry/owner_tetrahedron.h"
#include "platform/core/geometry/point_distance.h"
#include "platform/core/mesh/solid_mesh.h"
#include "platform/core/model/io/brep_file.h"

namespace ostra {
namespace {

double model_volume(const BRep& model) {
    double volume = 0;
    for (const auto& block : model.blocks()) {
        for (index_t p = 0; p < block.mesh().nb_polyhedra(); ++p) {
            volume += block.mesh().polyhedron_volume(p);
        }
    }
    return volume;
}

// The smallest, over the eight corners, of the determinant of the three unit
// edges leaving the corner (bottom quadrangle 0-3, then top 4-7).
double scaled_jacobian(const SolidMesh<3>& mesh, index_t hexahedron) {
    const auto point = [&](index_t corner) {
        return mesh.point(
            mesh.polyhedron_vertex({hexahedron, static_cast<local_index_t>(corner)}));
    };
    double smallest = 1;
    for (index_t c = 0; c < 8; ++c) {
        const index_t level = c / 4 * 4, j = c % 4;
        const index_t next = level + (j + 1) % 4, previous = level + (j + 3) % 4;
        const index_t across = c < 4 ? c + 4 : c - 4;
        const auto edge = [&](index_t to) {
            return Vector<3>{point(c), point(to)}.normalize();
        };
        const auto a = c < 4 ? edge(next) : edge(previous);
        const auto b = c < 4 ? edge(previous) : edge(next);
        smallest = std::min(smallest, a.cross(b).dot(edge(across)));
    }
    return smallest;
}

// Where the hexahedra leave the model's volume uncovered: shares of the
// model's volume (sampled at its tetrahedra's centroids) outside every
// hexahedron, within one cell of a surface, else within one cell of a facet
// whose frames do not close up, else deeper inside.
struct Loss {
    double near_surface{0};
    // Of it, within half a cell of the surface: a band that holds no whole
    // cell unless the surface lies at an integer level.
    double within_half_cell{0};
    double near_singularity{0};
    double inside{0};
};

bool is_inside_hexahedron(const SolidMesh<3>& mesh, index_t hexahedron,
                          const Point<3>& point) {
    // Six tetrahedra around the diagonal 0-6.
    static constexpr std::array<std::array<local_index_t, 2>, 6> fans{
        {{1, 2}, {2, 3}, {3, 7}, {7, 4}, {4, 5}, {5, 1}}};
    const auto corner = [&](local_index_t c) {
        return mesh.point(mesh.polyhedron_vertex({hexahedron, c}));
    };
    for (const auto& [a, b] : fans) {
        const auto weights = safe_tetrahedron_barycentric_coordinates(
            point, OwnerTetrahedron{corner(0), corner(a), corner(b), corner(6)});
        if (std::all_of(weights.begin(), weights.end(),
                        [](double w) { return w >= -1e-9; })) {
            return true;
        }
    }
    return false;
}

// The loss of the element model `elements` over the model's tetrahedra
// (one sample per tetrahedron, at its centroid). `size` is the cell size.
Loss measure_loss(const BRep& model, const BRep& elements,
                  const detail::BlockBoundary& boundary,
                  const std::vector<Point<3>>& singular_points, double size) {
    std::vector<BoundingBox<3>> boxes;
    std::vector<std::pair<const SolidMesh<3>*, index_t>> hexahedra;
    for (const auto& block : elements.blocks()) {
        const auto& mesh = block.mesh();
        for (index_t h = 0; h < mesh.nb_polyhedra(); ++h) {
            BoundingBox<3> box;
            for (local_index_t c = 0; c < 8; ++c)
                box.add_point(mesh.point(mesh.polyhedron_vertex({h, c})));
            boxes.push_back(box);
            hexahedra.emplace_back(&mesh, h);
        }
    }
    const AABBTree<3> hex_tree{boxes};
    const NNSearch<3> singular_search{singular_points};
    const auto near_singularity = [&](const Point<3>& point) {
        return !singular_points.empty() &&
               point_point_distance(
                   point, singular_points[singular_search.closest_neighbor(point)]) <=
                   size;
    };
    Loss loss;
    double total = 0;
    for (const auto& block : model.blocks()) {
        const auto& mesh = block.mesh();
        for (index_t t = 0; t < mesh.nb_polyhedra(); ++t) {
            const auto volume = mesh.polyhedron_volume(t);
            total += volume;
            const auto centre = mesh.polyhedron_barycenter(t);
            const auto candidates = hex_tree.containing_boxes(centre);
            if (std::any_of(candidates.begin(), candidates.end(), [&](index_t c) {
                    return is_inside_hexahedron(*hexahedra[c].first, hexahedra[c].second,
                                                centre);
                })) {
                continue;
            }
            const auto depth = boundary.distance(centre);
            if (depth <= size / 2) loss.within_half_cell += volume;
            (depth <= size              ? loss.near_surface
             : near_singularity(centre) ? loss.near_singularity
                                        : loss.inside) += volume;
        }
    }
    loss.near_surface /= total;
    loss.within_half_cell /= total;
    loss.near_singularity /= total;
    loss.inside /= total;
    return loss;
}

struct Row {
    Loss loss;
    double coverage{0};
    index_t nb_rotation_singular{0};
    index_t nb_translation_singular{0};
    double smallest_jacobian{1};
    double mean_jacobian{0};
    index_t nb_hexahedra{0};
    double seconds{0};
};

bool frames_close_up(const FrameField& field, const std::array<index_t, 3>& facet) {
    Frame<3> rotation;
    for (local_index_t j = 3; j-- > 0;) {
        rotation =
            FrameTransform<3>{field.frame(facet[j]), field.frame(facet[(j + 1) % 3])}
                .apply(rotation);
    }
    for (local_index_t k = 0; k < 3; ++k) {
        if (std::fabs(rotation.direction(k)[k] - 1.) > 1e-6) return false;
    }
    return true;
}

// `refined`: on the model's tetrahedra split to the target size, where the
// tool's settings take them for walls a few sizes across.
Row measure(const std::filesystem::path& path, double size,
            const ParameterizationOptions& options, bool refined = false) {
    auto model = load_brep_file(path.string());
    const auto volume = model_volume(model);
    if (refined) refine_long_edges(model, size);
    const Timer timer;
    const ConstantMetric<3> metric{size};
    Row row;
    std::vector<Point<3>> singular_points;
    std::optional<detail::BlockBoundary> boundary;
    auto elements = [&] {
        FrameField field{model};
        boundary.emplace(field);
        FrameFieldSmoother smoother{field};
        internal::smooth_for_elements(smoother, std::nullopt);
        FrameFieldParameterization parameterization{field, metric, options};
        parameterization.compute_parameterization();
        const auto& solid = field.solid();
        const auto singular =
            solid.facets()
                .facet_attribute_manager()
                .find_attribute<VariableAttribute, bool>(
                    FrameFieldParameterization::singularities_attribute_name);
        for (index_t f = 0; f < solid.facets().nb_facets(); ++f) {
            if (!singular->value(f)) continue;
            const auto vertices = solid.facets().facet_vertices(f);
            if (frames_close_up(field, {vertices[0], vertices[1], vertices[2]})) {
                ++row.nb_translation_singular;
                continue;
            }
            ++row.nb_rotation_singular;
            singular_points.push_back((solid.point(vertices[0]) +
                                       solid.point(vertices[1]) +
                                       solid.point(vertices[2])) /
                                      3.);
        }
        return parameterization.extract_elements();
    }();
    row.seconds = timer.elapsed_seconds();
    row.loss = measure_loss(model, elements.brep, *boundary, singular_points, size);
    double covered = 0, jacobians = 0;
    for (const auto& block : elements.brep.blocks()) {
        const auto& mesh = block.mesh();
        for (index_t h = 0; h < mesh.nb_polyhedra(); ++h) {
            covered += mesh.polyhedron_volume(h);
            const auto jacobian = scaled_jacobian(mesh, h);
            row.smallest_jacobian = std::min(row.smallest_jacobian, jacobian);
            jacobians += jacobian;
            ++row.nb_hexahedra;
        }
    }
    row.coverage = covered / volume;
    row.mean_jacobian = row.nb_hexahedra == 0 ? 0 : jacobians / row.nb_hexahedra;
    return row;
}

void print_header() {
    std::printf("%-16s %-9s %9s %9s %9s %8s %8s %8s %7s %8s %9s %8s %8s\n", "model",
                "settings", "coverage", "rot.sing", "oth.sing", "hexes", "min SJ",
                "mean SJ", "time s", "lost.srf", "lost.half", "lost.sng", "lost.in");
}

void print_row(const std::string& name, const char* setting, const Row& row) {
    std::printf(
        "%-16s %-9s %8.1f%% %9u %9u %8u %8.3f %8.3f %7.1f %7.1f%% %8.1f%% %7.1f%% "
        "%7.1f%%\n",
        name.c_str(), setting, 100 * row.coverage, row.nb_rotation_singular,
        row.nb_translation_singular, row.nb_hexahedra, row.smallest_jacobian,
        row.mean_jacobian, row.seconds, 100 * row.loss.near_surface,
        100 * row.loss.within_half_cell, 100 * row.loss.near_singularity,
        100 * row.loss.inside);
    std::fflush(stdout);
}

}  // namespace
}  // namespace ostra

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "Usage: element_coverage FOLDER [SIZE] | MODEL.msh:SIZE...\n");
        return 2;
    }
    const std::string first = argv[1];
    const bool per_model = first.find(".msh:") != std::string::npos;
    std::vector<std::pair<std::filesystem::path, double>> models;
    if (per_model) {
        for (int i = 1; i < argc; ++i) {
            const std::string entry = argv[i];
            const auto colon = entry.rfind(':');
            models.emplace_back(std::filesystem::absolute(entry.substr(0, colon)),
                                std::stod(entry.substr(colon + 1)));
        }
    } else {
        const auto folder = std::filesystem::absolute(argv[1]);
        const double size = argc >= 3 ? std::stod(argv[2]) : 0.05;
        for (const auto* name :
             {"cylinder", "disk_with_holes", "sphere_in_box", "l_part"})
            models.emplace_back(folder / (std::string{name} + ".msh"), size);
    }
    ostra::OstraHybridBRepLibrary::initialize();
    // The extraction leaves a snapshot in the working directory.
    const auto scratch = std::filesystem::temp_directory_path() / "ostra-hybrid-coverage";
    std::filesystem::create_directories(scratch);
    std::filesystem::current_path(scratch);
    ostra::print_header();
    std::vector<std::pair<const char*, ostra::ParameterizationOptions>> settings{
        {"best", ostra::ParameterizationOptions::best()}};
    if (!per_model)
        settings.insert(settings.begin(),
                        {"specified", ostra::ParameterizationOptions{}});
    for (const auto& [path, size] : models) {
        for (const auto& [setting, options] : settings) {
            ostra::print_row(path.stem().string(), setting,
                             ostra::measure(path, size, options, per_model));
        }
    }
    return 0;
}
