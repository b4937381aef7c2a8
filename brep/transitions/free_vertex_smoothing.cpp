#include "brep/transitions/free_vertex_smoothing.h"

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "brep/transitions/facet_orthogonality.h"
#include "brep/transitions/pyramid_corner_jacobian.h"
#include "platform/core/geometry/corner_jacobian.h"
#include "platform/core/geometry/orientation_predicates.h"
#include "platform/core/geometry/owner_tetrahedron.h"
#include "platform/core/mesh/cell_descriptor.h"
#include "platform/core/mesh/edged_curve.h"
#include "platform/core/mesh/hybrid_solid.h"
#include "platform/core/model/component_type.h"
#include "platform/remeshing/element_quality.h"

namespace ostra::internal {
namespace {

constexpr int NB_PASSES = 3;
// The base facet of a pyramid, in PYRAMID_DESCRIPTOR.
constexpr local_index_t PYRAMID_BASE = 0;
// The differences that give the slope of a vertex's worst cell, and the
// steps taken up it, per mean distance to its neighbours.
constexpr double GRADIENT_STEP = 1e-4;
constexpr std::array<double, 4> UPHILL_FRACTIONS{0.2, 0.1, 0.04, 0.015};
// The height of a regular tetrahedron over its facet, per edge length.
const double REGULAR_TETRAHEDRON_HEIGHT = std::sqrt(2. / 3.);
// The height of a pyramid over its square base, per base edge length, at
// which its base corners are right-angled trihedra.
const double IDEAL_PYRAMID_HEIGHT = 1. / std::sqrt(2.);
// A move may lower a pyramid that is not the worst cell, but never below
// this (nor below where it stood, if lower): the pyramid layer builds
// pyramids at least this good.
constexpr double PYRAMID_FLOOR = 0.3;
// Triangles around a surface vertex whose unit normals differ by less than
// this lie in one plane, in which the vertex may slide.
constexpr double PLANARITY_TOLERANCE = 1e-12;
// Sliding onto a curved line or surface cuts across its facets, mostly
// inwards on convex parts: the moves may change a block's volume by this
// much relative, in all.
constexpr double MAX_RELATIVE_VOLUME_CHANGE = 2e-4;

Point<3> centroid(absl::Span<const Point<3>> points) {
    Point<3> sum;
    for (const auto& point : points) sum += point;
    return sum * (1. / static_cast<double>(points.size()));
}

double mean_cycle_length(absl::Span<const Point<3>> points) {
    double total = 0;
    for (std::size_t i = 0; i < points.size(); ++i)
        total += Vector<3>{points[i], points[(i + 1) % points.size()]}.length();
    return total / static_cast<double>(points.size());
}

// The point at `height` times the mean edge of the facet (a triangle or a
// quadrangle, in cycle order) above its centre, on the side of `side`.
std::optional<Point<3>> ideal_apex(absl::Span<const Point<3>> facet, const Point<3>& side,
                                   double height) {
    const auto centre = centroid(facet);
    auto normal = Vector<3>{facet[0], facet[2]}
                      .cross(Vector<3>{facet[1], facet[facet.size() == 4 ? 3 : 0]})
                      .unit();
    if (!normal) return std::nullopt;
    if (normal->dot(Vector<3>{centre, side}) < 0) *normal = *normal * -1.;
    return centre + *normal * (height * mean_cycle_length(facet));
}

// A unique vertex's mesh vertex in one block.
struct BlockVertex {
    // The block's position among the model's blocks.
    index_t block;
    const HybridSolid<3>* solid;
    index_t vertex;
};

// How a free vertex may move.
enum class Motion : std::uint8_t {
    // Anywhere: inside its blocks.
    free,
    // Within the plane of its surface's triangles around it.
    in_plane,
    // Onto the reference shape of its line or surface.
    on_reference,
};

// How a move changes a block's volume and its hexahedra's.
struct VolumeChange {
    double block{0};
    double hexahedra{0};
};

// Per pyramid around a vertex (in the order of its blocks and of the cells
// around it), whether solvers cannot cut its base between its cells.
using FoldedBases = absl::InlinedVector<bool, 16>;

// What the moves of a vertex keep: the lowest rating of each pyramid and
// hexahedron around it (in the order of its blocks and of the cells around
// it), and the pyramid bases around it that solvers can cut.
struct Limits {
    std::vector<double> floors;
    FoldedBases folded;
};

// A unique vertex that may move, and how.
struct FreeVertex {
    index_t unique_vertex;
    Motion motion{Motion::free};
    absl::InlinedVector<BlockVertex, 2> blocks{};
    bool holds_hexahedra{false};
    // Its line's mesh and vertex, if any.
    const EdgedCurve<3>* line{nullptr};
    index_t line_vertex{NO_ID};
    // Its first surface's mesh and vertex, if any.
    const SurfaceMesh<3>* surface{nullptr};
    index_t surface_vertex{NO_ID};
};

class FreeVertexSmoothing {
public:
    FreeVertexSmoothing(const BRep& model, BRepBuilder& builder,
                        const ReferenceGeometry* reference,
                        const FreeVertexSmoothingOptions& options)
        : model_(model), builder_(builder), options_(options), reference_(reference) {
        for (const auto& block : model.blocks()) {
            block_ids_.push_back(block.id());
            double volume = 0;
            const auto& solid = block.mesh();
            for (index_t cell = 0; cell < solid.nb_polyhedra(); ++cell)
                volume += solid.polyhedron_volume(cell);
            volume_budgets_.push_back(MAX_RELATIVE_VOLUME_CHANGE * volume);
            hexahedron_budgets_.push_back(options.max_hexahedron_volume_loss * volume);
        }
        drifts_.assign(block_ids_.size(), {});
    }

    void apply() {
        std::vector<FreeVertex> vertices;
        for (index_t unique = 0; unique < model_.nb_unique_vertices(); ++unique) {
            if (auto free = free_vertex(unique)) vertices.push_back(std::move(*free));
        }
        for (int pass = 0; pass < NB_PASSES; ++pass) {
            for (const auto& [quality, k] : worst_first(vertices)) improve(vertices[k]);
        }
    }

private:
    // The vertices below the quality bound, worst first (then by index): the
    // worst get the volume budget first.
    std::vector<std::pair<double, std::size_t>> worst_first(
        const std::vector<FreeVertex>& vertices) const {
        std::vector<std::pair<double, std::size_t>> order;
        for (std::size_t k = 0; k < vertices.size(); ++k) {
            const auto& at = vertices[k].blocks.front();
            const auto quality =
                worst_quality(vertices[k], at.solid->point(at.vertex),
                              limits(vertices[k], at.solid->point(at.vertex)));
            if (quality && *quality < max_quality(vertices[k]))
                order.emplace_back(*quality, k);
        }
        std::sort(order.begin(), order.end());
        return order;
    }

    index_t block_index(const uuid& id) const {
        return static_cast<index_t>(std::find(block_ids_.begin(), block_ids_.end(), id) -
                                    block_ids_.begin());
    }

    // The kinds of cells around a block vertex.
    struct CellsAround {
        bool transition{false};
        bool hexahedra{false};
        bool others{false};
    };

    static CellsAround cells_around(const SolidMesh<3>& solid, index_t vertex) {
        CellsAround cells;
        for (const auto& corner : solid.polyhedra_around_vertex(vertex)) {
            const auto type = solid.polyhedron_type(corner.polyhedron);
            if (type == CellType::tetrahedron || type == CellType::pyramid) {
                cells.transition = true;
            } else if (type == CellType::hexahedron) {
                cells.hexahedra = true;
            } else {
                cells.others = true;
            }
        }
        return cells;
    }

    // The rating of its worst cell below which the vertex moves.
    double max_quality(const FreeVertex& free) const {
        return free.holds_hexahedra ? options_.max_hexahedron_vertex_quality
                                    : options_.max_quality;
    }

    bool moves_hexahedra() const { return options_.max_hexahedron_vertex_quality > 0; }

    // Vertices of tetrahedra and pyramids, and if asked also those of
    // hexahedra that a tetrahedron or pyramid holds too; of
    // triangles only on their surfaces unless hexahedra move; on no corner.
    // With a reference shape they may be on a line or on a surface; without,
    // only on one surface whose polygons around them are coplanar.
    std::optional<FreeVertex> free_vertex(index_t unique) const {
        FreeVertex free{unique};
        index_t nb_surfaces = 0;
        bool transition = false;
        for (const auto& [component, vertex] : model_.component_mesh_vertices(unique)) {
            const auto type = component.type();
            if (type == ComponentType::block()) {
                const auto& solid = dynamic_cast<const HybridSolid<3>&>(
                    model_.block(component.id()).mesh());
                const auto cells = cells_around(solid, vertex);
                if (cells.others || (cells.hexahedra && !moves_hexahedra()))
                    return std::nullopt;
                transition = transition || cells.transition;
                free.holds_hexahedra = free.holds_hexahedra || cells.hexahedra;
                free.blocks.push_back({block_index(component.id()), &solid, vertex});
            } else if (type == ComponentType::surface()) {
                const auto& mesh = model_.surface(component.id()).mesh();
                if (!moves_hexahedra() && !holds_triangles(mesh, vertex))
                    return std::nullopt;
                if (nb_surfaces++ == 0) {
                    free.surface = &mesh;
                    free.surface_vertex = vertex;
                }
            } else if (type == ComponentType::line() && !free.line) {
                free.line = &model_.line(component.id()).mesh();
                free.line_vertex = vertex;
            } else {
                return std::nullopt;
            }
        }
        if (!transition) return std::nullopt;
        if (free.line || (free.surface && !plane_normal(free))) {
            if (!reference_) return std::nullopt;
            free.motion = Motion::on_reference;
        } else if (free.surface) {
            if (nb_surfaces != 1) return std::nullopt;
            free.motion = Motion::in_plane;
        }
        return free;
    }

    static bool holds_triangles(const SurfaceMesh<3>& mesh, index_t vertex) {
        const auto around = mesh.polygons_around_vertex(vertex);
        return std::all_of(around.begin(), around.end(),
                           [&](const PolygonVertex& corner) {
                               return mesh.nb_polygon_vertices(corner.polygon) == 3;
                           });
    }

    // The unit normal of the surface triangles around the vertex when they
    // are coplanar.
    static std::optional<Vector<3>> plane_normal(const FreeVertex& free) {
        std::optional<Vector<3>> normal;
        for (const auto& corner :
             free.surface->polygons_around_vertex(free.surface_vertex)) {
            const auto polygon_normal = free.surface->polygon_normal(corner.polygon);
            if (!polygon_normal) return std::nullopt;
            const auto direction = polygon_normal->unit();
            if (!direction) return std::nullopt;
            if (!normal) {
                normal = direction;
            } else if (normal->dot(*direction) < 1. - PLANARITY_TOLERANCE) {
                return std::nullopt;
            }
        }
        return normal;
    }

    // The cell's points with `vertex` at `position`.
    static absl::InlinedVector<Point<3>, 8> cell_points(const BlockVertex& at,
                                                        index_t cell,
                                                        const Point<3>& position) {
        absl::InlinedVector<Point<3>, 8> points;
        for (const auto other : at.solid->polyhedron_vertices(cell))
            points.push_back(other == at.vertex ? position : at.solid->point(other));
        return points;
    }

    // A pyramid's (pyramid_rating) or hexahedron's (smallest scaled
    // Jacobian) rating; none when it is not positively oriented.
    static std::optional<double> rating(CellType type,
                                        absl::Span<const Point<3>> points) {
        if (type == CellType::pyramid) return pyramid_rating(points);
        return smallest_corner_jacobian(points, HEXAHEDRON_CORNER_TETRAHEDRA);
    }

    // What the moves of a vertex standing at `position` must keep.
    Limits limits(const FreeVertex& free, const Point<3>& position) const {
        return {cell_floors(free), folded_bases(free, position)};
    }

    // Which pyramid bases of the vertex's cells, with the vertex at
    // `position`, solvers cannot cut between their cells' centres
    // (fans_between_centres). A hexahedron's centre stands well off its
    // facets, which then fan either way on its side: only the bases between
    // two pyramids, or on the block's border, are looked at.
    static FoldedBases folded_bases(const FreeVertex& free, const Point<3>& position) {
        FoldedBases folded;
        for (const auto& at : free.blocks) {
            for (const auto& corner : at.solid->polyhedra_around_vertex(at.vertex)) {
                if (at.solid->polyhedron_type(corner.polyhedron) != CellType::pyramid)
                    continue;
                const auto other =
                    at.solid->polyhedron_adjacent({corner.polyhedron, PYRAMID_BASE});
                if (other && at.solid->polyhedron_type(*other) == CellType::hexahedron) {
                    folded.push_back(false);
                    continue;
                }
                const auto points = cell_points(at, corner.polyhedron, position);
                const auto centre = cell_centre(PYRAMID_DESCRIPTOR, points);
                std::optional<Point<3>> other_centre;
                if (other) other_centre = centre_of(at, *other, position);
                std::array<Point<3>, 4> base;
                for (local_index_t v = 0; v < 4; ++v)
                    base[v] = points[PYRAMID_DESCRIPTOR.facet_vertices[PYRAMID_BASE][v]];
                folded.push_back(!fans_between_centres(
                    base, centre, other_centre ? &*other_centre : nullptr));
            }
        }
        return folded;
    }

    // The lowest rating each pyramid and hexahedron around the vertex may
    // fall to, in the order of the blocks and of the cells around the vertex.
    std::vector<double> cell_floors(const FreeVertex& free) const {
        std::vector<double> floors;
        for (const auto& at : free.blocks) {
            for (const auto& corner : at.solid->polyhedra_around_vertex(at.vertex)) {
                const auto type = at.solid->polyhedron_type(corner.polyhedron);
                if (type == CellType::tetrahedron) continue;
                const auto quality = rating(
                    type, cell_points(at, corner.polyhedron, at.solid->point(at.vertex)));
                const auto floor = type == CellType::pyramid
                                       ? PYRAMID_FLOOR
                                       : options_.min_hexahedron_jacobian;
                floors.push_back(std::min(quality.value_or(0.), floor));
            }
        }
        return floors;
    }

    // The worst cell around the vertex standing at `position`, or the rating
    // of its most leaning facet if lower; none when a cell would not be
    // positively oriented, a pyramid or hexahedron would fall below its
    // floor, or a pyramid base fold that solvers could cut.
    std::optional<double> worst_quality(const FreeVertex& free, const Point<3>& position,
                                        const Limits& limits) const {
        const auto& floors = limits.floors;
        double worst = orthogonality_rating(free, position);
        std::size_t floored = 0;
        for (const auto& at : free.blocks) {
            for (const auto& corner : at.solid->polyhedra_around_vertex(at.vertex)) {
                const auto p = cell_points(at, corner.polyhedron, position);
                const auto type = at.solid->polyhedron_type(corner.polyhedron);
                if (type == CellType::tetrahedron) {
                    if (orient3d(p[0], p[1], p[2], p[3]) != Sign::positive)
                        return std::nullopt;
                    worst = std::min(worst, tetrahedron_quality(OwnerTetrahedron{
                                                p[0], p[1], p[2], p[3]}));
                    continue;
                }
                const auto quality = rating(type, p);
                if (!quality || *quality < floors[floored++]) return std::nullopt;
                worst = std::min(worst, *quality);
            }
        }
        const auto folded = folded_bases(free, position);
        for (std::size_t k = 0; k < folded.size(); ++k) {
            if (folded[k] && !limits.folded[k]) return std::nullopt;
        }
        return worst;
    }

    // The facets of the vertex's cells, with the vertex at `position`, rated
    // by how far they lean from the line joining their cells' centres:
    // options_.max_quality for a facet leaning as far as allowed, down to 0 for one
    // along that line, so that a vertex moves for its most leaning facet as
    // for its worst cell. 1 when the lean is not limited.
    double orthogonality_rating(const FreeVertex& free, const Point<3>& position) const {
        if (options_.max_non_orthogonality <= 0) return 1;
        double leaning = 0;
        for (const auto& at : free.blocks) {
            // Most facets lie between two cells of the vertex: each cell's
            // centre is found once for all of its facets and its neighbours'.
            const auto around = at.solid->polyhedra_around_vertex(at.vertex);
            absl::InlinedVector<Point<3>, 32> centres;
            for (const auto& corner : around) {
                centres.push_back(
                    cell_centre(at.solid->polyhedron_descriptor(corner.polyhedron),
                                cell_points(at, corner.polyhedron, position)));
            }
            const auto centre_at = [&](index_t cell) {
                for (std::size_t k = 0; k < around.size(); ++k) {
                    if (around[k].polyhedron == cell) return centres[k];
                }
                return centre_of(at, cell, position);
            };
            for (std::size_t k = 0; k < around.size(); ++k) {
                const auto cell = around[k].polyhedron;
                const auto& descriptor = at.solid->polyhedron_descriptor(cell);
                const auto points = cell_points(at, cell, position);
                for (local_index_t f = 0; f < descriptor.nb_facets; ++f) {
                    const auto other = at.solid->polyhedron_adjacent({cell, f});
                    if (!other) continue;
                    absl::InlinedVector<Point<3>, 4> facet;
                    for (local_index_t v = 0; v < descriptor.facet_sizes[f]; ++v)
                        facet.push_back(points[descriptor.facet_vertices[f][v]]);
                    leaning = std::max(
                        leaning, non_orthogonality(facet, centres[k], centre_at(*other)));
                }
            }
        }
        return options_.max_quality * (90 - leaning) /
               (90 - options_.max_non_orthogonality);
    }

    // A cell's centre with the vertex at `position`.
    static Point<3> centre_of(const BlockVertex& at, index_t cell,
                              const Point<3>& position) {
        const auto vertices = at.solid->polyhedron_vertices(cell);
        if (std::find(vertices.begin(), vertices.end(), at.vertex) == vertices.end())
            return cell_centre(*at.solid, cell);
        return cell_centre(at.solid->polyhedron_descriptor(cell),
                           cell_points(at, cell, position));
    }

    // The mean of the vertex's ideal positions over its tetrahedra's
    // opposite facets and the bases of the pyramids it is the apex of.
    static std::optional<Point<3>> ideal_position(const FreeVertex& free,
                                                  const Point<3>& position) {
        Point<3> sum;
        index_t nb_ideals = 0;
        for (const auto& at : free.blocks) {
            for (const auto& corner : at.solid->polyhedra_around_vertex(at.vertex)) {
                const auto type = at.solid->polyhedron_type(corner.polyhedron);
                const bool tetrahedron = type == CellType::tetrahedron;
                if (!tetrahedron && (type != CellType::pyramid || corner.vertex_id != 4))
                    continue;
                absl::InlinedVector<Point<3>, 4> facet;
                const auto vertices = at.solid->polyhedron_vertices(corner.polyhedron);
                for (local_index_t v = 0; v < vertices.size(); ++v) {
                    if (v != corner.vertex_id)
                        facet.push_back(at.solid->point(vertices[v]));
                }
                const auto ideal = ideal_apex(
                    facet, position,
                    tetrahedron ? REGULAR_TETRAHEDRON_HEIGHT : IDEAL_PYRAMID_HEIGHT);
                if (!ideal) continue;
                sum += *ideal;
                ++nb_ideals;
            }
        }
        if (nb_ideals == 0) return std::nullopt;
        return sum * (1. / static_cast<double>(nb_ideals));
    }

    // The vertex's neighbours: on its line for a line vertex, on its surface
    // for a surface vertex, in its first block otherwise.
    static absl::InlinedVector<Point<3>, 32> neighbour_points(const FreeVertex& free) {
        absl::InlinedVector<Point<3>, 32> points;
        absl::InlinedVector<index_t, 32> neighbours;
        const auto add = [&](index_t other, index_t self, const Point<3>& point) {
            if (other == self || std::find(neighbours.begin(), neighbours.end(), other) !=
                                     neighbours.end())
                return;
            neighbours.push_back(other);
            points.push_back(point);
        };
        if (free.line) {
            for (const auto& end : free.line->edges_around_vertex(free.line_vertex)) {
                const auto other = free.line->edge_vertex(
                    {end.edge, static_cast<local_index_t>(1 - end.vertex_id)});
                add(other, free.line_vertex, free.line->point(other));
            }
            return points;
        }
        if (free.surface) {
            for (const auto& corner :
                 free.surface->polygons_around_vertex(free.surface_vertex)) {
                for (const auto other : free.surface->polygon_vertices(corner.polygon))
                    add(other, free.surface_vertex, free.surface->point(other));
            }
            return points;
        }
        const auto& at = free.blocks.front();
        for (const auto& corner : at.solid->polyhedra_around_vertex(at.vertex)) {
            for (const auto other : at.solid->polyhedron_vertices(corner.polyhedron))
                add(other, at.vertex, at.solid->point(other));
        }
        return points;
    }

    // The change of each of the vertex's blocks' volume and of its
    // hexahedra's (in the order of its blocks) when it moves to `position`.
    static absl::InlinedVector<VolumeChange, 2> volume_changes(const FreeVertex& free,
                                                               const Point<3>& position) {
        absl::InlinedVector<VolumeChange, 2> changes;
        for (const auto& at : free.blocks) {
            VolumeChange change;
            for (const auto& corner : at.solid->polyhedra_around_vertex(at.vertex)) {
                const auto& descriptor =
                    at.solid->polyhedron_descriptor(corner.polyhedron);
                const auto cell_change =
                    cell_volume(descriptor,
                                cell_points(at, corner.polyhedron, position)) -
                    cell_volume(descriptor, cell_points(at, corner.polyhedron,
                                                        at.solid->point(at.vertex)));
                change.block += cell_change;
                if (descriptor.type == CellType::hexahedron)
                    change.hexahedra += cell_change;
            }
            changes.push_back(change);
        }
        return changes;
    }

    // Whether the changes keep every block within its budgets: its volume
    // (for a vertex on a curved line or surface) and its hexahedra's loss.
    bool fits_budgets(const FreeVertex& free,
                      const absl::InlinedVector<VolumeChange, 2>& changes) const {
        for (std::size_t k = 0; k < changes.size(); ++k) {
            const auto block = free.blocks[k].block;
            const auto& drift = drifts_[block];
            if (free.motion == Motion::on_reference &&
                std::fabs(drift.block + changes[k].block) > volume_budgets_[block])
                return false;
            if (changes[k].hexahedra < 0 &&
                drift.hexahedra + changes[k].hexahedra < -hexahedron_budgets_[block])
                return false;
        }
        return true;
    }

    // A cell's volume: its facets cut into triangles from their first
    // vertex, each joined to the cell's mean point (a pyramid's base cut by
    // its first diagonal). The moves keep the cells positively oriented.
    static double cell_volume(const CellDescriptor& descriptor,
                              absl::Span<const Point<3>> p) {
        const auto inside = centroid(p);
        double volume = 0;
        for (local_index_t f = 0; f < descriptor.nb_facets; ++f) {
            const auto& facet = descriptor.facet_vertices[f];
            for (local_index_t v = 2; v < descriptor.facet_sizes[f]; ++v) {
                volume +=
                    OwnerTetrahedron{p[facet[0]], p[facet[v - 1]], p[facet[v]], inside}
                        .signed_volume();
            }
        }
        return std::fabs(volume);
    }

    // Steps from `position` up the slope of its worst cell (central
    // differences), of a few fractions of the mean distance to its
    // neighbours: where the targets above are each worse for some cell (a
    // vertex wedged between cells that pull it different ways), a short step
    // that the worst cell gains from still is.
    absl::InlinedVector<Point<3>, 4> uphill_steps(const FreeVertex& free,
                                                  const Point<3>& position,
                                                  absl::Span<const Point<3>> neighbours,
                                                  const Limits& limits) const {
        double scale = 0;
        for (const auto& neighbour : neighbours)
            scale += Vector<3>{position, neighbour}.length();
        scale /= static_cast<double>(std::max<std::size_t>(neighbours.size(), 1));
        const auto delta = GRADIENT_STEP * scale;
        Vector<3> slope;
        for (local_index_t axis = 0; axis < 3; ++axis) {
            Vector<3> offset;
            offset.set_value(axis, delta);
            const auto ahead = worst_quality(free, position + offset, limits);
            const auto behind = worst_quality(free, position - offset, limits);
            if (!ahead || !behind) return {};
            slope.set_value(axis, (*ahead - *behind) / (2 * delta));
        }
        const auto direction = slope.unit();
        if (!direction) return {};
        absl::InlinedVector<Point<3>, 4> steps;
        for (const auto fraction : UPHILL_FRACTIONS)
            steps.push_back(position + *direction * (fraction * scale));
        return steps;
    }

    void improve(const FreeVertex& free) {
        const auto& at = free.blocks.front();
        const auto position = at.solid->point(at.vertex);
        const auto limits = this->limits(free, position);
        const auto current = worst_quality(free, position, limits);
        if (!current || *current >= max_quality(free)) return;
        absl::InlinedVector<Point<3>, 8> candidates;
        if (const auto ideal = ideal_position(free, position))
            candidates.push_back(*ideal);
        const auto neighbours = neighbour_points(free);
        candidates.push_back(centroid(neighbours));
        const auto nb_targets = candidates.size();
        for (std::size_t k = 0; k < nb_targets; ++k)
            candidates.push_back((position + candidates[k]) * 0.5);
        for (const auto& step : uphill_steps(free, position, neighbours, limits))
            candidates.push_back(step);
        std::optional<Vector<3>> normal;
        if (free.motion == Motion::in_plane) normal = plane_normal(free);
        double best = *current;
        std::optional<Point<3>> chosen;
        absl::InlinedVector<VolumeChange, 2> chosen_changes;
        for (auto candidate : candidates) {
            if (normal) {
                candidate = candidate - *normal * normal->dot({position, candidate});
            } else if (free.motion == Motion::on_reference) {
                candidate = reference_->project(model_, free.unique_vertex, candidate);
            }
            const auto quality = worst_quality(free, candidate, limits);
            if (!quality || *quality <= best) continue;
            auto changes = volume_changes(free, candidate);
            if (!fits_budgets(free, changes)) continue;
            best = *quality;
            chosen = candidate;
            chosen_changes = std::move(changes);
        }
        if (!chosen) return;
        builder_.set_point(free.unique_vertex, *chosen);
        for (std::size_t k = 0; k < chosen_changes.size(); ++k) {
            auto& drift = drifts_[free.blocks[k].block];
            drift.block += chosen_changes[k].block;
            drift.hexahedra += chosen_changes[k].hexahedra;
        }
    }

    const BRep& model_;
    BRepBuilder& builder_;
    const FreeVertexSmoothingOptions& options_;
    const ReferenceGeometry* reference_;
    // Per block, in the model's order: its id, how much its volume may
    // change, how much its hexahedra's may shrink, and how much the moves
    // changed both.
    std::vector<uuid> block_ids_;
    std::vector<double> volume_budgets_;
    std::vector<double> hexahedron_budgets_;
    std::vector<VolumeChange> drifts_;
};

}  // namespace

void smooth_free_vertices(const BRep& model, BRepBuilder& builder,
                          const FreeVertexSmoothingOptions& options,
                          const ReferenceGeometry* reference) {
    FreeVertexSmoothing{model, builder, reference, options}.apply();
}

void smooth_free_vertices(const BRep& model, BRepBuilder& builder, double max_quality,
                          const ReferenceGeometry* reference,
                          double max_non_orthogonality) {
    smooth_free_vertices(
        model, builder,
        {.max_quality = max_quality, .max_non_orthogonality = max_non_orthogonality},
        reference);
}

}  // namespace ostra::internal
