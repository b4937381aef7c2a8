#pragma once

#include <string>
#include <vector>

#include "common/export.h"
#include "platform/core/model/brep.h"

namespace ostra {

// What a result is meant to be.
enum class OutputKind {
    // A mesh of the whole model: closed, every facet between two polyhedra
    // or on a surface.
    mesh,
    // Hexahedra covering part of the model (an element model): open where
    // they leave the rest uncovered.
    partial_cover
};

// What a result must satisfy before it is written or handed back, one line
// per problem: the topology check of the input (check_brep_topology; for a
// partial cover, empty components, open blocks and open surfaces pass) and,
// from the quality report, the conformity (no facet of more than two
// polyhedra; for a mesh, no open facet and no quadrangle against two
// triangles) and the validity (no inverted or flat polyhedron). Empty when
// the result is usable.
OSTRA_HYBRID_API std::vector<std::string> find_output_problems(
    const BRep& model, OutputKind kind = OutputKind::mesh);

}  // namespace ostra
