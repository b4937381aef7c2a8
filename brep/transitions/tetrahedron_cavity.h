#pragma once

#include <absl/container/flat_hash_set.h>
#include <absl/container/inlined_vector.h>
#include <absl/types/span.h>

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "brep/transitions/diagonal_shell.h"
#include "platform/core/mesh/hybrid_solid.h"
#include "platform/core/model/brep.h"
#include "platform/modification/tetrahedral_flips.h"

namespace ostra::internal {

// What a retiling must not remove from the solid: edges of lines and
// triangles of surfaces that run through it, and vertices that other
// components share. Empty tests keep nothing (a lone solid).
struct KeptFeatures {
    std::function<bool(index_t, index_t)> edge{};
    std::function<bool(const std::array<index_t, 3>&)> triangle{};
    std::function<bool(index_t)> vertex{};
};

// What a block's retilings keep: the edges of lines and triangles of
// surfaces through it (as `flips` sees them, which must outlive the result),
// and the vertices other components share.
KeptFeatures block_features(const BRep& model, const Block3D& block,
                            const detail::BlockFlips& flips);

// How far a ball may grow, and how well its point must see its outer
// facets: a triangle as a tetrahedron of at least `min_quality`
// (tetrahedron_quality), a quadrangle as a pyramid rated at least
// `min_pyramid_quality` (pyramid_rating), or as the pyramid it replaces if
// lower. With `min_pyramid_quality` 0 the ball takes in no pyramid.
struct CavityLimits {
    std::size_t max_size;
    double min_quality{MIN_RETILED_TETRAHEDRON_QUALITY};
    double min_pyramid_quality{0};
};

// A ball of tetrahedra (and, if allowed, pyramids, whose bases it never
// crosses) filled anew from one point inside it: every outer facet joined
// to that point. The ball grows from a few tetrahedra, taking in, one by
// one, the cell behind each outer triangle the point would not see well
// enough (CavityLimits), until the point sees them all. Facets that
// `is_left_open` names are neither seen nor crossed: the caller fills them
// otherwise.
class TetrahedronCavity {
public:
    TetrahedronCavity(const HybridSolid<3>& solid, const KeptFeatures& kept,
                      const Point<3>& apex,
                      std::function<bool(const PolyhedronFacet&)> is_left_open,
                      const CavityLimits& limits);

    // False when the growth would cross the solid's border, a cell of
    // another type or a kept triangle, or take more than the maximum size.
    bool grow(absl::Span<const index_t> start);

    // The filling of the grown ball: its cells, its outer facets (those
    // left open included), and the vertex standing at the point: a new one
    // (NEW_APEX) when no vertex is left inside, the one inside (moved)
    // otherwise. None when the ball is not a ball, would remove a kept
    // feature or a quadrangle inside it, or leaves more than one vertex
    // inside.
    struct Filling {
        std::vector<index_t> removed_cells;
        std::vector<PolyhedronFacet> boundary;
        index_t apex;
    };
    std::optional<Filling> filling() const;

    // The tetrahedron with `apex` in place of the vertex opposite the facet
    // (the descriptor's facet k is opposite vertex k), oriented as it was.
    std::array<index_t, 4> cone(const PolyhedronFacet& facet, index_t apex) const;
    // The cell joining an outer facet to `apex`: a tetrahedron (as cone
    // gives it for a tetrahedron's facet) or a pyramid on a quadrangle.
    absl::InlinedVector<index_t, 5> cell(const PolyhedronFacet& facet,
                                         index_t apex) const;

private:
    void add(index_t cell);
    bool contains(index_t cell) const { return members_.contains(cell); }
    bool can_take(index_t cell) const;
    absl::InlinedVector<index_t, 4> vertices(const PolyhedronFacet& facet) const;
    bool sees(const PolyhedronFacet& facet) const;
    bool is_kept_triangle(const PolyhedronFacet& facet) const;
    std::vector<PolyhedronFacet> boundary_triangles() const;
    bool is_sphere(const std::vector<PolyhedronFacet>& boundary) const;
    bool is_connected(const std::vector<PolyhedronFacet>& boundary) const;
    std::optional<index_t> inner_vertex(
        const std::vector<PolyhedronFacet>& boundary) const;
    bool has_kept_inner_element(const std::vector<PolyhedronFacet>& boundary) const;

    const HybridSolid<3>& solid_;
    const KeptFeatures& kept_;
    const Point<3>& apex_;
    std::function<bool(const PolyhedronFacet&)> is_left_open_;
    CavityLimits limits_;
    std::vector<index_t> cells_;
    absl::flat_hash_set<index_t> members_;
};

}  // namespace ostra::internal
