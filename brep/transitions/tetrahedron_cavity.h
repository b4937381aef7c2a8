#pragma once

#include <absl/container/flat_hash_set.h>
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

// A ball of tetrahedra filled anew from one point inside it: every outer
// triangle joined to that point. The ball grows from a few tetrahedra,
// taking in, one by one, the tetrahedron behind each outer triangle the
// point would see flat or from behind, until the point sees them all.
// Triangles that `is_left_open` names are neither seen nor crossed: the
// caller fills them otherwise.
class TetrahedronCavity {
public:
    TetrahedronCavity(const HybridSolid<3>& solid, const KeptFeatures& kept,
                      const Point<3>& apex,
                      std::function<bool(const PolyhedronFacet&)> is_left_open,
                      std::size_t max_size);

    // False when the growth would cross the solid's border, a cell of
    // another type or a kept triangle, or take more than the maximum size.
    bool grow(absl::Span<const index_t> start);

    // The filling of the grown ball: its tetrahedra, its outer triangles
    // (those left open included), and the vertex standing at the point: a
    // new one (NEW_APEX) when no vertex is left inside, the one inside
    // (moved) otherwise. None when the ball is not a ball, would remove a
    // kept feature, or leaves more than one vertex inside.
    struct Filling {
        std::vector<index_t> removed_tetrahedra;
        std::vector<PolyhedronFacet> boundary;
        index_t apex;
    };
    std::optional<Filling> filling() const;

    // The tetrahedron with `apex` in place of the vertex opposite the facet
    // (the descriptor's facet k is opposite vertex k), oriented as it was.
    std::array<index_t, 4> cone(const PolyhedronFacet& facet, index_t apex) const;

private:
    void add(index_t tetrahedron);
    bool contains(index_t tetrahedron) const { return members_.contains(tetrahedron); }
    std::array<index_t, 3> vertices(const PolyhedronFacet& facet) const;
    bool sees(const PolyhedronFacet& facet) const;
    bool is_kept_triangle(const PolyhedronFacet& facet) const;
    std::vector<PolyhedronFacet> boundary_triangles() const;
    bool is_sphere(const std::vector<PolyhedronFacet>& boundary) const;
    bool is_connected(const std::vector<PolyhedronFacet>& boundary) const;
    std::optional<index_t> inner_vertex(const std::vector<PolyhedronFacet>& boundary) const;
    bool has_kept_inner_element(const std::vector<PolyhedronFacet>& boundary) const;

    const HybridSolid<3>& solid_;
    const KeptFeatures& kept_;
    const Point<3>& apex_;
    std::function<bool(const PolyhedronFacet&)> is_left_open_;
    std::size_t max_size_;
    std::vector<index_t> tetrahedra_;
    absl::flat_hash_set<index_t> members_;
};

}  // namespace ostra::internal
