#include "brep/free_vertex_smoothing.h"

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/core/geometry/corner_jacobian.h"
#include "platform/core/geometry/orientation_predicates.h"
#include "platform/core/geometry/owner_tetrahedron.h"
#include "platform/core/mesh/cell_descriptor.h"
#include "platform/core/mesh/hybrid_solid.h"
#include "platform/core/model/component_type.h"
#include "platform/remeshing/element_quality.h"

namespace ostra::internal {
namespace {

constexpr int NB_PASSES = 3;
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

std::optional<Vector<3>> unit(const Vector<3>& vector) {
    const auto length = vector.length();
    if (!(length > 0.)) return std::nullopt;
    return vector * (1. / length);
}

// The point at `height` times the mean edge of the facet (a triangle or a
// quadrangle, in cycle order) above its centre, on the side of `side`.
std::optional<Point<3>> ideal_apex(absl::Span<const Point<3>> facet, const Point<3>& side,
                                   double height) {
    const auto centre = centroid(facet);
    auto normal = unit(Vector<3>{facet[0], facet[2]}.cross(
        Vector<3>{facet[1], facet[facet.size() == 4 ? 3 : 0]}));
    if (!normal) return std::nullopt;
    if (normal->dot(Vector<3>{centre, side}) < 0) *normal = *normal * -1.;
    return centre + *normal * (height * mean_cycle_length(facet));
}

// The pyramid's rating: its base corners' smallest scaled Jacobian, up to 1
// for a pyramid as high as half its base diagonal; none when it is not
// positively oriented.
std::optional<double> pyramid_quality(absl::Span<const Point<3>> p) {
    double worst = 1.;
    for (const auto& c : PYRAMID_CORNER_TETRAHEDRA) {
        if (orient3d(p[c[0]], p[c[1]], p[c[2]], p[c[3]]) != Sign::positive)
            return std::nullopt;
        worst = std::min(worst, std::sqrt(2.) * scaled_corner_jacobian(p[c[0]], p[c[1]],
                                                                       p[c[2]], p[c[3]]));
    }
    return worst;
}

// A unique vertex's mesh vertex in one block.
struct BlockVertex {
    const HybridSolid<3>* solid;
    index_t vertex;
};

// A unique vertex that may move, and where: inside its blocks, or within
// the plane of its surface.
struct FreeVertex {
    index_t unique_vertex;
    absl::InlinedVector<BlockVertex, 2> blocks;
    // The surface's mesh and vertex, for a vertex on a planar surface.
    const SurfaceMesh<3>* surface{nullptr};
    index_t surface_vertex{NO_ID};
};

class FreeVertexSmoothing {
public:
    FreeVertexSmoothing(const BRep& model, BRepBuilder& builder, double max_quality)
        : model_(model), builder_(builder), max_quality_(max_quality) {}

    void apply() {
        std::vector<FreeVertex> vertices;
        for (index_t unique = 0; unique < model_.nb_unique_vertices(); ++unique) {
            if (auto free = free_vertex(unique)) vertices.push_back(std::move(*free));
        }
        for (int pass = 0; pass < NB_PASSES; ++pass) {
            for (const auto& vertex : vertices) improve(vertex);
        }
    }

private:
    static bool holds_tetrahedra_and_pyramids(const SolidMesh<3>& solid, index_t vertex) {
        const auto around = solid.polyhedra_around_vertex(vertex);
        return !around.empty() &&
               std::all_of(
                   around.begin(), around.end(), [&](const PolyhedronVertex& corner) {
                       const auto type = solid.polyhedron_type(corner.polyhedron);
                       return type == CellType::tetrahedron || type == CellType::pyramid;
                   });
    }

    // Vertices of tetrahedra and pyramids only, on no line or corner, and
    // on at most one surface, whose polygons around them are coplanar
    // triangles.
    std::optional<FreeVertex> free_vertex(index_t unique) const {
        FreeVertex free{unique};
        for (const auto& [component, vertex] : model_.component_mesh_vertices(unique)) {
            const auto type = component.type();
            if (type == ComponentType::block()) {
                const auto& solid = dynamic_cast<const HybridSolid<3>&>(
                    model_.block(component.id()).mesh());
                if (!holds_tetrahedra_and_pyramids(solid, vertex)) return std::nullopt;
                free.blocks.push_back({&solid, vertex});
            } else if (type == ComponentType::surface() && !free.surface) {
                free.surface = &model_.surface(component.id()).mesh();
                free.surface_vertex = vertex;
            } else {
                return std::nullopt;
            }
        }
        if (free.blocks.empty() || (free.surface && !plane_normal(free)))
            return std::nullopt;
        return free;
    }

    // The unit normal of the surface triangles around the vertex when they
    // are coplanar.
    static std::optional<Vector<3>> plane_normal(const FreeVertex& free) {
        std::optional<Vector<3>> normal;
        for (const auto& corner :
             free.surface->polygons_around_vertex(free.surface_vertex)) {
            if (free.surface->nb_polygon_vertices(corner.polygon) != 3)
                return std::nullopt;
            const auto polygon_normal = free.surface->polygon_normal(corner.polygon);
            if (!polygon_normal) return std::nullopt;
            const auto direction = unit(*polygon_normal);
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
    static absl::InlinedVector<Point<3>, 5> cell_points(const BlockVertex& at,
                                                        index_t cell,
                                                        const Point<3>& position) {
        absl::InlinedVector<Point<3>, 5> points;
        for (const auto other : at.solid->polyhedron_vertices(cell))
            points.push_back(other == at.vertex ? position : at.solid->point(other));
        return points;
    }

    // The lowest rating each pyramid around the vertex may fall to, in the
    // order of the blocks and of the cells around the vertex.
    static std::vector<double> pyramid_floors(const FreeVertex& free) {
        std::vector<double> floors;
        for (const auto& at : free.blocks) {
            for (const auto& corner : at.solid->polyhedra_around_vertex(at.vertex)) {
                if (at.solid->polyhedron_type(corner.polyhedron) != CellType::pyramid)
                    continue;
                const auto quality = pyramid_quality(
                    cell_points(at, corner.polyhedron, at.solid->point(at.vertex)));
                floors.push_back(std::min(quality.value_or(0.), PYRAMID_FLOOR));
            }
        }
        return floors;
    }

    // The worst cell around the vertex standing at `position`; none when a
    // cell would not be positively oriented or a pyramid would fall below
    // its floor.
    static std::optional<double> worst_quality(const FreeVertex& free,
                                               const Point<3>& position,
                                               const std::vector<double>& floors) {
        double worst = 1.;
        std::size_t pyramid = 0;
        for (const auto& at : free.blocks) {
            for (const auto& corner : at.solid->polyhedra_around_vertex(at.vertex)) {
                const auto p = cell_points(at, corner.polyhedron, position);
                if (at.solid->polyhedron_type(corner.polyhedron) ==
                    CellType::tetrahedron) {
                    if (orient3d(p[0], p[1], p[2], p[3]) != Sign::positive)
                        return std::nullopt;
                    worst = std::min(worst, tetrahedron_quality(OwnerTetrahedron{
                                                p[0], p[1], p[2], p[3]}));
                    continue;
                }
                const auto quality = pyramid_quality(p);
                if (!quality || *quality < floors[pyramid++]) return std::nullopt;
                worst = std::min(worst, *quality);
            }
        }
        return worst;
    }

    // The mean of the vertex's ideal positions over its tetrahedra's
    // opposite facets and the bases of the pyramids it is the apex of.
    static std::optional<Point<3>> ideal_position(const FreeVertex& free,
                                                  const Point<3>& position) {
        Point<3> sum;
        index_t nb_ideals = 0;
        for (const auto& at : free.blocks) {
            for (const auto& corner : at.solid->polyhedra_around_vertex(at.vertex)) {
                const bool tetrahedron =
                    at.solid->polyhedron_type(corner.polyhedron) == CellType::tetrahedron;
                if (!tetrahedron && corner.vertex_id != 4) continue;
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

    // The centre of the vertex's neighbours: on its surface for a surface
    // vertex, in its first block otherwise.
    static Point<3> neighbour_centre(const FreeVertex& free) {
        absl::InlinedVector<Point<3>, 32> points;
        absl::InlinedVector<index_t, 32> neighbours;
        const auto add = [&](index_t other, index_t self, const Point<3>& point) {
            if (other == self || std::find(neighbours.begin(), neighbours.end(), other) !=
                                     neighbours.end())
                return;
            neighbours.push_back(other);
            points.push_back(point);
        };
        if (free.surface) {
            for (const auto& corner :
                 free.surface->polygons_around_vertex(free.surface_vertex)) {
                for (const auto other : free.surface->polygon_vertices(corner.polygon))
                    add(other, free.surface_vertex, free.surface->point(other));
            }
            return centroid(points);
        }
        const auto& at = free.blocks.front();
        for (const auto& corner : at.solid->polyhedra_around_vertex(at.vertex)) {
            for (const auto other : at.solid->polyhedron_vertices(corner.polyhedron))
                add(other, at.vertex, at.solid->point(other));
        }
        return centroid(points);
    }

    void improve(const FreeVertex& free) {
        const auto& at = free.blocks.front();
        const auto position = at.solid->point(at.vertex);
        const auto floors = pyramid_floors(free);
        const auto current = worst_quality(free, position, floors);
        if (!current || *current >= max_quality_) return;
        absl::InlinedVector<Point<3>, 4> candidates;
        if (const auto ideal = ideal_position(free, position))
            candidates.push_back(*ideal);
        candidates.push_back(neighbour_centre(free));
        const auto nb_targets = candidates.size();
        for (std::size_t k = 0; k < nb_targets; ++k)
            candidates.push_back((position + candidates[k]) * 0.5);
        std::optional<Vector<3>> normal;
        if (free.surface) normal = plane_normal(free);
        double best = *current;
        std::optional<Point<3>> chosen;
        for (auto candidate : candidates) {
            // On a surface, the vertex slides in its plane.
            if (normal)
                candidate = candidate - *normal * normal->dot({position, candidate});
            const auto quality = worst_quality(free, candidate, floors);
            if (quality && *quality > best) {
                best = *quality;
                chosen = candidate;
            }
        }
        if (chosen) builder_.set_point(free.unique_vertex, *chosen);
    }

    const BRep& model_;
    BRepBuilder& builder_;
    double max_quality_;
};

}  // namespace

void smooth_free_vertices(const BRep& model, BRepBuilder& builder, double max_quality) {
    FreeVertexSmoothing{model, builder, max_quality}.apply();
}

}  // namespace ostra::internal
