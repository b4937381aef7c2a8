#pragma once

#include <sys/resource.h>

#include <fstream>
#include <string>

namespace ostra::bench {

// The process's peak resident memory so far, in megabytes.
inline double peak_memory_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.;
}

// Lowers the recorded peak to the current resident memory, so that
// phase_peak_memory_mb() gives the peak of what runs next (Linux only; a no-op
// elsewhere).
inline void reset_peak_memory() {
    std::ofstream{"/proc/self/clear_refs"} << "5";
}

// The peak resident memory since the last reset_peak_memory() (since the
// start without one), in megabytes; 0 where the kernel does not report it.
inline double phase_peak_memory_mb() {
    std::ifstream status{"/proc/self/status"};
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kilobytes = 0;
            status >> kilobytes;
            return kilobytes / 1024.;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0.;
}

}  // namespace ostra::bench
