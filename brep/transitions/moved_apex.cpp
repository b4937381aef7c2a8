/*
 * Builds a pyramid retiling of the tetrahedra around a covered facet's diagonal by moving one of
 * the shell's inner ring vertices towards a point in front of the facet. retile tries each movable
 * ring vertex, each apex height and each move share, rates the candidate with rate_retiling, and
 * keeps the one with the highest overall score whose pyramid reaches the bar and whose move leaves
 * the other cells around that vertex acceptable (keeps_cells_around). The solid is only read: the
 * result is a plan for a later apply step.
 */
#include "brep/transitions/moved_apex.h"

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <array>

#include "brep/transitions/pyramid_corner_jacobian.h"
#include "platform/core/geometry/orientation_predicates.h"
#include "platform/remeshing/element_quality.h"

namespace ostra::internal {
namespace {

// Shares of the way from the vertex to the point in front of the facet,
// longest first: the cells around it may hold it short of the point.
constexpr std::array<double, 4> MOVE_SHARES{1.0, 0.75, 0.5, 0.25};

using CellPoints = absl::InlinedVector<Point<3>, 8>;

// A cell's rating for the move: a tetrahedron's quality, a pyramid's
// smallest base corner; none when it is not positively oriented or of
// another type.
std::optional<double> cell_rating(CellType type, const CellPoints& p) {
    // The exact orientation test comes first, so a flat or inverted tetrahedron gets no rating,
    // which keeps_cells_around treats as a rejection.
    if (type == CellType::tetrahedron) {
        if (orient3d(p[0], p[1], p[2], p[3]) != Sign::positive) return std::nullopt;
        return tetrahedron_quality(OwnerTetrahedron{p[0], p[1], p[2], p[3]});
    }
    if (type == CellType::pyramid) return pyramid_corner_jacobian(p);
    // Any other cell type gets no rating; may_move already rules out vertices held by such cells.
    return std::nullopt;
}

class MovedApex {
public:
    MovedApex(const HybridSolid<3>& solid, const CoveredFacet& facet,
              double min_pyramid_quality, const KeptFeatures& kept)
        : solid_(solid), facet_(facet), min_quality_(min_pyramid_quality), kept_(kept) {}

    std::optional<ShellRetiling> retile() const {
        const auto shell = diagonal_shell(solid_, facet_);
        if (!shell) return std::nullopt;
        std::optional<ShellRetiling> best;
        double best_score = 0;
        // The first and last ring entries are never candidates: with a ring of five vertices, only
        // entries 1, 2 and 3 are tried.
        for (std::size_t apex = 1; apex + 1 < shell->ring.size(); ++apex) {
            const auto vertex = shell->ring[apex];
            if (!may_move(vertex)) continue;
            const auto& from = solid_.point(vertex);
            for (const auto height : NEW_APEX_HEIGHTS) {
                const auto target = apex_in_front(solid_, facet_, height);
                // A missing target abandons the whole retiling, discarding any candidate already
                // kept, not just this vertex.
                if (!target) return std::nullopt;
                for (const auto share : MOVE_SHARES) {
                    // Rebuilt for each share because the kept candidate is moved into `best`.
                    auto candidate = retiling_on_ring(facet_, *shell, apex);
                    // With share 0.5, the new apex lies halfway from the vertex's current point to
                    // the target.
                    candidate.new_apex = from + Vector3D{from, *target} * share;
                    const auto rating = rate_retiling(solid_, candidate);
                    // The cheap rating tests run before the per-cell check around the vertex; `<=`
                    // keeps the earlier candidate on a tie, so a longer share, an earlier height
                    // or an earlier ring vertex wins.
                    if (!rating || rating->pyramid < min_quality_ ||
                        (best && rating->overall <= best_score) ||
                        !keeps_cells_around(vertex, *candidate.new_apex,
                                            candidate.removed_tetrahedra)) {
                        continue;
                    }
                    best_score = rating->overall;
                    candidate.pyramid_quality = rating->pyramid;
                    best = std::move(candidate);
                }
            }
        }
        return best;
    }

private:
    // Inside the solid, on no kept feature, among tetrahedra and pyramids
    // only.
    bool may_move(index_t vertex) const {
        // Each kept_ callback may be empty and is tested before it is called.
        if (kept_.vertex && kept_.vertex(vertex)) return false;
        for (const auto& corner : solid_.polyhedra_around_vertex(vertex)) {
            const auto type = solid_.polyhedron_type(corner.polyhedron);
            // A single hexahedron or other cell type around the vertex forbids the move.
            if (type != CellType::tetrahedron && type != CellType::pyramid) return false;
            for (local_index_t f = 0; f < solid_.nb_polyhedron_facets(corner.polyhedron);
                 ++f) {
                const PolyhedronFacet facet{corner.polyhedron, f};
                const auto v = solid_.polyhedron_facet_vertices(facet);
                // Only facets through the vertex matter for borders and kept features.
                if (std::find(v.begin(), v.end(), vertex) == v.end()) continue;
                // A border facet through the vertex puts the vertex on the solid's boundary, so it
                // stays.
                if (solid_.is_polyhedron_facet_on_border(facet)) return false;
                if (v.size() == 3 && kept_.triangle && kept_.triangle({v[0], v[1], v[2]}))
                    return false;
                for (const auto other : v) {
                    if (other != vertex && kept_.edge && kept_.edge(vertex, other))
                        return false;
                }
            }
        }
        return true;
    }

    CellPoints cell_points(index_t polyhedron, index_t vertex, const Point<3>& at) const {
        CellPoints points;
        for (const auto v : solid_.polyhedron_vertices(polyhedron))
            points.push_back(v == vertex ? at : solid_.point(v));
        return points;
    }

    // The cells around the vertex that the retiling keeps, with the vertex
    // at `point`: none worse than the bars, or than it was where it was
    // below them already.
    bool keeps_cells_around(index_t vertex, const Point<3>& point,
                            const std::vector<index_t>& removed) const {
        for (const auto& corner : solid_.polyhedra_around_vertex(vertex)) {
            const auto polyhedron = corner.polyhedron;
            // Tetrahedra that the retiling removes are not judged: they do not survive it.
            if (std::ranges::find(removed, polyhedron) != removed.end()) continue;
            const auto type = solid_.polyhedron_type(polyhedron);
            const auto after = cell_rating(type, cell_points(polyhedron, vertex, point));
            // The moved vertex must leave this cell positively oriented.
            if (!after) return false;
            const auto before =
                cell_rating(type, cell_points(polyhedron, vertex, solid_.point(vertex)));
            const auto bar = type == CellType::tetrahedron ? MIN_RETILED_TETRAHEDRON_QUALITY
                                                           : min_quality_;
            // The floor is the lower of the bar and the cell's current rating; an unrated current
            // cell counts as 0. So a cell already below the bar need only not get worse, and one
            // that was invalid need only become valid.
            if (*after < std::min(bar, before.value_or(0.))) return false;
        }
        return true;
    }

    const HybridSolid<3>& solid_;
    const CoveredFacet& facet_;
    double min_quality_;
    const KeptFeatures& kept_;
};

}  // namespace

std::optional<ShellRetiling> retile_with_moved_apex(const HybridSolid<3>& solid,
                                                    const CoveredFacet& facet,
                                                    double min_pyramid_quality,
                                                    const KeptFeatures& kept) {
    // Each call builds a fresh MovedApex.
    return MovedApex{solid, facet, min_pyramid_quality, kept}.retile();
}

}  // namespace ostra::internal
