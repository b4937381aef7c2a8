/*
 * Retiles the tetrahedra in front of a covered facet as a pyramid on the facet plus a cone of
 * tetrahedra from its apex, trying one apex point per height in NEW_APEX_HEIGHTS. FacetCavity
 * adapts TetrahedronCavity: it supplies the apex and a test for the facet's two base triangles,
 * grows it from the diagonal's shell, and turns its filling into a ShellRetiling. rate_retiling
 * then scores that retiling just as it scores the shell retilings, and the best is returned
 * without writing to the mesh.
 */
#include "brep/transitions/facet_cavity.h"

#include "brep/transitions/oriented_triangle.h"

namespace ostra::internal {
namespace {

// Larger regions make for a pyramid the tetrahedra around it barely hold.
constexpr std::size_t MAX_CAVITY_SIZE = 32;

// The tetrahedra in front of a covered facet that an apex at `apex` must
// replace, grown from the diagonal's shell; the facet's two triangles are
// the pyramid's base.
class FacetCavity {
public:
    // The lambda reads solid_ and facet_, which are declared before cavity_ and so are set first.
    // apex_ is a reference, so the point passed in must outlive the object.
    FacetCavity(const HybridSolid<3>& solid, const CoveredFacet& facet,
                const KeptFeatures& kept, const Point<3>& apex)
        : solid_(solid),
          facet_(facet),
          cavity_(solid, kept, apex,
                  [this](const PolyhedronFacet& triangle) { return is_base(triangle); },
                  {.max_size = MAX_CAVITY_SIZE}),
          apex_(apex) {}

    bool grow(absl::Span<const index_t> shell) { return cavity_.grow(shell); }

    std::optional<ShellRetiling> retiling() const {
        const auto filling = cavity_.filling();
        if (!filling) return std::nullopt;
        const auto& f = facet_.vertices;
        ShellRetiling retiling;
        retiling.removed_tetrahedra = filling->removed_cells;
        retiling.pyramid = {f[0], f[3], f[2], f[1], filling->apex};
        // new_apex is always set here, so apply_retiling either creates the apex at apex_ or moves
        // the filling's vertex there.
        retiling.new_apex = apex_;
        // Every boundary triangle except the two base triangles gets a tetrahedron on the apex;
        // the pyramid covers those two.
        for (const auto& facet : filling->boundary) {
            if (!is_base(facet))
                retiling.tetrahedra.push_back(cavity_.cone(facet, filling->apex));
        }
        return retiling;
    }

private:
    std::array<index_t, 3> vertices(const PolyhedronFacet& facet) const {
        const auto v = solid_.polyhedron_facet_vertices(facet);
        return {v[0], v[1], v[2]};
    }

    // One of the facet's two triangles, which the pyramid's base replaces.
    bool is_base(const PolyhedronFacet& facet) const {
        const auto& f = facet_.vertices;
        // Matching uses both the owning tetrahedron and the oriented vertex order, so the same
        // triangle seen from the neighbouring cell is not taken as a base.
        return (facet.polyhedron == facet_.first_tetrahedron &&
                same_oriented_triangle(vertices(facet), std::array{f[0], f[2], f[1]})) ||
               (facet.polyhedron == facet_.last_tetrahedron &&
                same_oriented_triangle(vertices(facet), std::array{f[0], f[3], f[2]}));
    }

    const HybridSolid<3>& solid_;
    const CoveredFacet& facet_;
    TetrahedronCavity cavity_;
    const Point<3>& apex_;
};

}  // namespace

std::optional<ShellRetiling> retile_facet_cavity(const HybridSolid<3>& solid,
                                                 const CoveredFacet& facet,
                                                 double min_pyramid_quality,
                                                 const KeptFeatures& kept) {
    const auto shell = diagonal_shell(solid, facet);
    if (!shell) return std::nullopt;
    std::optional<ShellRetiling> best;
    double best_score = 0;
    for (const auto height : NEW_APEX_HEIGHTS) {
        const auto apex = apex_in_front(solid, facet, height);
        // The failure does not depend on height, so this can only return on the first pass, before
        // any candidate exists.
        if (!apex) return std::nullopt;
        FacetCavity cavity{solid, facet, kept, *apex};
        if (!cavity.grow(shell->tetrahedra)) continue;
        auto candidate = cavity.retiling();
        if (!candidate) continue;
        const auto rating = rate_retiling(solid, *candidate);
        // Candidates rank by overall, strictly, so ties keep the taller apex; unlike
        // retile_diagonal_shell, no shell-size limit applies here.
        if (!rating || rating->pyramid < min_pyramid_quality ||
            (best && rating->overall <= best_score)) {
            continue;
        }
        best_score = rating->overall;
        candidate->pyramid_quality = rating->pyramid;
        best = std::move(candidate);
    }
    return best;
}

}  // namespace ostra::internal
