/*
 * Filters and queries physical groups against a BRep: a label for outputs that find sets by name,
 * the restriction of groups to the components a model still has, and the tags of the groups
 * holding one component.
 */
#include "platform/core/model/physical_groups.h"

#include <algorithm>

#include <absl/strings/str_cat.h>

namespace ostra {
namespace {

// Dimensions 0, 1 and 2 search corners, lines and surfaces; any other value, 3 included, searches
// blocks.
bool has_component(const BRep& brep, int dimension, const uuid& id) {
    const auto holds = [&id](const auto& components) {
        return std::any_of(components.begin(), components.end(),
                           [&id](const auto& component) { return component.id() == id; });
    };
    switch (dimension) {
        case 0: return holds(brep.corners());
        case 1: return holds(brep.lines());
        case 2: return holds(brep.surfaces());
        default: return holds(brep.blocks());
    }
}

}  // namespace

std::string physical_group_label(const PhysicalGroup& group) {
    if (!group.name.empty()) return group.name;
    // For example, dimension 2 and tag 5 give "group 2_5".
    return absl::StrCat("group ", group.dimension, "_", group.tag);
}

PhysicalGroups groups_in_model(const PhysicalGroups& groups, const BRep& brep) {
    PhysicalGroups kept;
    for (const auto& group : groups) {
        PhysicalGroup restricted{group.dimension, group.tag, group.name, {}};
        for (const auto& member : group.members) {
            if (has_component(brep, group.dimension, member))
                restricted.members.push_back(member);
        }
        // Groups left with no member are dropped; the others keep their order and their members'
        // order.
        if (!restricted.members.empty()) kept.push_back(std::move(restricted));
    }
    return kept;
}

std::vector<int> physical_tags(const PhysicalGroups& groups, const uuid& component) {
    std::vector<int> tags;
    for (const auto& group : groups) {
        if (std::find(group.members.begin(), group.members.end(), component) !=
            group.members.end())
            tags.push_back(group.tag);
    }
    return tags;
}

}  // namespace ostra
