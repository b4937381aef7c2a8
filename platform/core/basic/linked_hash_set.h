#pragma once

#include <initializer_list>
#include <utility>

#include "platform/core/basic/linked_hash_table.h"

namespace ostra {

namespace detail {
struct SelfKey {
    template <typename Value>
    const Value& operator()(const Value& value) const {
        return value;
    }
};
}  // namespace detail

// A hash set that iterates in insertion order. Look-up, insertion and erasure
// are O(1); erasing a value invalidates only iterators to it. Values are
// immutable once inserted.
template <typename Value>
class LinkedHashSet : public detail::LinkedHashTable<Value, Value, detail::SelfKey> {
    using Table = detail::LinkedHashTable<Value, Value, detail::SelfKey>;

public:
    using iterator = typename Table::const_iterator;
    using const_iterator = typename Table::const_iterator;

    LinkedHashSet() = default;
    LinkedHashSet(std::initializer_list<Value> values) {
        for (const auto& value : values) insert(value);
    }

    const_iterator begin() const { return Table::begin(); }
    const_iterator end() const { return Table::end(); }
    const_iterator find(const Value& value) const { return Table::find(value); }

    using Table::erase;
    const_iterator erase(const_iterator position) { return Table::erase(position); }

    // Appends the value if absent; returns its entry and whether it was added.
    std::pair<const_iterator, bool> insert(const Value& value) {
        return this->emplace_if_absent(value, value);
    }
    std::pair<const_iterator, bool> insert(Value&& value) {
        return this->emplace_if_absent(value, std::move(value));
    }
};

}  // namespace ostra
