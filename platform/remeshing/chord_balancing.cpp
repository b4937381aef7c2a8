#include "platform/remeshing/chord_balancing.h"

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>

#include <optional>

#include "platform/core/basic/index_loop.h"
#include "platform/core/geometry/corner_jacobian.h"
#include "platform/core/geometry/orientation_predicates.h"
#include "platform/core/mesh/cell_descriptor.h"
#include "platform/remeshing/element_quality.h"

namespace ostra {
namespace {

// An offset shorter than this share of the vertex's edges is rounding left
// by nearest-point queries on a flat part: moving by it would take a vertex
// out of its plane.
constexpr double NEGLIGIBLE_OFFSET = 1e-7;

// Flat surfaces closer to parallel than this sine of their angle are taken
// as one plane.
constexpr double MIN_PLANE_ANGLE_SINE = 1e-3;

// A vertex's mesh vertex in one surface.
struct SurfaceVertex {
    const SurfaceMesh<3>* mesh;
    uuid id;
    index_t vertex;
};

// A line or surface vertex that may move, with its meshes.
struct MovableVertex {
    index_t unique_vertex;
    const EdgedCurve<3>* line{nullptr};
    uuid line_id{};
    index_t line_vertex{NO_ID};
    absl::InlinedVector<SurfaceVertex, 2> surfaces{};
    absl::InlinedVector<std::pair<const SolidMesh<3>*, index_t>, 2> blocks{};
};

// A vertex of a line, or of exactly one surface, and of no corner.
std::optional<MovableVertex> movable_vertex(const BRep& model, index_t unique) {
    MovableVertex movable{unique};
    for (const auto& [component, vertex] : model.component_mesh_vertices(unique)) {
        const auto type = component.type();
        if (type == ComponentType::corner()) return std::nullopt;
        if (type == ComponentType::line()) {
            if (movable.line) continue;
            movable.line = &model.line(component.id()).mesh();
            movable.line_id = component.id();
            movable.line_vertex = vertex;
        } else if (type == ComponentType::surface()) {
            movable.surfaces.push_back(
                {&model.surface(component.id()).mesh(), component.id(), vertex});
        } else if (type == ComponentType::block()) {
            movable.blocks.emplace_back(&model.block(component.id()).mesh(), vertex);
        }
    }
    if (!movable.line && movable.surfaces.size() != 1) return std::nullopt;
    return movable;
}

// How one surface around a vertex departs from the reference shape.
struct SurfaceGap {
    // The area-weighted mean of its polygons' gaps along their normals.
    Vector<3> offset;
    double area{0};
    // The area-weighted mean of its polygons' normals, unit.
    Vector<3> normal;
    // Whether the gaps are negligible: the surface is flat there.
    bool flat{true};
};

// `vector` without its component along `axis` (unit), when there is one.
Vector<3> without(const Vector<3>& vector, const std::optional<Vector<3>>& axis) {
    return axis ? vector - *axis * vector.dot(*axis) : vector;
}

// The gaps between the model's curved lines and surfaces and the
// reference shape, measured anew each round: per line edge (a vector across
// it) and per surface polygon (along its unit normal). Straight lines and
// planar surfaces have none: their gaps are nil.
class ChordGaps {
public:
    ChordGaps(const BRep& model, const ReferenceGeometry& reference)
        : reference_(reference) {
        for (const auto& line : model.lines()) {
            if (reference.is_flat(line.id())) continue;
            line_index_.emplace(line.id(), lines_.size());
            lines_.push_back({line.id(), &line.mesh(), {}});
        }
        for (const auto& surface : model.surfaces()) {
            if (reference.is_flat(surface.id())) continue;
            surface_index_.emplace(surface.id(), surfaces_.size());
            surfaces_.push_back({surface.id(), &surface.mesh(), {}});
        }
    }

    void measure() {
        for (auto& line : lines_) {
            const auto& mesh = *line.mesh;
            line.gaps.assign(mesh.nb_edges(), Vector<3>{});
            detail::for_each_index(mesh.nb_edges(), [&](index_t edge) {
                if (!mesh.is_edge_active(edge)) return;
                line.gaps[edge] =
                    edge_gap(line.id, mesh.point(mesh.edge_vertex({edge, 0})),
                             mesh.point(mesh.edge_vertex({edge, 1})));
            });
        }
        for (auto& surface : surfaces_) {
            const auto& mesh = *surface.mesh;
            surface.gaps.assign(mesh.nb_polygons(), 0.);
            detail::for_each_index(mesh.nb_polygons(), [&](index_t polygon) {
                if (!mesh.is_polygon_active(polygon)) return;
                const auto normal = mesh.polygon_normal(polygon);
                const auto unit = normal ? normal->unit() : std::nullopt;
                if (unit)
                    surface.gaps[polygon] = polygon_gap(mesh, surface.id, polygon, *unit);
            });
        }
    }

    // The offset that makes the vertex's edges or polygons straddle the
    // reference shape.
    Vector<3> offset(const MovableVertex& vertex) const {
        if (!vertex.line) {
            const auto gap = surface_gap(vertex.surfaces.front());
            return gap.flat ? Vector<3>{} : gap.offset;
        }
        return line_offset(vertex);
    }

private:
    struct LineGaps {
        uuid id;
        const EdgedCurve<3>* mesh;
        std::vector<Vector<3>> gaps;
    };
    struct SurfaceGaps {
        uuid id;
        const SurfaceMesh<3>* mesh;
        std::vector<double> gaps;
    };

    Vector<3> gap(const uuid& component, const Point<3>& point) const {
        return Vector<3>{point, reference_.nearest_point(component, point)};
    }

    // The mean gap along an edge, across it (Simpson's rule).
    Vector<3> edge_gap(const uuid& line, const Point<3>& a, const Point<3>& b) const {
        const auto mean =
            (gap(line, a) + gap(line, (a + b) * 0.5) * 4. + gap(line, b)) / 6.;
        return without(mean, Vector<3>{a, b}.unit());
    }

    // The mean gap over a polygon along its normal: the edge middles of a
    // triangle (exact for a quadratic), Simpson's tensor rule over a
    // quadrangle (corners 1, edge middles 4, centre 16, over 36).
    double polygon_gap(const SurfaceMesh<3>& mesh, const uuid& surface, index_t polygon,
                       const Vector<3>& normal) const {
        absl::InlinedVector<Point<3>, 4> points;
        for (const auto v : mesh.polygon_vertices(polygon))
            points.push_back(mesh.point(v));
        const auto along = [&](const Point<3>& point) {
            return normal.dot(gap(surface, point));
        };
        const auto n = points.size();
        double middles = 0;
        for (std::size_t k = 0; k < n; ++k)
            middles += along((points[k] + points[(k + 1) % n]) * 0.5);
        if (n != 4) return middles / static_cast<double>(n);
        double corners = 0;
        Point<3> centre;
        for (const auto& point : points) {
            corners += along(point);
            centre += point * 0.25;
        }
        return (corners + 4. * middles + 16. * along(centre)) / 36.;
    }

    // A line vertex moves across its line by its edges' gaps, never out of
    // the plane of a flat surface it bounds. A line on curved surfaces only
    // (a seam, a straight line drawn on a curved surface) also moves by their
    // gaps in the directions its own gaps leave: a line bounding a flat
    // surface does not, as the curved surface's chords across the whole
    // strip beside it would push the line sideways within the plane.
    Vector<3> line_offset(const MovableVertex& vertex) const {
        const auto& mesh = *vertex.line;
        const auto* gaps = find(line_index_, lines_, vertex.line_id);
        const auto at = mesh.point(vertex.line_vertex);
        Vector<3> line_gap;
        absl::InlinedVector<Vector<3>, 2> away;
        double total_length = 0;
        for (const auto& end : mesh.edges_around_vertex(vertex.line_vertex)) {
            const auto other = mesh.point(mesh.edge_vertex(
                {end.edge, static_cast<local_index_t>(1 - end.vertex_id)}));
            const auto length = Vector<3>{at, other}.length();
            if (length <= 0) continue;
            if (gaps) line_gap += gaps->gaps[end.edge] * length;
            away.push_back(Vector<3>{at, other});
            total_length += length;
        }
        if (away.empty()) return {};
        line_gap = line_gap * (1. / total_length);
        const auto along = (away.size() == 2 ? away[0] - away[1] : away[0]).unit();
        Vector<3> curved;
        double curved_area = 0;
        absl::InlinedVector<Vector<3>, 2> flat_normals;
        for (const auto& surface : vertex.surfaces) {
            const auto gap = surface_gap(surface);
            if (gap.flat) {
                flat_normals.push_back(gap.normal);
            } else {
                curved += gap.offset * gap.area;
                curved_area += gap.area;
            }
        }
        const auto mean_length = total_length / static_cast<double>(away.size());
        const auto is_negligible = [&](const Vector<3>& vector) {
            return vector.length() <= NEGLIGIBLE_OFFSET * mean_length;
        };
        auto offset = is_negligible(line_gap) ? Vector<3>{} : line_gap;
        if (curved_area > 0 && flat_normals.empty()) {
            offset += without(without(curved * (1. / curved_area), along), offset.unit());
        }
        offset = in_flat_planes(offset, flat_normals);
        return is_negligible(offset) ? Vector<3>{} : offset;
    }

    // The offset kept within the planes of the flat surfaces: along their
    // intersection when two of them meet at an angle.
    static Vector<3> in_flat_planes(const Vector<3>& offset,
                                    absl::Span<const Vector<3>> normals) {
        if (normals.empty()) return offset;
        for (std::size_t k = 1; k < normals.size(); ++k) {
            const auto crossing = normals.front().cross(normals[k]);
            if (crossing.length() > MIN_PLANE_ANGLE_SINE) {
                const auto line = *crossing.unit();
                return line * offset.dot(line);
            }
        }
        return without(offset, normals.front());
    }

    SurfaceGap surface_gap(const SurfaceVertex& at) const {
        const auto& mesh = *at.mesh;
        const auto* gaps = find(surface_index_, surfaces_, at.id);
        SurfaceGap gap;
        Vector<3> normals;
        double total_length = 0;
        index_t nb_polygons = 0;
        for (const auto& corner : mesh.polygons_around_vertex(at.vertex)) {
            const auto normal = mesh.polygon_normal(corner.polygon);
            const auto area = mesh.polygon_area(corner.polygon);
            const auto unit = normal ? normal->unit() : std::nullopt;
            if (!unit || area <= 0) continue;
            if (gaps) gap.offset += *unit * (gaps->gaps[corner.polygon] * area);
            normals += *unit * area;
            gap.area += area;
            const auto next = mesh.polygon_vertex(
                {corner.polygon,
                 static_cast<local_index_t>((corner.vertex_id + 1) %
                                            mesh.nb_polygon_vertices(corner.polygon))});
            total_length += Vector<3>{mesh.point(at.vertex), mesh.point(next)}.length();
            ++nb_polygons;
        }
        if (nb_polygons == 0) return gap;
        gap.offset = gap.offset * (1. / gap.area);
        gap.normal = normals.unit().value_or(Vector<3>{});
        gap.flat = gap.offset.length() <= NEGLIGIBLE_OFFSET * total_length / nb_polygons;
        return gap;
    }

    template <typename Gaps>
    static const Gaps* find(const absl::flat_hash_map<uuid, std::size_t>& index,
                            const std::vector<Gaps>& gaps, const uuid& id) {
        const auto found = index.find(id);
        return found == index.end() ? nullptr : &gaps[found->second];
    }

    const ReferenceGeometry& reference_;
    std::vector<LineGaps> lines_;
    std::vector<SurfaceGaps> surfaces_;
    // Looked up, never iterated.
    absl::flat_hash_map<uuid, std::size_t> line_index_;
    absl::flat_hash_map<uuid, std::size_t> surface_index_;
};

// A cell's rating with `vertex` at `position`: tetrahedra by their shape
// quality, pyramids and hexahedra by their smallest corner scaled Jacobian;
// none when it would not be positively oriented, or for a prism.
std::optional<double> cell_rating(const SolidMesh<3>& solid, index_t cell, index_t vertex,
                                  const Point<3>& position) {
    absl::InlinedVector<Point<3>, 8> p;
    for (const auto other : solid.polyhedron_vertices(cell))
        p.push_back(other == vertex ? position : solid.point(other));
    switch (solid.polyhedron_type(cell)) {
        case CellType::tetrahedron:
            if (orient3d(p[0], p[1], p[2], p[3]) != Sign::positive) return std::nullopt;
            return tetrahedron_quality(OwnerTetrahedron{p[0], p[1], p[2], p[3]});
        case CellType::pyramid:
            return smallest_corner_jacobian(p, PYRAMID_CORNER_TETRAHEDRA);
        case CellType::hexahedron:
            return smallest_corner_jacobian(p, HEXAHEDRON_CORNER_TETRAHEDRA);
        default:
            return std::nullopt;
    }
}

// The worst rating of the cells around the vertex standing at `position`.
std::optional<double> worst_rating(const MovableVertex& vertex,
                                   const Point<3>& position) {
    double worst = 1.;
    for (const auto& [solid, solid_vertex] : vertex.blocks) {
        for (const auto& corner : solid->polyhedra_around_vertex(solid_vertex)) {
            const auto rating =
                cell_rating(*solid, corner.polyhedron, solid_vertex, position);
            if (!rating) return std::nullopt;
            worst = std::min(worst, *rating);
        }
    }
    return worst;
}

// Whether moving the vertex from `from` to `to` takes a tetrahedron below
// the options' floor, lower than it stood.
bool crosses_floor(const MovableVertex& vertex, const Point<3>& from, const Point<3>& to,
                   const ChordBalancingOptions& options) {
    if (options.min_tetrahedron_quality <= 0) return false;
    for (const auto& [solid, solid_vertex] : vertex.blocks) {
        for (const auto& corner : solid->polyhedra_around_vertex(solid_vertex)) {
            if (solid->polyhedron_type(corner.polyhedron) != CellType::tetrahedron)
                continue;
            const auto after = cell_rating(*solid, corner.polyhedron, solid_vertex, to);
            if (!after) return true;
            if (*after >= options.min_tetrahedron_quality) continue;
            const auto before = cell_rating(*solid, corner.polyhedron, solid_vertex, from);
            if (!before || *after < *before) return true;
        }
    }
    return false;
}

Point<3> vertex_point(const MovableVertex& vertex) {
    return vertex.line
               ? vertex.line->point(vertex.line_vertex)
               : vertex.surfaces.front().mesh->point(vertex.surfaces.front().vertex);
}

}  // namespace

ChordBalancingStatistics balance_chords(const BRep& model, BRepBuilder& builder,
                                        const ReferenceGeometry& reference,
                                        const ChordBalancingOptions& options) {
    std::vector<MovableVertex> vertices;
    for (index_t unique = 0; unique < model.nb_unique_vertices(); ++unique) {
        if (auto movable = movable_vertex(model, unique)) vertices.push_back(*movable);
    }
    ChordGaps gaps{model, reference};
    ChordBalancingStatistics statistics;
    std::vector<Vector<3>> offsets(vertices.size());
    for (index_t round = 0; round < options.nb_rounds; ++round) {
        gaps.measure();
        detail::for_each_index(static_cast<index_t>(vertices.size()),
                               [&](index_t k) { offsets[k] = gaps.offset(vertices[k]); });
        for (std::size_t k = 0; k < vertices.size(); ++k) {
            if (offsets[k].length2() == 0) continue;
            const auto& vertex = vertices[k];
            const auto from = vertex_point(vertex);
            const auto to = from + offsets[k];
            const auto before = worst_rating(vertex, from);
            const auto after = worst_rating(vertex, to);
            if (!after || (before && *after < options.min_rating_kept * *before) ||
                crosses_floor(vertex, from, to, options)) {
                ++statistics.nb_refused;
                continue;
            }
            builder.set_point(vertex.unique_vertex, to);
            ++statistics.nb_moved;
        }
    }
    return statistics;
}

}  // namespace ostra
