#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>

#include "absl/container/inlined_vector.h"

namespace ostra {

// A set of few values, kept in insertion order in an array that holds up to
// N of them without allocating. Look-up is linear: meant for a handful.
template <typename T, std::size_t N>
class SmallSet {
    using Values = absl::InlinedVector<T, N>;

public:
    using value_type = T;
    using const_iterator = typename Values::const_iterator;
    using iterator = const_iterator;

    SmallSet() = default;
    SmallSet(std::initializer_list<T> values) {
        for (const T& value : values) insert(value);
    }
    // Element-wise copies: GCC 12 reports a false "maybe uninitialized" on
    // the block copy InlinedVector's own copy makes.
    SmallSet(const SmallSet& other) : values_(other.values_.begin(), other.values_.end()) {}
    SmallSet& operator=(const SmallSet& other) {
        if (this != &other) values_.assign(other.values_.begin(), other.values_.end());
        return *this;
    }
    SmallSet(SmallSet&&) noexcept = default;
    SmallSet& operator=(SmallSet&&) noexcept = default;

    // Appends the value if absent; returns whether it was added.
    bool insert(const T& value) {
        if (contains(value)) return false;
        values_.push_back(value);
        return true;
    }
    // Removes the value, keeping the others' order; returns whether it was there.
    bool erase(const T& value) {
        const auto found = std::find(values_.begin(), values_.end(), value);
        if (found == values_.end()) return false;
        values_.erase(found);
        return true;
    }
    bool contains(const T& value) const {
        return std::find(values_.begin(), values_.end(), value) != values_.end();
    }

    std::size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }
    void clear() { values_.clear(); }
    const T& operator[](std::size_t position) const { return values_[position]; }

    const_iterator begin() const { return values_.begin(); }
    const_iterator end() const { return values_.end(); }

    // Same values, in any order.
    friend bool operator==(const SmallSet& left, const SmallSet& right) {
        return left.size() == right.size() &&
               std::all_of(left.begin(), left.end(),
                           [&right](const T& value) { return right.contains(value); });
    }

private:
    Values values_;
};

}  // namespace ostra
