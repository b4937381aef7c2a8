#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "absl/types/span.h"
#include "platform/core/basic/export.h"
#include "platform/core/basic/linked_hash_map.h"
#include "platform/core/geometry/point.h"
#include "platform/core/mesh/mesh_element_indices.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/brep_builder.h"
#include "platform/modification/element_history.h"
#include "platform/modification/tetrahedral_flips.h"

namespace ostra {

// What a split of a triangle, a facet or a tetrahedron made in one component
// mesh: the new vertex and the new elements around it (edges of a line,
// triangles of a surface, tetrahedra of a block), in creation order.
struct BRepSplitRecord {
    index_t vertex{NO_ID};
    std::vector<index_t> elements;
};

// What a split of an edge made in one component mesh: the new vertex, the
// new elements holding the split edge's start vertex, then those holding its
// end vertex (start and end as in the edge given to split_edge).
struct BRepSplitEdgeRecord {
    index_t vertex{NO_ID};
    std::vector<index_t> start_elements;
    std::vector<index_t> end_elements;
};

// The result of a split: the new unique vertex, bound to the new vertex of
// every changed component mesh, and per changed component (in the order of
// the components among the component mesh vertices of the split element's
// first unique vertex) one record per copy of the element in its mesh
// (usually one; more where the mesh holds the element several times, as
// along a seam).
template <typename Record>
struct BRepSplitInfo {
    index_t unique_vertex{NO_ID};
    LinkedHashMap<uuid, std::vector<Record>> component_records;
};

// Splits of an edge of a line, a surface polygon or a block polyhedron.
using BRepSplitPolygonEdgeInfo = BRepSplitInfo<BRepSplitEdgeRecord>;
using BRepSplitTriangleInfo = BRepSplitInfo<BRepSplitRecord>;
using BRepSplitFacetInfo = BRepSplitInfo<BRepSplitRecord>;
using BRepSplitTetrahedronInfo = BRepSplitInfo<BRepSplitRecord>;

// Refines a model (lines of edges, triangulated surfaces, tetrahedral blocks)
// by splitting its elements at given points while keeping it conforming: a
// split changes every component whose mesh holds the split element (found
// through the unique vertices of its vertices), so splitting a block edge
// that lies on a surface and a line splits that line's edge, the surface's
// triangles around it and the tetrahedra around it in every block. Each
// element holding the split simplex is replaced by one element per simplex
// vertex, that vertex moved to the new point (orientation kept).
//
// New elements are appended after the existing ones, with their adjacencies
// (and their neighbours') set; the replaced elements stay in the meshes,
// inactive (see ElementMesh: the queries around vertices no longer see them,
// and they are never the neighbours of active ones), until clean() removes
// them. Every modification records what it replaced and by what, so the
// current descendants of an element (updated_tetrahedra and the like) and the
// current index of a unique vertex (updated_unique_vertex) are looked up,
// not searched. Modifications do not check the geometry: their validity
// tests do (split_validity.h, edge_collapse.h, vertex_relocation.h).
//
// The model and builder must outlive the modifier; while it lives, the
// model's meshes change through it (or through code that records its
// changes with replace_elements) only.
class OPENOSTRA_API BRepGeometricModifier {
public:
    // Old-to-new indices of a clean(), NO_ID for removed entries.
    struct CleanMappings {
        std::vector<index_t> unique_vertices;
        // Per component that had replaced elements, in model order.
        LinkedHashMap<uuid, std::vector<index_t>> line_edges;
        LinkedHashMap<uuid, std::vector<index_t>> surface_polygons;
        LinkedHashMap<uuid, std::vector<index_t>> block_polyhedra;
        // Mesh vertices, per component whose elements changed (collapses
        // leave vertices isolated, and the clean removes them).
        LinkedHashMap<uuid, std::vector<index_t>> mesh_vertices;
    };

    BRepGeometricModifier(BRep& model, BRepBuilder& builder);
    BRepGeometricModifier(const BRepGeometricModifier&) = delete;
    BRepGeometricModifier& operator=(const BRepGeometricModifier&) = delete;
    virtual ~BRepGeometricModifier();

    const BRep& model() const { return model_; }
    BRepBuilder& builder() { return builder_; }

    // Each throws OpenOstraException when the element is inactive, when one
    // of its vertices is bound to no unique vertex, or when a component mesh
    // holding it is not simplicial there.
    BRepSplitPolygonEdgeInfo split_edge(const Line3D& line, index_t edge,
                                        const Point<3>& point);
    BRepSplitPolygonEdgeInfo split_edge(const Surface3D& surface, const PolygonEdge& edge,
                                        const Point<3>& point);
    BRepSplitPolygonEdgeInfo split_edge(const Block3D& block,
                                        const PolyhedronFacetEdge& edge,
                                        const Point<3>& point);
    BRepSplitTriangleInfo split_triangle(const Surface3D& surface, index_t triangle,
                                         const Point<3>& point);
    BRepSplitFacetInfo split_facet(const Block3D& block, const PolyhedronFacet& facet,
                                   const Point<3>& point);
    BRepSplitTetrahedronInfo split_tetrahedron(const Block3D& block, index_t tetrahedron,
                                               const Point<3>& point);

    // Merges unique vertex `from` into `to`, which moves to `point`, in every
    // line, surface and block at once: the elements holding both vanish, the
    // others holding `from` are replaced by copies holding `to`. `from` is
    // left bound to isolated mesh vertices until clean() removes it;
    // updated_unique_vertex maps it to `to` from now on. Throws
    // OpenOstraException when the two are not joined by an edge of a
    // component. See is_collapse_edge_valid (edge_collapse.h) for the
    // collapses that keep the model valid.
    void collapse_edge(index_t unique_vertex_from, index_t unique_vertex_to,
                       const Point<3>& point);
    // Moves every component mesh vertex of the unique vertex to `point`. See
    // is_move_unique_vertex_valid (vertex_relocation.h).
    void move_unique_vertex(index_t unique_vertex, const Point<3>& point);

    // Flips of a block's tetrahedra (see tetrahedral_flips.h): 2-3 across an
    // inner facet, 3-2 and 4-4 around an inner edge of three or four
    // tetrahedra, and edge removal around an inner edge of any ring (the
    // best triangulation of the ring). A flip is valid when every new
    // tetrahedron is positively oriented (exact orientation) and the facet or
    // edge it removes lies on no surface or line of the model. Each flip
    // throws OpenOstraException when it is not valid and returns the new
    // tetrahedra; the replaced ones become inactive, as with the splits.
    bool is_flip23_valid(const Block3D& block, const PolyhedronFacet& facet) const;
    std::vector<index_t> flip23(const Block3D& block, const PolyhedronFacet& facet);
    bool is_flip32_valid(const Block3D& block, const PolyhedronFacetEdge& edge) const;
    std::vector<index_t> flip32(const Block3D& block, const PolyhedronFacetEdge& edge);
    bool is_flip44_valid(const Block3D& block, const PolyhedronFacetEdge& edge) const;
    std::vector<index_t> flip44(const Block3D& block, const PolyhedronFacetEdge& edge);
    bool is_edge_removal_valid(const Block3D& block,
                               const PolyhedronFacetEdge& edge) const;
    std::vector<index_t> remove_edge(const Block3D& block,
                                     const PolyhedronFacetEdge& edge);

    // Flips the edge shared by two triangles of the surface and
    // re-tetrahedralizes around it every block holding it, so the blocks stay
    // conforming to the surface. Throws OpenOstraException unless
    // is_swap_edge_valid (surface_edge_swap.h) holds. Returns the two new
    // triangles; the old ones become inactive.
    std::array<index_t, 2> swap_edge(const Surface3D& surface, const PolygonEdge& edge);

    // False for an element a modification replaced (until clean()).
    bool is_edge_active(const Line3D& line, index_t edge) const {
        return line.mesh().is_edge_active(edge);
    }
    bool is_polygon_active(const Surface3D& surface, index_t polygon) const {
        return surface.mesh().is_polygon_active(polygon);
    }
    bool is_tetrahedron_active(const Block3D& block, index_t tetrahedron) const {
        return block.mesh().is_polyhedron_active(tetrahedron);
    }

    // The active elements that an element (numbered as when the modifier was
    // built or last cleaned) turned into through the modifications since, in
    // increasing order: itself while it is active, none when it vanished.
    std::vector<index_t> updated_edges(const Line3D& line, index_t edge) const;
    std::vector<index_t> updated_triangles(const Surface3D& surface,
                                           index_t triangle) const;
    std::vector<index_t> updated_tetrahedra(const Block3D& block,
                                            index_t tetrahedron) const;

    // The current index of unique vertex `unique_vertex`, numbered as before
    // the last clean() (or as now, before any clean): the vertex it was
    // merged into by collapses, renumbered by the clean. None for an index
    // that did not exist then, or a unique vertex the clean removed.
    std::optional<index_t> updated_unique_vertex(index_t unique_vertex) const;

    // Removes the inactive elements (one compaction per changed mesh), then
    // the vertices of the changed meshes that no element uses, then the
    // unique vertices this leaves bound to no component mesh vertex (unique
    // vertices that were unbound before stay). Starts a new numbering for
    // the updated_* queries.
    CleanMappings clean();

    // Unique vertices placed on purpose (the vertices a remesh must keep
    // where they are): relaxation leaves them in place. clean() carries the
    // locks over to the new numbering.
    void lock_unique_vertices(absl::Span<const index_t> unique_vertices);
    bool is_unique_vertex_locked(index_t unique_vertex) const {
        return unique_vertex < locked_unique_vertices_.size() &&
               locked_unique_vertices_[unique_vertex];
    }

    // How many modifications were made so far: what was found of the model
    // while it stays the same still holds.
    std::uint64_t nb_changes() const { return nb_changes_; }

    // The one way for an operation built on this modifier (a flip, a swap)
    // to record its change: call it after creating the new elements
    // `created` in the component's mesh. It deactivates `replaced` (see
    // ElementMesh), records that each of them turned into all of `created`,
    // and sets the adjacencies of `created` (polygons and polyhedra) from
    // the active elements sharing their edges or facets. Throws
    // OpenOstraException when the component is not in the model.
    void replace_elements(const ComponentID& component,
                          absl::Span<const index_t> replaced,
                          absl::Span<const index_t> created);

protected:
    // Creates the new tetrahedra in the block and replaces the old ones by
    // them (replace_elements).
    std::vector<index_t> replace_tetrahedra(
        const uuid& block, const detail::TetrahedraReplacement& replacement);

private:
    // Plans the flip and keeps the plan for the flip that may follow.
    bool is_flip_valid(const Block3D& block, const detail::FlipRequest& request) const;
    // Applies the kept plan, or plans again; `name` is the flip's, for errors.
    std::vector<index_t> flip(const Block3D& block, const detail::FlipRequest& request,
                              const char* name);
    void carry_locks_over(absl::Span<const index_t> old_to_new);
    template <typename Record>
    BRepSplitInfo<Record> split(absl::Span<const index_t> unique_vertices,
                                const Point<3>& point);
    // Deactivates and records, leaving the adjacencies to the caller.
    void retire_elements(const ComponentID& component, absl::Span<const index_t> replaced,
                         absl::Span<const index_t> created);
    const ElementHistory* history(const uuid& component) const;

    BRep& model_;
    BRepBuilder& builder_;
    absl::flat_hash_map<uuid, ElementHistory> histories_;
    // Per unique vertex of the current numbering, the one a collapse merged
    // it into (NO_ID while it stands).
    std::vector<index_t> merged_into_;
    // The last clean's renumbering, with the merges before it applied.
    std::vector<index_t> last_clean_unique_vertices_;
    bool cleaned_{false};
    std::vector<bool> locked_unique_vertices_;
    // Counts the modifications, so that a kept flip plan knows it is stale.
    std::uint64_t nb_changes_{0};
    mutable detail::FlipPlanCache flip_plans_;
};

}  // namespace ostra
