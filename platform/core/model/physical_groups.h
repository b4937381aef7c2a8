#pragma once

#include <string>
#include <vector>

#include "platform/core/basic/export.h"
#include "platform/core/basic/uuid.h"
#include "platform/core/model/brep.h"

namespace ostra {

// A named set of components of one dimension that a user marks for a
// solver's boundary conditions and materials (gmsh's physical groups: inlet,
// outlet, fluid). A component may belong to several groups or to none; the
// remesh keeps components, and so their memberships.
struct PhysicalGroup {
    // 0 corners, 1 lines, 2 surfaces, 3 blocks.
    int dimension{0};
    // The number the group goes by in MSH files, unique per dimension.
    int tag{0};
    // Empty when the file gave the group no name.
    std::string name;
    std::vector<uuid> members;

    bool operator==(const PhysicalGroup&) const = default;
};

// In the order they are written: by dimension, then tag.
using PhysicalGroups = std::vector<PhysicalGroup>;

// A model and the groups of its components, as the model files carry them.
struct GroupedModel {
    BRep brep;
    PhysicalGroups groups;
};

// The group's name, or "group <dimension>_<tag>" when it has none: outputs
// that find sets by name (OpenFOAM patches, Abaqus sets) need one.
OPENOSTRA_API std::string physical_group_label(const PhysicalGroup& group);

// The groups with only the members the model has as components of the
// group's dimension, and without the groups left empty (a model made from
// another one, e.g. an element model, keeps what still applies).
OPENOSTRA_API PhysicalGroups groups_in_model(const PhysicalGroups& groups, const BRep& brep);

// The tags of the groups that hold the component, in group order.
OPENOSTRA_API std::vector<int> physical_tags(const PhysicalGroups& groups,
                                             const uuid& component);

}  // namespace ostra
