/*
 * Draws a one-page PNG of the quality report with cairo. Three axis-aligned cuts through the worst
 * polyhedron's centre fill the top, with the type counts and report figures at lower left and the
 * three measure histograms at lower right. worst_polyhedron and draw_cut both judge cells by
 * reported_quality. section intersects a cell's edges with a cut plane, and trace_polygon maps the
 * resulting polygon into picture coordinates. Everything draws on one image in a fixed pixel
 * layout. The image is written under a temporary name and renamed onto the path, and the temporary
 * file is removed on failure.
 */
#include "analysis/quality_picture.h"

#include <cairo.h>

#include <absl/strings/str_cat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <system_error>

#include "analysis/figure_text.h"
#include "analysis/polyhedron_measures.h"
#include "platform/core/basic/file_error.h"
#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/basic/removal_on_signal.h"
#include "platform/core/basic/temporary_name.h"

namespace ostra {
namespace {

constexpr int width = 1400;
constexpr int height = 900;
constexpr double margin = 40;
// Three cuts side by side above the summary and the histograms.
constexpr double cut_size = (width - 4 * margin) / 3;
// Top of the lower part: top margin, 30 for the title line, the square and another margin, 80 + 30
// + 413.3 = 523.3.
constexpr double lower_part = 2 * margin + 30 + cut_size;

struct Colour {
    double red, green, blue;
};
// By CellType: tetrahedra, pyramids, prisms, hexahedra.
constexpr std::array<Colour, 4> type_colours{
    {{0.55, 0.75, 0.95}, {0.98, 0.62, 0.25}, {0.70, 0.50, 0.85}, {0.35, 0.75, 0.40}}};
// Below this (reported_quality) a cell is outlined in red in the cuts.
constexpr double poor_quality = 0.2;

using Image = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

void set_colour(cairo_t* cairo, const Colour& colour) {
    cairo_set_source_rgb(cairo, colour.red, colour.green, colour.blue);
}

// Always draws in black and leaves black as the source, so callers set their own colour again
// after it; (x, y) is where the baseline starts.
void text(cairo_t* cairo, double x, double y, const std::string& words,
          double size = 14) {
    cairo_set_source_rgb(cairo, 0, 0, 0);
    cairo_set_font_size(cairo, size);
    cairo_move_to(cairo, x, y);
    cairo_show_text(cairo, words.c_str());
}

// The worst polyhedron of all blocks (smallest reported_quality; the first
// one in block order on a tie), where the cuts go through.
struct WorstPolyhedron {
    const SolidMesh<3>* mesh{nullptr};
    index_t polyhedron{NO_ID};
    double quality{std::numeric_limits<double>::infinity()};
    Point<3> centre;
};

// The test !(quality < worst) skips ties, so the first cell keeps its place. It also skips NaN
// qualities, which never compare smaller. With no polyhedra, or only NaN qualities, mesh stays
// null.
WorstPolyhedron worst_polyhedron(const BRep& model) {
    WorstPolyhedron worst;
    for (const auto& block : model.blocks()) {
        const auto& mesh = block.mesh();
        for (index_t polyhedron = 0; polyhedron < mesh.nb_polyhedra(); ++polyhedron) {
            const double quality = reported_quality(mesh, polyhedron);
            if (!(quality < worst.quality)) continue;
            worst = {&mesh, polyhedron, quality, {}};
        }
    }
    if (worst.mesh == nullptr) return worst;
    const auto vertices = worst.mesh->polyhedron_vertices(worst.polyhedron);
    // The centre is the plain mean of the cell's vertices, e.g. (0.5, 0.5, 0.5) for a unit cube at
    // the origin.
    for (local_index_t axis = 0; axis < 3; ++axis) {
        double sum = 0;
        for (const auto vertex : vertices) sum += worst.mesh->point(vertex)[axis];
        worst.centre[axis] = sum / vertices.size();
    }
    return worst;
}

// A plane normal to one axis, seen along it: picture x and y are the two
// other axes, in the order that keeps the view right-handed.
struct CutPlane {
    local_index_t axis;
    double level;
    // Cyclic order: a cut along z shows x across and y up, along x shows y and z, along y shows z
    // and x.
    local_index_t across() const { return (axis + 1) % 3; }
    local_index_t up() const { return (axis + 2) % 3; }
};

// Where the edges of the polyhedron cross the plane, in order around their
// centre (the section of a convex cell is convex).
std::vector<std::array<double, 2>> section(const SolidMesh<3>& mesh, index_t polyhedron,
                                           const CutPlane& plane) {
    std::vector<std::array<double, 2>> points;
    const auto axis = plane.axis;
    for (const auto& edge : mesh.polyhedron_edges_vertices(polyhedron)) {
        const auto& a = mesh.point(edge[0]);
        const auto& b = mesh.point(edge[1]);
        // A product ≥ 0 means both ends are on one side, or an end lies exactly on the plane. Such
        // edges are skipped, which also keeps b − a from being zero in t.
        if ((a[axis] - plane.level) * (b[axis] - plane.level) >= 0) continue;
        // t is 0 at a and 1 at b; e.g. level 0.5 with a at 0 and b at 2 gives t = 0.25.
        const double t = (plane.level - a[axis]) / (b[axis] - a[axis]);
        points.push_back({a[plane.across()] + t * (b[plane.across()] - a[plane.across()]),
                          a[plane.up()] + t * (b[plane.up()] - a[plane.up()])});
    }
    // Fewer than three crossings enclose no area, so the cell is left out of this cut.
    if (points.size() < 3) return {};
    std::array<double, 2> centre{0, 0};
    for (const auto& point : points) {
        centre[0] += point[0] / points.size();
        centre[1] += point[1] / points.size();
    }
    // Sorting by angle around the points' mean puts them in order around the section, which holds
    // when the section is convex.
    std::sort(points.begin(), points.end(), [&centre](const auto& p, const auto& q) {
        return std::atan2(p[1] - centre[1], p[0] - centre[0]) <
               std::atan2(q[1] - centre[1], q[0] - centre[0]);
    });
    return points;
}

void trace_polygon(
    cairo_t* cairo, const std::vector<std::array<double, 2>>& points,
    const std::function<std::array<double, 2>(std::array<double, 2>)>& map) {
    // On a fresh path the first cairo_line_to acts as a move_to, so no separate move is needed.
    cairo_new_path(cairo);
    for (const auto& point : points) {
        const auto xy = map(point);
        cairo_line_to(cairo, xy[0], xy[1]);
    }
    cairo_close_path(cairo);
}

// The polyhedra the plane cuts, coloured by type, those of poor quality
// outlined in red and the worst one in black, in a square at (x, y).
void draw_cut(cairo_t* cairo, const BRep& model, const BoundingBox<3>& box,
              const CutPlane& plane, const WorstPolyhedron& worst, double x, double y) {
    constexpr std::array<char, 3> axis_names{'x', 'y', 'z'};
    text(cairo, x, y - 8,
         absl::StrCat("cut ", std::string(1, axis_names[plane.axis]), " = ",
                      figure_text(plane.level), " (",
                      std::string(1, axis_names[plane.across()]), " across, ",
                      std::string(1, axis_names[plane.up()]), " up)"));
    const auto& low = box.min();
    const auto& high = box.max();
    // Both drawn axes share one scale taken from the larger extent, so cells keep their shape. The
    // 1e-300 floor keeps the scale finite for a box that is flat in both axes.
    const double extent = std::max({high[plane.across()] - low[plane.across()],
                                    high[plane.up()] - low[plane.up()], 1e-300});
    const double scale = cut_size / extent;
    // Picture y grows downward, so the up axis is flipped: the box's low corner maps to the
    // square's bottom left, (x, y + cut_size).
    const auto to_picture = [&](std::array<double, 2> point) {
        return std::array<double, 2>{x + (point[0] - low[plane.across()]) * scale,
                                     y + cut_size - (point[1] - low[plane.up()]) * scale};
    };
    cairo_set_source_rgb(cairo, 0.97, 0.97, 0.97);
    cairo_rectangle(cairo, x, y, cut_size, cut_size);
    cairo_fill(cairo);
    std::vector<std::vector<std::array<double, 2>>> poor;
    cairo_set_line_width(cairo, 0.5);
    for (const auto& block : model.blocks()) {
        const auto& mesh = block.mesh();
        for (index_t polyhedron = 0; polyhedron < mesh.nb_polyhedra(); ++polyhedron) {
            auto points = section(mesh, polyhedron, plane);
            if (points.empty()) continue;
            trace_polygon(cairo, points, to_picture);
            set_colour(
                cairo,
                type_colours[static_cast<std::size_t>(mesh.polyhedron_type(polyhedron))]);
            // fill_preserve keeps the path for the grey outline stroked right after.
            cairo_fill_preserve(cairo);
            cairo_set_source_rgb(cairo, 0.3, 0.3, 0.3);
            cairo_stroke(cairo);
            // Poor cells keep their section points for the second, red pass.
            if (reported_quality(mesh, polyhedron) < poor_quality)
                poor.push_back(std::move(points));
        }
    }
    // Drawn last so that no neighbour's outline covers them.
    cairo_set_line_width(cairo, 2);
    cairo_set_source_rgb(cairo, 0.85, 0.1, 0.1);
    for (const auto& points : poor) {
        trace_polygon(cairo, points, to_picture);
        cairo_stroke(cairo);
    }
    // Without a worst cell there is neither a black outline nor cross hairs.
    if (worst.mesh == nullptr) return;
    const auto worst_points = section(*worst.mesh, worst.polyhedron, plane);
    // The worst cell can cross a cut in fewer than three points and get no outline there; the
    // cross hairs are drawn at its centre even then.
    if (!worst_points.empty()) {
        cairo_set_line_width(cairo, 3);
        cairo_set_source_rgb(cairo, 0, 0, 0);
        trace_polygon(cairo, worst_points, to_picture);
        cairo_stroke(cairo);
    }
    // Cross hairs through the worst polyhedron's centre.
    const auto centre =
        to_picture({worst.centre[plane.across()], worst.centre[plane.up()]});
    cairo_set_line_width(cairo, 0.8);
    cairo_set_source_rgb(cairo, 0.1, 0.1, 0.1);
    cairo_move_to(cairo, centre[0] - 14, centre[1]);
    cairo_line_to(cairo, centre[0] + 14, centre[1]);
    cairo_move_to(cairo, centre[0], centre[1] - 14);
    cairo_line_to(cairo, centre[0], centre[1] + 14);
    cairo_stroke(cairo);
}

// Three orthogonal cuts through the worst polyhedron's centre (through the
// model's middle when it has none).
void draw_cuts(cairo_t* cairo, const BRep& model) {
    BoundingBox<3> box;
    for (const auto& block : model.blocks()) box.add_box(block.mesh().bounding_box());
    // The box spans every block mesh. With no block or an empty box there is nothing to scale, so
    // only a note is drawn.
    if (model.nb_blocks() == 0 || box.empty()) {
        text(cairo, margin, margin, "No block to cut", 16);
        return;
    }
    auto worst = worst_polyhedron(model);
    // Falls back to the box centre when no worst cell was found, e.g. when every quality was NaN.
    const auto centre = worst.mesh != nullptr ? worst.centre : box.center();
    const auto title =
        worst.mesh == nullptr
            ? std::string{"Cuts through the model's middle"}
            : absl::StrCat(
                  "Cuts through the worst cell, a ",
                  std::string{
                      cell_type_name(worst.mesh->polyhedron_type(worst.polyhedron))},
                  " of ",
                  worst.mesh->polyhedron_type(worst.polyhedron) == CellType::tetrahedron
                      ? "3 r / R "
                      : "scaled Jacobian ",
                  figure_text(worst.quality), " (black); red: below ",
                  figure_text(poor_quality));
    text(cairo, margin, margin - 14, title, 16);
    for (local_index_t axis = 0; axis < 3; ++axis) {
        // Square k starts at margin + k × (cut_size + margin). All three take their scale from the
        // same box, each over its own pair of axes.
        draw_cut(cairo, model, box, CutPlane{axis, centre[axis]}, worst,
                 margin + axis * (cut_size + margin), margin + 30);
    }
}

void draw_histogram(cairo_t* cairo, double x, double y, double w, double h,
                    const char* title, const QualityMeasure& measure) {
    text(
        cairo, x, y - 8,
        absl::StrCat(title, ": ", measure.nb_elements, " elements, smallest ",
                     figure_text(measure.minimum), ", mean ", figure_text(measure.mean)));
    cairo_set_source_rgb(cairo, 0.96, 0.96, 0.96);
    cairo_rectangle(cairo, x, y, w, h);
    cairo_fill(cairo);
    const auto& bins = measure.histogram;
    // At least 1, so the log1p divisor is never 0 for an empty histogram.
    const index_t highest =
        std::max<index_t>(1, *std::max_element(bins.begin(), bins.end()));
    const double bar = w / bins.size();
    // Heights are h × log1p(count) / log1p(highest): with highest 1000, a bin of 10 rises to about
    // 35% (2.40 / 6.91).
    for (std::size_t bin = 0; bin < bins.size(); ++bin) {
        // Counts on a log scale, so that a few bad elements still show
        // beside thousands of good ones.
        const double bar_height = h * std::log1p(static_cast<double>(bins[bin])) /
                                  std::log1p(static_cast<double>(highest));
        // Bins below 0 hold inverted elements.
        if (bin < bins.size() / 2) {
            cairo_set_source_rgb(cairo, 0.85, 0.2, 0.2);
        } else {
            cairo_set_source_rgb(cairo, 0.25, 0.45, 0.75);
        }
        // Each bar is inset by 1 pixel on either side, leaving 2-pixel gaps between neighbours.
        cairo_rectangle(cairo, x + bin * bar + 1, y + h - bar_height, bar - 2,
                        bar_height);
        cairo_fill(cairo);
    }
    if (measure.nb_elements > 0) {
        text(cairo, x + 4, y + 14,
             absl::StrCat("counts on a log scale, highest bin: ", highest), 11);
    }
    // Labels sit at (value + 1) / 2 of the width, matching the bins over [-1, 1]; 0.5 lands at
    // three quarters.
    for (const double value : {-1., 0., 0.5, 1.}) {
        text(cairo, x + (value + 1) / 2 * w - 8, y + h + 14, absl::StrCat(value), 11);
    }
}

void draw_summary(cairo_t* cairo, const MeshQualityReport& report, double x, double y) {
    // Assumes one colour per CellType value, 0 to 3, since the loop index is cast back to CellType
    // and indexes nb_polyhedra.
    for (std::size_t type = 0; type < type_colours.size(); ++type) {
        set_colour(cairo, type_colours[type]);
        cairo_rectangle(cairo, x, y + 22 * type - 12, 14, 14);
        cairo_fill(cairo);
        // The name is passed to StrCat as an absl::string_view built from its data and size.
        const auto name = cell_type_plural(static_cast<CellType>(type));
        text(cairo, x + 22, y + 22 * type,
             absl::StrCat(report.nb_polyhedra[type], " ",
                          absl::string_view{name.data(), name.size()}));
    }
    // The figure lines start under the four type rows, which take 22 pixels each: y + 88 + 10.
    const double below = y + 22 * type_colours.size() + 10;
    const std::array<std::string, 5> lines{
        absl::StrCat("hexahedra: ", percent_text(report.hexahedra_count_share),
                     " of the count, ", percent_text(report.hexahedra_volume_share),
                     " of the volume"),
        absl::StrCat("volume ", figure_text(report.volume)),
        absl::StrCat("inverted or flat ", report.nb_inverted_polyhedra),
        absl::StrCat("facets shared by more than two ",
                     report.nb_facets_shared_by_more_than_two, ", open ",
                     report.nb_open_facets),
        absl::StrCat("quadrangles against triangles ",
                     report.nb_quadrangles_against_triangles)};
    for (std::size_t line = 0; line < lines.size(); ++line)
        text(cairo, x, below + 22 * line, lines[line]);
}

}  // namespace

void draw_quality_png(const BRep& model, const MeshQualityReport& report,
                      const std::string& path) {
    // RGB24 has no alpha; the white paint below gives the whole page its background.
    Image surface{cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height),
                  &cairo_surface_destroy};
    Context cairo{cairo_create(surface.get()), &cairo_destroy};
    cairo_set_source_rgb(cairo.get(), 1, 1, 1);
    cairo_paint(cairo.get());
    cairo_select_font_face(cairo.get(), "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_NORMAL);
    draw_cuts(cairo.get(), model);
    // The summary goes at lower left from lower_part + 20. The histograms start to its right at
    // margin + 420, each 80 pixels high on a 115-pixel step.
    draw_summary(cairo.get(), report, margin, lower_part + 20);
    const double x = margin + 420;
    const double w = width - x - margin;
    double y = lower_part + 20;
    for (const auto& named : report.measures()) {
        draw_histogram(cairo.get(), x, y, w, 80, named.title, named.measure);
        y += 115;
    }
    // Flushed before writing so every drawing operation reaches the image data.
    cairo_surface_flush(surface.get());
    // Written beside and renamed, as every output: a failed or interrupted
    // write leaves no partial picture.
    const auto temporary = temporary_name(path);
    const RemovalOnSignal removal{std::filesystem::absolute(temporary).string()};
    const auto status = cairo_surface_write_to_png(surface.get(), temporary.c_str());
    std::error_code error;
    // cairo returns only a status, so the system error is read right after the failed write,
    // before other calls can change it.
    if (status != CAIRO_STATUS_SUCCESS) error = FileError::last_system_error();
    // The rename happens only after a complete write; its failure is reported in the same error
    // code.
    if (status == CAIRO_STATUS_SUCCESS) std::filesystem::rename(temporary, path, error);
    if (status != CAIRO_STATUS_SUCCESS || error) {
        std::error_code ignored;
        // Removal errors are ignored, so the exception carries the original cause.
        std::filesystem::remove(temporary, ignored);
        // The message takes cairo's status text when the write failed, and the rename's message
        // otherwise.
        throw FileError(
            path, error,
            absl::StrCat("[draw_quality_png] cannot write ", path, ": ",
                         status != CAIRO_STATUS_SUCCESS ? cairo_status_to_string(status)
                                                        : error.message()));
    }
}

}  // namespace ostra
