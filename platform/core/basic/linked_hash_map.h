#pragma once

#include <initializer_list>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "platform/core/basic/linked_hash_table.h"

namespace ostra {

namespace detail {
struct PairKey {
    template <typename Pair>
    const auto& operator()(const Pair& pair) const {
        return pair.first;
    }
};
}  // namespace detail

// A hash map that iterates in insertion order. Look-up, insertion and erasure
// are O(1); erasing an entry invalidates only iterators to it. Inserting an
// existing key changes neither its value nor its place.
template <typename Key, typename Value>
class LinkedHashMap
    : public detail::LinkedHashTable<Key, std::pair<const Key, Value>, detail::PairKey> {
    using Table =
        detail::LinkedHashTable<Key, std::pair<const Key, Value>, detail::PairKey>;

public:
    using mapped_type = Value;
    using typename Table::const_iterator;
    using typename Table::iterator;
    using typename Table::value_type;

    LinkedHashMap() = default;
    LinkedHashMap(std::initializer_list<value_type> values) {
        for (const auto& value : values) insert(value);
    }

    // Throws std::out_of_range("absl::linked_hash_map::at") for a missing key.
    Value& at(const Key& key) { return checked(this->find(key))->second; }
    const Value& at(const Key& key) const { return checked(this->find(key))->second; }

    // The key's value, appended default-constructed if absent.
    Value& operator[](const Key& key) { return try_emplace(key).first->second; }

    std::pair<iterator, bool> insert(const value_type& value) {
        return this->emplace_if_absent(value.first, value);
    }
    std::pair<iterator, bool> insert(value_type&& value) {
        return this->emplace_if_absent(value.first, std::move(value));
    }
    // Appends (key, Value(args...)) if the key is absent; otherwise leaves
    // the arguments untouched.
    template <typename... Args>
    std::pair<iterator, bool> try_emplace(const Key& key, Args&&... args) {
        return this->emplace_if_absent(
            key, std::piecewise_construct, std::forward_as_tuple(key),
            std::forward_as_tuple(std::forward<Args>(args)...));
    }
    // As try_emplace: the value is built only when the key is absent.
    template <typename... Args>
    std::pair<iterator, bool> emplace(const Key& key, Args&&... args) {
        return try_emplace(key, std::forward<Args>(args)...);
    }
    // Sets the key's value, appending the key if absent.
    template <typename V>
    std::pair<iterator, bool> insert_or_assign(const Key& key, V&& value) {
        auto result = try_emplace(key, std::forward<V>(value));
        if (!result.second) result.first->second = std::forward<V>(value);
        return result;
    }

private:
    template <typename Iterator>
    Iterator checked(Iterator position) const {
        if (position == this->end()) throw std::out_of_range("absl::linked_hash_map::at");
        return position;
    }
};

}  // namespace ostra
