/*
 * Provides two read-only views over a model's component stores. ComponentRange walks one type's
 * LinkedHashMap in insertion order and hands out the owned components by reference.
 * RelatedComponentRange walks a span of ComponentIDs of mixed types, skips those of other types
 * and looks each remaining id up in its type's store. Both keep only pointers to the store and the
 * span, so they must not outlive the model or any change to it.
 */
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>

#include "absl/types/span.h"
#include "platform/core/basic/linked_hash_map.h"
#include "platform/core/basic/uuid.h"
#include "platform/core/model/component_type.h"

namespace ostra {

// The components of one type of a model, owned by uuid, in insertion order.
template <typename Component>
using ComponentStore = LinkedHashMap<uuid, std::unique_ptr<Component>>;

// The components of one type of a model, in insertion order, as constant
// references. Adding or removing components of that type invalidates it.
template <typename Component>
class ComponentRange {
    using MapIterator = typename ComponentStore<Component>::const_iterator;

public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Component;
        using difference_type = std::ptrdiff_t;
        using pointer = const Component*;
        using reference = const Component&;

        Iterator() = default;
        explicit Iterator(MapIterator position) : position_(position) {}

        // Dereferences the unique_ptr held as the map value, so callers see the component and
        // never its ownership.
        const Component& operator*() const { return *position_->second; }
        const Component* operator->() const { return position_->second.get(); }
        Iterator& operator++() {
            ++position_;
            return *this;
        }
        Iterator operator++(int) {
            auto previous = *this;
            ++position_;
            return previous;
        }
        // Compares map positions, so both iterators must come from the same store.
        bool operator==(const Iterator&) const = default;

    private:
        MapIterator position_;
    };

    explicit ComponentRange(const ComponentStore<Component>& store) : store_(&store) {}

    Iterator begin() const { return Iterator{store_->begin()}; }
    Iterator end() const { return Iterator{store_->end()}; }
    std::size_t size() const { return store_->size(); }
    bool empty() const { return store_->empty(); }

private:
    const ComponentStore<Component>* store_;
};

// The components of one type among a list of related components (see
// RelationGraph), in the list's order. Changing the model's relations or
// components invalidates it.
template <typename Component>
class RelatedComponentRange {
    using ListIterator = absl::Span<const ComponentID>::const_iterator;

public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Component;
        using difference_type = std::ptrdiff_t;
        using pointer = const Component*;
        using reference = const Component&;

        Iterator() = default;
        Iterator(ListIterator position, ListIterator end,
                 const ComponentStore<Component>& store)
            : position_(position), end_(end), store_(&store) {
            // Skipping here puts begin() on the first entry of the wanted type, or on the end when
            // there is none.
            skip_other_types();
        }

        // The store is looked up by uuid at each dereference, so every access costs one hash
        // lookup.
        const Component& operator*() const { return *store_->at(position_->id()); }
        const Component* operator->() const { return &**this; }
        Iterator& operator++() {
            ++position_;
            skip_other_types();
            return *this;
        }
        Iterator operator++(int) {
            auto previous = *this;
            ++*this;
            return previous;
        }
        // Only positions are compared, because `end_` and `store_` are the same for iterators of
        // one range.
        bool operator==(const Iterator& other) const {
            return position_ == other.position_;
        }

    private:
        void skip_other_types() {
            // Example: for the list [surface s1, line l1, surface s2] in a surface range, begin()
            // is at s1, ++ skips l1 to s2, and the next ++ reaches the end.
            while (position_ != end_ &&
                   position_->type() != Component::component_type_static()) {
                ++position_;
            }
        }

        // Value-initialized, so a default-constructed iterator has empty positions and no store.
        ListIterator position_{};
        ListIterator end_{};
        const ComponentStore<Component>* store_{nullptr};
    };

    RelatedComponentRange(absl::Span<const ComponentID> related,
                          const ComponentStore<Component>& store)
        : related_(related), store_(&store) {}

    Iterator begin() const { return {related_.begin(), related_.end(), *store_}; }
    Iterator end() const { return {related_.end(), related_.end(), *store_}; }
    // Counts; linear in the list's length.
    std::size_t size() const {
        // For the list [s1, l1, s2] this walks all three entries and returns 2.
        return static_cast<std::size_t>(std::distance(begin(), end()));
    }
    bool empty() const { return begin() == end(); }

private:
    // A non-owning view of the relation list; the list must stay unchanged while the range is
    // used.
    absl::Span<const ComponentID> related_;
    const ComponentStore<Component>* store_;
};

}  // namespace ostra
