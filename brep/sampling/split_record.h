#pragma once

#include "brep/sampling/point_insertion.h"
#include "platform/modification/brep_geometric_modifier.h"

namespace ostra::internal {

// The first record a split left in component `component`; null when the
// split did not change that component or left it no record.
template <typename Record>
const Record* first_split_record(const BRepSplitInfo<Record>& split,
                                 const uuid& component) {
    const auto records = split.component_records.find(component);
    if (records == split.component_records.end() || records->second.empty())
        return nullptr;
    return &records->second.front();
}

// The new vertex of a split and the elements around it: for an edge split,
// those holding the edge's start, then those holding its end.
inline CandidateInsertion split_insertion(const BRepSplitRecord& record) {
    return {record.vertex, record.elements};
}
inline CandidateInsertion split_insertion(const BRepSplitEdgeRecord& record) {
    CandidateInsertion inserted{record.vertex, record.start_elements};
    inserted.elements.insert(inserted.elements.end(), record.end_elements.begin(),
                             record.end_elements.end());
    return inserted;
}

}  // namespace ostra::internal
