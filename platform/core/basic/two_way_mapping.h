#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "absl/types/span.h"
#include "platform/core/basic/linked_hash_map.h"

namespace ostra::detail {

// What one value is mapped to: a list of values for a many-to-many mapping,
// one value for a one-to-one mapping.
template <typename T>
using ManyValues = std::vector<T>;
template <typename T>
using OneValue = T;

template <typename T>
absl::Span<const T> values_of(const std::vector<T>& values) {
    return values;
}
template <typename T>
absl::Span<const T> values_of(const T& value) {
    return {&value, 1};
}

// Removes value from what one key is mapped to; returns whether nothing is
// left, so that the key is to be dropped.
template <typename T>
bool remove_value(std::vector<T>& values, const T& value) {
    values.erase(std::find(values.begin(), values.end(), value));
    return values.empty();
}
template <typename T>
bool remove_value(T& /*mapped*/, const T& /*value*/) {
    return true;
}

// The common core of GenericMapping and BijectiveMapping: each side a
// LinkedHashMap from a value to what it is mapped to (Slot<other side>), kept
// consistent with the other side and iterated in insertion order.
template <typename In, typename Out, template <typename> class Slot>
class TwoWayMapping {
public:
    using InMap = LinkedHashMap<In, Slot<Out>>;
    using OutMap = LinkedHashMap<Out, Slot<In>>;

    // Throw std::out_of_range("absl::linked_hash_map::at") for an unmapped value.
    const Slot<Out>& in_to_out(const In& in) const { return in_map_.at(in); }
    const Slot<In>& out_to_in(const Out& out) const { return out_map_.at(out); }

    bool has_mapping_input(const In& in) const { return in_map_.contains(in); }
    bool has_mapping_output(const Out& out) const { return out_map_.contains(out); }

    const InMap& in_map() const { return in_map_; }
    const OutMap& out_map() const { return out_map_; }

    std::size_t size_in() const { return in_map_.size(); }
    std::size_t size_out() const { return out_map_.size(); }

    // Removes every pair with this value; values of the other side left with
    // no pair are removed too. Unmapped values are ignored.
    void erase_in(const In& in) { erase_key(in_map_, out_map_, in); }
    void erase_out(const Out& out) { erase_key(out_map_, in_map_, out); }

    void clear() {
        in_map_.clear();
        out_map_.clear();
    }

protected:
    InMap in_map_;
    OutMap out_map_;

private:
    template <typename Key, typename Other>
    static void erase_key(LinkedHashMap<Key, Slot<Other>>& side,
                          LinkedHashMap<Other, Slot<Key>>& other_side, const Key& key) {
        const auto found = side.find(key);
        if (found == side.end()) return;
        for (const Other& other : values_of(found->second)) {
            const auto other_entry = other_side.find(other);
            if (remove_value(other_entry->second, key)) other_side.erase(other_entry);
        }
        side.erase(found);
    }
};

}  // namespace ostra::detail
