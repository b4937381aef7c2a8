/*
 * Keeps which elements replaced which, as flat arrays. `children_` concatenates every record's
 * created elements, `record_begins_` holds each record's offset into it plus an end offset, and
 * `record_of_` maps a replaced element to its record. `replace` appends one record, `descendants`
 * walks records down to elements not replaced, and `clear` starts over.
 */
#include "platform/modification/element_history.h"

#include <absl/container/flat_hash_set.h>
#include <absl/container/inlined_vector.h>

#include <algorithm>

namespace ostra {

void ElementHistory::replace(absl::Span<const index_t> replaced,
                             absl::Span<const index_t> created) {
    // `record_begins_` holds one more offset than there are records, so this is the new record's
    // index. `clear` leaves it as {0}.
    const auto record = static_cast<index_t>(record_begins_.size() - 1);
    children_.insert(children_.end(), created.begin(), created.end());
    record_begins_.push_back(static_cast<index_t>(children_.size()));
    for (const auto element : replaced) {
        // The array grows only as far as the largest replaced element; unreplaced entries hold
        // NO_ID.
        if (element >= record_of_.size()) record_of_.resize(element + 1, NO_ID);
        record_of_[element] = record;
    }
}

std::vector<index_t> ElementHistory::descendants(index_t element) const {
    std::vector<index_t> result;
    // Records are shared by the elements replaced together (a flip), so the
    // walk may reach an element twice: each record is followed once.
    absl::flat_hash_set<index_t> followed;
    absl::InlinedVector<index_t, 16> pending{element};
    while (!pending.empty()) {
        const auto current = pending.back();
        pending.pop_back();
        // Elements not replaced are the leaves, so an element never replaced yields just itself.
        if (!was_replaced(current)) {
            result.push_back(current);
            continue;
        }
        const auto record = record_of_[current];
        if (!followed.insert(record).second) continue;
        for (auto child = record_begins_[record]; child < record_begins_[record + 1];
             ++child) {
            pending.push_back(children_[child]);
        }
    }
    // Sorting and dropping repeats gives the increasing order callers rely on, even when two
    // records reach the same element.
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

void ElementHistory::clear() {
    record_of_.clear();
    // This restores the starting offset, so the next `replace` gets record 0.
    record_begins_.assign(1, 0);
    children_.clear();
}

}  // namespace ostra
