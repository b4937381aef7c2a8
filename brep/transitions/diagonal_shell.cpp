/*
 * Retiles the open fan of tetrahedra around a covered facet's diagonal into a pyramid on the facet
 * plus tetrahedra that keep the fan's outer triangles. diagonal_shell finds the fan, and
 * retiling_on_ring and retiling_on_new_apex build candidate element lists without touching the
 * mesh. rate_retiling scores a candidate from the solid's points with the apex moved or added, and
 * retile_diagonal_shell keeps the best one. Only apply_retiling writes to the builder, creating
 * the vertex that candidates name NEW_APEX at new_apex.
 */
#include "brep/transitions/diagonal_shell.h"

#include <algorithm>
#include <cmath>

#include "brep/transitions/pyramid_corner_jacobian.h"
#include "platform/core/geometry/orientation_predicates.h"
#include "platform/core/mesh/cell_descriptor.h"
#include "platform/modification/tetrahedral_flips.h"
#include "platform/remeshing/element_quality.h"

namespace ostra::internal {
namespace {

// Beyond this many tetrahedra around one edge the fans get too thin to be
// worth it.
constexpr std::size_t MAX_SHELL_SIZE = 8;

using Shell = detail::EdgeFan;

// The shell within reach of a retiling of its own.
std::optional<Shell> walk_shell(const HybridSolid<3>& solid, const CoveredFacet& facet) {
    auto shell = diagonal_shell(solid, facet);
    if (!shell || shell->tetrahedra.size() > MAX_SHELL_SIZE) return std::nullopt;
    return shell;
}

// True when any cell holding a corner at the vertex is a hexahedron; this sorts ring apexes into
// those a hexahedron holds and those it does not.
bool touches_hexahedron(const HybridSolid<3>& solid, index_t vertex) {
    const auto around = solid.polyhedra_around_vertex(vertex);
    return std::any_of(around.begin(), around.end(), [&](const PolyhedronVertex& corner) {
        return solid.polyhedron_type(corner.polyhedron) == CellType::hexahedron;
    });
}

// The start of every candidate: the whole shell is removed, and the pyramid's base runs in the
// reverse of the hexahedron's cycle f0, f1, f2, f3, since the pyramid lies on the facet's other
// side.
ShellRetiling pyramid_retiling(const CoveredFacet& facet, const Shell& shell,
                               index_t apex) {
    const auto& f = facet.vertices;
    ShellRetiling retiling;
    retiling.removed_tetrahedra.assign(shell.tetrahedra.begin(), shell.tetrahedra.end());
    retiling.pyramid = {f[0], f[3], f[2], f[1], apex};
    return retiling;
}

}  // namespace

// Precondition: 1 <= apex <= ring.size() - 2. Both fans together give 2 * (ring.size() - 3)
// tetrahedra whatever the apex. Example: for ring (f1, r1, r2, f3) with apex 1, the first fan is
// empty and the second gives (f0, f3, r1, r2) and (f2, f3, r2, r1). For ring (f1, r1, f3), the two
// shell tetrahedra become just the pyramid on r1.
ShellRetiling retiling_on_ring(const CoveredFacet& facet, const Shell& shell,
                               std::size_t apex) {
    const auto& f = facet.vertices;
    const auto& ring = shell.ring;
    auto retiling = pyramid_retiling(facet, shell, ring[apex]);
    const auto fan = [&](index_t pivot, std::size_t begin, std::size_t end) {
        for (auto i = begin; i < end; ++i) {
            retiling.tetrahedra.push_back({f[0], pivot, ring[i], ring[i + 1]});
            retiling.tetrahedra.push_back({f[2], pivot, ring[i + 1], ring[i]});
        }
    };
    // Ring triangles (r0, r_i, r_i+1) for i from 1 to apex - 1 fill the stretch from f1 to the
    // apex.
    fan(ring.front(), 1, apex);
    // Triangles (r_last, r_i, r_i+1) for i from apex to ring.size() - 3 fill the stretch from the
    // apex to f3.
    fan(ring.back(), apex, ring.size() - 2);
    return retiling;
}

namespace {

// A new apex `height` facet edge lengths in front of the facet's centre,
// joined to every outer triangle of the shell: each shell tetrahedron
// (f0, f2, r_i, r_i+1) gives the two with the apex in place of f2, then of
// f0.
ShellRetiling retiling_on_new_apex(const HybridSolid<3>& solid, const CoveredFacet& facet,
                                   const Shell& shell, double height) {
    const auto& f = facet.vertices;
    const auto& ring = shell.ring;
    auto retiling = pyramid_retiling(facet, shell, NEW_APEX);
    retiling.new_apex = apex_in_front(solid, facet, height);
    if (!retiling.new_apex) return retiling;
    // A shell of ring.size() - 1 tetrahedra becomes the pyramid plus 2 * (ring.size() - 1)
    // tetrahedra.
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
        retiling.tetrahedra.push_back({f[0], NEW_APEX, ring[i], ring[i + 1]});
        retiling.tetrahedra.push_back({NEW_APEX, f[2], ring[i], ring[i + 1]});
    }
    return retiling;
}

}  // namespace

std::optional<detail::EdgeFan> diagonal_shell(const HybridSolid<3>& solid,
                                              const CoveredFacet& facet) {
    const auto& f = facet.vertices;
    auto shell = detail::edge_fan(solid, f[0], f[2]);
    // Only an open fan running from f1 to f3, with the facet's own tetrahedra at its ends, passes;
    // the retilings rely on ring.front() == f1 and ring.back() == f3.
    if (!shell || shell->closed || shell->ring.front() != f[1] ||
        shell->ring.back() != f[3] ||
        shell->tetrahedra.front() != facet.first_tetrahedron ||
        shell->tetrahedra.back() != facet.last_tetrahedron) {
        return std::nullopt;
    }
    return shell;
}

std::optional<RetilingRating> rate_retiling(const HybridSolid<3>& solid,
                                            const ShellRetiling& retiling) {
    // When new_apex is set, the pyramid's apex index reads new_apex: for NEW_APEX this is the
    // vertex still to be created, and for an existing vertex it is where that vertex will move.
    // Every other index reads the solid's current point.
    const auto position = [&](index_t vertex) -> const Point<3>* {
        return vertex == retiling.pyramid[4] && retiling.new_apex ? &*retiling.new_apex
                                                                  : &solid.point(vertex);
    };
    const auto positions = [&](const std::array<index_t, 4>& vertices) {
        return std::array<const Point<3>*, 4>{
            position(vertices[0]), position(vertices[1]), position(vertices[2]),
            position(vertices[3])};
    };
    const auto is_positive = [](const std::array<const Point<3>*, 4>& p) {
        return orient3d(*p[0], *p[1], *p[2], *p[3]) == Sign::positive;
    };
    std::array<Point<3>, 5> pyramid;
    for (std::size_t k = 0; k < 5; ++k) pyramid[k] = *position(retiling.pyramid[k]);
    const auto pyramid_quality = pyramid_corner_jacobian(pyramid);
    if (!pyramid_quality) return std::nullopt;
    // Both scores start at the pyramid's; overall then drops to the worst tetrahedron, so it never
    // exceeds the pyramid score.
    RetilingRating rating{*pyramid_quality, *pyramid_quality};
    for (const auto& tetrahedron : retiling.tetrahedra) {
        const auto p = positions(tetrahedron);
        // orient3d is exact, so a tetrahedron that is flat within rounding is refused along with
        // an inverted one.
        if (!is_positive(p)) return std::nullopt;
        const auto quality =
            tetrahedron_quality(OwnerTetrahedron{*p[0], *p[1], *p[2], *p[3]});
        if (quality < MIN_RETILED_TETRAHEDRON_QUALITY) return std::nullopt;
        rating.overall = std::min(rating.overall, quality);
    }
    return rating;
}

std::optional<Point<3>> apex_in_front(const HybridSolid<3>& solid,
                                      const CoveredFacet& facet, double height) {
    const auto& f = facet.vertices;
    Point<3> center;
    double perimeter = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        center += solid.point(f[i]);
        perimeter += Vector3D{solid.point(f[i]), solid.point(f[(i + 1) % 4])}.length();
    }
    center /= 4.;
    // The side the tetrahedra are on.
    const auto normal = Vector3D{solid.point(f[0]), solid.point(f[2])}.cross(
        Vector3D{solid.point(f[3]), solid.point(f[1])});
    const auto length = normal.length();
    // The cross product of the diagonals vanishes when they are parallel or one has zero length;
    // no height can help then.
    if (length == 0.) return std::nullopt;
    // Scaling the unit normal by height times the mean edge length (perimeter / 4) gives the
    // offset: a unit square with height 0.5 gets a point 0.5 in front of its centre.
    return center + normal * (height * perimeter / 4. / length);
}

std::optional<ShellRetiling> retile_diagonal_shell(const HybridSolid<3>& solid,
                                                   const CoveredFacet& facet,
                                                   double min_pyramid_quality,
                                                   ShellApexes apexes) {
    const auto shell = walk_shell(solid, facet);
    if (!shell) return std::nullopt;
    // A candidate is kept only if it rates, its pyramid reaches min_pyramid_quality, and its score
    // beats the best strictly, so on a tie the earlier candidate stays.
    const auto best_of = [&](std::optional<ShellRetiling>& best, double& best_score,
                             ShellRetiling candidate, auto score_of) {
        const auto rating = rate_retiling(solid, candidate);
        if (!rating || rating->pyramid < min_pyramid_quality) return;
        if (best && score_of(*rating) <= best_score) return;
        best_score = score_of(*rating);
        candidate.pyramid_quality = rating->pyramid;
        best = std::move(candidate);
    };
    std::optional<ShellRetiling> best;
    double best_score = 0;
    const auto on_ring = [&](bool on_hexahedra) {
        for (std::size_t apex = 1; apex + 1 < shell->ring.size(); ++apex) {
            if (touches_hexahedron(solid, shell->ring[apex]) != on_hexahedra) continue;
            best_of(best, best_score, retiling_on_ring(facet, *shell, apex),
                    [](const RetilingRating& rating) { return rating.pyramid; });
        }
    };
    if (apexes != ShellApexes::on_hexahedra) {
        on_ring(false);
        // A ring apex away from hexahedra is returned before any new vertex is tried, even if a
        // new apex would rate higher.
        if (best) return best;
        for (const auto height : NEW_APEX_HEIGHTS) {
            auto candidate = retiling_on_new_apex(solid, facet, *shell, height);
            // apex_in_front fails alike at every height, so the first failure ends the loop. New
            // apexes compete on overall, so their tetrahedra count, and ties keep the taller apex.
            if (!candidate.new_apex) break;
            best_of(best, best_score, std::move(candidate),
                    [](const RetilingRating& rating) { return rating.overall; });
        }
        if (best || apexes == ShellApexes::away_from_hexahedra) return best;
    }
    // This runs for on_hexahedra, and for any when nothing else worked; best is empty here.
    on_ring(true);
    return best;
}

void apply_retiling(const HybridSolid<3>& solid, HybridSolidBuilder<3>& builder,
                    const ShellRetiling& retiling, std::vector<bool>& to_delete) {
    for (const auto tetrahedron : retiling.removed_tetrahedra) {
        to_delete[tetrahedron] = true;
        builder.deactivate_polyhedron(tetrahedron);
    }
    auto apex = retiling.pyramid[4];
    // NEW_APEX gets a newly created point; an existing apex that has new_apex set is moved there
    // instead.
    if (apex == NEW_APEX) {
        apex = builder.create_point(*retiling.new_apex);
    } else if (retiling.new_apex) {
        builder.set_point(apex, *retiling.new_apex);
    }
    const auto vertex = [apex](index_t v) { return v == NEW_APEX ? apex : v; };
    std::vector<index_t> created{
        builder.create_pyramid({retiling.pyramid[0], retiling.pyramid[1],
                                retiling.pyramid[2], retiling.pyramid[3], apex})};
    for (const auto& t : retiling.tetrahedra) {
        created.push_back(builder.create_tetrahedron(
            {vertex(t[0]), vertex(t[1]), vertex(t[2]), vertex(t[3])}));
    }
    // The resize comes after the creations, so the new cells' indices fall inside to_delete,
    // flagged false.
    to_delete.resize(solid.nb_polyhedra(), false);
    builder.compute_polyhedron_adjacencies(created);
}

}  // namespace ostra::internal
