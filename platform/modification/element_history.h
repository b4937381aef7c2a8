#pragma once

#include <absl/types/span.h>

#include <vector>

#include "platform/core/basic/common.h"
#include "platform/core/basic/export.h"

namespace ostra {

// Which elements of one mesh replaced which: every replacement (a split, a
// collapse, a flip) says that a group of elements was replaced by another
// group, so the elements an element turned into are found by following the
// records, never by a search of the mesh. Elements are numbered as in the
// mesh, from the last compaction on.
class OPENOSTRA_API ElementHistory {
public:
    // Every element of `replaced` (none replaced before) descends into all of
    // `created`; `created` may be empty (the elements vanished).
    void replace(absl::Span<const index_t> replaced, absl::Span<const index_t> created);
    bool was_replaced(index_t element) const {
        return element < record_of_.size() && record_of_[element] != NO_ID;
    }
    // The elements the element turned into that no record replaced since, in
    // increasing order: the element itself when it was never replaced.
    std::vector<index_t> descendants(index_t element) const;
    // Forgets every record (after the mesh's compaction renumbered it).
    void clear();

private:
    // Per element, its record, or NO_ID.
    std::vector<index_t> record_of_;
    // Record r's created elements are children_[record_begins_[r]] up to
    // children_[record_begins_[r + 1]].
    std::vector<index_t> record_begins_{0};
    std::vector<index_t> children_;
};

}  // namespace ostra
