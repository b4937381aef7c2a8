/*
 * Computes the shift that finds a slot's element, builds fixed or variable ranges, and removes
 * flagged elements. Fixed ranges store only a count, so compacting them just recounts. Variable
 * ranges rebuild their offsets in place and recompute the shift from the kept sizes. Per-slot data
 * must go through compact_slots before compact, because begin and end describe the new layout
 * afterwards.
 */
#include "platform/core/mesh/element_ranges.h"

#include <algorithm>
#include <bit>
#include <cassert>

namespace ostra {

index_t ElementRanges::shift_of(index_t size) {
    // Size 8 gives shift 3, so slot 19 >> 3 is element 2; size 6, and size 0 of variable ranges,
    // give NO_SHIFT.
    return std::has_single_bit(size) ? static_cast<index_t>(std::countr_zero(size))
                                     : NO_SHIFT;
}

ElementRanges::ElementRanges(index_t stride)
    : stride_(stride), shift_(shift_of(stride)) {}

ElementRanges ElementRanges::fixed(index_t stride) {
    assert(stride != 0);
    return ElementRanges{stride};
}

ElementRanges ElementRanges::variable() {
    ElementRanges ranges{0};
    ranges.offsets_.push_back(0);
    return ranges;
}

index_t ElementRanges::element_of_variable(index_t slot) const {
    // The first offset above the slot starts the next element: offsets {0, 4, 9} and slot 5 stop
    // at 9 (index 2), giving element 1.
    const auto after = std::upper_bound(offsets_.begin(), offsets_.end(), slot);
    return static_cast<index_t>(after - offsets_.begin()) - 1;
}

void ElementRanges::compact(const std::vector<bool>& to_delete) {
    index_t nb_kept = 0;
    if (stride_ == 0) {
        index_t offset = 0;
        // Rewriting in place works because each write lands at index nb_kept, never past the
        // current element, while the reads are at element and element + 1.
        for (index_t element = 0; element < nb_elements_; ++element) {
            if (to_delete[element]) continue;
            const auto element_size = offsets_[element + 1] - offsets_[element];
            offsets_[nb_kept++] = offset;
            offset += element_size;
        }
        offsets_[nb_kept] = offset;
        offsets_.resize(nb_kept + 1);
        // The shift is taken from the first kept element's size and dropped at the first other
        // size: kept sizes 4, 4, 5 give shift 2, then NO_SHIFT.
        shift_ = nb_kept == 0 ? NO_SHIFT : shift_of(offsets_[1]);
        for (index_t element = 1; element < nb_kept && shift_ != NO_SHIFT; ++element) {
            if (offsets_[element + 1] - offsets_[element] != offsets_[1])
                shift_ = NO_SHIFT;
        }
    } else {
        nb_kept =
            static_cast<index_t>(std::count(to_delete.begin(), to_delete.end(), false));
    }
    nb_elements_ = nb_kept;
}

}  // namespace ostra
