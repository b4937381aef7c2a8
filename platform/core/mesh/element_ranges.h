#pragma once

#include <cassert>
#include <vector>

#include "platform/core/basic/common.h"
#include "platform/core/basic/export.h"

namespace ostra {

// Where each element's slots (its vertices, or its facets) start in a flat
// per-slot array: either a fixed number of slots per element (no offsets
// stored), or explicit offsets for elements of varying sizes.
class OPENOSTRA_API ElementRanges {
public:
    // Every element has `stride` slots.
    static ElementRanges fixed(index_t stride);
    // Elements have their own number of slots.
    static ElementRanges variable();

    index_t nb_elements() const { return nb_elements_; }
    // The number of slots of every element, 0 for variable ranges.
    index_t fixed_size() const { return stride_; }
    index_t nb_slots() const {
        return stride_ != 0 ? nb_elements_ * stride_ : offsets_.back();
    }
    index_t begin(index_t element) const {
        return stride_ != 0 ? element * stride_ : offsets_[element];
    }
    index_t end(index_t element) const { return begin(element + 1); }
    index_t size(index_t element) const { return end(element) - begin(element); }
    // The element owning the slot (inline: hot in every query around a
    // vertex).
    index_t element(index_t slot) const {
        if (shift_ != NO_SHIFT) return slot >> shift_;
        return stride_ != 0 ? slot / stride_ : element_of_variable(slot);
    }

    // Appends an element; `size` must equal the stride of fixed ranges.
    void push_back(index_t size) {
        assert(stride_ == 0 || size == stride_);
        if (stride_ == 0) {
            offsets_.push_back(offsets_.back() + size);
            if (nb_elements_ == 0) {
                shift_ = shift_of(size);
            } else if (shift_ != NO_SHIFT && size != index_t{1} << shift_) {
                shift_ = NO_SHIFT;
            }
        }
        ++nb_elements_;
    }
    // Moves the slots of `values` (one per slot of these ranges) so that the
    // kept elements' slots are contiguous, in order. Call before compact().
    template <typename T>
    void compact_slots(std::vector<T>& values, const std::vector<bool>& to_delete) const {
        index_t nb_kept = 0;
        for (index_t element = 0; element < nb_elements_; ++element) {
            if (to_delete[element]) continue;
            for (index_t slot = begin(element); slot < end(element); ++slot) {
                values[nb_kept++] = values[slot];
            }
        }
        values.resize(nb_kept);
    }
    // Removes the flagged elements.
    void compact(const std::vector<bool>& to_delete);

private:
    // A division costs tens of cycles, a shift one: strides that are powers
    // of two (tetrahedra, hexahedra, edges) find a slot's element by shifting.
    // So do variable ranges while all their elements have one such size (a
    // hybrid solid holding only tetrahedra), where a search through the
    // offsets would cost a cache miss per step.
    static constexpr index_t NO_SHIFT{32};
    // The shift for elements of `size` slots, NO_SHIFT when not a power of two.
    static index_t shift_of(index_t size);

    explicit ElementRanges(index_t stride);
    index_t element_of_variable(index_t slot) const;

    index_t stride_;
    // Every element has 2^shift_ slots, unless NO_SHIFT.
    index_t shift_{NO_SHIFT};
    index_t nb_elements_{0};
    // Variable ranges only: nb_elements_ + 1 offsets, starting at 0.
    std::vector<index_t> offsets_;
};

}  // namespace ostra
