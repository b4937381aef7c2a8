#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/basic/common.h"
#include "platform/core/basic/logger.h"

namespace ostra::internal {

// Why the element records a combiner searched for were not found: one count
// per reason, summed over the components for the debug log.
template <std::size_t NB_REASONS>
struct MissCounts {
    std::array<index_t, NB_REASONS> counts{};

    index_t& operator[](std::size_t reason) { return counts[reason]; }
    MissCounts& operator+=(const MissCounts& other) {
        for (std::size_t k = 0; k < NB_REASONS; ++k) counts[k] += other.counts[k];
        return *this;
    }
};

// "[Combining] <what> missed: <reason> <count>, ..." at debug level.
template <std::size_t NB_REASONS>
void log_misses(std::string_view what,
                const std::array<std::string_view, NB_REASONS>& reasons,
                const MissCounts<NB_REASONS>& misses) {
    std::string line{"[Combining] "};
    line.append(what).append(" missed: ");
    for (std::size_t k = 0; k < NB_REASONS; ++k) {
        if (k > 0) line.append(", ");
        line.append(reasons[k]).append(" ").append(std::to_string(misses.counts[k]));
    }
    Logger::debug(line);
}

// Searches the `nb_records` records of one component: each once (but those
// already whole, with `keep_whole`: a search made again), then, in up to
// `nb_repair_rounds` rounds while a round repairs one, each that is not whole
// again (the edits that made a later record may have undone an earlier one,
// or freed one that failed). `misses` counts the last round's.
// search(record) searches and registers one record and tells whether that
// repaired it; is_whole(record) tells whether it needs no search.
template <typename Misses, typename Search, typename IsWhole>
void search_records(index_t nb_records, index_t nb_repair_rounds, Misses& misses,
                    const Search& search, const IsWhole& is_whole,
                    bool keep_whole = false) {
    for (index_t record = 0; record < nb_records; ++record) {
        if (keep_whole && is_whole(record)) continue;
        search(record);
    }
    for (index_t round = 0; round < nb_repair_rounds; ++round) {
        misses = {};
        bool repaired = false;
        for (index_t record = 0; record < nb_records; ++record) {
            if (is_whole(record)) continue;
            repaired |= search(record);
        }
        if (!repaired) break;
    }
}

}  // namespace ostra::internal
