#pragma once

#include <vector>

#include "absl/container/inlined_vector.h"
#include "absl/types/span.h"
#include "platform/core/basic/export.h"
#include "platform/core/geometry/point.h"
#include "platform/core/model/brep.h"

namespace ostra::detail {

// The active elements of one component mesh (line edges, surface triangles or
// block tetrahedra) that hold a split simplex, given by the mesh vertices
// standing for its unique vertices, in the same order.
struct SplitCavity {
    ComponentID component;
    absl::InlinedVector<index_t, 4> simplex_vertices;
    // An edge has rarely more than a dozen tetrahedra around it.
    absl::InlinedVector<index_t, 12> elements;
};
// Most splits change a block or a surface and a block or two (a line edge,
// its surfaces and their blocks: a few more); splits are frequent enough
// for their allocations to count.
using SplitCavities = absl::InlinedVector<SplitCavity, 4>;

// Every cavity of a split of the simplex of the given unique vertices (2 to 4
// of them), in the order of the components among the first unique vertex's
// component mesh vertices; a component gets several cavities when several of
// its vertex tuples stand for the simplex. Throws OpenOstraException when an
// element holding the simplex is not a simplex (a polygon that is not a
// triangle, a polyhedron that is not a tetrahedron).
OPENOSTRA_API SplitCavities split_cavities(const BRep& model,
                                           absl::Span<const index_t> unique_vertices);

// The mesh of the cavity's component, and the vertices of one of its
// elements in the element's order.
OPENOSTRA_API const VertexSet<3>& cavity_mesh(const BRep& model,
                                              const SplitCavity& cavity);
OPENOSTRA_API absl::InlinedVector<index_t, 4> cavity_element_vertices(
    const BRep& model, const SplitCavity& cavity, index_t element);

}  // namespace ostra::detail
