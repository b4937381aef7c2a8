#pragma once

#include <absl/types/span.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/basic/export.h"
#include "platform/core/geometry/frame.h"
#include "platform/core/mesh/hybrid_solid.h"

namespace ostra {

template <index_t D>
class SolidMeshMerger;

// Welds several solids (of any cell types) into one HybridSolid<3>.
//
// Welding rule: the input vertices are taken in input order (mesh by mesh,
// each mesh in vertex order). A vertex joins the merged vertex of the
// earliest vertex before it that lies in the closed ellipsoid centred on it
// whose semi-axes are the tolerance frame's directions (a symmetric
// relation), else it starts a new merged vertex; groups thus chain, as in
// NNSearch::colocated_index_mapping(frame). Merged vertices are numbered in
// the order of their first input vertex and sit at its point.
//
// The result has one polyhedron per input polyhedron, in input order (mesh by
// mesh, each in polyhedron order), of the same type and local vertex order,
// on the merged vertices. A polyhedron two of whose vertices were welded
// together is kept all the same, with a repeated vertex: callers that cannot
// handle it must look for it. The result is a normal mesh: every polyhedron
// corner is linked to its vertex and the adjacencies are computed
// (compute_polyhedron_adjacencies). Callers that want the vertex links gone
// for a while (to delete vertices after polyhedra, say) unlink them with
// SolidMeshBuilder<3>::disassociate_polyhedron_vertex_to_vertex and relink
// them with associate_polyhedron_vertex_to_vertex. No attribute is carried
// over; the origins below tell where each element came from. The inputs are
// borrowed and must outlive the merger.
template <>
class OPENOSTRA_API SolidMeshMerger<3> {
public:
    struct VertexOrigin {
        index_t mesh;
        index_t vertex;
        auto operator<=>(const VertexOrigin&) const = default;
    };
    struct PolyhedronOrigin {
        index_t mesh;
        index_t polyhedron;
        auto operator<=>(const PolyhedronOrigin&) const = default;
    };

    explicit SolidMeshMerger(
        std::vector<std::reference_wrapper<const SolidMesh<3>>> meshes);

    // Throws OpenOstraException when the frame's directions are linearly
    // dependent or there are 2^32 - 1 input vertices or more.
    std::unique_ptr<HybridSolid<3>> merge(const Frame<3>& tolerance);

    // Of the last merge: the input polyhedra that output polyhedron i comes
    // from (always exactly one), and the input vertices welded into output
    // vertex v, in input order. Throw OpenOstraMeshException for an index
    // that the last merge did not produce.
    absl::Span<const PolyhedronOrigin> polyhedron_origins(index_t polyhedron) const;
    absl::Span<const VertexOrigin> vertex_origins(index_t vertex) const;

private:
    std::vector<std::reference_wrapper<const SolidMesh<3>>> meshes_;
    std::vector<PolyhedronOrigin> polyhedron_origins_;
    // Origins of vertex v: vertex_origins_[vertex_origin_starts_[v]] up to
    // the next start.
    std::vector<index_t> vertex_origin_starts_;
    std::vector<VertexOrigin> vertex_origins_;
};

using SolidMeshMerger3D = SolidMeshMerger<3>;

}  // namespace ostra
