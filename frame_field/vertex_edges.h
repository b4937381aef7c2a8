#pragma once

#include <vector>

#include "platform/core/mesh/tetrahedral_solid.h"

namespace ostra::detail {

// The edges of a solid by vertex, for finding the edge between two vertices
// without hashing their pair: per vertex its neighbours, sorted, each with the
// joining edge. Built once in O(E log E); a lookup costs a binary search over
// one vertex's neighbours.
class VertexEdges {
public:
    struct Joining {
        index_t edge;
        // Whether the lookup's first vertex is the edge's first vertex.
        bool forward;
    };

    explicit VertexEdges(const TetrahedralSolid<3>& solid);

    // The edge joining `from` and `to`. Throws std::bad_optional_access when
    // there is none, as the solid's own lookup does.
    Joining joining(index_t from, index_t to) const;

private:
    struct Neighbour {
        index_t vertex;
        Joining joining;
    };

    std::vector<index_t> offsets_;
    std::vector<Neighbour> neighbours_;
};

}  // namespace ostra::detail
