/*
 * Keeps each relation once, in insertion order, and mirrors it into four neighbour lists per
 * component, keyed by uuid, so either end of a relation is found without scanning all relations.
 */
#include "platform/core/model/relation_graph.h"

#include <algorithm>

namespace ostra {
namespace {

void erase_value(std::vector<ComponentID>& values, const ComponentID& value) {
    values.erase(std::remove(values.begin(), values.end(), value), values.end());
}

}  // namespace

void RelationGraph::add_relation(const Relation& relation) {
    // A duplicate changes nothing, so no list holds a repeated neighbour.
    if (!relations_.insert(relation).second) return;
    const bool is_boundary = relation.type == RelationType::boundary;
    const auto to_list = is_boundary ? List::boundaries : List::internals;
    const auto from_list = is_boundary ? List::incidences : List::embeddings;
    lists_[relation.to.id()][static_cast<std::size_t>(to_list)].push_back(relation.from);
    lists_[relation.from.id()][static_cast<std::size_t>(from_list)].push_back(
        relation.to);
}

void RelationGraph::remove_component(const ComponentID& component) {
    const auto found = lists_.find(component.id());
    if (found == lists_.end()) return;
    // Each listed neighbour holds this component in one of its own lists, so clearing it from all
    // four lists of each neighbour removes those mirrors first.
    for (const auto& list : found->second) {
        for (const auto& other : list) {
            auto& other_lists = lists_.at(other.id());
            for (auto& other_list : other_lists) erase_value(other_list, component);
        }
    }
    lists_.erase(component.id());
    for (auto relation = relations_.begin(); relation != relations_.end();) {
        if (relation->from == component || relation->to == component) {
            relation = relations_.erase(relation);
        } else {
            ++relation;
        }
    }
}

absl::Span<const ComponentID> RelationGraph::related(const ComponentID& component,
                                                     List list) const {
    const auto found = lists_.find(component.id());
    // Unknown components give an empty span; a returned span points into a stored vector, so a
    // later add_relation or remove_component may invalidate it.
    if (found == lists_.end()) return {};
    return found->second[static_cast<std::size_t>(list)];
}

}  // namespace ostra
