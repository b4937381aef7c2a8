#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "absl/container/inlined_vector.h"
#include "platform/core/basic/export.h"
#include "platform/core/mesh/solid_mesh.h"
#include "platform/core/model/brep.h"

namespace ostra::detail {

using TetrahedronVertices = std::array<index_t, 4>;
using Tetrahedra = absl::InlinedVector<index_t, 16>;

// Whether a line of the model has an active edge joining the two unique
// vertices.
OPENOSTRA_API bool is_line_edge(const BRep& model,
                                const std::array<index_t, 2>& unique_vertices);

// The active tetrahedra around the edge a-b of a block mesh:
// tetrahedra[i] has the vertices a, b, ring[i], ring[i + 1] (cyclically when
// closed), and (a, b, ring[i], ring[i + 1]) is a positive order of them. An
// open fan starts and ends on the block's border.
struct EdgeFan {
    index_t a{NO_ID};
    index_t b{NO_ID};
    absl::InlinedVector<index_t, 12> ring;
    Tetrahedra tetrahedra;
    bool closed{false};
};

// A change of a block mesh: tetrahedra that go and the tetrahedra (vertex
// lists in positive order) that fill the same region; applied through the
// modifier's replace_elements.
struct TetrahedraReplacement {
    std::vector<index_t> old_tetrahedra;
    std::vector<TetrahedronVertices> new_tetrahedra;
};

// A flip asked of the modifier: its kind, its block, and the facet edge it
// starts from (its facet for a 2-3 flip).
enum class FlipKind : std::uint8_t { flip23, flip32, flip44, edge_removal };
struct FlipRequest {
    FlipKind kind;
    uuid block;
    PolyhedronFacetEdge element;
    bool operator==(const FlipRequest&) const = default;
};

// The plan a flip's validity test made, kept for the flip that usually
// follows it with the same request, which then need not plan again. A kept
// plan stands while the modifier changed nothing (its change count), the
// block mesh kept its numbers of polyhedra and of inactive ones (no change
// behind the modifier's back either) and the points of the plan's vertices
// did not move; it is handed out once.
// Validity tests are queries: the cache takes a lock so that they may run
// from several threads.
class OPENOSTRA_API FlipPlanCache {
public:
    void keep(const FlipRequest& request, std::uint64_t nb_changes,
              const SolidMesh<3>& mesh, const TetrahedraReplacement& plan);
    std::optional<TetrahedraReplacement> take(const FlipRequest& request,
                                              std::uint64_t nb_changes,
                                              const SolidMesh<3>& mesh);

private:
    // The points of the new tetrahedra's vertices, in plan order.
    using PlanPoints = absl::InlinedVector<Point<3>, 12>;
    static PlanPoints plan_points(const SolidMesh<3>& mesh,
                                  const TetrahedraReplacement& plan);

    struct Entry {
        FlipRequest request;
        std::uint64_t nb_changes;
        std::array<index_t, 2> nb_polyhedra;
        PlanPoints points;
        TetrahedraReplacement plan;
    };
    // The block mesh's numbers of polyhedra and of inactive ones.
    static std::array<index_t, 2> polyhedron_counts(const SolidMesh<3>& mesh) {
        return {mesh.nb_polyhedra(), mesh.nb_inactive_elements()};
    }
    std::mutex mutex_;
    std::optional<Entry> entry_;
};

// The tetrahedra around the edge (a, b) among the mesh's active polyhedra,
// ordered so that (a, b, ring[i], ring[i + 1]) is positive; an open fan
// starts at its free end and its ring ends with its other free vertex.
// Cells of other types pass by when a-b is not one of their edges (a
// quadrangle's diagonal). None when the edge is no tetrahedron's, is an edge
// of another cell, or its fan is not a manifold one.
OPENOSTRA_API std::optional<EdgeFan> edge_fan(const SolidMesh<3>& mesh, index_t a,
                                              index_t b);

// Flips of the tetrahedra of one block, on its active tetrahedra. A flip is
// planned (none when it is not valid) and then applied. A plan is valid
// when every new tetrahedron is positively oriented (exact orientation) and
// no facet or edge it removes lies on a surface or line of the model.
// The model and the block must outlive the object; a plan is applied before
// the mesh changes otherwise.
class OPENOSTRA_API BlockFlips {
public:
    // Edge removal is only tried on rings of at most this many tetrahedra.
    static constexpr index_t MAX_RING_SIZE{16};

    BlockFlips(const BRep& model, const Block3D& block);

    bool is_active(index_t tetrahedron) const {
        return mesh_.is_polyhedron_active(tetrahedron);
    }
    const SolidMesh<3>& mesh() const { return mesh_; }

    // An active tetrahedron holding both vertices, if any.
    std::optional<index_t> tetrahedron_with_edge(index_t a, index_t b) const;
    // The facet edge of an active tetrahedron that runs from a to b (or,
    // failing that, from b to a).
    std::optional<PolyhedronFacetEdge> facet_edge(index_t a, index_t b) const;
    // Whether an active tetrahedron holds these three vertices.
    bool has_tetrahedron_with(const std::array<index_t, 3>& vertices) const;
    // An active tetrahedron facet with these three vertices, if any.
    std::optional<PolyhedronFacet> facet(const std::array<index_t, 3>& vertices) const;
    // None when the edge does not exist or its fan is not a manifold one.
    std::optional<EdgeFan> edge_fan(index_t a, index_t b) const;

    // Whether the edge or facet of block mesh vertices is one of a line or
    // surface of the model (through the unique vertices).
    bool is_edge_on_feature(index_t a, index_t b) const;
    bool is_facet_on_surface(const std::array<index_t, 3>& vertices) const;

    // Two tetrahedra sharing the facet become three around the edge joining
    // their opposite vertices.
    std::optional<TetrahedraReplacement> plan_flip23(const PolyhedronFacet& facet) const;
    // The tetrahedra around an inner edge become the best (largest smallest
    // quality) triangulation of its ring joined to both ends: 3-2 for a ring
    // of three, 4-4 for four, n to 2n - 4 in general.
    // With a chord (two ring vertices), only triangulations having it as a
    // side are taken, which makes the chord an edge.
    std::optional<TetrahedraReplacement> plan_edge_removal(
        index_t a, index_t b,
        const std::optional<std::array<index_t, 2>>& chord = std::nullopt) const;
    // The same on the edge's fan (edge_fan(a, b)), for a caller that has it
    // already: a search walking the fan's facets too need not find it again.
    std::optional<TetrahedraReplacement> plan_edge_removal(
        const EdgeFan& fan,
        const std::optional<std::array<index_t, 2>>& chord = std::nullopt) const;
    // plan_edge_removal without its last check, has_existing_inner_facet,
    // which is most of a plan's cost: for callers that rank plans first and
    // check only the one they would take.
    std::optional<TetrahedraReplacement> plan_ring_triangulation(
        index_t a, index_t b,
        const std::optional<std::array<index_t, 2>>& chord = std::nullopt) const;
    // Whether a facet shared by two of the plan's new tetrahedra is already
    // one of an active tetrahedron: the plan is then not valid.
    bool has_existing_inner_facet(const TetrahedraReplacement& plan) const;

    // Best triangulation of the polygon ring[0..] (closed by its last-first
    // side), each triangle joined to b and, reversed, to a: none when some
    // tetrahedron would not be positive. Used for edge fans of either kind.
    std::optional<std::vector<TetrahedronVertices>> triangulate_fan(
        index_t a, index_t b, absl::Span<const index_t> ring,
        const std::optional<std::array<index_t, 2>>& chord = std::nullopt) const;

private:
    std::optional<TetrahedraReplacement> ring_triangulation(
        const EdgeFan& fan, const std::optional<std::array<index_t, 2>>& chord) const;

    const BRep& model_;
    ComponentID block_;
    const SolidMesh<3>& mesh_;
};

}  // namespace ostra::detail
