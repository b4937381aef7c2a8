#pragma once

#include <cstddef>
#include <iterator>
#include <list>
#include <utility>

#include "absl/container/flat_hash_map.h"

namespace ostra::detail {

// The common core of LinkedHashMap and LinkedHashSet: values in a list kept in
// insertion order, and an index from each value's key to its list node, so
// that look-up, insertion and erasure are O(1) and iteration follows
// insertion. KeyOf maps a stored value to its key.
template <typename Key, typename Value, typename KeyOf>
class LinkedHashTable {
    using List = std::list<Value>;

public:
    using key_type = Key;
    using value_type = Value;
    using size_type = std::size_t;
    using iterator = typename List::iterator;
    using const_iterator = typename List::const_iterator;

    LinkedHashTable() = default;
    LinkedHashTable(const LinkedHashTable& other) : values_(other.values_) {
        index_all();
    }
    // Swapping keeps the index's list iterators valid (a move might not).
    LinkedHashTable(LinkedHashTable&& other) noexcept { swap(other); }
    LinkedHashTable& operator=(const LinkedHashTable& other) {
        // Map entries have a const key, so the list cannot assign element-wise.
        LinkedHashTable copy{other};
        swap(copy);
        return *this;
    }
    LinkedHashTable& operator=(LinkedHashTable&& other) noexcept {
        LinkedHashTable taken{std::move(other)};
        swap(taken);
        return *this;
    }
    ~LinkedHashTable() = default;

    void swap(LinkedHashTable& other) noexcept {
        values_.swap(other.values_);
        index_.swap(other.index_);
    }

    size_type size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }
    void clear() {
        index_.clear();
        values_.clear();
    }
    void reserve(size_type count) { index_.reserve(count); }

    iterator begin() { return values_.begin(); }
    iterator end() { return values_.end(); }
    const_iterator begin() const { return values_.begin(); }
    const_iterator end() const { return values_.end(); }

    iterator find(const Key& key) {
        const auto found = index_.find(key);
        return found == index_.end() ? values_.end() : found->second;
    }
    const_iterator find(const Key& key) const {
        const auto found = index_.find(key);
        return found == index_.end() ? values_.end() : const_iterator{found->second};
    }
    bool contains(const Key& key) const { return index_.contains(key); }
    size_type count(const Key& key) const { return index_.count(key); }

    iterator erase(const_iterator position) {
        index_.erase(KeyOf{}(*position));
        return values_.erase(position);
    }
    size_type erase(const Key& key) {
        const auto found = index_.find(key);
        if (found == index_.end()) return 0;
        values_.erase(found->second);
        index_.erase(found);
        return 1;
    }

protected:
    // Appends a value built from the arguments unless the key is present;
    // the value's key must equal key. Returns the key's entry and whether it
    // was added.
    template <typename... Args>
    std::pair<iterator, bool> emplace_if_absent(const Key& key, Args&&... args) {
        const auto [slot, inserted] = index_.try_emplace(key);
        if (!inserted) return {slot->second, false};
        try {
            values_.emplace_back(std::forward<Args>(args)...);
        } catch (...) {
            // Keep the index in step with the list.
            index_.erase(slot);
            throw;
        }
        slot->second = std::prev(values_.end());
        return {slot->second, true};
    }

private:
    void index_all() {
        index_.reserve(values_.size());
        for (auto value = values_.begin(); value != values_.end(); ++value) {
            index_.emplace(KeyOf{}(*value), value);
        }
    }

    List values_;
    absl::flat_hash_map<Key, iterator> index_;
};

}  // namespace ostra::detail
