#include "analysis/quality_picture.h"

#include <cairo.h>

#include <absl/strings/str_cat.h>
#include <absl/strings/str_format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/core/basic/file_error.h"
#include "platform/core/basic/removal_on_signal.h"
#include "platform/core/basic/temporary_name.h"

namespace ostra {
namespace {

constexpr int width = 1400;
constexpr int height = 700;
constexpr double margin = 40;
constexpr double cut_size = height - 2 * margin;

struct Colour {
    double red, green, blue;
};
// By CellType: tetrahedra, pyramids, prisms, hexahedra.
constexpr std::array<Colour, 4> type_colours{
    {{0.55, 0.75, 0.95}, {0.98, 0.62, 0.25}, {0.70, 0.50, 0.85}, {0.35, 0.75, 0.40}}};
constexpr std::array<const char*, 4> type_names{"tetrahedra", "pyramids", "prisms",
                                                "hexahedra"};

using Image = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

void set_colour(cairo_t* cairo, const Colour& colour) {
    cairo_set_source_rgb(cairo, colour.red, colour.green, colour.blue);
}

void text(cairo_t* cairo, double x, double y, const std::string& words,
          double size = 14) {
    cairo_set_source_rgb(cairo, 0, 0, 0);
    cairo_set_font_size(cairo, size);
    cairo_move_to(cairo, x, y);
    cairo_show_text(cairo, words.c_str());
}

// Where the edges of the polyhedron cross the plane z = level, in order
// around their centre (the section of a convex cell is convex).
std::vector<std::array<double, 2>> section(const SolidMesh<3>& mesh, index_t polyhedron,
                                           double level) {
    std::vector<std::array<double, 2>> points;
    for (const auto& edge : mesh.polyhedron_edges_vertices(polyhedron)) {
        const auto& a = mesh.point(edge[0]);
        const auto& b = mesh.point(edge[1]);
        if ((a[2] - level) * (b[2] - level) >= 0) continue;
        const double t = (level - a[2]) / (b[2] - a[2]);
        points.push_back({a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])});
    }
    if (points.size() < 3) return {};
    std::array<double, 2> centre{0, 0};
    for (const auto& point : points) {
        centre[0] += point[0] / points.size();
        centre[1] += point[1] / points.size();
    }
    std::sort(points.begin(), points.end(), [&centre](const auto& p, const auto& q) {
        return std::atan2(p[1] - centre[1], p[0] - centre[0]) <
               std::atan2(q[1] - centre[1], q[0] - centre[0]);
    });
    return points;
}

// The polyhedra that cross the horizontal plane through the model's middle,
// seen from above, coloured by type.
void draw_cut(cairo_t* cairo, const BRep& model) {
    BoundingBox<3> box;
    for (const auto& block : model.blocks()) box.add_box(block.mesh().bounding_box());
    text(cairo, margin, margin - 12, "Polyhedra cut at mid-height, seen from above", 16);
    if (model.nb_blocks() == 0) return;
    const auto& low = box.min();
    const auto& high = box.max();
    // Just off the middle, so that a regular grid's facets do not lie in it.
    const double level = low[2] + 0.4937 * (high[2] - low[2]);
    const double extent = std::max({high[0] - low[0], high[1] - low[1], 1e-300});
    const double scale = cut_size / extent;
    const auto to_picture = [&](const std::array<double, 2>& point) {
        return std::array<double, 2>{margin + (point[0] - low[0]) * scale,
                                     margin + cut_size - (point[1] - low[1]) * scale};
    };
    cairo_set_line_width(cairo, 0.6);
    for (const auto& block : model.blocks()) {
        const auto& mesh = block.mesh();
        for (index_t polyhedron = 0; polyhedron < mesh.nb_polyhedra(); ++polyhedron) {
            const auto points = section(mesh, polyhedron, level);
            if (points.empty()) continue;
            cairo_new_path(cairo);
            for (const auto& point : points) {
                const auto xy = to_picture(point);
                cairo_line_to(cairo, xy[0], xy[1]);
            }
            cairo_close_path(cairo);
            set_colour(
                cairo,
                type_colours[static_cast<std::size_t>(mesh.polyhedron_type(polyhedron))]);
            cairo_fill_preserve(cairo);
            cairo_set_source_rgb(cairo, 0.15, 0.15, 0.15);
            cairo_stroke(cairo);
        }
    }
}

void draw_histogram(cairo_t* cairo, double x, double y, double w, double h,
                    const char* title, const QualityMeasure& measure) {
    text(cairo, x, y - 8,
         absl::StrCat(title, ": ", measure.nb_elements, " elements, smallest ",
                      absl::SixDigits(measure.minimum), ", mean ",
                      absl::SixDigits(measure.mean)));
    cairo_set_source_rgb(cairo, 0.96, 0.96, 0.96);
    cairo_rectangle(cairo, x, y, w, h);
    cairo_fill(cairo);
    const auto& bins = measure.histogram;
    const index_t highest =
        std::max<index_t>(1, *std::max_element(bins.begin(), bins.end()));
    const double bar = w / bins.size();
    for (std::size_t bin = 0; bin < bins.size(); ++bin) {
        const double bar_height = h * bins[bin] / highest;
        // Bins below 0 hold inverted elements.
        if (bin < bins.size() / 2) {
            cairo_set_source_rgb(cairo, 0.85, 0.2, 0.2);
        } else {
            cairo_set_source_rgb(cairo, 0.25, 0.45, 0.75);
        }
        cairo_rectangle(cairo, x + bin * bar + 1, y + h - bar_height, bar - 2,
                        bar_height);
        cairo_fill(cairo);
    }
    if (measure.nb_elements > 0) {
        text(cairo, x + 4, y + 14, absl::StrCat("highest bin: ", highest), 11);
    }
    for (const double value : {-1., 0., 0.5, 1.}) {
        text(cairo, x + (value + 1) / 2 * w - 8, y + h + 14, absl::StrCat(value), 11);
    }
}

void draw_summary(cairo_t* cairo, const MeshQualityReport& report, double x, double y) {
    for (std::size_t type = 0; type < type_colours.size(); ++type) {
        set_colour(cairo, type_colours[type]);
        cairo_rectangle(cairo, x, y + 22 * type - 12, 14, 14);
        cairo_fill(cairo);
        text(cairo, x + 22, y + 22 * type,
             absl::StrCat(report.nb_polyhedra[type], " ", type_names[type]));
    }
    text(cairo, x + 240, y,
         absl::StrCat(
             "hexahedra: ", absl::StrFormat("%.3g", 100 * report.hexahedra_count_share),
             "% of the count, ",
             absl::StrFormat("%.3g", 100 * report.hexahedra_volume_share),
             "% of the volume"));
    text(cairo, x + 240, y + 22,
         absl::StrCat("volume ", absl::SixDigits(report.volume), ", inverted ",
                      report.nb_inverted_polyhedra));
    text(cairo, x + 240, y + 44,
         absl::StrCat("facets shared by more than two ",
                      report.nb_facets_shared_by_more_than_two, ", open ",
                      report.nb_open_facets));
    text(cairo, x + 240, y + 66,
         absl::StrCat("quadrangles against triangles ",
                      report.nb_quadrangles_against_triangles));
}

}  // namespace

void draw_quality_png(const BRep& model, const MeshQualityReport& report,
                      const std::string& path) {
    Image surface{cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height),
                  &cairo_surface_destroy};
    Context cairo{cairo_create(surface.get()), &cairo_destroy};
    cairo_set_source_rgb(cairo.get(), 1, 1, 1);
    cairo_paint(cairo.get());
    cairo_select_font_face(cairo.get(), "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_NORMAL);
    draw_cut(cairo.get(), model);
    const double x = 2 * margin + cut_size;
    const double w = width - x - margin;
    draw_summary(cairo.get(), report, x, margin);
    double y = 170;
    for (const auto& named : report.measures()) {
        draw_histogram(cairo.get(), x, y, w, 110, named.title, named.measure);
        y += 170;
    }
    cairo_surface_flush(surface.get());
    // Written beside and renamed, as every output: a failed or interrupted
    // write leaves no partial picture.
    const auto temporary = temporary_name(path);
    const RemovalOnSignal removal{std::filesystem::absolute(temporary).string()};
    const auto status = cairo_surface_write_to_png(surface.get(), temporary.c_str());
    std::error_code error;
    if (status != CAIRO_STATUS_SUCCESS) error = FileError::last_system_error();
    if (status == CAIRO_STATUS_SUCCESS) std::filesystem::rename(temporary, path, error);
    if (status != CAIRO_STATUS_SUCCESS || error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw FileError(
            path, error,
            absl::StrCat("[draw_quality_png] cannot write ", path, ": ",
                         status != CAIRO_STATUS_SUCCESS ? cairo_status_to_string(status)
                                                        : error.message()));
    }
}

}  // namespace ostra
