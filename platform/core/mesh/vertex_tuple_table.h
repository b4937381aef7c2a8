#pragma once

#include <absl/container/flat_hash_map.h>

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/basic/attribute_manager.h"
#include "platform/core/basic/common.h"
#include "platform/core/mesh/vertex_keys.h"

namespace ostra {

// A table of distinct vertex tuples (edges, facets) with up to N vertices,
// found by their vertex set whatever the order, numbered in order of
// creation. Each entry counts the element parts that use it: an entry whose
// last use goes is no longer found at once (a local change of the index), and
// the owning mesh's next compaction drops it with its attribute values, so
// between the two size() still counts it. Shorter tuples are padded with
// NO_ID. Entries keep the vertex order of their first use.
template <std::size_t N>
class VertexTupleTable {
public:
    using Tuple = std::array<index_t, N>;

    index_t size() const { return static_cast<index_t>(tuples_.size()); }
    const Tuple& tuple(index_t entry) const { return tuples_[entry]; }
    std::optional<index_t> find(const Tuple& vertices) const {
        const auto found = index_.find(key(vertices));
        if (found == index_.end()) return std::nullopt;
        return found->second;
    }
    AttributeManager& attribute_manager() const { return attributes_; }

    // The entry of the tuple, created if absent; counts one more use.
    index_t add_use(const Tuple& vertices) {
        const auto [entry, created] = count_use(vertices);
        if (created) attributes_.resize(size());
        return entry;
    }
    // add_use of every tuple for_each_tuple(add) hands to add, with the
    // attributes resized once at the end: how a whole table is filled.
    template <typename ForEachTuple>
    void add_uses(const ForEachTuple& for_each_tuple) {
        for_each_tuple([this](const Tuple& vertices) { count_use(vertices); });
        attributes_.resize(size());
    }
    void remove_use(const Tuple& vertices) {
        const auto found = index_.find(key(vertices));
        if (--uses_[found->second] == 0) index_.erase(found);
    }
    // False once no element part uses the entry.
    bool is_used(index_t entry) const { return uses_[entry] != 0; }

    // Drops the entries without use (with their attribute values).
    void remove_unused() {
        std::vector<bool> to_delete(tuples_.size());
        bool any = false;
        for (index_t entry = 0; entry < size(); ++entry) {
            to_delete[entry] = uses_[entry] == 0;
            any = any || to_delete[entry];
        }
        if (!any) return;
        index_t nb_kept = 0;
        for (index_t entry = 0; entry < size(); ++entry) {
            if (to_delete[entry]) continue;
            tuples_[nb_kept] = tuples_[entry];
            uses_[nb_kept++] = uses_[entry];
        }
        tuples_.resize(nb_kept);
        uses_.resize(nb_kept);
        attributes_.delete_elements(to_delete);
        rebuild_index();
    }
    // Every vertex v of the tuples becomes old_to_new[v].
    void renumber_vertices(const std::vector<index_t>& old_to_new) {
        for (auto& tuple : tuples_) {
            for (auto& vertex : tuple) {
                if (vertex != NO_ID) vertex = old_to_new[vertex];
            }
        }
        rebuild_index();
    }
    // Makes this table a deep copy of `from`, numbering and attributes included.
    void copy(const VertexTupleTable& from) {
        tuples_ = from.tuples_;
        uses_ = from.uses_;
        index_ = from.index_;
        attributes_.copy(from.attributes_);
    }
    void reserve(index_t nb_entries) {
        tuples_.reserve(nb_entries);
        uses_.reserve(nb_entries);
        index_.reserve(nb_entries);
    }

private:
    // The entry and whether it was created; the attributes are not resized.
    std::pair<index_t, bool> count_use(const Tuple& vertices) {
        const auto [position, inserted] = index_.try_emplace(key(vertices), size());
        if (inserted) {
            tuples_.push_back(vertices);
            uses_.push_back(0);
        }
        ++uses_[position->second];
        return {position->second, inserted};
    }
    static Tuple key(const Tuple& vertices) { return sorted_key(vertices); }
    void rebuild_index() {
        index_.clear();
        index_.reserve(tuples_.size());
        for (index_t entry = 0; entry < size(); ++entry)
            index_.emplace(key(tuples_[entry]), entry);
    }

    std::vector<Tuple> tuples_;
    std::vector<index_t> uses_;
    struct SameTuple {
        bool operator()(const Tuple& a, const Tuple& b) const { return same_keys(a, b); }
    };
    absl::flat_hash_map<Tuple, index_t, absl::Hash<Tuple>, SameTuple> index_;
    mutable AttributeManager attributes_;
};

}  // namespace ostra
