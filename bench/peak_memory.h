#pragma once

#include <sys/resource.h>

namespace ostra::bench {

// The process's peak resident memory so far, in megabytes.
inline double peak_memory_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.;
}

}  // namespace ostra::bench
