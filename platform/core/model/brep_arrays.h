#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/basic/export.h"
#include "platform/core/model/brep.h"

namespace ostra {

// One component and its mesh as flat arrays, as scripts and array libraries
// take them.
struct ComponentArrays {
    // The uuid's text; empty gives the rebuilt component a new uuid.
    std::string id;
    std::string name;
    // The mesh class (type_name(), such as "TetrahedralSolid3D"); empty picks
    // the default class of the component type, or the polygonal or hybrid
    // class when the elements need it.
    std::string mesh_type;
    // x, y, z of each vertex.
    std::vector<double> points;
    // The unique vertex of each vertex, NO_ID when unbound.
    std::vector<index_t> unique_vertices;
    // Element e has the vertices element_vertices[element_offsets[e]] up to
    // element_offsets[e + 1]: line edges, surface polygons or block
    // polyhedra in the cell type's local numbering. Corners have no element
    // and element_offsets {0}.
    std::vector<index_t> element_offsets{0};
    std::vector<index_t> element_vertices;
    // Blocks only: the CellType of each polyhedron.
    std::vector<std::uint8_t> element_types;
};

// A relation between two components, each given by its type and position in
// the model (corners, lines, surfaces or blocks in insertion order).
struct RelationArrays {
    RelationType type;
    ComponentType from_type;
    index_t from;
    ComponentType to_type;
    index_t to;
};

// A whole model as arrays: components by type in model order (index
// ComponentType::dimension()), relations in their order, unique vertices.
struct BRepArrays {
    std::array<std::vector<ComponentArrays>, 4> components;
    std::vector<RelationArrays> relations;
    index_t nb_unique_vertices{0};
};

OPENOSTRA_API BRepArrays brep_to_arrays(const BRep& brep);
// The components of one type, in model order.
OPENOSTRA_API std::vector<ComponentArrays> components_to_arrays(
    const BRep& brep, const ComponentType& type);

// The model's relations in their order.
OPENOSTRA_API std::vector<RelationArrays> relations_to_arrays(const BRep& brep);

// The model the arrays describe; brep_to_arrays of the result gives the same
// arrays back (a new uuid for each empty id, mesh_type filled in). Throws
// OpenOstraException naming the component and what is wrong for arrays of
// inconsistent sizes, offsets that do not increase, vertex or unique-vertex
// indices out of range, an element of the wrong size, an unknown mesh class
// or cell type, a relation to a component that does not exist, or a uuid
// that is not valid or used twice.
OPENOSTRA_API BRep brep_from_arrays(const BRepArrays& arrays);

}  // namespace ostra
