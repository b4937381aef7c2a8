#pragma once

#include <functional>
#include <vector>

#include "platform/core/basic/export.h"
#include "platform/core/geometry/owner_triangle.h"
#include "platform/modification/brep_geometric_modifier.h"

namespace ostra {

// The outcome of an edge recovery: true on success, with the edge made (or
// found).
struct SolidSwapPathInfo {
    bool success{false};
    std::vector<PolyhedronFacetEdge> edges;

    explicit operator bool() const { return success; }
};

// The outcome of a facet recovery: true on success, with the facet made (or
// found).
struct SolidSwapPatchInfo {
    bool success{false};
    std::vector<PolyhedronFacet> facets;

    explicit operator bool() const { return success; }
};

// Recovers edges and facets inside a block by flips of its tetrahedra only
// (2-3, 3-2, 4-4, edge removal): no vertex is moved or inserted, and no
// surface or line changes. A recovery that fails keeps the flips it made;
// the mesh stays valid. The model and builder must outlive the cutter.
class OPENOSTRA_API BRepCutter : public BRepGeometricModifier {
public:
    // At most this many flips per recovery, of which this many may fail to
    // lower the number of obstacles (facets or edges in the way).
    static constexpr index_t MAX_FLIPS{256};
    static constexpr index_t MAX_DETOUR_FLIPS{32};

    BRepCutter(BRep& model, BRepBuilder& builder);

    // Makes p-q (vertices of the block mesh) an edge of the block's active
    // tetrahedra by flipping away the facets and edges the segment p-q
    // crosses: each step takes, among the flips around them, the one that
    // leaves the fewest facets in the way. On success the info lists one facet edge,
    // running from p to q when one does. Fails at once when the segment meets another
    // vertex, runs in a facet's plane or leaves the block.
    SolidSwapPathInfo swap_along_path(const Block3D& block, index_t p, index_t q);
    // The same, by flips that remove no facet for which `kept` (given the
    // facet's vertices in increasing order) is true.
    using KeptFacet = std::function<bool(const std::array<index_t, 3>&)>;
    SolidSwapPathInfo swap_along_path(const Block3D& block, index_t p, index_t q,
                                      const KeptFacet& kept);

    // Makes v0-v1-v2 (vertices of the block mesh whose three edges exist) a
    // facet by flipping away the edges that cross the triangle, whose points
    // `triangle` holds. On success the info lists one facet with these
    // vertices.
    SolidSwapPatchInfo swap_along_patch(const Block3D& block, index_t v0, index_t v1,
                                        index_t v2, const OwnerTriangle<3>& triangle);
};

}  // namespace ostra
