#pragma once

#include <string>
#include <vector>

#include "platform/core/basic/export.h"
#include "platform/core/model/brep.h"

namespace ostra {

// What a meshed model should satisfy before it is remeshed, checked one rule
// at a time; each problem found is described in one line naming the
// component (its uuid and, when set, its name) and counting the offending
// elements or vertices:
//  - every component has a non-empty mesh;
//  - every component mesh vertex is bound to a unique vertex, and every
//    unique vertex to at least one component mesh vertex;
//  - every polyhedron is positively oriented (positive volume);
//  - every polygon of a surface is a facet of the polyhedra of each block it
//    bounds or lies in;
//  - every facet on the boundary of a block (of one polyhedron) is a polygon
//    of a surface: the model is closed;
//  - every edge of a line is an edge of the polygons of each surface it
//    bounds or lies in.
// An empty result means no problem was found.
OPENOSTRA_API std::vector<std::string> check_brep_topology(const BRep& brep);

// What a model that covers part of another may lack (an element model: its
// hexahedra leave the rest of the volume out, and it keeps every component
// of its input, some of which hold no element vertex).
struct TopologyCheckOptions {
    // Components with an empty mesh pass.
    bool allow_empty_components{false};
    // Facets on a block's boundary need not lie on a surface.
    bool allow_open_blocks{false};
    // Surface polygons need only be facets of one of the blocks the surface
    // bounds or lies in, and line edges need not be edges of the polygons of
    // the surfaces the line bounds or lies in (the polyhedra and polygons on
    // the other side may be left out).
    bool allow_open_surfaces{false};

    // All of the above: for a model that covers part of another.
    static TopologyCheckOptions partial_cover() { return {true, true, true}; }
};

OPENOSTRA_API std::vector<std::string> check_brep_topology(
    const BRep& brep, const TopologyCheckOptions& options);

// How the check's messages name a component: its uuid and, when set, its name
// in parentheses.
OPENOSTRA_API std::string describe_component(const Component& component);

}  // namespace ostra
