#include "brep/transitions/cavity_retiling.h"

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "brep/transitions/new_block_vertices.h"
#include "brep/transitions/pyramid_corner_jacobian.h"
#include "brep/transitions/replacement_orthogonality.h"
#include "brep/transitions/tetrahedra_replacement.h"
#include "brep/transitions/tetrahedron_cavity.h"
#include "platform/core/geometry/orientation_predicates.h"
#include "platform/core/mesh/cell_descriptor.h"
#include "platform/core/mesh/hybrid_solid_builder.h"
#include "platform/remeshing/element_quality.h"

namespace ostra::internal {
namespace {

// Larger balls spread one sliver's repair over cells that were fine.
constexpr std::size_t MAX_CAVITY_SIZE = 24;
constexpr int NB_PASSES = 1;
// The height of a regular tetrahedron over its facet, per edge length.
const double REGULAR_TETRAHEDRON_HEIGHT = std::sqrt(2. / 3.);
// The apex's compass steps, per its mean distance to the ball's vertices.
constexpr std::array<double, 3> COMPASS_STEPS{0.1, 0.03, 0.01};

// Pyramids a ball takes in come back with the same base and the ball's
// apex: no worse than the pyramid layer builds them, or than they were.
constexpr double MIN_PYRAMID_RATING = 0.3;

// How cells stand: their worst tetrahedron (tetrahedron_quality), their
// worst pyramid (pyramid_rating; infinite without, so that it weighs on no
// comparison) and their most leaning facet.
struct Rating {
    double quality;
    double pyramid;
    double leaning;
};

// A retiling found for a poor tetrahedron, its apex at `apex`, and the
// rating of the cells it replaces.
struct CavityFilling {
    std::vector<index_t> removed;
    std::vector<CellVertices> cells;
    index_t apex;
    Point<3> position;
    Rating rating;
    Rating before;
};

class CavityRetiling {
public:
    CavityRetiling(const BRep& model, const Block3D& block, HybridSolid<3>& solid,
                   HybridSolidBuilder<3>& builder, const CavityRetilingOptions& options)
        : flips_(model, block),
          kept_(block_features(model, block, flips_)),
          solid_(solid),
          builder_(builder),
          options_(options) {}

    void apply() {
        visit_tetrahedra(solid_, builder_, NB_PASSES,
                         [this](index_t tetrahedron, std::vector<bool>& to_delete) {
                             const std::array<index_t, 1> alone{tetrahedron};
                             const auto current =
                                 rating(alone, cells_of(alone), std::nullopt);
                             if (current && score(*current) >= 1) return;
                             if (const auto filling = best_filling(tetrahedron))
                                 retile(*filling, to_delete);
                         });
    }

private:
    std::vector<CellVertices> cells_of(absl::Span<const index_t> cells) const {
        std::vector<CellVertices> result;
        for (const auto cell : cells) {
            const auto v = solid_.polyhedron_vertices(cell);
            result.emplace_back(v.begin(), v.end());
        }
        return result;
    }

    // The rating of `cells` standing in the place of `old_cells`, with
    // `apex` (vertex and position), if any, where the filling puts it; none
    // when a pyramid would not be positively oriented.
    std::optional<Rating> rating(
        absl::Span<const index_t> old_cells, absl::Span<const CellVertices> cells,
        const std::optional<std::pair<index_t, Point<3>>>& apex) const {
        const auto point = [&](index_t vertex) -> const Point<3>& {
            return apex && vertex == apex->first ? apex->second : solid_.point(vertex);
        };
        Rating result{1, std::numeric_limits<double>::infinity(),
                      most_leaning_facet(solid_, old_cells, cells, point)};
        for (const auto& cell : cells) {
            absl::InlinedVector<Point<3>, 5> p;
            for (const auto vertex : cell) p.push_back(point(vertex));
            if (cell.size() == 5) {
                const auto pyramid = pyramid_rating(p);
                if (!pyramid) return std::nullopt;
                result.pyramid = std::min(result.pyramid, *pyramid);
                continue;
            }
            result.quality =
                std::min(result.quality,
                         tetrahedron_quality(OwnerTetrahedron{p[0], p[1], p[2], p[3]}));
        }
        return result;
    }

    // A rating as one figure: 1 at the bounds, higher above them.
    double score(const Rating& rating) const {
        return std::min({rating.quality / options_.max_quality,
                         rating.pyramid / MIN_PYRAMID_RATING,
                         (90 - rating.leaning) / (90 - options_.max_non_orthogonality)});
    }

    // Whether `after` scores above `than` and keeps what `before` (the
    // cells replaced) had within the bounds: a trade of one for another
    // may not cross a bound.
    bool beats(const std::optional<Rating>& after, const Rating& than,
               const Rating& before) const {
        return after && score(*after) > score(than) &&
               after->quality >= std::min(before.quality, options_.max_quality) &&
               after->pyramid >= std::min(before.pyramid, MIN_PYRAMID_RATING) &&
               after->leaning <= std::max(before.leaning, options_.max_non_orthogonality);
    }

    // Where a new vertex may stand: the mean of the tetrahedron's and its
    // neighbouring tetrahedra's vertices, the tetrahedron's centre, and in
    // front of each of its facets at the height of a regular tetrahedron
    // (a sliver's facet against a cell that stays must be seen from inside).
    absl::InlinedVector<Point<3>, 6> apexes(index_t tetrahedron) const {
        absl::InlinedVector<index_t, 8> around;
        const auto add = [&around](index_t cell_vertex) {
            if (std::find(around.begin(), around.end(), cell_vertex) == around.end())
                around.push_back(cell_vertex);
        };
        for (const auto v : solid_.polyhedron_vertices(tetrahedron)) add(v);
        const auto own = mean_point(around);
        for (local_index_t f = 0; f < 4; ++f) {
            const auto other = solid_.polyhedron_adjacent({tetrahedron, f});
            if (!other || solid_.polyhedron_type(*other) != CellType::tetrahedron)
                continue;
            for (const auto v : solid_.polyhedron_vertices(*other)) add(v);
        }
        absl::InlinedVector<Point<3>, 6> result{mean_point(around), own};
        const auto v = solid_.polyhedron_vertices(tetrahedron);
        for (local_index_t f = 0; f < 4; ++f) {
            const auto& facet = TETRAHEDRON_DESCRIPTOR.facet_vertices[f];
            const auto& a = solid_.point(v[facet[0]]);
            const auto& b = solid_.point(v[facet[1]]);
            const auto& c = solid_.point(v[facet[2]]);
            auto inward = Vector<3>{a, b}.cross(Vector<3>{a, c}).unit();
            if (!inward) continue;
            // Facet f is opposite vertex f.
            if (inward->dot(Vector<3>{a, solid_.point(v[f])}) < 0)
                *inward = *inward * -1.;
            const auto edge = (Vector<3>{a, b}.length() + Vector<3>{b, c}.length() +
                               Vector<3>{c, a}.length()) /
                              3;
            result.push_back((a + b + c) * (1. / 3) +
                             *inward * (REGULAR_TETRAHEDRON_HEIGHT * edge));
        }
        return result;
    }

    Point<3> mean_point(absl::Span<const index_t> vertices) const {
        Point<3> sum;
        for (const auto v : vertices) sum += solid_.point(v);
        return sum * (1. / static_cast<double>(vertices.size()));
    }

    std::optional<CavityFilling> best_filling(index_t tetrahedron) const {
        std::optional<CavityFilling> best;
        const auto keep_better = [this, &best](std::optional<CavityFilling> candidate) {
            if (candidate && (!best || score(candidate->rating) > score(best->rating)))
                best = std::move(candidate);
        };
        for (const auto vertex : solid_.polyhedron_vertices(tetrahedron))
            keep_better(star_filling(tetrahedron, vertex));
        for (const auto& position : apexes(tetrahedron))
            keep_better(new_vertex_filling(tetrahedron, position));
        return best;
    }

    // The ball around the tetrahedron filled from a new vertex (or its one
    // inner vertex) at `position`, settled; none when it rates no better.
    std::optional<CavityFilling> new_vertex_filling(index_t tetrahedron,
                                                    const Point<3>& position) const {
        TetrahedronCavity cavity{solid_, kept_, position,
                                 [](const PolyhedronFacet&) { return false; }, limits()};
        const std::array<index_t, 1> start{tetrahedron};
        if (!cavity.grow(start)) return std::nullopt;
        const auto filling = cavity.filling();
        if (!filling) return std::nullopt;
        CavityFilling candidate{
            filling->removed_cells, {}, filling->apex, position, {}, {}};
        for (const auto& facet : filling->boundary)
            candidate.cells.push_back(cavity.cell(facet, filling->apex));
        if (!rate(candidate, std::pair{filling->apex, position})) return std::nullopt;
        settle(candidate);
        return candidate;
    }

    // The ball around the tetrahedron filled from one of its vertices,
    // which stays: its outer triangles through that vertex need not be seen
    // (they bound the new tetrahedra as they did the old), so the ball may
    // lean on pyramids and other cells there. The generalised flip of a
    // sliver whose other neighbours are tetrahedra. None when it rates no
    // better.
    std::optional<CavityFilling> star_filling(index_t tetrahedron, index_t vertex) const {
        const auto through_vertex = [this, vertex](const PolyhedronFacet& facet) {
            const auto v = solid_.polyhedron_facet_vertices(facet);
            return std::find(v.begin(), v.end(), vertex) != v.end();
        };
        TetrahedronCavity cavity{solid_, kept_, solid_.point(vertex), through_vertex,
                                 limits()};
        // The vertex sees the facet across from it through the tetrahedron
        // itself: the ball starts with the cell beyond that facet too, or
        // a tetrahedron that leans but is not poor would come back as it was.
        absl::InlinedVector<index_t, 2> start{tetrahedron};
        const auto v = solid_.polyhedron_vertices(tetrahedron);
        const auto across =
            static_cast<local_index_t>(std::find(v.begin(), v.end(), vertex) - v.begin());
        if (const auto beyond = solid_.polyhedron_adjacent({tetrahedron, across});
            beyond && solid_.polyhedron_type(*beyond) == CellType::tetrahedron &&
            !(kept_.triangle && kept_.triangle({v[(across + 1) % 4], v[(across + 2) % 4],
                                                v[(across + 3) % 4]})))
            start.push_back(*beyond);
        if (!cavity.grow(start)) return std::nullopt;
        const auto filling = cavity.filling();
        if (!filling || (filling->apex != NEW_APEX && filling->apex != vertex))
            return std::nullopt;
        CavityFilling candidate{filling->removed_cells, {}, vertex,
                                solid_.point(vertex),   {}, {}};
        for (const auto& facet : filling->boundary) {
            if (!through_vertex(facet)) {
                candidate.cells.push_back(cavity.cell(facet, vertex));
            } else if (solid_.polyhedron_facet_vertices(facet).size() != 3) {
                // The cones' sides through the vertex are triangles: a
                // quadrangle there would be left open.
                return std::nullopt;
            }
        }
        if (candidate.cells.empty() ||
            !is_positive(candidate.cells, vertex, candidate.position) ||
            !rate(candidate, std::nullopt))
            return std::nullopt;
        return candidate;
    }

    // Rates the filling and the cells it replaces; false when it does not
    // beat them.
    bool rate(CavityFilling& filling,
              const std::optional<std::pair<index_t, Point<3>>>& apex) const {
        const auto before =
            rating(filling.removed, cells_of(filling.removed), std::nullopt);
        const auto after = rating(filling.removed, filling.cells, apex);
        if (!before || !beats(after, *before, *before)) return false;
        filling.before = *before;
        filling.rating = *after;
        return true;
    }

    // Moves the filling's apex, its ball kept, by compass steps of shrinking
    // length while its rating rises: the first points only guess where the
    // ball's outer triangles are best seen from.
    void settle(CavityFilling& filling) const {
        double scale = 0;
        index_t nb_distances = 0;
        for (const auto& cell : filling.cells) {
            for (const auto v : cell) {
                if (v == filling.apex) continue;
                scale += Vector<3>{filling.position, solid_.point(v)}.length();
                ++nb_distances;
            }
        }
        scale /= static_cast<double>(nb_distances);
        for (const auto fraction : COMPASS_STEPS) {
            for (bool moved = true; moved;) {
                moved = false;
                for (local_index_t axis = 0; axis < 3; ++axis) {
                    for (const auto sign : {1., -1.}) {
                        Vector<3> step;
                        step.set_value(axis, sign * fraction * scale);
                        const auto position = filling.position + step;
                        const auto moved_rating =
                            rating(filling.removed, filling.cells,
                                   std::pair{filling.apex, position});
                        if (!beats(moved_rating, filling.rating, filling.before) ||
                            !is_positive(filling.cells, filling.apex, position))
                            continue;
                        filling.position = position;
                        filling.rating = *moved_rating;
                        moved = true;
                    }
                }
            }
        }
    }

    // Whether every tetrahedron is positively oriented, and every pyramid's
    // corner tetrahedra, exactly.
    bool is_positive(absl::Span<const CellVertices> cells, index_t apex,
                     const Point<3>& position) const {
        const auto point = [&](index_t vertex) -> const Point<3>& {
            return vertex == apex ? position : solid_.point(vertex);
        };
        return std::all_of(cells.begin(), cells.end(), [&](const CellVertices& cell) {
            absl::InlinedVector<Point<3>, 5> p;
            for (const auto vertex : cell) p.push_back(point(vertex));
            if (cell.size() == 5) return pyramid_corner_jacobian(p).has_value();
            return orient3d(p[0], p[1], p[2], p[3]) == Sign::positive;
        });
    }

    CavityLimits limits() const {
        return {.max_size = MAX_CAVITY_SIZE,
                .min_quality = options_.max_quality,
                .min_pyramid_quality = MIN_PYRAMID_RATING};
    }

    void retile(const CavityFilling& filling, std::vector<bool>& to_delete) {
        auto apex = filling.apex;
        if (apex == NEW_APEX) {
            apex = builder_.create_point(filling.position);
        } else if (filling.position != solid_.point(apex)) {
            builder_.set_point(apex, filling.position);
        }
        for (const auto cell : filling.removed) {
            to_delete[cell] = true;
            builder_.deactivate_polyhedron(cell);
        }
        std::vector<index_t> created;
        for (auto cell : filling.cells) {
            std::replace(cell.begin(), cell.end(), NEW_APEX, apex);
            created.push_back(
                cell.size() == 5
                    ? builder_.create_pyramid(
                          {cell[0], cell[1], cell[2], cell[3], cell[4]})
                    : builder_.create_tetrahedron({cell[0], cell[1], cell[2], cell[3]}));
        }
        to_delete.resize(solid_.nb_polyhedra(), false);
        builder_.compute_polyhedron_adjacencies(created);
    }

    detail::BlockFlips flips_;
    KeptFeatures kept_;
    HybridSolid<3>& solid_;
    HybridSolidBuilder<3>& builder_;
    const CavityRetilingOptions& options_;
};

}  // namespace

void retile_poor_cavities(const BRep& model, BRepBuilder& builder,
                          const CavityRetilingOptions& options) {
    retile_block_solids(
        model, builder,
        [&](const Block3D& block, HybridSolid<3>& solid,
            HybridSolidBuilder<3>& solid_builder) {
            CavityRetiling{model, block, solid, solid_builder, options}.apply();
        });
}

}  // namespace ostra::internal
