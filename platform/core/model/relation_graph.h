#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "absl/types/span.h"
#include "platform/core/basic/export.h"
#include "platform/core/basic/linked_hash_set.h"
#include "platform/core/model/component_type.h"

namespace ostra {

// How `from` relates to `to`: `from` bounds `to`, or `from` lies inside `to`.
enum class RelationType : std::uint8_t { boundary, internal };

struct Relation {
    RelationType type;
    ComponentID from;
    ComponentID to;

    bool operator==(const Relation&) const = default;

    template <typename H>
    friend H AbslHashValue(H state, const Relation& relation) {
        return H::combine(std::move(state), relation.type, relation.from, relation.to);
    }
};

// The relations between the components of a model. Every list, and the list
// of all relations, keeps the order in which the relations were added.
class OPENOSTRA_API RelationGraph {
public:
    // No effect when the relation is there already.
    void add_relation(const Relation& relation);
    // Removes every relation of the component.
    void remove_component(const ComponentID& component);

    bool has_relation(const Relation& relation) const {
        return relations_.contains(relation);
    }
    const LinkedHashSet<Relation>& relations() const { return relations_; }

    // The components bounding `component`.
    absl::Span<const ComponentID> boundaries(const ComponentID& component) const {
        return related(component, List::boundaries);
    }
    // The components `component` bounds.
    absl::Span<const ComponentID> incidences(const ComponentID& component) const {
        return related(component, List::incidences);
    }
    // The components lying inside `component`.
    absl::Span<const ComponentID> internals(const ComponentID& component) const {
        return related(component, List::internals);
    }
    // The components `component` lies inside.
    absl::Span<const ComponentID> embeddings(const ComponentID& component) const {
        return related(component, List::embeddings);
    }

private:
    enum class List : std::uint8_t { boundaries, incidences, internals, embeddings };
    using Lists = std::array<std::vector<ComponentID>, 4>;

    absl::Span<const ComponentID> related(const ComponentID& component, List list) const;

    LinkedHashSet<Relation> relations_;
    absl::flat_hash_map<uuid, Lists> lists_;
};

}  // namespace ostra
